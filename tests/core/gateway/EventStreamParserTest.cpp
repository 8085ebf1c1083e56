#include "core/gateway/EventStreamParser.h"

#include <gtest/gtest.h>

namespace EventStreamParserTests {

using namespace pelmar;

namespace {

QList<GatewayEvent> parse(const QList<QByteArray>& pieces)
{
    EventStreamParser parser;
    QList<GatewayEvent> events;
    for (const QByteArray& piece : pieces)
        events += parser.feed(piece);
    return events;
}

GatewayEvent event(const char* channel, JSON payload = JSON())
{
    return GatewayEvent{QString::fromUtf8(channel), std::move(payload)};
}

} // namespace

TEST(EventStreamParser, ReadsTheServerSentEventsItIsSent)
{
    struct Case {
        const char* name;
        QList<QByteArray> pieces;
        QList<GatewayEvent> events;
    };
    const Case cases[] = {
        {"crlf line ends", {"data: {\"channel\":\"a\",\"payload\":1}\r\n\r\n"}, {event("a", 1)}},
        {"data split over two lines",
         {"data: {\"channel\":\"a\",\n", "data: \"payload\":[1]}\n\n"},
         {event("a", JSON::array({1}))}},
        {"comments and other fields ignored",
         {": keep-alive\nevent: update\nid: 7\ndata:{\"channel\":\"b\"}\n\n"},
         {event("b")}},
        {"bytes split anywhere", {"da", "ta: {\"chan", "nel\":\"c\"}\r", "\n", "\r\n"}, {event("c")}},
        {"blanks and tabs around data", {"data: \t{\"channel\":\"d\"}\u00a0 \n\n"}, {event("d")}},
        {"bad events dropped one by one",
         {"data: {\"payload\":1}\n\n", "data: {\"channel\":\"\"}\n\n", "data: [1]\n\n", "data: {nope\n\n",
          "data: {\"channel\":\"e\"}\n\n"},
         {event("e")}},
        {"malformed UTF-8 reads as replacement characters",
         {"data: {\"channel\":\"g\",\"payload\":\"\xff\"}\n\n"},
         {event("g", QStringLiteral("\uFFFD"))}},
        {"empty lines alone yield nothing", {"\n\n\r\n"}, {}},
        {"an unfinished event yields nothing", {"data: {\"channel\":\"f\"}\n"}, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parse(c.pieces), c.events) << c.name;
}

TEST(EventStreamParser, RefusesEndlessLines)
{
    EventStreamParser parser;
    const QByteArray big(EventStreamParser::maxLineBytes / 4, 'a');
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(parser.feed(big).isEmpty());
    EXPECT_FALSE(parser.overflowed());
    EXPECT_TRUE(parser.feed("a").isEmpty());
    EXPECT_TRUE(parser.overflowed());
    EXPECT_TRUE(parser.feed("\ndata: {\"channel\":\"a\"}\n\n").isEmpty());

    // Many data lines without an end count together.
    EventStreamParser lines;
    const QByteArray line = "data: " + QByteArray(1024 * 1024, 'b') + '\n';
    for (int i = 0; i < 17; ++i)
        lines.feed(line);
    EXPECT_TRUE(lines.overflowed());
}

} // namespace EventStreamParserTests
