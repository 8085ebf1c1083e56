#include "desktop/VoiceCallLog.h"

#include "core/voice/PersonNameBox.h"
#include "support/TempDir.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <mutex>
#include <thread>

namespace VoiceCallLogTests {

using namespace pelmar;

namespace {

QStringList voiceCallLogLines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

struct VoiceCallLogTest : ::testing::Test {
    test::TempDir dir;
    // The echo comes after the lock, from the writer's thread.
    std::mutex echoLock;
    QStringList echoed;
    QString path = dir.filePath(QStringLiteral("Pelmar/voice-call.log"));
    VoiceCallLog log{path, [this](const QString& line) {
                         std::lock_guard lock(echoLock);
                         echoed.append(line);
                     }};
};

} // namespace

TEST_F(VoiceCallLogTest, OneStampedLinePerWriteEchoedAsGiven)
{
    log.write("call started for agent a1");
    log.write("a\n  b\t c ");
    log.write("   ");

    // The first line made the folder and the file, for the user alone.
    EXPECT_EQ(QFileInfo(QFileInfo(path).absolutePath()).permissions() & 0x0077, 0);
    EXPECT_EQ(QFile::permissions(path) & 0x70ff, QFile::ReadOwner | QFile::WriteOwner);
    const QStringList lines = voiceCallLogLines(path);
    ASSERT_EQ(lines.size(), 3);
    static const QRegularExpression stamp(QStringLiteral(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z )"));
    for (const QString& line : lines)
        EXPECT_TRUE(stamp.match(line).hasMatch()) << line.toStdString();
    EXPECT_TRUE(lines[0].endsWith(" call started for agent a1"));
    EXPECT_TRUE(lines[1].endsWith("Z a b c"));
    EXPECT_TRUE(lines[2].endsWith("Z ")); // the stamp and a space
    EXPECT_EQ(echoed, (QStringList{"[pelmar] voice-call call started for agent a1", "[pelmar] voice-call a\n  b\t c ",
                                   "[pelmar] voice-call    "}));
}

TEST_F(VoiceCallLogTest, NoLineOrEchoCarriesTheCallToken)
{
    const QString token = QStringLiteral("cvt_9f8e7d6c5b4a39281706f5e4d3c2b1a0ZZyyXX");
    const QString texts[] = {
        QStringLiteral("connect: token issued: token=%1").arg(token),
        QStringLiteral("starting the conversation failed: Couldn't reach "
                       "wss://api.elevenlabs.io/v1/convai/conversation?conversation_signature=%1")
            .arg(token),
        QStringLiteral("banner: sdk error: bad signature %1").arg(token),
    };
    for (const QString& text : texts)
        log.write(text);
    const QStringList lines = voiceCallLogLines(path);
    ASSERT_EQ(lines.size(), 3);
    for (const QString& line : lines + echoed)
        EXPECT_FALSE(line.contains(token) || line.contains(token.left(16))) << line.toStdString();
    EXPECT_TRUE(lines[1].contains("wss://api.elevenlabs.io/v1/convai/conversation?"));
}

TEST_F(VoiceCallLogTest, APastLimitLogKeepsItsNewestWholeLines)
{
    // Just over the limit in lines of 64 KiB.
    const QString line = QStringLiteral("step ") + QString(64 * 1024, u'.');
    for (qint64 written = 0; written <= VoiceCallLog::trimAbove; written += line.size() + 25)
        log.write(line);
    log.write("the last step");
    const qint64 size = QFileInfo(path).size();
    EXPECT_LE(size, VoiceCallLog::keepAfterTrim + 64);
    EXPECT_GT(size, VoiceCallLog::keepAfterTrim / 2);
    const QStringList lines = voiceCallLogLines(path);
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_TRUE(lines.first().contains(QRegularExpression(QStringLiteral(R"(^\d{4}-)")))); // a whole line
    EXPECT_TRUE(lines.last().endsWith("the last step"));
    EXPECT_EQ(QFile::permissions(path) & 0x70ff, QFile::ReadOwner | QFile::WriteOwner);
}

TEST_F(VoiceCallLogTest, LinesFromManyThreadsNeverInterleave)
{
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([this, t] {
            for (int i = 0; i < 50; ++i)
                log.write(QStringLiteral("thread %1 line %2 ").arg(t).arg(i) + QString(200, QChar(u'.')));
        });
    }
    for (auto& thread : threads)
        thread.join();
    const QStringList lines = voiceCallLogLines(path);
    ASSERT_EQ(lines.size(), 200);
    static const QRegularExpression whole(QStringLiteral(R"(^\S+ thread \d line \d+ \.{200}$)"));
    for (const QString& line : lines)
        EXPECT_TRUE(whole.match(line).hasMatch()) << line.left(60).toStdString();
}

TEST(PersonNameBox, HoldsTheNameForReadersOnAnyThread)
{
    PersonNameBox box;
    EXPECT_EQ(box.name(), std::nullopt);
    box.set(QStringLiteral("Sam"));
    std::optional<QString> read;
    std::thread([&] { read = box.name(); }).join();
    EXPECT_EQ(read, QStringLiteral("Sam"));
    box.set(std::nullopt);
    EXPECT_EQ(box.name(), std::nullopt);
}

} // namespace VoiceCallLogTests
