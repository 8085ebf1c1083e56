#include "desktop/ProcessEnd.h"

#include <QProcess>

#include <gtest/gtest.h>

namespace pelmar::test {

TEST(ProcessEnd, WaitsForAProcessToEndAndGivesUpAtTheLimit)
{
    QProcess process;
    process.start(QStringLiteral("zsh"), {QStringLiteral("-c"), QStringLiteral("read line")});
    ASSERT_TRUE(process.waitForStarted());
    const qint64 pid = process.processId();
    EXPECT_FALSE(processEnded(pid));
    EXPECT_FALSE(waitForProcessEnd(pid, std::chrono::milliseconds(60)));
    // Ended but not yet reaped still counts as ended.
    process.closeWriteChannel();
    EXPECT_TRUE(waitForProcessEnd(pid, std::chrono::seconds(10)));
    process.waitForFinished();
    EXPECT_TRUE(processEnded(pid));
    EXPECT_TRUE(processEnded(0));
}

} // namespace pelmar::test
