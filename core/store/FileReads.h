#pragma once

#include "core/store/PreviewRead.h"

#include <QByteArray>
#include <QString>

#include <optional>

#include <qcorotask.h>

namespace pelmar {

// Reads of files on an agent's computer, as chats show them. Files the user
// sent since the last reset are answered from memory without a call;
// failures never reach the banner. `plainCall` false wakes a resting
// computer first. Main thread only.
class FileReads {
public:
    // How a file shows in a chat: its size line ("Couldn't read file" for
    // an answer without a size, empty when nothing could be read) and
    // whether it reads as text (none when unknown).
    struct FileFacts {
        QString line;
        std::optional<bool> readsAsText;
        bool operator==(const FileFacts&) const = default;
    };
    // A preview's bytes, or the size of a file too large to preview, or
    // nothing at all; in a header of its own, which the viewers include.
    using PreviewRead = pelmar::PreviewRead;
    // Pieces of the chunked read, and the largest file a preview reads.
    static constexpr qint64 fileChunkBytes = 4194304;
    static constexpr qint64 previewCapBytes = 26214400;
    // A file's bytes: in 4 MiB pieces until `maxBytes` (the cap is checked
    // between pieces) when it is positive, else in one read. A failed piece
    // ends the read with what came before it; none when nothing came. A
    // file the user sent is read from the store's copy, at most `maxBytes`
    // of it when that is positive.
    virtual QCoro::Task<std::optional<QByteArray>> readAttachmentImage(QString address, QString agentId, qint64 maxBytes,
                                                               bool plainCall) = 0;
    // Read from the computer once per address and kept until the reset; a
    // failed read is asked again next time.
    virtual QCoro::Task<FileFacts> readAttachmentText(QString address, bool plainCall) = 0;
    // A file above 25 MiB is reported by its size, unread.
    virtual QCoro::Task<PreviewRead> readPreview(QString address, QString agentId) = 0;
    // The size of a file the user sent, known without reading it (a long
    // film is then never read only to learn that it is too long); none for
    // any other address.
    virtual std::optional<qint64> sentFileSize(const QString& address) const = 0;

protected:
    ~FileReads() = default;
};

} // namespace pelmar
