#include "core/localexec/LocalExecEventParser.h"

#include <gtest/gtest.h>

namespace LocalExecEventParserTests {

using namespace pelmar;
using Event = LocalExecEventParser::Event;

namespace {

const QByteArray welcome = R"(data: {"kind":"welcome","providerId":"p-1"})"
                           "\n\n";

QList<Event> feedBytes(LocalExecEventParser& parser, const QByteArray& bytes, qsizetype step)
{
    QList<Event> events;
    for (qsizetype i = 0; i < bytes.size(); i += step)
        events += parser.feed(QByteArrayView(bytes).sliced(i, std::min(step, bytes.size() - i)));
    return events;
}

// A frame of exactly `size` bytes: one data line holding a JSON string.
QByteArray frameOfSize(qsizetype size, const QByteArray& prefix = {})
{
    QByteArray frame = "data: \"" + prefix;
    frame += QByteArray(size - frame.size() - 1, 'x');
    frame += '"';
    return frame;
}

} // namespace

TEST(LocalExecEventParser, WelcomeIsOneFrameWholeOrByteByByte)
{
    const Event expected =
        Event::frame(JSON::object({{QStringLiteral("kind"), "welcome"}, {QStringLiteral("providerId"), "p-1"}}));
    for (qsizetype step : {qsizetype(1), qsizetype(2), qsizetype(7), welcome.size()}) {
        LocalExecEventParser parser;
        EXPECT_EQ(feedBytes(parser, welcome, step), QList<Event>{expected}) << step;
        EXPECT_EQ(parser.buffered(), 0);
    }
}

TEST(LocalExecEventParser, FramingRules)
{
    struct Case {
        const char* name;
        QByteArray bytes;
        QList<Event> events;
    };
    const QList<Case> cases = {
        {"two data lines join with a line feed", "data: [1,\ndata: 2]\n\n",
         {Event::frame(JSON::array({1, 2}))}},
        {"comment and other fields are ignored", ": keep-alive\nevent: x\nid: 3\ndata: 5\n\n",
         {Event::frame(JSON(5))}},
        {"a comment frame alone is silent", ": keep-alive\n\n", {}},
        {"line feeds alone are silent", "\n\n\n\n", {}},
        {"a lone brace is unreadable", "data: {\n\n", {Event::unreadable()}},
        {"CR LF CR LF ends nothing", "data: 1\r\n\r\n", {}},
        {"CR LF line ends are trimmed once the frame ends", "data: 1\r\n\r\n\n\n", {Event::frame(JSON(1))}},
        {"a bare scalar is a document", "data:\"x\"\n\n", {Event::frame(JSON("x"))}},
        {"data without a space", "data:{}\n\n", {Event::frame(JSON(JSON::Object{}))}},
        {"invalid UTF-8 is replaced, not refused", "data: \"a\xff\"\n\n", {Event::frame(JSON(u"a\uFFFD"))}},
        {"Unicode white space at the edge is trimmed", "data: \xc2\xa0\"a\"\xc2\xa0\n\n", {Event::frame(JSON("a"))}},
        {"an unfinished frame waits", "data: 1\n", {}},
    };
    for (const Case& c : cases) {
        LocalExecEventParser whole;
        EXPECT_EQ(whole.feed(c.bytes), c.events) << c.name;
        LocalExecEventParser bytewise;
        EXPECT_EQ(feedBytes(bytewise, c.bytes, 1), c.events) << c.name << " (byte by byte)";
    }
}

TEST(LocalExecEventParser, FrameEndSplitAcrossChunksIsFound)
{
    LocalExecEventParser parser;
    EXPECT_TRUE(parser.feed("data: 7\n").isEmpty());
    EXPECT_EQ(parser.feed("\ndata: 8\n\n"), (QList<Event>{Event::frame(JSON(7)), Event::frame(JSON(8))}));
}

TEST(LocalExecEventParser, CapAppliesToTheFrameAloneHoweverItIsChunked)
{
    constexpr qsizetype cap = 6000;
    const QByteArray atCap = frameOfSize(cap);
    const QByteArray overCap = frameOfSize(cap + 1);
    const QByteArray next = "data: 2\n\n";
    for (qsizetype step : {qsizetype(1), qsizetype(13), qsizetype(4096), cap + 1, cap + 2, qsizetype(1 << 20)}) {
        LocalExecEventParser parser(cap);
        const QList<Event> events = feedBytes(parser, atCap + "\n\n" + next, step);
        ASSERT_EQ(events.size(), 2) << step;
        EXPECT_EQ(events[0].kind, Event::Kind::Frame) << step;
        EXPECT_EQ(events[1], Event::frame(JSON(2))) << step;

        LocalExecEventParser over(cap);
        EXPECT_EQ(feedBytes(over, overCap + "\n\n" + next, step),
                  (QList<Event>{Event::tooLarge(std::nullopt), Event::frame(JSON(2))}))
            << step;
    }
    // A frame at the cap whose first line feed of the end arrives with it:
    // one byte more than the cap is held, yet the frame fits.
    LocalExecEventParser parser(cap);
    EXPECT_TRUE(parser.feed(QByteArray(atCap + "\n")).isEmpty());
    const QList<Event> events = parser.feed(QByteArray("\n" + next));
    ASSERT_EQ(events.size(), 2);
    EXPECT_EQ(events[0].kind, Event::Kind::Frame);
}

TEST(LocalExecEventParser, LargeFramesFollowTheSameRulesAsSmallOnes)
{
    // Frames of a few megabytes are read where they lie in the buffer; each
    // gives the event the frame alone gives, and the frame after it is kept.
    const QByteArray body(3 << 20, 'x');
    const QList<QByteArray> frames = {
        "data: \"" + body + "\"",
        "data:   \"" + body + "\xff\"  \r",
        "data: {\"a\":\"" + body + "\",",
        "data: [\"\\u00e9" + body + "\"]",
        ": " + body,
        "data: [\"" + body + "\",\ndata: 2]",
        "data: \xc2\xa0\"" + body + "\"",
    };
    const QByteArray next = "data: 2\n\n";
    for (const QByteArray& frame : frames) {
        QList<Event> expected;
        if (auto event = LocalExecEventParser::parseFrame(frame))
            expected.append(*event);
        expected.append(Event::frame(JSON(2)));
        for (qsizetype step : {qsizetype(65536), qsizetype(1000003), frame.size() + 12}) {
            LocalExecEventParser parser;
            EXPECT_EQ(feedBytes(parser, frame + "\n\n" + next, step), expected) << frame.first(12).constData() << step;
            EXPECT_EQ(parser.buffered(), 0);
        }
    }
}

TEST(LocalExecEventParser, ALargeUploadKeepsItsBytesAsTheyCame)
{
    // A megabyte or more of "bytesBase64" is left out of the value and
    // handed on as its bytes; a smaller one stays in the value.
    const QByteArray large((1 << 20) + 4, 'Q');
    const QByteArray frame = R"(data: {"kind":"upload","requestId":"r-1","bytesBase64":")" + large + "\"}";
    const Event expected =
        Event::frame(JSON::object({{QStringLiteral("kind"), "upload"}, {QStringLiteral("requestId"), "r-1"}}), large);
    EXPECT_EQ(LocalExecEventParser::parseFrame(frame), expected);
    for (qsizetype step : {qsizetype(65536), frame.size() + 11}) {
        LocalExecEventParser parser;
        EXPECT_EQ(feedBytes(parser, frame + "\n\n" + welcome, step),
                  (QList<Event>{expected, *LocalExecEventParser::parseFrame(welcome.chopped(2))}))
            << step;
    }
    const QByteArray small = R"(data: {"kind":"upload","bytesBase64":"QUFB"})";
    EXPECT_EQ(LocalExecEventParser::parseFrame(small),
              Event::frame(JSON::object({{QStringLiteral("kind"), "upload"}, {QStringLiteral("bytesBase64"), "QUFB"}})));
}

TEST(LocalExecEventParser, AnUploadPastTheFirstLargeBlockComesThroughWhole)
{
    // Past its first block of 64 MiB the buffer grows, and may move, while
    // its pages are mapped ahead of the bytes: varied bytes show any that
    // were lost or moved on the way.
    QByteArray pattern(4099, Qt::Uninitialized);
    const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (qsizetype i = 0; i < pattern.size(); ++i)
        pattern[i] = alphabet[(i * 7) % 64];
    const QByteArray large = pattern.repeated(17000);
    ASSERT_GT(large.size(), qsizetype(65) << 20);
    const QByteArray frame = R"(data: {"kind":"upload","requestId":"r-2","bytesBase64":")" + large + "\"}";
    const Event expected =
        Event::frame(JSON::object({{QStringLiteral("kind"), "upload"}, {QStringLiteral("requestId"), "r-2"}}), large);
    LocalExecEventParser parser;
    const QList<Event> events = feedBytes(parser, frame + "\n\n" + welcome, 65536);
    ASSERT_EQ(events.size(), 2);
    EXPECT_TRUE(events[0] == expected);
    EXPECT_EQ(events[1], *LocalExecEventParser::parseFrame(welcome.chopped(2)));
    EXPECT_EQ(parser.buffered(), 0);
}

TEST(LocalExecEventParser, OversizedFrameIsDroppedAndTheFramesAfterItKept)
{
    constexpr qsizetype cap = 6000;
    LocalExecEventParser parser(cap);
    // No end in sight: reported as soon as the buffer passes the cap.
    const QList<Event> first = parser.feed(frameOfSize(cap + 10, R"(\"requestId\":\"r-9\")"));
    ASSERT_EQ(first.size(), 1);
    EXPECT_EQ(first[0].kind, Event::Kind::TooLarge);
    // The rest of it is skipped; its end, split over two chunks, ends the
    // skipping and the next request in the same chunk is read.
    EXPECT_TRUE(parser.feed(QByteArray(QByteArray(5000, 'y') + "\n")).isEmpty());
    EXPECT_EQ(parser.feed("\ndata: {\"kind\":\"exec\"}\n\ndata: 3\n\n"),
              (QList<Event>{Event::frame(JSON::object({{QStringLiteral("kind"), "exec"}})), Event::frame(JSON(3))}));
    EXPECT_EQ(parser.buffered(), 0);
}

TEST(LocalExecEventParser, TooLargeNamesTheRequestOnlyFromItsFirst4096Bytes)
{
    constexpr qsizetype cap = 6000;
    const QByteArray early = "data: {\"kind\":\"upload\", \"requestId\" : \"r-1\", \"bytesBase64\":\"";
    QByteArray frame = early + QByteArray(cap, 'A') + "\"}\n\n";
    LocalExecEventParser parser(cap);
    EXPECT_EQ(parser.feed(frame), QList<Event>{Event::tooLarge(QStringLiteral("r-1"))});

    QByteArray late = "data: {\"bytesBase64\":\"" + QByteArray(4100, 'A') + "\",\"requestId\":\"r-1\"," +
                      "\"pad\":\"" + QByteArray(cap, 'B') + "\"}\n\n";
    LocalExecEventParser other(cap);
    EXPECT_EQ(other.feed(late), QList<Event>{Event::tooLarge(std::nullopt)});
}

TEST(LocalExecEventParser, RecoverRequestIdKeepsWhatFollowsTheColon)
{
    EXPECT_EQ(LocalExecEventParser::recoverRequestId(R"({"requestId":"abc"})"), QStringLiteral("abc"));
    EXPECT_EQ(LocalExecEventParser::recoverRequestId("{\"requestId\" :\t\"a b\"}"), QStringLiteral("a b"));
    // Only spaces, tabs and quotes are trimmed: a newline before the value
    // stays part of it.
    EXPECT_EQ(LocalExecEventParser::recoverRequestId("{\"requestId\":\n\"x\"}"), QStringLiteral("\n\"x"));
    EXPECT_EQ(LocalExecEventParser::recoverRequestId(R"({"requestId":""})"), std::nullopt);
    EXPECT_EQ(LocalExecEventParser::recoverRequestId(R"({"request":"x"})"), std::nullopt);
}

TEST(LocalExecEventParser, DefaultCapIsTheLargestUploadFrame)
{
    EXPECT_EQ(LocalExecEventParser().cap(), 139875670);
}

} // namespace LocalExecEventParserTests
