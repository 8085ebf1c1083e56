#include "app/computer/private/ComputerStreamLog.h"

#include "support/TempDir.h"

#include <QRegularExpression>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace ComputerStreamLogTests {

using namespace pelmar;

QStringList streamLogLines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

TEST(ComputerStreamLog, EachRunStartsANewUserOnlyFile)
{
    test::TempDir dir;
    const QString folder = dir.filePath("Pelmar");
    {
        ComputerStreamLog first(folder);
        first.write("[PelmarScreen] state=connecting status=\"Connecting\" dialog=none");
        EXPECT_EQ(streamLogLines(first.path()).size(), 2);
    }
    ComputerStreamLog second(folder);
    const QStringList lines = streamLogLines(second.path());
    ASSERT_EQ(lines.size(), 1);
    // 2025-03-04T05:06:07.123Z computer stream log at computer-stream.log
    EXPECT_TRUE(QRegularExpression(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z computer stream log at computer-stream\.log$)")
                    .match(lines.first())
                    .hasMatch())
        << lines.first().toStdString();
    EXPECT_EQ(QFile(second.path()).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0);
}

TEST(ComputerStreamLog, SocketTokensNeverReachTheFileOrTheReason)
{
    test::TempDir dir;
    ComputerStreamLog log(dir.filePath("Pelmar"));
    log.write("guest console[info] [PelmarScreen] page error: WebSocket connection to "
              "'wss://box.example/websockify?token=s3cr3t-token&network_token=abc' failed at :0");
    const QString text = streamLogLines(log.path()).join(u'\n');
    EXPECT_FALSE(text.contains("s3cr3t")) << text.toStdString();
    EXPECT_FALSE(text.contains("abc'"));
    ASSERT_TRUE(log.reason());
    EXPECT_FALSE(log.reason()->contains("s3cr3t"));
}

TEST(ComputerStreamLog, ReasonsNotifyOnlyOnChange)
{
    test::TempDir dir;
    ComputerStreamLog log(dir.filePath("Pelmar"));
    QSignalSpy changed(&log, &ComputerStreamLog::reasonChanged);
    log.write("guest renderer gone reason=crashed");
    log.write("guest renderer gone reason=crashed");
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(log.reason(), "The screen page crashed.");
    log.write("guest loaded url=about:screen");
    EXPECT_EQ(log.reason(), "The screen page crashed.");
    log.write("[PelmarScreen] state=connected status=\"Connected\" dialog=none");
    EXPECT_FALSE(log.reason());
    EXPECT_EQ(changed.count(), 2);
    log.write("[PelmarScreen] state=connected status=\"Connected\" dialog=none");
    EXPECT_EQ(changed.count(), 2);
}

TEST(ComputerStreamLog, AFullFileKeepsItsNewestMegabyte)
{
    test::TempDir dir;
    ComputerStreamLog log(dir.filePath("Pelmar"));
    // Words, so the redaction of long opaque runs leaves them alone.
    const QString filler = QStringLiteral("ab ").repeated(333);
    // Written until the line that takes the file past its cap.
    int written = 0;
    for (qint64 before = 0; before <= ComputerStreamLog::maxBytes; ++written) {
        log.write(QString::number(written) + u' ' + filler);
        const qint64 size = QFileInfo(log.path()).size();
        if (size < before)
            break;
        before = size;
    }
    const qint64 size = QFileInfo(log.path()).size();
    EXPECT_LE(size, ComputerStreamLog::keptBytes);
    // Nearly the whole megabyte is kept: less than a line is cut at its start.
    EXPECT_GT(size, ComputerStreamLog::keptBytes - 1100);
    const QStringList lines = streamLogLines(log.path());
    ASSERT_GT(lines.size(), 900);
    // Whole lines only, in the order written, the last one written last.
    EXPECT_TRUE(lines.last().contains(u' ' + QString::number(written) + u' ')) << lines.last().left(60).toStdString();
    for (qsizetype i = 0; i < lines.size(); ++i) {
        EXPECT_TRUE(lines[i].endsWith(filler)) << lines[i].left(60).toStdString();
        EXPECT_TRUE(lines[i].contains(u' ' + QString::number(written - (lines.size() - 1 - i)) + u' '))
            << lines[i].left(60).toStdString();
    }
    // Later lines go on after the kept ones.
    log.write(QStringLiteral("after the cut"));
    EXPECT_TRUE(streamLogLines(log.path()).last().endsWith(" after the cut"));
}

} // namespace ComputerStreamLogTests
