#include "core/viewers/Workbook.h"
#include "core/viewers/WordDocument.h"
#include "core/viewers/ZipArchive.h"

#include <QFile>

#include <gtest/gtest.h>

#include <zip.h>

#include <utility>
#include <vector>

// The two files under office/ were written by python3-docx 0.8.11 and
// python3-openpyxl 3.0.9 (Debian 12): a document with two headings, a
// paragraph, two bulleted and two numbered items, a 3 × 2 table and a
// closing paragraph; a workbook with the sheets "Sales" (a header row, two
// data rows, a lone cell at E5 and a number at A6) and "Notes" (text and a
// boolean). The hostile archives are made here with libzip.

namespace OfficeFilesTests {

using namespace pelmar;
using Block = WordDocument::Block;

QByteArray officeFixture(const char* name)
{
    QFile file(QStringLiteral(PELMAR_SOURCE_DIR "/tests/core/viewers/office/") + QLatin1String(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A zip archive in memory holding these parts, deflated.
QByteArray officeZip(const std::vector<std::pair<QString, QByteArray>>& parts)
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_source_keep(buffer);
    zip_t* archive = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
    for (const auto& [name, bytes] : parts) {
        zip_source_t* part = zip_source_buffer(archive, bytes.constData(), zip_uint64_t(bytes.size()), 0);
        zip_file_add(archive, name.toUtf8().constData(), part, ZIP_FL_OVERWRITE);
    }
    zip_close(archive);
    QByteArray out;
    if (zip_source_open(buffer) == 0) {
        zip_source_seek(buffer, 0, SEEK_END);
        out.resize(qsizetype(zip_source_tell(buffer)));
        zip_source_seek(buffer, 0, SEEK_SET);
        zip_source_read(buffer, out.data(), zip_uint64_t(out.size()));
        zip_source_close(buffer);
    }
    zip_source_free(buffer);
    zip_error_fini(&error);
    return out;
}

QByteArray officeDocumentXml(const QByteArray& body)
{
    return "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>" + body
        + "</w:body></w:document>";
}

TEST(WordDocument, ReadsHeadingsParagraphsListsAndTablesInOrder)
{
    const std::optional<WordDocument> document = WordDocument::read(officeFixture("headings-lists-and-table.docx"));
    ASSERT_TRUE(document);
    EXPECT_FALSE(document->cut);
    const QList<Block> expected{
        Block{Block::Kind::heading, "Quarterly report", 1, false, {}},
        Block{Block::Kind::paragraph, "Sales rose in every region; the <north> grew most & fastest.", 0, false, {}},
        Block{Block::Kind::heading, "Highlights", 2, false, {}},
        Block{Block::Kind::listItem, "New customers", 0, false, {}},
        Block{Block::Kind::listItem, "Fewer returns", 0, false, {}},
        Block{Block::Kind::listItem, "Open the dashboard", 0, true, {}},
        Block{Block::Kind::listItem, "Export the figures", 0, true, {}},
        Block{Block::Kind::table, "", 0, false, {{"Region", "Sales"}, {"North", "120"}, {"South", "95"}}},
        Block{Block::Kind::paragraph, "Closing words *not emphasis*.", 0, false, {}},
    };
    EXPECT_EQ(document->blocks, expected);
}

TEST(WordDocument, TakesRunsBreaksAndInsertionsButNotDeletionsOrFieldCodes)
{
    const QByteArray body =
        "<w:p><w:r><w:t xml:space=\"preserve\">one </w:t></w:r><w:r><w:tab/><w:t>two</w:t><w:br/><w:t>three</w:t></w:r>"
        "<w:del><w:r><w:delText>gone</w:delText></w:r></w:del><w:ins><w:r><w:t> added</w:t></w:r></w:ins>"
        "<w:r><w:instrText>PAGE</w:instrText></w:r></w:p>"
        "<w:p><w:pPr><w:outlineLvl w:val=\"2\"/><w:tabs><w:tab w:val=\"left\" w:pos=\"10\"/></w:tabs></w:pPr>"
        "<w:r><w:t>Outlined</w:t></w:r></w:p>"
        "<w:p><w:pPr><w:numPr><w:ilvl w:val=\"1\"/><w:numId w:val=\"3\"/></w:numPr></w:pPr><w:r><w:t>deep item</w:t></w:r></w:p>"
        "<w:p><w:pPr><w:numPr><w:numId w:val=\"0\"/></w:numPr></w:pPr><w:r><w:t>not a list</w:t></w:r></w:p>"
        "<w:p/>";
    const std::optional<WordDocument> document =
        WordDocument::read(officeZip({{"word/document.xml", officeDocumentXml(body)}}));
    ASSERT_TRUE(document);
    ASSERT_EQ(document->blocks.size(), 4);
    EXPECT_EQ(document->blocks[0].text, "one \ttwo\nthree added");
    EXPECT_EQ(document->blocks[1], (Block{Block::Kind::heading, "Outlined", 3, false, {}}));
    EXPECT_EQ(document->blocks[2], (Block{Block::Kind::listItem, "deep item", 1, false, {}}));
    EXPECT_EQ(document->blocks[3].kind, Block::Kind::paragraph);
}

TEST(Workbook, ReadsEverySheetAsRowsOfCells)
{
    const std::optional<Workbook> book = Workbook::read(officeFixture("two-sheets.xlsx"));
    ASSERT_TRUE(book);
    ASSERT_EQ(book->sheets.size(), 2);
    const FilePreview::Sheet& sales = book->sheets[0];
    EXPECT_EQ(sales.name, "Sales");
    EXPECT_EQ(sales.totalRows, 6);
    const QList<QStringList> rows{{"Region", "Units", "Price"}, {"North", "120", "2.5"}, {"South", "95", "3"},
                                  {}, {"", "", "", "", "far cell"}, {"215"}};
    EXPECT_EQ(sales.rows, rows);
    EXPECT_EQ(book->sheets[1].name, "Notes");
    EXPECT_EQ(book->sheets[1].rows, (QList<QStringList>{{"Note"}, {"Shared text", "TRUE"}}));
}

TEST(Workbook, SharedStringsHiddenSheetsAndCaps)
{
    const QByteArray rels =
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"r1\" Type=\"http://x/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>";
    const QByteArray bookRels =
        "<Relationships><Relationship Id=\"a\" Type=\"http://x/worksheet\" Target=\"worksheets/a.xml\"/>"
        "<Relationship Id=\"b\" Type=\"http://x/worksheet\" Target=\"/xl/worksheets/b.xml\"/>"
        "<Relationship Id=\"s\" Type=\"http://x/sharedStrings\" Target=\"strings.xml\"/></Relationships>";
    const QByteArray book = "<workbook><sheets><sheet name=\"Shown\" sheetId=\"1\" r:id=\"a\" xmlns:r=\"r\"/>"
                            "<sheet name=\"Secret\" sheetId=\"2\" state=\"hidden\" r:id=\"b\" xmlns:r=\"r\"/></sheets></workbook>";
    const QByteArray strings = "<sst><si><t>plain</t></si><si><r><t>rich </t></r><r><t>text</t></r>"
                               "<rPh><t>phonetic</t></rPh></si></sst>";
    // Shared strings by index (one out of range), a cell past the last
    // kept column, a row past the last kept row, and an error value.
    const QByteArray sheet = "<worksheet><sheetData><row r=\"1\"><c r=\"A1\" t=\"s\"><v>1</v></c><c r=\"B1\" t=\"s\"><v>9</v></c>"
                             "<c r=\"C1\" t=\"e\"><v>#DIV/0!</v></c><c r=\"HZ1\"><v>7</v></c>"
                             "<c r=\"D1\"><f>A1</f><v>4</v></c></row>"
                             "<row r=\"5000\"><c r=\"A5000\"><v>1</v></c></row></sheetData></worksheet>";
    const std::optional<Workbook> read = Workbook::read(officeZip({{"_rels/.rels", rels},
                                                                   {"xl/_rels/workbook.xml.rels", bookRels},
                                                                   {"xl/workbook.xml", book},
                                                                   {"xl/strings.xml", strings},
                                                                   {"xl/worksheets/a.xml", sheet},
                                                                   {"xl/worksheets/b.xml", sheet}}));
    ASSERT_TRUE(read);
    ASSERT_EQ(read->sheets.size(), 1);
    EXPECT_EQ(read->sheets[0].name, "Shown");
    EXPECT_EQ(read->sheets[0].rows.size(), 1);
    EXPECT_EQ(read->sheets[0].rows[0], (QStringList{"rich text", "", "#DIV/0!", "4"}));
    EXPECT_EQ(read->sheets[0].totalRows, 5000);

    const std::pair<const char*, std::optional<qsizetype>> columns[] = {
        {"A1", 0}, {"Z9", 25}, {"AA3", 26}, {"ab7", 27}, {"XFD1", 16383}, {"XFE1", std::nullopt},
        {"AAAA1", std::nullopt}, {"12", std::nullopt}, {"", std::nullopt}};
    for (const auto& [reference, column] : columns)
        EXPECT_EQ(Workbook::column(QString::fromLatin1(reference)), column) << reference;
}

// Bombs, floods of entries, deep nesting, declared entities and broken
// files are refused, not read.
TEST(OfficeFiles, RefuseHostileAndBrokenFiles)
{
    const QByteArray docx = officeFixture("headings-lists-and-table.docx");
    ASSERT_FALSE(docx.isEmpty());
    const QByteArray xlsx = officeFixture("two-sheets.xlsx");
    QByteArray deep;
    for (int i = 0; i < 200; ++i)
        deep += "<w:sdt>";
    const QByteArray bomb = officeDocumentXml("<w:p><w:r><w:t>" + QByteArray(8 * 1024 * 1024, ' ') + "</w:t></w:r></w:p>");
    std::vector<std::pair<QString, QByteArray>> flood{{"word/document.xml", officeDocumentXml("")}};
    for (int i = 0; i < 5000; ++i)
        flood.emplace_back(QStringLiteral("junk/%1").arg(i), QByteArray());

    const std::pair<const char*, QByteArray> refused[] = {
        {"empty", QByteArray()},
        {"not a zip", QByteArray("PK\x03\x04 but nothing after it")},
        {"cut in half", docx.left(docx.size() / 2)},
        {"no document part", officeZip({{"word/other.xml", officeDocumentXml("")}})},
        {"not a document", officeZip({{"word/document.xml", "<html><p>hi</p></html>"}})},
        {"malformed", officeZip({{"word/document.xml", officeDocumentXml("<w:p><w:r><w:t>open")}})},
        {"too deep", officeZip({{"word/document.xml", officeDocumentXml(deep)}})},
        {"declares entities",
         officeZip({{"word/document.xml", "<!DOCTYPE d [<!ENTITY a \"aaaa\">]>" + officeDocumentXml("<w:p><w:r><w:t>&a;</w:t></w:r></w:p>")}})},
        {"inflates a thousandfold", officeZip({{"word/document.xml", bomb}})},
        {"too many entries", officeZip(flood)},
    };
    for (const auto& [what, bytes] : refused)
        EXPECT_FALSE(WordDocument::read(bytes)) << what;
    EXPECT_FALSE(Workbook::read(docx));
    EXPECT_FALSE(Workbook::read(xlsx.left(xlsx.size() - 100)));
    EXPECT_FALSE(WordDocument::read(xlsx));
}

TEST(ZipArchive, LimitsPartsTheirSumAndEntries)
{
    const QByteArray two = officeZip({{"a", QByteArray(1000, 'a')}, {"b", QByteArray(1000, 'b')}});
    ZipArchive::Limits limits;
    limits.partBytes = 1000;
    limits.totalBytes = 1500;
    std::optional<ZipArchive> archive = ZipArchive::open(two, limits);
    ASSERT_TRUE(archive);
    EXPECT_EQ(archive->entryCount(), 2);
    EXPECT_EQ(archive->read("a"), QByteArray(1000, 'a'));
    EXPECT_FALSE(archive->read("b")) << "the sum would pass 1500";
    EXPECT_FALSE(archive->read("missing"));
    limits.partBytes = 999;
    EXPECT_FALSE(ZipArchive::open(two, limits)->read("a"));
    limits.entries = 1;
    EXPECT_FALSE(ZipArchive::open(two, limits));

    const std::tuple<const char*, const char*, const char*> paths[] = {
        {"", "word/document.xml", "word/document.xml"},
        {"xl/workbook.xml", "worksheets/sheet1.xml", "xl/worksheets/sheet1.xml"},
        {"xl/workbook.xml", "../customXml/item.xml", "customXml/item.xml"},
        {"xl/workbook.xml", "/xl/styles.xml", "xl/styles.xml"},
        {"xl/workbook.xml", "../../etc/passwd", ""},
        {"word/document.xml", "./media/./a.png", "word/media/a.png"},
    };
    for (const auto& [from, target, expected] : paths)
        EXPECT_EQ(ZipArchive::resolve(from, target), QString(expected)) << from << " → " << target;
}

} // namespace OfficeFilesTests
