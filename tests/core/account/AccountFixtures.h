#pragma once

#include "core/account/MemoryVault.h"
#include "core/account/PelmarAPI.h"
#include "core/base/Bytes.h"
#include "core/base/Clock.h"
#include "core/wire/NetworkHTTPClient.h"
#include "support/EventLoop.h"
#include "support/GatewayFixture.h"
#include "support/StandInAccountAPI.h"

#include <QNetworkAccessManager>

#include <gtest/gtest.h>

#include <atomic>

namespace pelmar::test {

// An access token with the given claims: header, base64url payload, signature.
inline QString accessToken(const JSON& claims, const QString& prefix = {})
{
    return prefix + QStringLiteral("eyJhbGciOiJub25lIn0.") + base64URLString(claims.encodedData()) +
           QStringLiteral(".c2ln");
}

inline QString accessToken(const QString& subject, double expSeconds)
{
    return accessToken(JSON::object({{QStringLiteral("sub"), subject}, {QStringLiteral("exp"), expSeconds}}));
}

template <typename E, typename T>
E failureOf(QCoro::Task<T> task)
{
    try {
        run(std::move(task));
    } catch (const E& error) {
        return error;
    }
    throw std::runtime_error("expected a failure of another kind");
}

// Runs a task whose pauses sleep on `time`, moving the time on whenever a
// sleeper waits; the delays it moved through, in order.
template <typename T>
std::shared_ptr<Outcome<T>> runPaced(VirtualTime& time, QCoro::Task<T> task,
                                     QList<std::chrono::milliseconds>* delays = nullptr)
{
    auto outcome = launch(std::move(task));
    waitUntil([&] {
        if (time.sleeperCount() > 0) {
            if (delays)
                delays->append(time.pendingDelays().first());
            time.advanceToNext();
        }
        return outcome->done;
    });
    return outcome;
}

// A live account client against the account-API stand-in: version
// "linux-1.4.2+57", language "fr-CA", a memory vault, a clock the test sets
// (also from the stand-in's thread) and virtual pauses.
class AccountAPITest : public ::testing::Test {
protected:
    static constexpr double start = 1'700'000'000'000;
    const QString version = QStringLiteral("linux-1.4.2+57");

    StandInAccountAPI server;
    VirtualTime time;
    std::atomic<double> nowMs{start};
    QNetworkAccessManager manager;
    std::shared_ptr<NetworkHTTPClient> http = std::make_shared<NetworkHTTPClient>(&manager);
    std::shared_ptr<MemoryVault> vault = std::make_shared<MemoryVault>();
    std::shared_ptr<PelmarAPI> api = make(QStringLiteral("fr-CA"));
    int ended = 0;

    void SetUp() override { api->setOnEnded([this] { ++ended; }); }

    std::shared_ptr<PelmarAPI> make(const QString& language, std::optional<QUrl> base = std::nullopt)
    {
        return PelmarAPI::create(base.value_or(QUrl(server.base())), version, vault, http, language,
                                 [this] { return nowMs.load(); }, time);
    }

    // Signs in with tokens of subject "user-1" that expire `inMs` from now.
    SessionTokens signIn(double inMs = 3'600'000, const QString& refresh = QStringLiteral("refresh-1"))
    {
        const double expiry = nowMs.load() + inMs;
        SessionTokens tokens{accessToken(QStringLiteral("user-1"), expiry / 1000), refresh, expiry};
        vault->save(tokens);
        return tokens;
    }

    // A refresh answer with new tokens that expire in an hour.
    StandInAccountAPI::Response refreshed(const QString& access = {}) const
    {
        const QString token = access.isEmpty() ? accessToken(QStringLiteral("user-1"), start / 1000 + 3600) : access;
        return {200, JSON::object({{QStringLiteral("access_token"), token},
                                   {QStringLiteral("refresh_token"), QStringLiteral("refresh-2")}})
                         .encodedData()};
    }

    static QString bearer(const StandInAccountAPI::Request& request)
    {
        return request.header(QStringLiteral("authorization")).value_or(QString());
    }
};

} // namespace pelmar::test
