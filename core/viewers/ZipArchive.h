#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace pelmar {

// A zip archive held in memory (a .docx or .xlsx file), read with limits
// that keep a hostile file small: few entries, small parts, a plausible
// compression ratio and a bound on everything read from one archive. A part
// that breaks a limit, is encrypted or fails its check reads as none.
class ZipArchive {
public:
    struct Limits {
        // Entries in the archive's directory.
        qint64 entries = 4096;
        // One part, uncompressed.
        qint64 partBytes = 32LL * 1024 * 1024;
        // All parts read from this archive together.
        qint64 totalBytes = 64LL * 1024 * 1024;
        // Uncompressed to compressed, for parts over `ratioFloor` bytes.
        qint64 ratio = 200;
        qint64 ratioFloor = 1024 * 1024;
    };

    // None when the bytes are no zip archive or have too many entries.
    static std::optional<ZipArchive> open(const QByteArray& bytes);
    static std::optional<ZipArchive> open(const QByteArray& bytes, Limits limits);

    ZipArchive(ZipArchive&&) noexcept;
    ZipArchive& operator=(ZipArchive&&) noexcept;
    ~ZipArchive();

    qint64 entryCount() const;
    // Whether a part of exactly this name is in the archive.
    bool contains(const QString& name) const;
    // A part's bytes; none when it is missing or breaks a limit.
    std::optional<QByteArray> read(const QString& name);
    // How many bytes the parts read so far came to.
    qint64 bytesRead() const;

    // A part name relative to another part's folder, as the package's
    // relationship targets are written ("../media/a.png" from "xl/workbook.xml");
    // a leading "/" is from the root. Empty when it leaves the archive.
    static QString resolve(const QString& fromPart, const QString& target);

private:
    struct Data;
    explicit ZipArchive(std::unique_ptr<Data> data);
    std::unique_ptr<Data> d;
};

} // namespace pelmar
