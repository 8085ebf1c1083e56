/*
 * Checks the two ends of an HTTP exchange as plain values, without sending anything.
 * jsonPostRequest turns a URL, a JSON body and optional caller headers into an HTTPRequest,
 * encoding the body while it builds, so a bad body fails there. HTTPAnswer is then built by hand
 * from status, headers and body to check how a caller judges and reads a reply.
 */
#include "core/wire/HTTPAnswer.h"
#include "core/wire/HTTPRequest.h"

#include <gtest/gtest.h>

#include <cmath>

namespace HTTPRequestTests {

using namespace pelmar;

TEST(JSONPostRequest, CarriesJSONHeadersAndSixtySecondTimeOut)
{
    const QUrl url(QStringLiteral("https://g.example/api/x"));
    HTTPRequest request = jsonPostRequest(url, JSON::Object{}, {});
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.url, url);
    EXPECT_EQ(request.timeoutSeconds, 60);
    ASSERT_EQ(request.headers().size(), 2);
    EXPECT_EQ(request.header(u"content-type"), QStringLiteral("application/json"));
    EXPECT_EQ(request.header(u"accept"), QStringLiteral("application/json"));
    EXPECT_EQ(request.body, QByteArray("{}"));
}

TEST(JSONPostRequest, CallerHeadersReplaceDefaultsWhateverTheirCase)
{
    // The caller's Accept takes the place of the default accept, so two defaults and x-extra make
    // three headers, not four.
    HTTPRequest request = jsonPostRequest(QUrl(QStringLiteral("https://g.example")),
                                          JSON::object({{"b", 1}, {"a", "x/y"}}),
                                          {{QStringLiteral("Accept"), QStringLiteral("text/plain")},
                                           {QStringLiteral("x-extra"), QStringLiteral("1")}});
    EXPECT_EQ(request.header(u"accept"), QStringLiteral("text/plain"));
    EXPECT_EQ(request.header(u"content-type"), QStringLiteral("application/json"));
    EXPECT_EQ(request.headers().size(), 3);
    EXPECT_EQ(request.body, QByteArray(R"({"a":"x/y","b":1})"));
}

TEST(JSONPostRequest, UnencodableBodyFailsInsteadOfSendingNothing)
{
    // NaN has no JSON form, so encoding throws while the request is being built.
    EXPECT_THROW(jsonPostRequest(QUrl(QStringLiteral("https://g.example")), JSON::object({{"n", NAN}})), JSONError);
}

TEST(HTTPAnswer, SuccessIsTwoHundredUpToButExcludingThreeHundred)
{
    for (auto [status, success] : {std::pair{200, true}, {299, true}, {199, false}, {300, false}, {0, false}})
        EXPECT_EQ((HTTPAnswer{status, {}, {}}.isSuccess()), success) << status;
}

TEST(HTTPAnswer, HeaderLookupIgnoresCaseAndBodyReadsFragments)
{
    HTTPAnswer answer{429, {{QStringLiteral("Retry-After"), QStringLiteral("120")}}, QByteArray("42")};
    EXPECT_EQ(answer.header(u"retry-after"), QStringLiteral("120"));
    EXPECT_EQ(answer.header(u"RETRY-AFTER"), QStringLiteral("120"));
    EXPECT_FALSE(answer.header(u"x-missing"));
    EXPECT_EQ(answer.json(), JSON(42));
    // An answer without a body holds no JSON value: reading it throws instead of giving null.
    EXPECT_THROW(HTTPAnswer{}.json(), JSONError);
}

} // namespace HTTPRequestTests
