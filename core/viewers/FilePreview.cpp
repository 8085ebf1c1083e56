/*
 * Decides from a file name alone how a file can be previewed, and shapes the text that previews
 * show. fileExtension feeds kind and language, which look the extension up in one shared set of
 * constant tables. For delimited text, sheet drives the work: delimiter samples the first
 * non-empty line, parseDelimited cuts the text into at most maxRows records, and countRows finds
 * the full total when that cap was reached. The other functions mostly build names, titles and
 * count captions.
 */
#include "core/viewers/FilePreview.h"

#include "core/common/L10n.h"

#include <QHash>
#include <QLocale>
#include <QSet>
#include <QUrl>

namespace pelmar::FilePreview {

namespace {

// Lookups in these sets are case-sensitive, so entries have to be lower case to match what
// fileExtension returns.
QSet<QString> filePreviewSet(std::initializer_list<const char*> names)
{
    QSet<QString> set;
    for (const char* name : names)
        set.insert(QString::fromLatin1(name));
    return set;
}

// The sets overlap, and kind settles it by the order of its checks: svg is listed as an image and
// a text, csv as a table and a text. Being in texts therefore does not mean that a file is shown
// as text.
struct FilePreviewTables {
    QSet<QString> images = filePreviewSet({"avif", "bmp", "gif", "ico", "jpeg", "jpg", "png", "svg", "webp"});
    QSet<QString> videos = filePreviewSet({"m4v", "mov", "mp4", "ogv", "webm"});
    QSet<QString> audio = filePreviewSet({"aac", "flac", "m4a", "mp3", "oga", "ogg", "opus", "wav", "weba"});
    QSet<QString> tables = filePreviewSet({"csv", "tsv", "xlsx", "xls"});
    QSet<QString> markdown = filePreviewSet({"md", "markdown", "mdx"});
    QSet<QString> texts = filePreviewSet(
        {"txt",   "text",   "log",  "md",    "markdown", "mdx",        "rst",   "adoc",  "tex",    "json",
         "jsonc", "json5",  "ndjson", "csv", "tsv",      "xml",        "yaml",  "yml",   "toml",   "ini",
         "cfg",   "conf",   "env",  "properties", "plist", "gradle",   "html",  "htm",   "css",    "scss",
         "sass",  "less",   "svg",  "js",    "jsx",      "mjs",        "cjs",   "ts",    "tsx",    "mts",
         "cts",   "py",     "pyi",  "rb",    "go",       "rs",         "java",  "kt",    "kts",    "c",
         "h",     "cc",     "cpp",  "cxx",   "hpp",      "hh",         "cs",    "php",   "swift",  "scala",
         "dart",  "lua",    "pl",   "pm",    "r",        "sql",        "graphql", "gql", "proto",  "vue",
         "svelte", "astro", "sh",   "bash",  "zsh",      "fish",       "bat",   "ps1",   "tf",     "tfvars",
         "dockerfile", "diff", "patch"});
    QHash<QString, QString> languages;

    FilePreviewTables()
    {
        // Each row holds a language and its extensions, parted by single spaces. An extension
        // given in two rows would end up with the later language, because insert replaces.
        const char* const rows[][2] = {
            {"javascript", "js mjs cjs jsx"},
            {"typescript", "ts mts cts tsx"},
            {"python", "py pyi"},
            {"ruby", "rb"},
            {"go", "go"},
            {"rust", "rs"},
            {"java", "java"},
            {"kotlin", "kt kts"},
            {"c", "c h"},
            {"cpp", "cc cpp cxx hpp hh"},
            {"csharp", "cs"},
            {"php", "php"},
            {"swift", "swift"},
            {"scala", "scala"},
            {"dart", "dart"},
            {"lua", "lua"},
            {"perl", "pl pm"},
            {"r", "r"},
            {"sql", "sql"},
            {"graphql", "graphql gql"},
            {"protobuf", "proto"},
            {"json", "json jsonc json5 ndjson"},
            {"yaml", "yaml yml"},
            {"ini", "toml ini cfg conf"},
            {"properties", "properties"},
            {"xml", "xml html htm svg vue"},
            {"css", "css"},
            {"scss", "scss sass"},
            {"less", "less"},
            {"bash", "sh bash zsh fish"},
            {"dos", "bat"},
            {"powershell", "ps1"},
            {"terraform", "tf tfvars"},
            {"dockerfile", "dockerfile"},
            {"diff", "diff patch"},
        };
        for (const auto& row : rows)
            for (const QString& extension : QString::fromLatin1(row[1]).split(u' '))
                languages.insert(extension, QString::fromLatin1(row[0]));
    }
};

const FilePreviewTables& filePreviewTables()
{
    // A function-local static is built on the first call, and once even when several threads
    // arrive together.
    static const FilePreviewTables tables;
    return tables;
}

// Indexed by the numeric value of Kind, so the names must keep the enum's order and count. A kind
// inserted in the enum without a name at the same place would shift the names after it.
const char* const filePreviewRawValues[] = {"image", "video",    "audio", "pdf",  "table",
                                            "json",  "markdown", "docx",  "text", "unknown"};

// Counts a candidate outside double quotes ("" inside quotes is a quote).
qsizetype filePreviewCountOutsideQuotes(QStringView line, QChar candidate)
{
    // In a,"b,c",d the comma inside the quotes is passed over and the count for a comma is 2.
    qsizetype count = 0;
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (quoted) {
            if (c == u'"') {
                if (i + 1 < line.size() && line[i + 1] == u'"')
                    ++i;
                else
                    quoted = false;
            }
        } else if (c == u'"') {
            quoted = true;
        } else if (c == candidate) {
            ++count;
        }
    }
    return count;
}

} // namespace

QString rawValue(Kind kind)
{
    return QString::fromLatin1(filePreviewRawValues[int(kind)]);
}

std::optional<Kind> kindFromRaw(QStringView raw)
{
    // The search ends at unknown, which therefore must stay the last enumerator. The match is
    // exact, so "Image" gives none.
    for (int i = 0; i <= int(Kind::unknown); ++i)
        if (raw == QLatin1String(filePreviewRawValues[i]))
            return Kind(i);
    return std::nullopt;
}

bool isPreviewable(Kind kind, bool readsAsText)
{
    switch (kind) {
    case Kind::json:
    case Kind::markdown:
    case Kind::text:
        return readsAsText;
    case Kind::unknown:
        return false;
    // A newly added kind counts as previewable unless it gets a case of its own.
    default:
        return true;
    }
}

std::optional<QString> fileExtension(QStringView name)
{
    // Cutting to the last piece first keeps dots in folder names out: notes.d/readme has no
    // extension.
    const qsizetype slash = std::max(name.lastIndexOf(u'/'), name.lastIndexOf(u'\\'));
    const QStringView last = slash >= 0 ? name.mid(slash + 1) : name;
    const qsizetype dot = last.lastIndexOf(u'.');
    // archive.tar.gz has its last dot at 11 of 14 characters and gives gz; .profile has it at 0
    // and gives none.
    if (dot <= 0 || dot == last.size() - 1)
        return std::nullopt;
    return last.mid(dot + 1).toString().toLower();
}

Kind kind(QStringView fileName)
{
    const std::optional<QString> ext = fileExtension(fileName);
    if (!ext)
        return Kind::unknown;
    // The first match wins, so the narrower kinds are asked before the broad text set: notes.md is
    // markdown and data.csv a table, though both are in texts as well.
    const FilePreviewTables& t = filePreviewTables();
    if (t.images.contains(*ext))
        return Kind::image;
    if (t.videos.contains(*ext))
        return Kind::video;
    if (t.audio.contains(*ext))
        return Kind::audio;
    if (*ext == u"pdf")
        return Kind::pdf;
    if (t.tables.contains(*ext))
        return Kind::table;
    // jsonc, json5 and ndjson are not this kind and fall through to text, although language
    // reports json for them too.
    if (*ext == u"json")
        return Kind::json;
    if (t.markdown.contains(*ext))
        return Kind::markdown;
    if (*ext == u"docx")
        return Kind::docx;
    if (t.texts.contains(*ext))
        return Kind::text;
    return Kind::unknown;
}

std::optional<QString> language(QStringView fileName)
{
    const std::optional<QString> ext = fileExtension(fileName);
    if (!ext)
        return std::nullopt;
    const auto found = filePreviewTables().languages.constFind(*ext);
    if (found == filePreviewTables().languages.cend())
        return std::nullopt;
    return *found;
}

QString fileName(const QString& address)
{
    QString start = address;
    const QUrl url(address, QUrl::StrictMode);
    // A plain path has no scheme and is kept whole. Of a URL only the path is used, which leaves
    // out host, query and fragment.
    if (url.isValid() && !url.scheme().isEmpty()) {
        const QString path = url.path(QUrl::FullyDecoded);
        if (!path.isEmpty())
            start = path;
    }
    // Percent-decoding only when every escape is well formed.
    bool wellFormed = true;
    // The percent sign in 100%.txt starts no escape, so that name stays as it is.
    for (qsizetype i = 0; i < start.size(); ++i) {
        if (start[i] != u'%')
            continue;
        if (i + 2 >= start.size() || !isxdigit(start[i + 1].unicode()) || !isxdigit(start[i + 2].unicode())) {
            wellFormed = false;
            break;
        }
    }
    if (wellFormed && start.contains(u'%')) {
        // Decoding works on UTF-8 bytes because one character may span several escapes: %C3%A9
        // becomes é. An encoded slash turns into a real one before the split below.
        const QByteArray decoded = QByteArray::fromPercentEncoding(start.toUtf8());
        start = QString::fromUtf8(decoded);
    }
    QString last;
    qsizetype end = start.size();
    // Walks back to the last non-empty piece, with i = -1 acting as a slash before the first
    // character. For docs/a/ the slash at 6 leaves nothing and moves end to 6, then the slash at 4
    // yields a.
    for (qsizetype i = start.size() - 1; i >= -1; --i) {
        if (i < 0 || start[i] == u'/' || start[i] == u'\\') {
            if (end - i - 1 > 0) {
                last = start.mid(i + 1, end - i - 1);
                break;
            }
            end = i;
        }
    }
    return last.isEmpty() ? address : last;
}

QString mediaTitle(const std::optional<QString>& caption, const std::optional<QString>& name, const QString& address,
                   qsizetype index, qsizetype count)
{
    // A caption that is present but empty still wins over the name and leaves just the counter.
    const QString title = caption ? *caption : name ? *name : fileName(address);
    // index counts from zero, so index 2 of 5 shows as 3 / 5.
    const QString counter = count > 1 ? QStringLiteral("%1 / %2").arg(index + 1).arg(count) : QString();
    if (title.isEmpty())
        return counter;
    if (counter.isEmpty())
        return title;
    return title + QStringLiteral(" · ") + counter;
}

std::pair<QString, QString> splitName(const QString& name)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot <= 0 || dot == name.size() - 1)
        return {name, QString()};
    // The second part keeps its dot and its case, so joining both gives the name back.
    return {name.left(dot), name.mid(dot)};
}

qsizetype wrappedIndex(qsizetype index, qsizetype count)
{
    if (count <= 0)
        return 0;
    // The remainder takes the sign of index, so count is added before the second one: -1 of 5
    // gives -1 + 5 = 4, and 5 of 5 gives 0 + 5, which wraps to 0.
    return ((index % count) + count) % count;
}

// Skips blank lines, including those of just \r\n, so that empty lines at the top do not hide the
// delimiter.
QString firstLine(QStringView text)
{
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != u'\n')
            continue;
        qsizetype end = i;
        if (end > start && text[end - 1] == u'\r')
            --end;
        if (end > start)
            return text.mid(start, end - start).toString();
        start = i + 1;
    }
    return text.mid(start).toString();
}

QChar delimiter(QStringView text, QStringView fileName)
{
    const QChar fallback = fileExtension(fileName) == QStringLiteral("tsv") ? QChar(u'\t') : QChar(u',');
    const QString line = firstLine(text);
    QChar best = fallback;
    qsizetype bestCount = -1;
    // The fallback is tried first and only a higher count replaces it, so a tie stays with the
    // extension's usual delimiter. In a .csv file that starts with a;b;c,d the comma counts 1 and
    // the semicolon 2, so the semicolon is chosen.
    for (QChar candidate : {fallback, QChar(u','), QChar(u'\t'), QChar(u';'), QChar(u'|')}) {
        const qsizetype count = filePreviewCountOutsideQuotes(line, candidate);
        if (count > bestCount) {
            best = candidate;
            bestCount = count;
        }
    }
    return bestCount <= 0 ? fallback : best;
}

// One pass with two states. Inside quotes, delimiters and line ends are plain text; outside, they
// close a field or a record. A quote that is never closed takes the rest of the text into its
// field. countRows follows the same rules, so the two have to change together.
QList<QStringList> parseDelimited(QStringView text, QChar delimiter, qsizetype cap)
{
    QList<QStringList> records;
    QString field;
    QStringList record;
    bool quoted = false;
    // Tells that a record has begun even while field and record are both empty, as with a final ""
    // that has no line end.
    bool content = false;
    const auto endRecord = [&] {
        record.append(field);
        field.clear();
        // A blank line passes through here too and becomes a record with one empty field.
        records.append(std::move(record));
        record = QStringList();
        content = false;
    };
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && records.size() < cap) {
        const QChar c = text[i];
        if (quoted) {
            if (c == u'"') {
                if (i + 1 < n && text[i + 1] == u'"') {
                    field.append(u'"');
                    i += 2;
                    continue;
                }
                quoted = false;
            } else {
                field.append(c);
            }
            ++i;
            continue;
        }
        if (c == u'"') {
            quoted = true;
            content = true;
        } else if (c == delimiter) {
            record.append(field);
            field.clear();
            content = true;
        } else if (c == u'\r') {
            endRecord();
            // \r\n is one line end; without this step the \n would add an empty record.
            if (i + 1 < n && text[i + 1] == u'\n')
                ++i;
        } else if (c == u'\n') {
            endRecord();
        } else {
            field.append(c);
            content = true;
        }
        ++i;
    }
    // Closes a last record without a line end. After "a,b\n" nothing is open and nothing is added,
    // while a final "a," adds a record of a and an empty field.
    if (records.size() < cap && (content || !field.isEmpty() || !record.isEmpty())) {
        record.append(field);
        records.append(std::move(record));
    }
    return records;
}

// Counts the records parseDelimited would make without a cap, but builds no fields. Delimiters
// need no care here because they do not change the count.
qsizetype countRows(QStringView text)
{
    qsizetype count = 0;
    bool quoted = false;
    // True once something has followed the last line end, so that an unfinished last record is
    // counted.
    bool after = false;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (quoted) {
            after = true;
            if (c == u'"') {
                if (i + 1 < n && text[i + 1] == u'"')
                    ++i;
                else
                    quoted = false;
            }
            continue;
        }
        if (c == u'\r' || c == u'\n') {
            if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n')
                ++i;
            ++count;
            after = false;
            continue;
        }
        after = true;
        if (c == u'"')
            quoted = true;
    }
    return after ? count + 1 : count;
}

Sheet sheet(QStringView text, QStringView fileName)
{
    Sheet made;
    made.name = L10n::string("Sheet 1");
    made.rows = parseDelimited(text, delimiter(text, fileName), maxRows);
    made.totalRows = made.rows.size();
    // Fewer than maxRows records mean that the parse reached the end and the size is exact. At the
    // cap it may have stopped early, so the whole text is counted.
    if (made.totalRows > maxRows - 1)
        made.totalRows = countRows(text);
    return made;
}

QString pageSummary(qsizetype pages)
{
    if (pages == 1)
        return L10n::string("1 page");
    return L10n::string("%1 pages").arg(pages);
}

QString rowSummary(qsizetype totalRows)
{
    // The header record is not a data row; the floor at zero covers an empty text.
    const qsizetype rows = std::max<qsizetype>(totalRows - 1, 0);
    static const QLocale english(QLocale::English, QLocale::UnitedStates);
    QString digits = english.toString(qint64(rows));
    if (digits.isEmpty())
        digits = QString::number(rows);
    // The total includes the header, so 2 records are one data row.
    if (totalRows == 2)
        return L10n::string("%1 row").arg(digits);
    return L10n::string("%1 rows").arg(digits);
}

// column and row count from zero, and a negative row stands for the header cell.
QString cellTitle(qsizetype column, qsizetype row, const QString& header)
{
    const QString label = header.isEmpty() ? L10n::string("Column %1").arg(column + 1) : header;
    if (row < 0)
        return L10n::string("%1 · header").arg(label);
    // Filling both places in one call keeps a header that itself contains %2 from being filled
    // with the row number.
    return L10n::string("%1 · row %2").arg(label, QString::number(row + 1));
}

QString decodeText(const QByteArray& bytes)
{
    return QString::fromUtf8(bytes);
}

// Input shorter than the four signature bytes does not match.
bool openingMatches(const QByteArray& bytes, QStringView extension)
{
    // A zip archive opens on a local file header.
    if (extension == u"docx" || extension == u"xlsx")
        return bytes.startsWith(QByteArrayView("PK\x03\x04", 4));
    return true;
}

} // namespace pelmar::FilePreview
