// The old binary workbooks' census, counted from the file's own records,
// and the listing their sandboxed reader hands back, checked as if the
// reader had been taken over.
#include "core/viewers/LegacyCensus.h"
#include "core/viewers/Workbook.h"
#include "fuzz/LegacyInputs.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace LegacyWorkbookTests {

using namespace pelmar;
using fuzz::LegacySheet;

std::optional<LegacyCensus> census(const QByteArray& bytes)
{
    return LegacyCensus::of(std::string_view(bytes.constData(), std::size_t(bytes.size())));
}

TEST(LegacyCensus, CountsEverySheetsDeclaredCells)
{
    QFile made(QStringLiteral(PELMAR_SOURCE_DIR "/tests/core/viewers/office/september-close.xls"));
    ASSERT_TRUE(made.open(QIODevice::ReadOnly));
    const std::optional<LegacyCensus> real = census(made.readAll());
    ASSERT_TRUE(real);
    EXPECT_EQ(real->sheets, 1u);
    EXPECT_GT(real->cells, 0u);
    EXPECT_LT(real->cells, 100u);

    // Sheets 65 to 70 declare a full old sheet each: they count like the
    // first 64.
    QList<LegacySheet> sheets(64, LegacySheet{10, 4});
    for (int i = 0; i < 6; ++i)
        sheets.append(LegacySheet{65536, 256});
    const std::optional<LegacyCensus> many = census(fuzz::legacyWorkbook(sheets));
    ASSERT_TRUE(many);
    EXPECT_EQ(many->sheets, 70u);
    EXPECT_EQ(many->cells, 64u * 40u + 6u * 65536u * 256u);
    EXPECT_GT(qint64(many->cells), Workbook::maxLegacyCells);

    // The largest sheets BIFF8 can declare, many of them, count exactly.
    const std::optional<LegacyCensus> most = census(fuzz::legacyWorkbook(QList<LegacySheet>(60, {0xffffffffu, 0xffff})));
    ASSERT_TRUE(most);
    EXPECT_EQ(most->cells, 60u * 0xffffffffull * 0xffffull);
}

// Files whose records can't be counted are refused, not guessed at.
TEST(LegacyCensus, RefusesWhatItCannotCount)
{
    const QByteArray good = fuzz::legacyWorkbook({{3, 3}});
    ASSERT_TRUE(census(good));
    const auto changed = [&](qsizetype at, std::uint32_t value, int bytes) {
        QByteArray out = good;
        fuzz::legacyPut(out, at, value, bytes);
        return out;
    };
    QByteArray odd = fuzz::legacyRecord(0x0200, QByteArray(12, '\0'));
    QByteArray twice = good;
    // A second stream named "Book" beside "Workbook".
    const char book[] = "Book";
    for (int i = 0; i < 4; ++i)
        fuzz::legacyPut(twice, 1024 + 256 + 2 * i, std::uint8_t(book[i]), 2);
    fuzz::legacyPut(twice, 1024 + 256 + 0x40, 10, 2);
    twice[1024 + 256 + 0x42] = 2;
    fuzz::legacyPut(twice, 1024 + 256 + 0x74, 2, 4);
    fuzz::legacyPut(twice, 1024 + 256 + 0x78, 4096, 4);
    const std::pair<const char*, QByteArray> refused[] = {
        {"empty", {}},
        {"no signature", QByteArray(2048, 'x')},
        {"cut inside the stream", good.left(2048)},
        {"a sector size of 1 KiB", changed(0x1e, 10, 2)},
        {"a stream chain that loops", changed(512 + 4 * 3, 2, 4)},
        {"a stream chain past the file", changed(512 + 4 * 3, 4000, 4)},
        {"an allocation table past the file", changed(0x4c, 900, 4)},
        {"more tables than sectors", changed(0x2c, 1000, 4)},
        {"a stream longer than its chain", changed(1024 + 128 + 0x78, 1 << 20, 4)},
        {"two workbook streams", twice},
        {"a DIMENSION of 12 bytes", fuzz::legacyCompound(fuzz::legacyStream({}) .left(20) + odd + QByteArray(4096, '\0'))},
    };
    for (const auto& [why, bytes] : refused)
        EXPECT_FALSE(census(bytes)) << why;
}

// What the reader sets aside without a DIMENSION to say so: a sheet without
// one grows to its last cell, and every sheet without one sets aside the
// cells of the sheet last read again. Files of a few kilobytes (6 KB here)
// that the count of DIMENSIONs alone took for empty.
TEST(LegacyCensus, CountsWhatTheReaderSetsAsideWithoutADimension)
{
    const std::optional<LegacyCensus> far = census(fuzz::legacyCompound(fuzz::legacyStreamOf({fuzz::legacyNumber(60000, 200)})));
    ASSERT_TRUE(far);
    EXPECT_EQ(far->cells, 60001u * 201u);
    EXPECT_GT(qint64(far->cells), Workbook::maxLegacyCells);

    // One sheet of a million cells, declared, and twenty more without a
    // sheet of their own: the reader sets aside the million once for each.
    const std::optional<LegacyCensus> again =
        census(fuzz::legacyCompound(fuzz::legacyStreamOf({fuzz::legacyDimension(1000, 1000)}, 20)));
    ASSERT_TRUE(again);
    EXPECT_EQ(again->sheets, 21u);
    EXPECT_EQ(again->cells, 21u * 1000000u);

    // A sheet declaring its size, its cells within it, counts once.
    const std::optional<LegacyCensus> plain =
        census(fuzz::legacyCompound(fuzz::legacyStreamOf({fuzz::legacyDimension(10, 4) + fuzz::legacyNumber(9, 3)})));
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->cells, 40u);
}

// Files the reader would read otherwise than the census: refused.
TEST(LegacyCensus, RefusesWhatTheReaderWouldReadOtherwise)
{
    const QByteArray good = fuzz::legacyWorkbook({{3, 3}});
    ASSERT_TRUE(census(good));
    const auto changed = [&](std::initializer_list<std::tuple<qsizetype, std::uint32_t, int>> edits) {
        QByteArray out = good;
        for (const auto& [at, value, bytes] : edits)
            fuzz::legacyPut(out, at, value, bytes);
        return out;
    };
    // Header slots past the table's count that aren't free: the reader
    // reads each (all 109 of them, 1,024 entries each with 4 KiB sectors).
    QByteArray slots = good;
    for (int i = 1; i < 109; ++i)
        fuzz::legacyPut(slots, 0x4c + 4 * i, 0, 4);
    // A list of further table sectors that names itself as the next: read
    // as many times as the header counts lists.
    QByteArray lists = changed({{0x44, 9, 4}, {0x48, 400, 4}});
    lists += QByteArray(512, '\xff');
    fuzz::legacyPut(lists, 512 * 10 + 508, 9, 4);
    // A storage named "Workbook" before the stream: the reader takes the
    // first entry of that name, whatever it is.
    QByteArray storage = good;
    for (int i = 0; i < 8; ++i)
        fuzz::legacyPut(storage, 1024 + 256 + 2 * i, std::uint8_t("Workbook"[i]), 2);
    fuzz::legacyPut(storage, 1024 + 256 + 0x40, 18, 2);
    storage[1024 + 256 + 0x42] = 1;
    fuzz::legacyPut(storage, 1024 + 256 + 0x74, 2, 4);
    QByteArray swapped = storage;
    std::swap_ranges(swapped.begin() + 1024 + 128, swapped.begin() + 1024 + 256, swapped.begin() + 1024 + 256);
    // Ten sectors of stream, nine of them its size: the reader reads on to
    // the chain's end.
    QByteArray longer = fuzz::legacyCompound(fuzz::legacyStream({{3, 3}}) + QByteArray(1024, '\0'));
    fuzz::legacyPut(longer, 1024 + 128 + 0x78, 4608, 4);
    const std::pair<const char*, QByteArray> refused[] = {
        {"free slots of the header taken", slots},
        {"a list of table sectors that loops", lists},
        {"a chain longer than its stream", longer},
        {"a stream the reader would take from an empty mini stream", changed({{0x40, 1, 4}})},
        {"a storage named Workbook read first", swapped},
        {"a name running past its field", changed({{1024 + 128 + 0x40, 66, 2}})},
        {"a BIFF5 DIMENSION of BIFF8's length",
         fuzz::legacyCompound(fuzz::legacyStreamOf({fuzz::legacyDimension(3, 3)}, 0, 0x0500))},
        {"a cell too short for its row and column",
         fuzz::legacyCompound(fuzz::legacyStreamOf({fuzz::legacyRecord(0x0203, QByteArray(2, '\0'))}))},
        {"a stream that starts with no BOF", fuzz::legacyCompound(QByteArray(4096, '\x01'))},
    };
    for (const auto& [why, bytes] : refused)
        EXPECT_FALSE(census(bytes)) << why;
    // The storage after the stream is never reached by the reader.
    EXPECT_TRUE(census(storage));
}

TEST(LegacyWorkbook, ListingsBecomeSheetsWithinTheCaps)
{
    const std::optional<Workbook> book = Workbook::readLegacyListing(
        "S\tSeptember close\nC\t0\t0\tMonth\nC\t0\t1\tSpend\nC\t2\t1\ttab\\there\\nand \\\\ line\nR\t3\n"
        "S\t\nC\t0\t3\tx\nR\t5000\nE\n");
    ASSERT_TRUE(book);
    ASSERT_EQ(book->sheets.size(), 2);
    EXPECT_EQ(book->sheets[0].name, "September close");
    EXPECT_EQ(book->sheets[0].totalRows, 3);
    EXPECT_EQ(book->sheets[0].rows[0], (QStringList{"Month", "Spend"}));
    EXPECT_EQ(book->sheets[0].rows[1], QStringList());
    EXPECT_EQ(book->sheets[0].rows[2], (QStringList{"", "tab\there\nand \\ line"}));
    EXPECT_EQ(book->sheets[1].name, "Sheet 2");
    EXPECT_EQ(book->sheets[1].rows[0], (QStringList{"", "", "", "x"}));
    EXPECT_EQ(book->sheets[1].totalRows, 5000);
    EXPECT_FALSE(book->cut);

    // Past the cells' cap, what doesn't fit is left out and said so.
    QByteArray full;
    for (qsizetype r = 0; r < FilePreview::maxRows; ++r)
        full += "C\t" + QByteArray::number(r) + '\t' + QByteArray::number(FilePreview::maxColumns - 1) + "\tv\n";
    const std::optional<Workbook> cut = Workbook::readLegacyListing(QByteArray("S\ta\n" + full + "S\tb\nC\t0\t0\tw\nE\n"));
    ASSERT_TRUE(cut);
    EXPECT_TRUE(cut->cut);
    EXPECT_EQ(cut->sheets[0].rows.size(), FilePreview::maxRows);
    EXPECT_TRUE(cut->sheets[1].rows.isEmpty());
}

// A reader that was taken over may write anything: nothing past a cap,
// nothing malformed and nothing cut short becomes a workbook.
TEST(LegacyWorkbook, RefusesListingsNoHonestReaderWrites)
{
    QByteArray sheets;
    for (qsizetype i = 0; i <= Workbook::maxSheets; ++i)
        sheets += "S\tx\n";
    const std::pair<const char*, QByteArray> refused[] = {
        {"nothing", ""},
        {"no end", "S\ta\nC\t0\t0\tx\n"},
        {"cut inside a line", "S\ta\nE\nC\t0"},
        {"after the end", "S\ta\nE\nS\tb\nE\n"},
        {"no sheet", "E\n"},
        {"a cell before any sheet", "C\t0\t0\tx\nS\ta\nE\n"},
        {"a row past the cap", "S\ta\nC\t" + QByteArray::number(FilePreview::maxRows) + "\t0\tx\nE\n"},
        {"a column past the cap", "S\ta\nC\t0\t" + QByteArray::number(FilePreview::maxColumns) + "\tx\nE\n"},
        {"a row count past the last row", "S\ta\nR\t" + QByteArray::number(Workbook::maxSheetRows + 1) + "\nE\n"},
        {"a negative row", "S\ta\nC\t-1\t0\tx\nE\n"},
        {"a huge row", "S\ta\nC\t99999999999999999999\t0\tx\nE\n"},
        {"a stray backslash", "S\ta\\\nE\n"},
        {"an unknown escape", "S\ta\\x\nE\n"},
        {"too many fields", "S\ta\nC\t0\t0\tx\ty\nE\n"},
        {"an unknown line", "S\ta\nQ\nE\n"},
        {"more sheets than read", sheets + "E\n"},
    };
    for (const auto& [why, listing] : refused)
        EXPECT_FALSE(Workbook::readLegacyListing(listing)) << why;
}

// Replays the .xls target's corpus (fuzz/corpus/xls) as the target runs
// it: each input counted as a file and checked as a listing.
TEST(LegacyWorkbook, CorpusStaysWithinTheCaps)
{
    const QDir corpus(QStringLiteral(PELMAR_SOURCE_DIR "/fuzz/corpus/xls"));
    const QFileInfoList files = corpus.entryInfoList(QDir::Files);
    ASSERT_GE(files.size(), 6) << "corpus missing at " << corpus.path().toStdString();
    int counted = 0;
    int listed = 0;
    for (const QFileInfo& info : files) {
        QFile file(info.filePath());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        const std::string name = info.fileName().toStdString();
        if (const std::optional<LegacyCensus> counts = census(bytes)) {
            ++counted;
            EXPECT_LE(counts->sheets, std::uint64_t(bytes.size())) << name;
        }
        if (const std::optional<Workbook> book = Workbook::readLegacyListing(bytes)) {
            ++listed;
            EXPECT_LE(book->sheets.size(), Workbook::maxSheets) << name;
            for (const FilePreview::Sheet& sheet : book->sheets)
                EXPECT_LE(sheet.rows.size(), FilePreview::maxRows) << name;
        }
    }
    // Both kinds of input are there: a replay that read nothing shows nothing.
    EXPECT_GE(counted, 3);
    EXPECT_GE(listed, 1);
}

} // namespace LegacyWorkbookTests
