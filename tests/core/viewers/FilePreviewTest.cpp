#include "core/viewers/FilePreview.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <tuple>

namespace FilePreviewTests {

using namespace pelmar;
using FilePreview::Kind;

TEST(FilePreview, KindsByExtension)
{
    const std::pair<const char*, Kind> cases[] = {
        {"photo.JPG", Kind::image},        {"clip.MOV", Kind::video},      {"song.weba", Kind::audio},
        {"a.svg", Kind::image},            {"data.json", Kind::json},      {"data.jsonc", Kind::text},
        {"x.ndjson", Kind::text},          {"README.md", Kind::markdown},  {"letter.docx", Kind::docx},
        {"letter.doc", Kind::unknown},     {"book.xlsx", Kind::table},     {"archive.tar.gz", Kind::unknown},
        {"Dockerfile", Kind::unknown},     {"Makefile", Kind::unknown},    {".gitignore", Kind::unknown},
        {"notes.", Kind::unknown},         {"app.dockerfile", Kind::text}, {"report.pdf", Kind::pdf},
        {"C:\\Users\\me\\photo.PNG", Kind::image},
    };
    for (const auto& [name, kind] : cases)
        EXPECT_EQ(FilePreview::kind(QString::fromUtf8(name)), kind) << name;
    EXPECT_EQ(FilePreview::fileExtension(u"C:\\a\\photo.PNG"), QStringLiteral("png"));
    EXPECT_EQ(FilePreview::fileExtension(u"dir/sub/"), std::nullopt);
    EXPECT_EQ(FilePreview::kindFromRaw(u"markdown"), Kind::markdown);
    EXPECT_EQ(FilePreview::kindFromRaw(u"Markdown"), std::nullopt);
    EXPECT_EQ(FilePreview::rawValue(Kind::docx), QStringLiteral("docx"));
}

// A .docx or an .xlsx opens as a zip archive does; what doesn't is not what
// its name says. Other names ask nothing of their bytes.
TEST(FilePreview, OfficeFilesOpenAsZipArchives)
{
    const QByteArray zip("PK\x03\x04\x14\x00\x06\x00", 8);
    const std::tuple<const char*, QByteArray, bool> cases[] = {
        {"docx", zip, true},
        {"xlsx", zip, true},
        {"docx", QByteArray("\x8f\x13\xe2 junk bytes", 15), false},
        {"xlsx", QByteArray("a,b\n1,2\n"), false},
        {"docx", QByteArray(), false},
        {"docx", QByteArray("PK"), false},
        {"docx", QByteArray("PK\x05\x06", 4), false},
        {"pdf", QByteArray("junk"), true},
        {"xls", QByteArray("<table>"), true},
    };
    for (const auto& [extension, bytes, matches] : cases)
        EXPECT_EQ(FilePreview::openingMatches(bytes, QString::fromLatin1(extension)), matches)
            << extension << " " << bytes.toHex().toStdString();
}

TEST(FilePreview, Languages)
{
    const std::pair<const char*, const char*> cases[] = {
        {"main.tsx", "typescript"}, {"Cargo.toml", "ini"}, {"index.vue", "xml"},
        {"run.BAT", "dos"},         {"a.hh", "cpp"},       {"notes.txt", nullptr},
        {"Makefile", nullptr},
    };
    for (const auto& [name, language] : cases) {
        const std::optional<QString> got = FilePreview::language(QString::fromUtf8(name));
        if (language)
            EXPECT_EQ(got, QString::fromUtf8(language)) << name;
        else
            EXPECT_EQ(got, std::nullopt) << name;
    }
}

TEST(FilePreview, NamesAndTitles)
{
    EXPECT_EQ(FilePreview::fileName(QStringLiteral("file:///home/me/My%20Report.pdf")), QStringLiteral("My Report.pdf"));
    EXPECT_EQ(FilePreview::fileName(QStringLiteral("/")), QStringLiteral("/"));
    EXPECT_EQ(FilePreview::fileName(QStringLiteral("notes.txt")), QStringLiteral("notes.txt"));
    EXPECT_EQ(FilePreview::fileName(QStringLiteral("dir\\bad%zz.txt")), QStringLiteral("bad%zz.txt"));

    const QString cat = QStringLiteral("file:///pics/cat.png");
    EXPECT_EQ(FilePreview::mediaTitle({}, {}, cat, 1, 3), QStringLiteral("cat.png · 2 / 3"));
    EXPECT_EQ(FilePreview::mediaTitle({}, {}, cat, 0, 1), QStringLiteral("cat.png"));
    EXPECT_EQ(FilePreview::mediaTitle(QString(), QStringLiteral("x.png"), cat, 0, 3), QStringLiteral("1 / 3"));

    EXPECT_EQ(FilePreview::splitName(QStringLiteral("a.tar.gz")), std::pair(QStringLiteral("a.tar"), QStringLiteral(".gz")));
    EXPECT_EQ(FilePreview::splitName(QStringLiteral(".env")), std::pair(QStringLiteral(".env"), QString()));
    EXPECT_EQ(FilePreview::wrappedIndex(-1, 3), 2);
    EXPECT_EQ(FilePreview::wrappedIndex(5, 0), 0);
    EXPECT_TRUE(FilePreview::isPreviewable(Kind::json, true));
    EXPECT_FALSE(FilePreview::isPreviewable(Kind::text, false));
    EXPECT_FALSE(FilePreview::isPreviewable(Kind::unknown, true));
}

TEST(FilePreview, DelimiterGuess)
{
    const struct {
        const char* text;
        const char* name;
        QChar delimiter;
    } cases[] = {
        {"a;b;c\n1;2;3", "x.csv", u';'},
        {"a,b;c\n", "x.csv", u','},
        {"a,b,c\n", "x.tsv", u','},
        {"\"x,y\";z\n", "x.csv", u';'},
        {"\r\n\nplain\n", "x.tsv", u'\t'},
        {"a|b|c", "x.csv", u'|'},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FilePreview::delimiter(QString::fromUtf8(c.text), QString::fromUtf8(c.name)), c.delimiter) << c.text;
    EXPECT_EQ(FilePreview::firstLine(u"\r\n\n  \nnext"), QStringLiteral("  "));
}

TEST(FilePreview, ParsingRecords)
{
    using Rows = QList<QStringList>;
    const struct {
        const char* text;
        Rows rows;
    } cases[] = {
        {"a,b\n\nc,d\n", {{"a", "b"}, {""}, {"c", "d"}}},
        {"\"say \"\"hi\"\", x\",2\r\n3", {{"say \"hi\", x", "2"}, {"3"}}},
        {"\"two\nlines\",b", {{"two\nlines", "b"}}},
        {"a\rb\r\nc", {{"a"}, {"b"}, {"c"}}},
        {"\"q\"tail,z", {{"qtail", "z"}}},
        {"\"open,to the end", {{"open,to the end"}}},
        {"", {}},
        {"x,", {{"x", ""}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FilePreview::parseDelimited(QString::fromUtf8(c.text), u',', 2000), c.rows) << c.text;

    const FilePreview::Sheet three = FilePreview::sheet(u"a,b\n\nc,d\n", u"t.csv");
    EXPECT_EQ(three.totalRows, 3);
    EXPECT_EQ(FilePreview::rowSummary(three.totalRows), QStringLiteral("2 rows"));
    EXPECT_EQ(three.name, QStringLiteral("Sheet 1"));
    EXPECT_EQ(FilePreview::countRows(u"a\n\"b\nc\"\r\nd"), 3);
    EXPECT_EQ(FilePreview::countRows(u""), 0);
}

TEST(FilePreview, RowCapCountsTheWholeText)
{
    for (const int records : {2500, 2000}) {
        QString text;
        for (int i = 0; i < records; ++i)
            text += QStringLiteral("r%1,v\n").arg(i);
        const FilePreview::Sheet sheet = FilePreview::sheet(text, u"big.csv");
        EXPECT_EQ(sheet.rows.size(), 2000) << records;
        EXPECT_EQ(sheet.totalRows, records);
    }
}

TEST(FilePreview, CountTexts)
{
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(FilePreview::rowSummary(1235), QStringLiteral("1,234 rows"));
    QLocale::setDefault(before);
    EXPECT_EQ(FilePreview::rowSummary(0), QStringLiteral("0 rows"));
    EXPECT_EQ(FilePreview::rowSummary(1), QStringLiteral("0 rows"));
    EXPECT_EQ(FilePreview::rowSummary(2), QStringLiteral("1 row"));
    EXPECT_EQ(FilePreview::pageSummary(1), QStringLiteral("1 page"));
    EXPECT_EQ(FilePreview::pageSummary(12), QStringLiteral("12 pages"));
    EXPECT_EQ(FilePreview::cellTitle(2, 4, QString()), QStringLiteral("Column 3 · row 5"));
    EXPECT_EQ(FilePreview::cellTitle(0, -1, QStringLiteral("Price")), QStringLiteral("Price · header"));
    EXPECT_EQ(FilePreview::cellTitle(0, 0, QStringLiteral("%2")), QStringLiteral("%2 · row 1"));
}

} // namespace FilePreviewTests
