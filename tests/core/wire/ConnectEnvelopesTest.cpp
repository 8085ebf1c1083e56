/*
 * Checks how a byte stream is cut into JSON frames, and how two service messages are read from
 * JSON. An envelope is one flag byte, a four-byte big-endian length and the payload.
 * ConnectEnvelopes keeps an unfinished envelope in its buffer between feeds, and stops for good
 * after an end frame or a length over its limit. The RecreateAnswer and MigrationEvent tests need
 * no stream and pass JSON values straight to the decoders.
 */
#include "core/computer/MigrationEvent.h"
#include "core/wire/ConnectEnvelopes.h"
#include "core/wire/RecreateAnswer.h"

#include <QtEndian>

#include <gtest/gtest.h>

namespace ConnectEnvelopesTests {

using namespace pelmar;
using Frame = ConnectEnvelopes::Frame;

namespace {

// Builds the bytes by hand, so the expected values do not depend on ConnectEnvelopes::frame. With
// flags 0 and payload "{}" the result is 00 00 00 00 02 7B 7D: the length leaves out the five
// header bytes.
QByteArray envelope(char flags, const QByteArray& payload)
{
    QByteArray bytes(5, '\0');
    bytes[0] = flags;
    qToBigEndian<quint32>(quint32(payload.size()), bytes.data() + 1);
    return QByteArray(bytes + payload);
}

// Uses a new reader for each call, because one that has seen an end frame reads nothing more.
QList<Frame> feedAll(const QByteArray& bytes)
{
    ConnectEnvelopes envelopes;
    return envelopes.feed(bytes);
}

} // namespace

TEST(ConnectEnvelopes, WritesARequestEnvelope)
{
    const QByteArray bytes = ConnectEnvelopes::frame(JSON::object({{"b", 1}, {"a", "x"}}));
    // Keys are written in sorted order, "a" before "b", although they were given the other way
    // round. This makes a comparison byte by byte possible.
    EXPECT_EQ(bytes, envelope(0, R"({"a":"x","b":1})"));
    // JSON has no form for NaN, so an empty object is sent in its place.
    EXPECT_EQ(ConnectEnvelopes::frame(JSON(std::nan(""))), envelope(0, "{}"));
}

TEST(ConnectEnvelopes, CutsFramesAcrossFeeds)
{
    const QByteArray message = envelope(0, R"({"phase":"moving"})");
    ConnectEnvelopes envelopes;
    // Fed one byte at a time, the envelope gives exactly one frame, on its
    // last byte.
    int frames = 0;
    // The payload has 18 bytes and the header 5, so the first 22 feeds must return nothing and the
    // 23rd the frame.
    for (qsizetype i = 0; i < message.size(); ++i) {
        const auto got = envelopes.feed(message.at(i));
        if (i + 1 < message.size()) {
            EXPECT_TRUE(got.isEmpty()) << i;
        } else {
            EXPECT_EQ(got, QList<Frame>{Frame::makeMessage(JSON::object({{"phase", "moving"}}))});
        }
        frames += int(got.size());
    }
    EXPECT_EQ(frames, 1);
    EXPECT_TRUE(envelopes.buffer.isEmpty());

    // Four bytes are less than a header, so not even the length is known yet; they must wait in
    // the buffer.
    EXPECT_TRUE(envelopes.feed(message.left(4)).isEmpty());
    EXPECT_EQ(envelopes.buffer.size(), 4);
    EXPECT_EQ(envelopes.feed(QByteArray(message.mid(4) + envelope(0, "1"))).size(), 2); // two in one feed, in order
}

TEST(ConnectEnvelopes, ReadsMessageAndEndPayloads)
{
    struct Case {
        const char* name;
        QByteArray bytes;
        Frame frame;
    };
    // Bit 0x02 marks the end, with or without bit 0x01, which changes nothing in how a payload is
    // read. A message that cannot be parsed becomes an empty object instead of an error. For an
    // end with an error object, a message that is not empty wins, then the code, then the fixed
    // text.
    const Case cases[] = {
        {"empty message", envelope(0, ""), Frame::makeMessage(JSON::Object{})},
        {"not JSON", envelope(0, "{oops"), Frame::makeMessage(JSON::Object{})},
        {"compressed bit ignored", envelope(0x01, "[1]"), Frame::makeMessage(JSON::array({1}))},
        {"bad UTF-8 repaired", envelope(0, "\"a\xff\""), Frame::makeMessage(JSON(QStringLiteral("a\uFFFD")))},
        {"empty end", envelope(0x02, ""), Frame::makeEnd()},
        {"end without error", envelope(0x02, "{}"), Frame::makeEnd()},
        {"end with code", envelope(0x02, R"({"error":{"message":"","code":"unavailable"}})"),
         Frame::makeEnd(QStringLiteral("unavailable"))},
        {"end with message", envelope(0x02, R"({"error":{"message":"gone","code":"x"}})"),
         Frame::makeEnd(QStringLiteral("gone"))},
        {"end error empty object", envelope(0x02, R"({"error":{}})"),
         Frame::makeEnd(QStringLiteral("the stream failed"))},
        {"end error string", envelope(0x02, R"({"error":"bad"})"), Frame::makeEnd(QStringLiteral("the stream failed"))},
        {"end other flags", envelope(0x03, "[]"), Frame::makeEnd()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(feedAll(c.bytes), QList<Frame>{c.frame}) << c.name;
}

TEST(ConnectEnvelopes, OversizedLengthEndsTheBodyWithoutWaitingForIt)
{
    ConnectEnvelopes envelopes;
    // The size is passed because the header starts with a zero byte, where a plain C string would
    // end.
    const QByteArray header("\0\xff\xff\xff\xff", 5); // 4 GiB - 1
    // Five bytes of header are enough for the answer: the reader must not collect a payload of
    // that size first.
    EXPECT_EQ(envelopes.feed(header), QList<Frame>{Frame::makeTooLarge(0xffffffff)});
    EXPECT_TRUE(envelopes.buffer.isEmpty());

    // The messages cut from the same read come first; nothing after the
    // oversized envelope is kept or cut.
    ConnectEnvelopes later;
    // The length bytes 01 00 00 01 are 16777217, one more than the largest payload allowed.
    const QByteArray justOver(QByteArray("\0\x01\0\0\x01", 5));
    EXPECT_EQ(later.feed(QByteArray(envelope(0, "1") + envelope(0, "2") + justOver + envelope(0, "3"))),
              (QList<Frame>{Frame::makeMessage(JSON(1)), Frame::makeMessage(JSON(2)),
                            Frame::makeTooLarge(ConnectEnvelopes::maxPayloadBytes + 1)}));
    EXPECT_TRUE(later.buffer.isEmpty());
    // The reader stays stopped, so even a small valid envelope gives no frame and is not buffered.
    EXPECT_TRUE(later.feed(envelope(0, "4")).isEmpty());
    EXPECT_TRUE(later.buffer.isEmpty());
}

TEST(ConnectEnvelopes, NothingAfterTheEndIsRead)
{
    ConnectEnvelopes envelopes;
    const QByteArray oversized("\0\xff\xff\xff\xff", 5);
    // The oversized header after the end gives no frame of its own, since reading stops at the end
    // envelope.
    EXPECT_EQ(envelopes.feed(QByteArray(envelope(0, "1") + envelope(2, "{}") + envelope(0, "2") + oversized)),
              (QList<Frame>{Frame::makeMessage(JSON(1)), Frame::makeEnd()}));
    EXPECT_TRUE(envelopes.buffer.isEmpty());
    EXPECT_TRUE(envelopes.feed(envelope(0, "3")).isEmpty());
    EXPECT_TRUE(envelopes.buffer.isEmpty());
}

TEST(RecreateAnswer, ReadsTheServiceAnswer)
{
    struct Case {
        JSON answer;
        bool update;
        RecreateAnswer expected;
    };
    // The flag only chooses between "update" and "reset" in the text. "started" must be the
    // boolean true; the string "true" counts as a refusal. A start with an empty or absent
    // operationId is untrackable, as there is no id to follow. A reason, if given, appears in
    // brackets.
    const Case cases[] = {
        {JSON::object({{"started", true}, {"operationId", "op-1"}}), false, RecreateAnswer::started("op-1")},
        {JSON::object({{"started", true}, {"operationId", ""}}), true, RecreateAnswer::untrackable()},
        {JSON::object({{"started", true}}), true, RecreateAnswer::untrackable()},
        {JSON::object({{"started", false}, {"reason", "busy"}}), false,
         RecreateAnswer::rejected("Couldn't reset the computer (busy). It is unchanged.")},
        {JSON::object({{"started", "true"}}), true,
         RecreateAnswer::rejected("Couldn't update the computer. It is unchanged.")},
        {JSON::object({{"reason", "quota"}}), true,
         RecreateAnswer::rejected("Couldn't update the computer (quota). It is unchanged.")},
        {JSON("nonsense"), false, RecreateAnswer::rejected("Couldn't reset the computer. It is unchanged.")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RecreateAnswer::fromJSON(c.answer, c.update), c.expected) << c.expected.text.toStdString();
}

TEST(MigrationEvent, DecodesKnownPhases)
{
    // A phase may come as a number or as a name: 3 is moving, and "cleaning-up" is read below.
    auto event = MigrationEvent::decode(JSON::object({{"phase", 3}, {"operationId", "op"}, {"detail", "half"}}));
    ASSERT_TRUE(event);
    EXPECT_EQ(*event, (MigrationEvent{QStringLiteral("op"), MigrationPhase::moving, QStringLiteral("half")}));
    // An empty operationId becomes no id, and a detail that is not a string becomes empty text;
    // neither makes the event fail.
    event = MigrationEvent::decode(JSON::object({{"phase", "cleaning-up"}, {"operationId", ""}, {"detail", 4}}));
    ASSERT_TRUE(event);
    EXPECT_EQ(*event, (MigrationEvent{std::nullopt, MigrationPhase::cleaningUp, QString()}));
    EXPECT_TRUE(isTerminal(MigrationEvent::decode(JSON::object({{"phase", 7}}))->phase));
    // Zero is no phase, so there is no event at all. A fraction is still accepted: 6.5 reads as
    // failed.
    EXPECT_FALSE(MigrationEvent::decode(JSON::object({{"phase", 0}})));
    EXPECT_EQ(MigrationEvent::decode(JSON::object({{"phase", 6.5}}))->phase, MigrationPhase::failed);
    EXPECT_FALSE(MigrationEvent::decode(JSON::object({{"phase", "Done"}})));
    EXPECT_FALSE(MigrationEvent::decode(JSON::array({})));
}

} // namespace ConnectEnvelopesTests
