#pragma once

#include "core/viewers/FilePreview.h"

#include <QList>
#include <QObject>
#include <QStringView>
#include <QUrl>

#include <optional>

namespace pelmar {

// A file to show in the file viewer.
struct FileItem {
    QString name;
    QString url;
    QString agentId;
    bool operator==(const FileItem&) const = default;
};

// One picture or film of the media viewer.
struct MediaItem {
    QString url;
    QString agentId;
    std::optional<QString> caption;
    std::optional<QString> name;
    bool operator==(const MediaItem&) const = default;
};

// What the full-window viewer shows: a file, media from a start index, or a
// diagram.
class Viewers final : public QObject {
    Q_OBJECT

public:
    struct Shown {
        enum class Kind { file, media, diagram };
        Kind kind = Kind::file;
        QUrl url;
        // The file's address exactly as given (the store keys on it).
        QString address;
        QString name;
        // A diagram's Mermaid source.
        QString text;
        // The agent whose computer holds the file.
        QString agentId;
        // The media shown, and which of them first.
        QList<MediaItem> media;
        qsizetype start = 0;
        bool operator==(const Shown&) const = default;

        static Shown file(const FileItem& item);
        static Shown diagram(QString source);
        // The file of a `file` value.
        FileItem fileItem() const { return FileItem{name, address.isEmpty() ? url.toString() : address, agentId}; }
        static Shown mediaFrom(QList<MediaItem> items, qsizetype start);
    };

    using QObject::QObject;

    const std::optional<Shown>& shown() const { return m_shown; }
    void setShown(const std::optional<Shown>& shown)
    {
        if (m_shown == shown)
            return;
        m_shown = shown;
        Q_EMIT shownChanged();
    }

    // Pictures and films go to the media viewer, everything else to the
    // file viewer.
    void open(const FileItem& item);

Q_SIGNALS:
    void shownChanged();

private:
    std::optional<Shown> m_shown;
};

// Opens a file in the viewer: pictures and films in the media viewer, one
// item from index 0; everything else in the file viewer.
void openFileItem(const FileItem& item, Viewers& viewers);

} // namespace pelmar
