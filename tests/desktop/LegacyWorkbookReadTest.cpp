// Old binary workbooks (.xls) read in their sandbox: the good file as
// before, hostile ones refused within the read's limits, and FreeXL never
// in this process.
#include "desktop/LegacyWorkbookReader.h"
#include "fuzz/LegacyInputs.h"

#include "support/EventLoop.h"

#include <QFile>

#include <gtest/gtest.h>

#include <linux/keyctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

// The stand-in reader's bytes (tests/sandboxed/ReaderStandIn.cpp).
extern const unsigned char pelmar_reader_stand_in_program[];
extern const std::size_t pelmar_reader_stand_in_program_size;

namespace LegacyWorkbookReadTests {

using namespace pelmar;

QByteArray legacyFixture()
{
    QFile file(QStringLiteral(PELMAR_SOURCE_DIR "/tests/core/viewers/office/september-close.xls"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

struct Outcome {
    bool done = false;
    std::optional<Workbook> book;
};

Outcome legacyRead(const QByteArray& bytes, LegacyWorkbookRead::Limits limits = {}, qint64* process = nullptr)
{
    auto outcome = std::make_shared<Outcome>();
    auto read = LegacyWorkbookRead::start(
        bytes,
        [outcome](std::optional<Workbook> book) {
            outcome->done = true;
            outcome->book = std::move(book);
        },
        limits);
    if (process)
        *process = read->processId();
    // The read's own time limit ends it; this only keeps a broken one from
    // hanging the suite.
    test::waitUntil([&] { return outcome->done; }, 120000);
    return *outcome;
}

bool freexlHere()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libfreexl");
}

TEST(LegacyWorkbookRead, ReadsAWorkbookInAProcessOfItsOwn)
{
    const QByteArray bytes = legacyFixture();
    ASSERT_FALSE(bytes.isEmpty());
    qint64 process = 0;
    const Outcome read = legacyRead(bytes, {}, &process);
    ASSERT_TRUE(read.done);
    EXPECT_GT(process, 0);
    EXPECT_NE(process, qint64(::getpid()));
    ASSERT_TRUE(read.book);
    ASSERT_EQ(read.book->sheets.size(), 1);
    const FilePreview::Sheet& sheet = read.book->sheets[0];
    EXPECT_EQ(sheet.name, "September close");
    EXPECT_EQ(sheet.totalRows, 6);
    EXPECT_EQ(sheet.rows[0], (QStringList{"Month", "Spend", "Revenue", "Net"}));
    EXPECT_EQ(sheet.rows[3].mid(0, 3), (QStringList{"September", "82400", "41300"}));
    EXPECT_EQ(sheet.rows[5], (QStringList{"Runway (months)", "14"}));
    // The parser of the file's bytes never reaches this process.
    EXPECT_FALSE(freexlHere());
}

TEST(LegacyWorkbookRead, RefusesHostileFilesWithinItsLimits)
{
    const QByteArray good = legacyFixture();
    ASSERT_FALSE(good.isEmpty());
    // A number format claiming 32,767 characters in a 12-byte record: its
    // reader hands the converter that length and reads past its buffer.
    QByteArray overread = good;
    const qsizetype format = overread.indexOf(QByteArray("\xa4\x00\x07\x00\x00General", 12));
    ASSERT_GT(format, 0);
    overread[format + 2] = '\xff';
    overread[format + 3] = '\x7f';
    // Sheets 65 to 70 each declaring 65,536 × 256 cells.
    QList<fuzz::LegacySheet> sheets(64, fuzz::LegacySheet{10, 4});
    for (int i = 0; i < 6; ++i)
        sheets.append(fuzz::LegacySheet{65536, 256});
    LegacyWorkbookRead::Limits quick;
    quick.time = std::chrono::milliseconds(0);
    LegacyWorkbookRead::Limits small;
    small.output = 16;
    const std::tuple<const char*, QByteArray, LegacyWorkbookRead::Limits> refused[] = {
        {"a format read past its record", overread, {}},
        {"70 sheets declaring 6.5 million cells each past the 64th", fuzz::legacyWorkbook(sheets), {}},
        // 6 KB, for which the reader would set aside 12 million cells.
        {"a sheet without a DIMENSION whose one cell lies far out",
         fuzz::legacyCompound(fuzz::legacyStreamOf({fuzz::legacyNumber(60000, 200)})), {}},
        {"not a workbook", QByteArray("\xd0\xcf\x11\xe0 not a workbook"), {}},
        {"cut short", good.left(1000), {}},
        {"nothing", QByteArray(), {}},
        {"past its time", good, quick},
        {"a listing past its size", good, small},
        {"no sandbox", good, {QStringLiteral("/nonexistent/bwrap")}},
    };
    for (const auto& [why, bytes, limits] : refused) {
        const Outcome read = legacyRead(bytes, limits);
        EXPECT_TRUE(read.done) << why;
        EXPECT_FALSE(read.book) << why;
    }
    // No reader came near the memory the checks are there to save.
    rusage children{};
    ASSERT_EQ(::getrusage(RUSAGE_CHILDREN, &children), 0);
    EXPECT_LT(children.ru_maxrss, 256L * 1024);
    EXPECT_FALSE(freexlHere());
}

// A reader taken over runs the stand-in's code in the reader's sandbox.
LegacyWorkbookRead::Limits takenOver()
{
    LegacyWorkbookRead::Limits limits;
    limits.program = QByteArray(reinterpret_cast<const char*>(pelmar_reader_stand_in_program),
                                qsizetype(pelmar_reader_stand_in_program_size));
    return limits;
}

// What the stand-in reported, a cell a line.
QStringList reported(const Outcome& read)
{
    QStringList cells;
    if (read.book)
        for (const QStringList& row : read.book->sheets.value(0).rows)
            cells.append(row.value(0));
    return cells;
}

// The memory limit is one process's: a reader taken over that made others
// (eight of them once held 1,670 MiB) would pass it in sum. No way of
// making a process or a thread works in the reader's sandbox.
TEST(LegacyWorkbookRead, AReaderTakenOverMakesNoProcessOrThread)
{
    const Outcome read = legacyRead("processes", takenOver());
    ASSERT_TRUE(read.done);
    const QStringList cells = reported(read);
    ASSERT_EQ(cells.size(), 6) << cells.join(u", ").toStdString();
    EXPECT_EQ(cells.mid(0, 4), (QStringList{"fork EPERM", "vfork EPERM", "clone EPERM", "clone3 ENOSYS"}));
    for (const QString& cell : cells)
        EXPECT_FALSE(cell.endsWith(u" made")) << cell.toStdString();
}

// The names of this user's kernel keys are no more to be read in the
// reader's sandbox than in an agent's command's.
TEST(LegacyWorkbookRead, TheReaderSeesNoKeysOfTheUser)
{
    const long key = ::syscall(SYS_add_key, "user", "pelmar-reader-keys-probe", "x", 1, KEY_SPEC_USER_KEYRING);
    const Outcome read = legacyRead("keys", takenOver());
    if (key >= 0)
        ::syscall(SYS_keyctl, KEYCTL_INVALIDATE, key);
    // As in an agent's command: /dev/null stands there, on a /proc where no
    // device opens.
    EXPECT_EQ(reported(read), (QStringList{"/proc/keys unread EACCES", "/proc/key-users unread EACCES"}));
}

} // namespace LegacyWorkbookReadTests
