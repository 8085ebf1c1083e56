#include "core/viewers/Workbook.h"
#include "core/viewers/WordDocument.h"
#include "core/viewers/ZipArchive.h"
#include "fuzz/OfficeInputs.h"

#include <QFile>

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

// september-close.xls is the demo's workbook saved as .xls by LibreOffice
// 7.4. The two other files under office/ were written by python3-docx 0.8.11 and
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

// A zip archive in memory holding these parts, deflated (or stored).
QByteArray officeZip(const std::vector<std::pair<QString, QByteArray>>& parts, bool stored = false)
{
    std::vector<std::pair<QByteArray, QByteArray>> named;
    for (const auto& [name, bytes] : parts)
        named.emplace_back(name.toUtf8(), bytes);
    return fuzz::officeZip(named, stored);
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

// A table whose grid is far larger than anything shown, and a cell of
// endless empty paragraphs: small files that once built millions of cells
// or line feeds. What is built stays within the document's caps (a table
// costing the grid it is shown as), the table is cut where a sheet would
// be, and the document says it was cut.
TEST(WordDocument, TablesAndCellsCountAgainstTheCaps)
{
    // Empty cells keep the files as small as the ones found: a few hundred
    // bytes packed.
    const QByteArray cell = "<w:tc/>";
    const auto row = [&](int cells) { return QByteArray("<w:tr>" + cell.repeated(cells) + "</w:tr>"); };
    const auto table = [](const QByteArray& rows) -> QByteArray {
        return officeDocumentXml("<w:tbl>" + rows + "</w:tbl><w:p><w:r><w:t>after</w:t></w:r></w:p>");
    };
    // A grid of rows and columns.
    const auto grid = [&](int rows, int columns) -> QByteArray { return table(row(columns).repeated(rows)); };
    // Many rows of one cell and one wide row: shown as rows × the widest.
    const auto ragged = [&](int rows, int columns) -> QByteArray {
        return table(row(columns) + row(1).repeated(rows - 1));
    };
    struct Case {
        const char* what;
        QByteArray xml;
    };
    const Case cases[] = {
        {"150 × 300", grid(150, 300)},
        {"5000 × 2", grid(5000, 2)},
        {"1000 rows, one of 1000 cells", ragged(1000, 1000)},
        {"3000 rows, one of 3000 cells", ragged(3000, 3000)},
    };
    for (const Case& c : cases) {
        const std::optional<WordDocument> document = WordDocument::read(officeZip({{"word/document.xml", c.xml}}));
        ASSERT_TRUE(document) << c.what;
        EXPECT_TRUE(document->cut) << c.what;
        ASSERT_GE(document->blocks.size(), 1) << c.what;
        const Block& table = document->blocks.first();
        ASSERT_EQ(table.kind, Block::Kind::table) << c.what;
        EXPECT_LE(table.rows.size(), FilePreview::maxRows) << c.what;
        qsizetype widest = 0;
        for (const QStringList& cells : table.rows) {
            EXPECT_LE(cells.size(), FilePreview::maxColumns) << c.what;
            widest = std::max(widest, cells.size());
        }
        EXPECT_LE(table.rows.size() * widest, WordDocument::maxBlocks) << c.what << ": the grid shown";
        EXPECT_GT(table.rows.size(), 1) << c.what << ": what fits is kept";
    }

    // A table within the caps is whole and nothing is cut.
    const std::optional<WordDocument> small = WordDocument::read(officeZip({{"word/document.xml", grid(3, 2)}}));
    ASSERT_TRUE(small);
    EXPECT_FALSE(small->cut);
    ASSERT_EQ(small->blocks.size(), 2);
    EXPECT_EQ(small->blocks[0].rows, (QList<QStringList>(3, QStringList{"", ""})));

    // 1.6 million empty paragraphs between two lines of one cell add nothing.
    const QByteArray lonely = "<w:tbl><w:tr><w:tc><w:p><w:r><w:t>first</w:t></w:r></w:p>" + QByteArray("<w:p/>").repeated(1600000)
        + "<w:p><w:r><w:t>last</w:t></w:r></w:p></w:tc></w:tr></w:tbl>";
    const std::optional<WordDocument> lines =
        WordDocument::read(officeZip({{"word/document.xml", officeDocumentXml(lonely)}}, true));
    ASSERT_TRUE(lines);
    ASSERT_EQ(lines->blocks.size(), 1);
    EXPECT_EQ(lines->blocks[0].rows, (QList<QStringList>{{"first\nlast"}}));

    // A cell's text counts against the document's text: a document of long
    // cells stops at the cap.
    const QByteArray longCell = "<w:tc><w:p><w:r><w:t>" + QByteArray(10000, 'x') + "</w:t></w:r></w:p></w:tc>";
    const QByteArray longRows = "<w:tbl>" + QByteArray("<w:tr>" + longCell.repeated(10) + "</w:tr>").repeated(20) + "</w:tbl>";
    const std::optional<WordDocument> text =
        WordDocument::read(officeZip({{"word/document.xml", officeDocumentXml(longRows)}}, true));
    ASSERT_TRUE(text);
    EXPECT_TRUE(text->cut);
    qsizetype length = 0;
    for (const QStringList& row : text->blocks.first().rows)
        for (const QString& value : row)
            length += value.size();
    EXPECT_LE(length, FilePreview::maxTextLength);
    EXPECT_GT(length, FilePreview::maxTextLength - 10000);
}

// A package for a workbook whose sheets are these parts (name, part,
// XML); several sheets may name one part.
QByteArray officeWorkbook(const QList<std::pair<QString, QString>>& sheets,
                          const std::vector<std::pair<QString, QByteArray>>& parts)
{
    QByteArray rels = "<Relationships>";
    QByteArray list = "<workbook xmlns:r=\"r\"><sheets>";
    int id = 0;
    for (const auto& [name, part] : sheets) {
        ++id;
        rels += "<Relationship Id=\"s" + QByteArray::number(id) + "\" Type=\"http://x/worksheet\" Target=\""
            + part.toUtf8() + "\"/>";
        list += "<sheet name=\"" + name.toUtf8() + "\" sheetId=\"" + QByteArray::number(id) + "\" r:id=\"s"
            + QByteArray::number(id) + "\"/>";
    }
    std::vector<std::pair<QString, QByteArray>> all{{"xl/_rels/workbook.xml.rels", rels + "</Relationships>"},
                                                    {"xl/workbook.xml", list + "</sheets></workbook>"}};
    for (const auto& part : parts)
        all.push_back(part);
    return officeZip(all);
}

QByteArray officeSheetXml(const QByteArray& rows)
{
    return "<worksheet><sheetData>" + rows + "</sheetData></worksheet>";
}

// 64 sheets of 2000 rows each holding one cell in the last kept column:
// once 25.6 million cells. Each part is read once, and the cells kept in
// the whole workbook, the empty ones before a far cell included, stay
// within one sheet's worth.
TEST(Workbook, CellsAreCappedForTheWholeWorkbookAndEachPartReadOnce)
{
    QByteArray rows;
    for (int r = 1; r <= 2000; ++r)
        rows += "<row r=\"" + QByteArray::number(r) + "\"><c r=\"GR" + QByteArray::number(r) + "\"><v>1</v></c></row>";
    const QByteArray sheet = officeSheetXml(rows);

    QList<std::pair<QString, QString>> oneForAll;
    QList<std::pair<QString, QString>> each;
    std::vector<std::pair<QString, QByteArray>> parts;
    for (int i = 0; i < 64; ++i) {
        oneForAll.append({QStringLiteral("S%1").arg(i), QStringLiteral("worksheets/a.xml")});
        each.append({QStringLiteral("S%1").arg(i), QStringLiteral("worksheets/s%1.xml").arg(i)});
        parts.emplace_back(QStringLiteral("xl/worksheets/s%1.xml").arg(i), sheet);
    }
    const auto cellsOf = [](const Workbook& book) {
        qsizetype cells = 0;
        for (const FilePreview::Sheet& s : book.sheets)
            for (const QStringList& row : s.rows)
                cells += row.size();
        return cells;
    };

    const std::optional<Workbook> shared =
        Workbook::read(officeWorkbook(oneForAll, {{"xl/worksheets/a.xml", sheet}}));
    ASSERT_TRUE(shared);
    ASSERT_EQ(shared->sheets.size(), 1) << "the part is read for its first sheet only";
    EXPECT_EQ(shared->sheets[0].name, "S0");
    EXPECT_EQ(cellsOf(*shared), 2000 * 200);
    EXPECT_FALSE(shared->cut);

    const std::optional<Workbook> many = Workbook::read(officeWorkbook(each, parts));
    ASSERT_TRUE(many);
    EXPECT_LE(cellsOf(*many), Workbook::maxCells);
    EXPECT_TRUE(many->cut);
    EXPECT_EQ(many->sheets[0].rows.size(), 2000) << "the first sheet is whole";
}

// Row numbers past a sheet's last row (1,048,576), up to the largest a
// 64-bit number holds, are refused with their cells; the last row itself
// is a row.
TEST(Workbook, RowsPastTheLastRowAreRefused)
{
    struct Case {
        const char* rows;
        qsizetype totalRows;
    };
    const Case cases[] = {
        {"<row r=\"9223372036854775807\"><c><v>1</v></c></row><row><c><v>2</v></c></row>", 0},
        {"<row r=\"1048577\"><c r=\"A1048577\"><v>1</v></c></row>", 0},
        {"<row r=\"1048576\"><c r=\"A1048576\"><v>1</v></c></row><row><c><v>2</v></c></row>", 1048576},
        {"<row r=\"3\"><c><v>1</v></c></row><row><c><v>2</v></c></row>", 4},
    };
    for (const Case& c : cases) {
        const std::optional<Workbook> book = Workbook::read(
            officeWorkbook({{"One", "worksheets/a.xml"}}, {{"xl/worksheets/a.xml", officeSheetXml(c.rows)}}));
        ASSERT_TRUE(book) << c.rows;
        EXPECT_EQ(book->sheets[0].totalRows, c.totalRows) << c.rows;
    }
}

// The demo's own report and workbook are real files: the report's text,
// table and (left out) picture read as a document, the workbook's cells as
// its sheet; the old binary form of the workbook reads to the same cells
// (its reader gives no formula results).
TEST(OfficeFiles, TheDemosDocumentsAndAnOldWorkbookRead)
{
    QFile report(QStringLiteral(":/demo/Launch review.docx"));
    ASSERT_TRUE(report.open(QIODevice::ReadOnly));
    const std::optional<WordDocument> document = WordDocument::read(report.readAll());
    ASSERT_TRUE(document);
    ASSERT_GE(document->blocks.size(), 5);
    EXPECT_EQ(document->blocks[0], (Block{Block::Kind::heading, "Launch review", 1, false, {}}));
    const auto table = std::find_if(document->blocks.cbegin(), document->blocks.cend(),
                                    [](const Block& b) { return b.kind == Block::Kind::table; });
    ASSERT_NE(table, document->blocks.cend());
    EXPECT_EQ(table->rows.size(), 4);
    EXPECT_EQ(table->rows[3], (QStringList{"Pricing page", "Design", "Moves to next week"}));

    QFile workbook(QStringLiteral(":/demo/September close.xlsx"));
    ASSERT_TRUE(workbook.open(QIODevice::ReadOnly));
    const QByteArray xlsx = workbook.readAll();
    const std::optional<Workbook> book = Workbook::read(xlsx);
    ASSERT_TRUE(book);
    ASSERT_EQ(book->sheets.size(), 1);
    EXPECT_EQ(book->sheets[0].name, "September close");
    EXPECT_EQ(book->sheets[0].rows[0], (QStringList{"Month", "Spend", "Revenue", "Net"}));
    EXPECT_EQ(book->sheets[0].rows[3], (QStringList{"September", "82400", "41300", "-41100"}));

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
