/*
 * Checks plan data read from service JSON, the worded prices, the free-month claim and the one-row
 * picture layout. The JSON cases parse a literal and compare the typed result, so wrong types and
 * odd spellings are covered next to good input. The claim runs against a replacement for the API
 * call: a callable that notes what it was asked and returns a fixed answer, or one that throws.
 * test::run drives such a coroutine to its result, so the tests themselves stay ordinary
 * functions.
 */
#include "core/account/ApplePlans.h"
#include "core/account/FreeMonth.h"
#include "core/account/GalleryPlan.h"
#include "core/account/PelmarAPIError.h"
#include "core/account/PlansCopy.h"

#include "LanguageGuard.h"
#include "support/EventLoop.h"

#include <gtest/gtest.h>

namespace PlansTests {

using namespace pelmar;

TEST(ApplePlans, ReadsTheProductsThatRead)
{
    // Eight entries go in and three come out. An interval must be exactly "month" or "year", so
    // "Month", "week" and the empty one fall away, as do an empty productId and the bare string.
    // One unreadable entry never costs the others their place or order.
    const ApplePlans plans = ApplePlans::fromJSON(JSON::parseData(R"({"products":[
        {"productId":"p.pro.m","tier":"pro","interval":"month","weeklyCredits":12.5},
        {"productId":"p.x","tier":"pro","interval":"Month"},
        {"productId":"p.y","tier":"pro","interval":"week"},
        {"productId":"p.z","tier":"pro","interval":""},
        {"productId":"","tier":"pro","interval":"year"},
        "p.q",
        {"productId":"p.max.y","tier":"pro max","interval":"year","weeklyCredits":-2.5},
        {"productId":"p.s.y","tier":"standard","interval":"year","name":"Starter","weeklyCredits":"12"}],
        "webSubscribeUrl":"https://pelmar.ai/plans"})"));
    EXPECT_EQ(plans.productIds(), (QStringList{"p.pro.m", "p.max.y", "p.s.y"}));
    // With no name in the JSON the name comes from the tier, "pro" giving "Pro". Credits round to
    // whole numbers with halves going away from zero: 12.5 becomes 13 here and -2.5 becomes -3
    // below.
    EXPECT_EQ(plans.plans[0], (ApplePlan{"p.pro.m", "pro", "month", "Pro", 13}));
    EXPECT_EQ(plans.plans[1].name, u"Pro Max");
    EXPECT_EQ(plans.plans[1].weeklyCredits, -3);
    // The credits came as the text "12", which is not converted and reads as 0.
    EXPECT_EQ(plans.plans[2].weeklyCredits, 0);
    EXPECT_EQ(plans.webSubscribeURL, QUrl("https://pelmar.ai/plans"));
    EXPECT_EQ(plans.forInterval(true).size(), 2);
    EXPECT_EQ(plans.find("pro", false)->productId, u"p.pro.m");
    // The tier must match as a whole: a yearly "pro max" exists, but it does not answer for a
    // yearly "pro".
    EXPECT_FALSE(plans.find("pro", true));

    // The address is read independently of the products, so a missing or wrongly typed list leaves
    // it intact.
    for (const char* json : {R"({"products":{},"webSubscribeUrl":"https://a.b"})", R"({"webSubscribeUrl":"https://a.b"})"}) {
        const ApplePlans none = ApplePlans::fromJSON(JSON::parseData(json));
        EXPECT_TRUE(none.plans.isEmpty()) << json;
        EXPECT_TRUE(none.webSubscribeURL) << json;
    }
    // An address with another scheme than https, or an empty one, reads as no address.
    for (const char* url : {"http://a.b", "mailto:a@b.c", ""})
        EXPECT_FALSE(ApplePlans::fromJSON(JSON::object({{"webSubscribeUrl", url}})).webSubscribeURL) << url;

    EXPECT_TRUE(ApplePlans::isUSStorefront(QStringLiteral("usa")));
    EXPECT_FALSE(ApplePlans::isUSStorefront(QStringLiteral("US")));
    EXPECT_FALSE(ApplePlans::isUSStorefront(std::nullopt));
}

TEST(PlansCopy, WordsPricesAndSettingsPaths)
{
    // The wording depends on the language in force, so the guard has to live as long as the
    // comparisons below.
    test::LanguageGuard english;
    EXPECT_EQ(PlansCopy::price("$9.99", true), u"$9.99 per year");
    EXPECT_EQ(PlansCopy::price("9,99 €", false), u"9,99 € per month");
    EXPECT_TRUE(PlansCopy::billedByApple().contains(u"Settings › your name › Subscriptions."));
    EXPECT_EQ(PlansCopy::termsURL().scheme(), u"https");
}

namespace {

QCoro::Task<JSON> answerWith(JSON answer)
{
    co_return answer;
}

FreeMonth::CallAPI answering(JSON answer, QString* calledPath = nullptr, std::optional<JSON>* body = nullptr)
{
    // The lambda copies the answer but only the addresses of calledPath and body, so both targets
    // must outlive the call. It is not a coroutine itself: answerWith takes the answer by value,
    // which keeps it in that coroutine's own frame even if the lambda is gone before the task
    // ends.
    return [=](QString path, std::optional<QString> method, std::optional<JSON> sent) {
        if (calledPath)
            *calledPath = method.value_or(QString()) + u' ' + path;
        if (body)
            *body = sent;
        return answerWith(answer);
    };
}

QCoro::Task<JSON> refusing(QString, std::optional<QString>, std::optional<JSON>)
{
    throw PelmarAPIError(QStringLiteral("Sign in to Pelmar first."), 401);
    // Never reached, yet needed: co_return is what makes this function a coroutine. Without it the
    // exception would leave at the call itself instead of surfacing when the task is awaited.
    co_return JSON();
}

} // namespace

TEST(FreeMonth, ClaimsAndReadsTheOutcome)
{
    QString called;
    std::optional<JSON> body;
    const auto outcome = test::run(FreeMonth::claim(answering(JSON::parseData(R"({"outcome":"started"})"), &called, &body)));
    EXPECT_EQ(outcome, FreeMonth::Outcome::started(std::nullopt));
    EXPECT_EQ(called, u"POST billing/free-month");
    // The claim posts an empty object, which differs from sending no body at all.
    EXPECT_EQ(body, JSON::object({}));

    // An exception from the call becomes the failed outcome and does not reach the caller. That
    // outcome stays unsettled.
    const auto failed = test::run(FreeMonth::claim(refusing));
    EXPECT_EQ(failed, FreeMonth::Outcome::failed());
    EXPECT_FALSE(failed.isSettled());

    using Outcome = FreeMonth::Outcome;
    // endsAt becomes milliseconds since 1970, so the fraction .250 ends up as the last three
    // digits. An unreadable date loses only the date, while an unknown, wrongly cased or non-text
    // outcome makes the whole answer unavailable.
    const std::pair<const char*, Outcome> cases[] = {
        {R"({"outcome":"started","endsAt":"2025-04-05T10:00:00.250Z"})", Outcome::started(1'743'847'200'250)},
        {R"({"outcome":"running","endsAt":"2025-04-05T10:00:00Z"})", Outcome::running(1'743'847'200'000)},
        {R"({"outcome":"running","endsAt":"soon"})", Outcome::running(std::nullopt)},
        {R"({"outcome":"Started"})", Outcome::unavailable()},
        {R"({"outcome":"not_needed","endsAt":"2025-04-05T10:00:00Z"})", Outcome::notNeeded()},
        {R"({"outcome":"had_trial"})", Outcome::hadTrial()},
        {R"({"outcome":5})", Outcome::unavailable()},
        {"[]", Outcome::unavailable()},
    };
    for (const auto& [json, expected] : cases)
        EXPECT_EQ(Outcome::fromJSON(JSON::parseData(json)), expected) << json;
    EXPECT_TRUE(Outcome::hadTrial().isSettled());
    EXPECT_FALSE(Outcome::unavailable().isSettled());
}

TEST(GalleryPlan, LaysOutOneRow)
{
    using GalleryPlan::Plan;
    using Size = GalleryPlan::Size;
    const auto repeat = [](int n, Size size) { return QList<Size>(n, size); };
    const Size landscape{800, 600};
    const Size square{1000, 1000};
    struct Case {
        const char* name;
        QList<Size> sizes;
        double width;
        Plan plan;
    };
    // A plan holds the row height, the tile widths and a count. Widths follow from the height:
    // 800x600 at 192 high gives 256, and a missing size is laid out the same way. Three squares in
    // 400 shrink to 129 each. When pictures are left out, the count includes the last tile shown:
    // five squares show three tiles and count 3, namely the third, fourth and fifth. With no room
    // at all, both pictures count.
    const Case cases[] = {
        {"one landscape", {landscape}, 500, {192, {256}, 0}},
        {"one landscape, narrow", {landscape}, 100, {192, {100}, 0}},
        {"no size", {Size{}}, 300, {192, {256}, 0}},
        {"two tall in a sliver", repeat(2, {100, 1000}), 50, {192, {19, 19}, 0}},
        {"three squares", repeat(3, square), 400, {129, {129, 129, 129}, 0}},
        {"five squares", repeat(5, square), 400, {129, {129, 129, 129}, 3}},
        {"four 400x300", repeat(4, {400, 300}), 600, {147, {196, 196, 196}, 2}},
        {"three panoramas", repeat(3, {3000, 1000}), 500, {82, {246, 246}, 2}},
        {"two very wide", repeat(2, {10000, 1000}), 300, {192, {300}, 2}},
        {"nothing", {}, 300, {192, {}, 0}},
        {"no room", repeat(2, landscape), 0, {192, {}, 2}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GalleryPlan::plan(c.sizes, c.width), c.plan) << c.name;

    // The expected values follow the smallest of 560, 86 percent of the space and the space less
    // 82, and never fall below 0. At 586 the last two nearly meet, 503.96 against 504, which shows
    // that the smaller one wins.
    const std::pair<double, double> rows[] = {{1000, 560}, {586, 503.96}, {300, 218}, {100, 18}, {80, 0}, {-5, 0}};
    for (const auto& [space, row] : rows)
        EXPECT_DOUBLE_EQ(GalleryPlan::rowWidth(space), row) << space;
}

} // namespace PlansTests
