#pragma once

#include "core/base/Clock.h"
#include "core/gateway/Gateway.h"
#include "core/gateway/MemorySavedGateway.h"
#include "core/wire/NetworkHTTPClient.h"
#include "support/EventLoop.h"
#include "support/ScriptedAccountClient.h"
#include "support/StandInGateway.h"

#include <QNetworkAccessManager>

#include <gtest/gtest.h>

namespace pelmar::test {

// A gateway wired to a real loopback stand-in, a scripted account client and
// virtual time.
class GatewayFixture : public ::testing::Test {
protected:
    VirtualTime time;
    mutable StandInGateway server;
    QNetworkAccessManager manager;
    std::shared_ptr<NetworkHTTPClient> http = std::make_shared<NetworkHTTPClient>(&manager);
    std::shared_ptr<ScriptedAccountClient> api = std::make_shared<ScriptedAccountClient>(&time);
    std::shared_ptr<MemorySavedGateway> saved = std::make_shared<MemorySavedGateway>();
    std::shared_ptr<Gateway> gateway = Gateway::create(api, http, http, saved, time, time);
    // What the gateway's callbacks are run through.
    QObject receiver;

    // Work still running (a cancelled stream winding down, say) finishes
    // while the virtual time it sleeps on still exists; work that does not
    // (it holds the gateway, or sleeps on the virtual time) fails the test.
    void TearDown() override
    {
        drainEvents();
        EXPECT_TRUE(waitUntil([&] { return gateway.use_count() == 1; }, 2000))
            << "a coroutine of the gateway is still running";
        EXPECT_EQ(time.sleeperCount(), 0) << "a coroutine still sleeps on the virtual time";
    }

    // The computer service's description of the stand-in.
    JSON box(const QString& token = QStringLiteral("tok"), bool letsSleep = false) const
    {
        JSON value = JSON::object({{QStringLiteral("gatewayUrl"), QString(server.base() + u'/')},
                                   {QStringLiteral("gatewayToken"), token}});
        return letsSleep ? value.setting(QStringLiteral("letsSleep"), true) : value;
    }

    // Waits (in real time) until a virtual sleeper is pending; its delay.
    std::chrono::milliseconds nextDelay(int timeoutMs = 5000)
    {
        if (!waitUntil([&] { return time.sleeperCount() > 0; }, timeoutMs))
            return std::chrono::milliseconds(-1);
        return time.pendingDelays().first();
    }
};

} // namespace pelmar::test
