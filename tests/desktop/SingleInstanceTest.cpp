/*
 * Checks how a later launch passes its link over a local socket to the instance already listening.
 * Both ends live in one process, so the tests turn the event loop until the received signal
 * arrives. They also cover a line over the limit and a file already sitting at the socket's path.
 */
#include "desktop/SingleInstance.h"
#include "support/EventLoop.h"
#include "support/TempDir.h"

#include <QFile>
#include <QLocalSocket>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace SingleInstanceTests {

using namespace pelmar;
using namespace pelmar::test;

TEST(SingleInstance, ALaterLaunchHandsItsLinkToTheFirst)
{
    TempDir dir;
    const QString name = dir.filePath("pelmar.socket");
    SingleInstance later(name);
    // Nobody listens yet: this launch is the first.
    EXPECT_FALSE(later.handOver("pelmar://app/v1/open", 500));

    SingleInstance first(name);
    ASSERT_TRUE(first.listen());
    QSignalSpy received(&first, &SingleInstance::received);
    EXPECT_TRUE(later.handOver("pelmar://app/v1/pack/add?id=sales-team", 2000));
    ASSERT_TRUE(waitUntil([&] { return received.size() == 1; }));
    EXPECT_EQ(received.front().at(0).toString(), "pelmar://app/v1/pack/add?id=sales-team");

    // Without a link: just come forward.
    EXPECT_TRUE(later.handOver({}, 2000));
    ASSERT_TRUE(waitUntil([&] { return received.size() == 2; }));
    EXPECT_EQ(received.at(1).at(0).toString(), "");
}

TEST(SingleInstance, OverlongLinesAreDropped)
{
    TempDir dir;
    SingleInstance first(dir.filePath("pelmar.socket"));
    ASSERT_TRUE(first.listen());
    QSignalSpy received(&first, &SingleInstance::received);
    QLocalSocket socket;
    socket.connectToServer(first.name());
    ASSERT_TRUE(socket.waitForConnected(2000));
    // Ten bytes past the limit before the newline ends the line.
    socket.write(QByteArray(SingleInstance::maxLine + 10, 'a') + "\n");
    socket.flush();
    // The listener hanging up shows it has refused the line; draining events then lets a stray
    // signal arrive before the check.
    ASSERT_TRUE(waitUntil([&] { return socket.state() == QLocalSocket::UnconnectedState; }));
    drainEvents();
    EXPECT_TRUE(received.isEmpty());
    // A link as long as a line may be is still read.
    const QString longest = "pelmar://app/v1/open?" + QString(SingleInstance::maxLine - 30, u'a');
    // The prefix has 21 characters, so the link has maxLine - 9. Its arrival also shows that the
    // listener still serves others after a refusal.
    SingleInstance later(first.name());
    EXPECT_TRUE(later.handOver(longest, 2000));
    ASSERT_TRUE(waitUntil([&] { return received.size() == 1; }));
    EXPECT_EQ(received.front().at(0).toString(), longest);
}

TEST(SingleInstance, ASocketLeftBehindIsTakenOver)
{
    TempDir dir;
    const QString name = dir.filePath("pelmar.socket");
    // A plain file at the path takes the place of a dead socket: the name exists, but nobody
    // answers.
    QFile stale(name);
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.close();
    SingleInstance first(name);
    EXPECT_TRUE(first.listen());
    // A successful hand-over shows that the name now leads to the live listener.
    EXPECT_TRUE(SingleInstance(name).handOver("pelmar://app/v1/open", 2000));
}

} // namespace SingleInstanceTests
