#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace pelmar {

// How the bytes of a file an agent reads are treated: text in any Unicode
// form (or Latin-1), an image, or a binary file that cannot be read, and
// the window of lines and the size cap of a text.
namespace LocalRead {

enum class Kind { Text, Image, Binary };
enum class Encoding { UTF16LE, UTF16BE, UTF32LE, UTF32BE };

std::optional<Encoding> utf16Encoding(const QByteArray& bytes);
std::optional<Encoding> utf32Encoding(const QByteArray& bytes);
bool looksLikeText(const QByteArray& bytes);
bool isImage(const QByteArray& bytes);
Kind kind(const QByteArray& bytes);
bool usesCRLF(const QByteArray& bytes);
QString decodeText(const QByteArray& bytes);
qint64 lineCount(const QString& text);

struct Window {
    QString text;
    bool applied = false;
    bool operator==(const Window&) const = default;
};
// Lines count from 1; a negative offset counts from the end.
Window window(const QString& text, qint64 total, std::optional<qint64> offset, std::optional<qint64> limit);
struct Capped {
    QString text;
    bool truncated = false;
    bool operator==(const Capped&) const = default;
};
Capped capText(const QString& text);

bool isPDF(const QString& path);
bool isVideo(const QString& path);
QString unsupportedMessage(const QString& path);
// A path from a request made absolute: "file://" dropped, "~" expanded,
// normalised against the root.
QString expandPath(const QString& path, const QString& root, const QString& home);

} // namespace LocalRead

} // namespace pelmar
