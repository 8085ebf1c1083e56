#include "core/gateway/MemorySavedGateway.h"
#include "core/gateway/SavedGateway.h"
#include "support/EventLoop.h"

#include <gtest/gtest.h>

namespace SavedGatewayTests {

using namespace pelmar;

namespace {

const QDateTime now = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000, Qt::UTC);

GatewayConnection connection()
{
    GatewayConnection c;
    c.baseURL = QStringLiteral("https://box.example/gw");
    c.token = QStringLiteral("t0k");
    c.screenURL = QStringLiteral("https://box.example/vnc");
    return c;
}

QByteArray record(const JSON& savedAtMs, const JSON& version = 1, const QString& scope = QStringLiteral("sub-1"))
{
    return JSON::object({{"version", version},
                         {"accountScope", scope},
                         {"savedAtMs", savedAtMs},
                         {"box", JSON::object({{"gatewayUrl", "https://box.example/gw"}})}})
        .encodedData();
}

} // namespace

TEST(SavedGateway, RoundTripsAndWritesOnlyPresentMembers)
{
    const auto data = SavedGateway::encode(connection(), QStringLiteral("sub-1"), now);
    ASSERT_TRUE(data);
    const JSON written = JSON::parseData(*data);
    EXPECT_EQ(written.value(u"savedAtMs"), JSON(1'700'000'000'000.0));
    EXPECT_EQ(written.value(u"box"), JSON::object({{"gatewayUrl", "https://box.example/gw"},
                                                    {"gatewayToken", "t0k"},
                                                    {"vncUrl", "https://box.example/vnc"}}));
    EXPECT_EQ(SavedGateway::decode(data, QStringLiteral("sub-1"), now), connection());

    GatewayConnection sleepy = connection();
    sleepy.letsSleep = true;
    sleepy.token.reset();
    const JSON box = *JSON::parseData(*SavedGateway::encode(sleepy, QStringLiteral("s"), now)).value(u"box");
    EXPECT_EQ(box.value(u"letsSleep"), JSON(true));
    EXPECT_FALSE(box.value(u"gatewayToken"));
}

TEST(SavedGateway, RefusesRecordsOutsideItsRules)
{
    const double nowMs = double(now.toMSecsSinceEpoch());
    struct Case {
        const char* name;
        std::optional<QByteArray> data;
        bool accepted;
    };
    const Case cases[] = {
        {"exactly seven days old", record(nowMs - 604'800'000), true},
        {"a millisecond older", record(nowMs - 604'800'001), false},
        {"an hour in the future", record(nowMs + 3'600'000), true},
        {"scope differs in case", record(nowMs, 1, QStringLiteral("SUB-1")), false},
        {"version 2", record(nowMs, 2), false},
        {"time as a string", record(QStringLiteral("1700000000000")), false},
        {"no box", JSON::object({{"version", 1}, {"accountScope", "sub-1"}, {"savedAtMs", nowMs}}).encodedData(),
         false},
        {"box without an address",
         JSON::object({{"version", 1}, {"accountScope", "sub-1"}, {"savedAtMs", nowMs}, {"box", JSON::object({})}})
             .encodedData(),
         false},
        {"damaged", QByteArray("{\"version\":1,"), false},
        {"nothing", std::nullopt, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SavedGateway::decode(c.data, QStringLiteral("sub-1"), now).has_value(), c.accepted) << c.name;
}

TEST(MemorySavedGateway, AnswersItsFirstRecordUntilTheFirstSave)
{
    MemorySavedGateway store(QByteArray("first"));
    EXPECT_EQ(test::run(store.load()), QByteArray("first"));
    EXPECT_EQ(test::run(store.load()), QByteArray("first"));
    store.save(std::nullopt);
    EXPECT_FALSE(test::run(store.load()));
}

} // namespace SavedGatewayTests
