#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>
#include <utility>

namespace pelmar {

// How a file is previewed and what its previews show: the kind and the
// highlighter language of a name, name helpers, delimited-text sheets, the
// heads' count texts and the preview limits. Pure functions.
namespace FilePreview {

enum class Kind { image, video, audio, pdf, table, json, markdown, docx, text, unknown };

// The kind's name ("image", …), and the kind of exactly such a name.
QString rawValue(Kind kind);
std::optional<Kind> kindFromRaw(QStringView raw);
// Whether a kind has a preview; json, markdown and text only when the file
// reads as text.
bool isPreviewable(Kind kind, bool readsAsText);

// The largest file read for a preview, the most text handed to a body, the
// most records a sheet keeps, and the table body's column and measuring
// caps.
inline constexpr qint64 maxBytes = 26214400;
inline constexpr qsizetype maxTextLength = 1500000;
inline constexpr qsizetype maxRows = 2000;
inline constexpr qsizetype maxColumns = 200;
inline constexpr qsizetype maxMeasuredRows = 200;

// The lower-cased extension of a name or path (either slash), none when the
// last piece has no dot, or only a leading or trailing one.
std::optional<QString> fileExtension(QStringView name);
Kind kind(QStringView fileName);
// The highlight.js language of a name's extension.
std::optional<QString> language(QStringView fileName);
// A display name for an address (a URL, a file URL or a plain path).
QString fileName(const QString& address);
// The media viewer's header: title, then " · " and "i / n" when there are
// several.
QString mediaTitle(const std::optional<QString>& caption, const std::optional<QString>& name,
                   const QString& address, qsizetype index, qsizetype count);
// (base, ".ext"); the whole name and "" without a usable dot.
std::pair<QString, QString> splitName(const QString& name);
qsizetype wrappedIndex(qsizetype index, qsizetype count);

// A parsed delimited text; the first record is the header row.
struct Sheet {
    QString name;
    QList<QStringList> rows;
    qsizetype totalRows = 0;
    bool operator==(const Sheet&) const = default;
};

Sheet sheet(QStringView text, QStringView fileName);
QChar delimiter(QStringView text, QStringView fileName);
QList<QStringList> parseDelimited(QStringView text, QChar delimiter, qsizetype cap);
qsizetype countRows(QStringView text);
QString firstLine(QStringView text);

// "1 page" / "n pages"; data rows of a record count ("1,234 rows", grouped
// with commas whatever the locale); a cell card's caption.
QString pageSummary(qsizetype pages);
QString rowSummary(qsizetype totalRows);
QString cellTitle(qsizetype column, qsizetype row, const QString& header);

// Whether `bytes` begin as a file named with `extension` (lower case, no
// dot) must: a .docx or an .xlsx is a zip archive. Anything else is
// read as plain text by LibreOffice, which makes a page of junk of it.
// True for every other extension.
bool openingMatches(const QByteArray& bytes, QStringView extension);

// UTF-8 with bad sequences as U+FFFD.
QString decodeText(const QByteArray& bytes);

} // namespace FilePreview

} // namespace pelmar
