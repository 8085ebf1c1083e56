#include "core/localexec/LocalToolApprovals.h"
#include "desktop/DesktopLocalHands.h"
#include "desktop/LocalExecLog.h"
#include "support/GatewayFixture.h"
#include "support/ZshHome.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace DesktopLocalHandsTests {

using namespace pelmar;
using namespace pelmar::test;
using Session = StandInGateway::LocalExecSession;

namespace {

class DesktopLocalHandsTest : public GatewayFixture {
protected:
    ZshHome home;
    std::unique_ptr<DesktopLocalHands> hands = std::make_unique<DesktopLocalHands>(DesktopLocalHands::Options{
        std::make_shared<LocalToolApprovals>(home.filePath(".pelmar")), [] { return LocalToolPermission::Always; }});

    void SetUp() override { api->setFallback(QStringLiteral("EnsureTarnBox"), {box()}); }

    void TearDown() override
    {
        // A session may still be held open here, so the server lets go first. The stop runs to its
        // end before the hands are destroyed, and the log is flushed while its home still exists.
        server.release();
        run(hands->stop(), std::chrono::milliseconds(10000));
        hands.reset();
        LocalExecLog::flush();
        GatewayFixture::TearDown();
    }

    int startLines() const
    {
        // Flush before reading, so that lines still pending are counted. The pid limits the count
        // to starts by this process.
        LocalExecLog::flush();
        return home.readFile(".pelmar/local-exec-daemon.log")
            .count(QByteArray("[tarn-local-exec-daemon] started (pid " + QByteArray::number(QCoreApplication::applicationPid()) +
                   "); serving local exec over the gateway\n"));
    }
};

} // namespace

TEST_F(DesktopLocalHandsTest, ServesTheGatewayFromAThreadOfItsOwnUntilStopped)
{
    const QByteArray exec =
        "data: " +
        JSON::object({{"kind", "exec"},
                      {"requestId", "r1"},
                      {"serverMessage", JSON::object({{"shellStreamArgs", JSON::object({{"command", "print hi"}})}})}})
            .encodedData() +
        "\n\n";
    server.addLocalExecSession({200, {exec}, Session::Delivery::Whole, StandInGateway::EventSession::End::Hold});
    hands->start(gateway);
    // A second start while running adds nothing: the log still holds one start line below.
    hands->start(gateway);
    EXPECT_TRUE(hands->isRunning());
    ASSERT_TRUE(waitUntil(
        [&] {
            for (const QByteArray& body : server.localExecBatches())
                if (body.contains(R"("streamClose":{"id":1})"))
                    return true;
            return false;
        },
        8000));
    EXPECT_EQ(startLines(), 1);
    run(hands->stop(), std::chrono::milliseconds(10000));
    EXPECT_FALSE(hands->isRunning());
    // Stopping again has nothing to wait for.
    run(hands->stop());
}

} // namespace DesktopLocalHandsTests
