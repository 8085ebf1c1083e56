/*
 * Checks the JSON value type from end to end: parsing, reading by kind, equality and hashing,
 * changing, converting from Qt variants, and encoding. Many tests go round in a circle, encoding a
 * value and parsing it again, so a fault on either side shows as an unequal value. Equality
 * carries most checks, which is why its own rules on number forms, signed zeros, NaN and Unicode
 * normal forms are tested as well. Parsing is also tried with hostile input, where JSONError is
 * the expected outcome, and with short texts that the reader shares between documents.
 */
#include "core/wire/JSON.h"

#include <QVariant>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>

namespace JSONTests {

using pelmar::JSON;
using pelmar::JSONError;

namespace {

QByteArray encoded(const JSON& value)
{
    return value.encodedData();
}

} // namespace

TEST(JSON, ParsedScalarsKeepTheirKinds)
{
    EXPECT_EQ(JSON::parseText(QStringLiteral("true")), JSON(true));
    EXPECT_EQ(JSON::parseText(QStringLiteral("1")).numberValue(), 1.0);
    EXPECT_EQ(JSON::parseText(QStringLiteral("\"a/b\"")), JSON("a/b"));
    EXPECT_TRUE(JSON::parseText(QStringLiteral(" null ")).isNull());
}

TEST(JSON, WholeAndFractionalFormsOfOneNumberAreEqualAndHashAlike)
{
    const JSON one = JSON::parseText(QStringLiteral("1"));
    const JSON onePointZero = JSON::parseText(QStringLiteral("1.0"));
    EXPECT_EQ(one, onePointZero);
    EXPECT_EQ(qHash(one), qHash(onePointZero));
}

TEST(JSON, NoReaderConvertsBetweenKinds)
{
    EXPECT_NE(JSON(true), JSON(1));
    EXPECT_FALSE(JSON(1).boolValue());
    // The text "5" is not parsed into a number; intValue answers none for a string.
    EXPECT_FALSE(JSON("5").intValue());
    EXPECT_FALSE(JSON(5).stringValue());
    EXPECT_FALSE(JSON::object({{"a", 1}}).arrayValue());
    EXPECT_FALSE(JSON::array({1}).objectValue());
}

TEST(JSON, SignedZerosAreEqualAndNaNEqualsNothing)
{
    EXPECT_EQ(JSON(0.0), JSON(-0.0));
    // The two zeros differ in their sign bit, so a hash over the raw bytes would separate values
    // that compare equal.
    EXPECT_EQ(qHash(JSON(0.0)), qHash(JSON(-0.0)));
    const JSON nan(std::numeric_limits<double>::quiet_NaN());
    // The same object stands on both sides, so equality may not take a shortcut through identity.
    EXPECT_NE(nan, nan);
}

TEST(JSON, CanonicallyEquivalentStringsAreEqualAndHashAlike)
{
    // One code point U+00E9 here, and below an e followed by the combining accent U+0301. QString
    // compares code units and would call them different, so both equality and the hash have to
    // allow for normal forms.
    const JSON composed(QStringLiteral("caf\u00e9"));
    const JSON decomposed(QStringLiteral("cafe\u0301"));
    EXPECT_EQ(composed, decomposed);
    EXPECT_EQ(qHash(composed), qHash(decomposed));
    EXPECT_NE(JSON("cafe"), composed);
}

TEST(JSON, ObjectsWhoseKeysDifferOnlyInNormalFormAreEqual)
{
    const struct {
        const char* a;
        const char* b;
        bool equal;
    } cases[] = {
        {R"({"caf\u00e9":1})", R"({"cafe\u0301":1})", true},
        // The composed and decomposed keys sort apart among other keys.
        {R"({"caf\u00e9":1,"cafez":2,"a":[3]})", R"({"cafe\u0301":1,"cafez":2,"a":[3]})", true},
        {R"({"x":{"\u00c5":true}})", R"({"x":{"A\u030a":true}})", true},
        {R"({"caf\u00e9":1})", R"({"cafe\u0301":2})", false},
        {R"({"caf\u00e9":1})", R"({"cafe":1})", false},
        {R"({"caf\u00e9":1,"b":1})", R"({"cafe\u0301":1,"c":1})", false},
    };
    for (const auto& c : cases) {
        const JSON a = JSON::parseText(QString::fromUtf8(c.a));
        const JSON b = JSON::parseText(QString::fromUtf8(c.b));
        EXPECT_EQ(a == b, c.equal) << c.a << " " << c.b;
        // Asked both ways round, since a comparison that walks one object and looks its keys up in
        // the other could answer differently when swapped.
        EXPECT_EQ(b == a, c.equal) << c.a << " " << c.b;
        if (c.equal) {
            // Only equal objects must share a hash; unequal ones are allowed to collide, so
            // nothing is asked of them. Both sides need the same seed.
            EXPECT_EQ(qHash(a, 3), qHash(b, 3)) << c.a;
        }
    }
}

TEST(JSON, ObjectsHashTheSameWhateverTheOrderTheyWereBuiltIn)
{
    const JSON a = JSON::parseText(QStringLiteral(R"({"x":1,"y":[true,null],"z":"s"})"));
    const JSON b = JSON::parseText(QStringLiteral(R"({"z":"s","y":[true,null],"x":1})"));
    EXPECT_EQ(a, b);
    EXPECT_EQ(qHash(a, 7), qHash(b, 7));
    // Order counts in an array, unlike in an object, so the hash has to depend on each element's
    // position.
    EXPECT_NE(qHash(JSON::array({1, 2})), qHash(JSON::array({2, 1})));
    // Every kind has its own discriminator: empty containers and null differ.
    EXPECT_NE(qHash(JSON()), qHash(JSON(JSON::Array())));
    EXPECT_NE(qHash(JSON(JSON::Array())), qHash(JSON(JSON::Object())));
}

TEST(JSON, IntValueRoundsHalfAwayFromZeroAndRefusesWhatDoesNotFit)
{
    // The range is lopsided for doubles: -2^63 is the smallest qint64 and fits, while 2^63 is one
    // past the largest. The largest, 2^63 - 1, has no double of its own and rounds up to 2^63, so
    // double(max) must be refused too. A check of the form number <= double(max) would let it
    // through into an overflowing cast.
    const double twoTo63 = 9223372036854775808.0;
    const struct {
        double number;
        std::optional<qint64> expected;
    } cases[] = {
        {2.5, 3},
        {-2.5, -3},
        {0.4, 0},
        {1e19, std::nullopt},
        {-twoTo63, std::numeric_limits<qint64>::min()},
        {twoTo63, std::nullopt},
        {double(std::numeric_limits<qint64>::max()), std::nullopt},
        {std::numeric_limits<double>::infinity(), std::nullopt},
        {-std::numeric_limits<double>::infinity(), std::nullopt},
        {std::numeric_limits<double>::quiet_NaN(), std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(JSON(c.number).intValue(), c.expected) << c.number;
}

TEST(JSON, ReadersAnswerNoneOutsideTheirKindAndRange)
{
    EXPECT_FALSE(JSON("").nonEmptyString());
    // This needs a present string: none would not equal QString(). Qt treats null and empty
    // strings as equal, so only the absence of characters is compared.
    EXPECT_EQ(JSON("").stringValue(), QString());
    EXPECT_FALSE(JSON::array({1}).value(u"a"));
    EXPECT_FALSE(JSON().value(u"a"));
    const JSON array = JSON::array({"a", "b"});
    // Valid indexes of this array are 0 and 1; one below and one past them give none instead of
    // reading out of bounds.
    EXPECT_FALSE(array.element(-1));
    EXPECT_FALSE(array.element(2));
    EXPECT_EQ(array.element(1), JSON("b"));
    EXPECT_FALSE(JSON().nonNull());
    // Only null itself is turned into none; zero is a value and passes through.
    EXPECT_EQ(JSON(0).nonNull(), JSON(0));
}

TEST(JSON, SettingReplacesAMemberOfAnObjectAndLeavesOtherKindsAlone)
{
    const JSON object = JSON::object({{"a", 1}, {"b", 2}});
    const JSON changed = object.setting(QStringLiteral("a"), JSON("x"));
    EXPECT_EQ(changed, JSON::object({{"a", "x"}, {"b", 2}}));
    EXPECT_EQ(object.value(u"a"), JSON(1)); // the original is untouched
    // An array has no members to set, so it comes back unchanged instead of turning into an
    // object.
    EXPECT_EQ(JSON::array({1}).setting(QStringLiteral("a"), 2), JSON::array({1}));
}

TEST(JSON, ARepeatedKeyKeepsTheLaterValue)
{
    // Building in code and parsing text follow the same rule, so both give 2.
    EXPECT_EQ(JSON::object({{"k", 1}, {"k", 2}}).value(u"k"), JSON(2));
    EXPECT_EQ(JSON::parseText(QStringLiteral(R"({"k":1,"j":0,"k":2})")).value(u"k"), JSON(2));
}

TEST(JSON, ParseDataKeepingLeavesOnlyTheLastTopLevelLongStringOfItsKeyAsBytes)
{
    struct Case {
        const char* name;
        QByteArray text;
        // The value without the kept member, and the kept bytes.
        QByteArray value;
        std::optional<QByteArray> kept;
    };
    // All cases run with key "b" and a limit of 4, so "xyzw" is just long enough and "xyz" just
    // too short. The decoded é/x has three characters but four UTF-8 bytes and is still kept, so
    // the limit does not count characters.
    const QList<Case> cases = {
        {"a long member is kept", R"({"a":1,"b":"xyzw"})", R"({"a":1})", "xyzw"},
        {"escapes are decoded", R"({"b":"\u00e9\/x"})", "{}", "\xc3\xa9/x"},
        {"a shorter one stays a string", R"({"b":"xyz"})", R"({"b":"xyz"})", std::nullopt},
        {"another key stays", R"({"c":"xyzw"})", R"({"c":"xyzw"})", std::nullopt},
        {"a nested one stays", R"({"o":{"b":"xyzw"}})", R"({"o":{"b":"xyzw"}})", std::nullopt},
        {"in an array it stays", R"(["xyzw"])", R"(["xyzw"])", std::nullopt},
        {"a top-level string stays", R"("xyzw")", R"("xyzw")", std::nullopt},
        {"a later member of the key wins", R"({"b":"xyzw","b":"s"})", R"({"b":"s"})", std::nullopt},
        {"a later kept one drops the earlier", R"({"b":"s","a":2,"b":"xyzw"})", R"({"a":2})", "xyzw"},
    };
    for (const Case& c : cases) {
        // Starts with leftover content so that the cases expecting none prove that the call clears
        // it.
        std::optional<QByteArray> kept = "stale";
        const JSON value = JSON::parseDataKeeping(QByteArray(c.text), u"b", 4, kept);
        EXPECT_EQ(value, JSON::parseData(c.value)) << c.name;
        EXPECT_EQ(kept, c.kept) << c.name;
    }
    std::optional<QByteArray> kept;
    // The long string is complete but the object is never closed: an error after the string still
    // throws.
    EXPECT_THROW(JSON::parseDataKeeping(QByteArray(R"({"b":"xyzw")"), u"b", 4, kept), JSONError);
    // Bytes that would be kept are checked as UTF-8 like any other string, so \xff is refused.
    EXPECT_THROW(JSON::parseDataKeeping(QByteArray("{\"b\":\"xy\xffw\"}"), u"b", 4, kept), JSONError);
}

TEST(JSON, OptionalStringsBecomeNullWhenAbsent)
{
    EXPECT_TRUE(JSON(std::optional<QString>()).isNull());
    EXPECT_EQ(JSON(std::optional<QString>(QStringLiteral("s"))), JSON("s"));
    EXPECT_EQ(JSON::fromStrings({QStringLiteral("a"), QStringLiteral("b")}), JSON::array({"a", "b"}));
}

TEST(JSON, EncodingSortsKeysKeepsSlashesAndWritesWholeNumbersAsIntegers)
{
    EXPECT_EQ(encoded(JSON::object({{"b", 1}, {"a", "x/y"}})), R"({"a":"x/y","b":1})");
    EXPECT_EQ(encoded(JSON(3.0)), "3");
    // The sign of a negative zero is lost in the text, which does no harm to a round trip because
    // both zeros compare equal.
    EXPECT_EQ(encoded(JSON(-0.0)), "0");
    // The largest whole number below 9e15, the point from which the integer form is no longer
    // used.
    EXPECT_EQ(encoded(JSON(9e15 - 1)), "8999999999999999");
    // 9e15 and 1e300 are whole as well, but too large for the integer form, so they are written
    // with a point or an exponent. Reading the text back shows that no digits were lost.
    for (const double notWhole : {9e15, 0.5, -1.25e-7, 1e300}) {
        const QByteArray text = encoded(JSON(notWhole));
        EXPECT_TRUE(text.contains('.') || text.contains('e')) << text.constData();
        EXPECT_EQ(JSON::parseData(text), JSON(notWhole)) << text.constData();
    }
    EXPECT_EQ(encoded(JSON::array({true, false, JSON(), "q\"\\\n\x01"})), R"([true,false,null,"q\"\\\n\u0001"])");
}

TEST(JSON, EncodingRoundTripsTextOutsideASCII)
{
    const JSON value(QStringLiteral("h\u00e9llo \u4e16\u754c \U0001F600"));
    const QByteArray text = encoded(value);
    EXPECT_EQ(text, QStringLiteral("\"h\u00e9llo \u4e16\u754c \U0001F600\"").toUtf8());
    EXPECT_EQ(JSON::parseData(text), value);
}

TEST(JSON, ALoneSurrogateIsEncodedAsAReplacementCharacter)
{
    // A high half at the end, a low half alone, a high half before a
    // letter: each is U+FFFD in the UTF-8 text, which stays well-formed.
    const QString text = QStringLiteral("a") + QChar(0xD83D) + QStringLiteral("b") + QChar(0xDE00) +
                         QChar(0xD83D) + QStringLiteral("c") + QChar(0xD83D);
    // 0xDE00 followed by 0xD83D is a low half before a high one, which is no pair, so the two
    // become two replacement characters.
    const QByteArray written = encoded(JSON(text));
    // The literal is split before b and c because both are hex digits and would otherwise be taken
    // into the \xbd escape.
    EXPECT_EQ(written, QByteArray("\"a\xef\xbf\xbd" "b\xef\xbf\xbd\xef\xbf\xbd" "c\xef\xbf\xbd\""));
    EXPECT_EQ(JSON::parseData(written), JSON(QStringLiteral("a\uFFFDb\uFFFD\uFFFDc\uFFFD")));
}

TEST(JSON, NonFiniteNumbersFailToEncode)
{
    EXPECT_THROW(JSON(std::numeric_limits<double>::quiet_NaN()).encodedData(), JSONError);
    // One such number inside a container fails the whole encoding.
    EXPECT_THROW(JSON::array({std::numeric_limits<double>::infinity()}).encodedData(), JSONError);
}

TEST(JSON, MalformedOrEmptyTextIsAnError)
{
    // "1 2" and {"a":1}x start with a complete value, so they check that anything but whitespace
    // after it is refused.
    for (const char* text : {"", " ", "{", "[1,]", "{\"a\"}", "tru", "1 2", "NaN", "'a'", "{\"a\":1}x"})
        EXPECT_THROW(JSON::parseData(QByteArray(text)), JSONError) << text;
    // Bytes that are not UTF-8 (a stray continuation, an overlong slash, an
    // encoded surrogate, a code point past U+10FFFF, a cut sequence), and
    // NUL bytes, which would otherwise end the text early.
    for (const QByteArray& text : {QByteArray("\"\xff\""), QByteArray("\"\x80\""), QByteArray("\"\xc0\xaf\""),
                                   QByteArray("\"\xed\xa0\x80\""), QByteArray("\"\xf4\x90\x80\x80\""),
                                   QByteArray("\"\xe4\xb8"), QByteArray("1\0x", 3), QByteArray("\"a\0\"", 4)})
        EXPECT_THROW(JSON::parseData(text), JSONError) << text.toHex().constData();
    // Well-formed sequences of three and four bytes are accepted, so the refusals above are not a
    // ban on everything outside ASCII.
    EXPECT_EQ(JSON::parseData(QByteArray("\"\xe4\xb8\x96\xf0\x9f\x98\x80\"")), JSON(QStringLiteral("\u4e16\U0001F600")));
}

TEST(JSON, ANulByteIsRefusedAndNamedWhereItStands)
{
    // In a string, after a number, between members and after the whole
    // value: the reading stops at the NUL, whether the text is copied or
    // read in place.
    const std::pair<QByteArray, int> cases[] = {
        {QByteArray("\"a\0\"", 4), 2},       {QByteArray("1\0x", 3), 1},
        {QByteArray("[1,\0]", 5), 3},         {QByteArray("{} \0", 4), 3},
        {QByteArray("{\"k\":\"\\n\0\"}", 11), 8}, {QByteArray("[\"\\u0000\"]\0", 11), 10},
    };
    for (const auto& [text, at] : cases) {
        // The position counts raw bytes from zero. In {"k":"\n and then NUL, the escape takes
        // bytes 6 and 7 although it stands for one character, so the NUL is at 8.
        const QString expected = QStringLiteral("NUL byte (at byte %1)").arg(at);
        SCOPED_TRACE(text.toHex().toStdString());
        try {
            // A named array is passed here and a temporary further down, which is how the test
            // reaches both ways of reading. The exception is caught by hand because its
            // description has to be inspected.
            JSON::parseData(text);
            ADD_FAILURE() << "read as JSON";
        } catch (const JSONError& error) {
            EXPECT_TRUE(error.description().contains(expected)) << error.what();
        }
        try {
            JSON::parseData(QByteArray(text));
            ADD_FAILURE() << "read as JSON in place";
        } catch (const JSONError& error) {
            EXPECT_TRUE(error.description().contains(expected)) << error.what();
        }
    }
    // An escaped NUL is a character like any other.
    EXPECT_EQ(JSON::parseData(QByteArray("[\"\\u0000\"]")), JSON::array({QString(QChar(0))}));
}

TEST(JSON, EveryRawControlByteInsideAStringIsRefusedWhereverItStands)
{
    // The reader skips plain runs of a string sixteen bytes at a time once
    // it is aligned, so the byte is tried at every place in the first few
    // runs: in a value, in a key, and after an escape (where the run is
    // copied down rather than skipped).
    for (int control = 0x01; control < 0x20; ++control) {
        // Offsets 0 to 47 cover three runs of sixteen, so the byte takes every place within a run
        // whatever the alignment.
        for (int before = 0; before < 48; ++before) {
            const QByteArray run = QByteArray(before, 'a') + char(control) + QByteArray(20, 'b');
            // A value, a key, and a string whose leading \n escape makes the reader move the rest
            // down.
            const QByteArray texts[] = {"{\"k\":\"" + run + "\"}", "{\"" + run + "\":1}", "[\"\\n" + run + "\"]"};
            for (const QByteArray& text : texts) {
                SCOPED_TRACE(text.toHex().toStdString());
                EXPECT_THROW(JSON::parseData(text), JSONError);
                EXPECT_THROW(JSON::parseData(QByteArray(text)), JSONError);
            }
        }
    }
    // Escaped, the same characters are text like any other.
    EXPECT_EQ(JSON::parseData(QByteArray("\"") + QByteArray(30, 'a') + "\\u001f\\u001a\"").stringValue(),
              QString(30, u'a') + QChar(0x1f) + QChar(0x1a));
}

TEST(JSON, DeepNestingIsRefusedInsteadOfExhaustingTheStack)
{
    // The brackets match, so the text is well formed and its depth is the only reason to refuse
    // it. Somewhere between 200 and 100,000 levels lies the limit; 200 must stay readable.
    const QByteArray deep = QByteArray(100'000, '[') + QByteArray(100'000, ']');
    EXPECT_THROW(JSON::parseData(deep), JSONError);
    const QByteArray fine = QByteArray(200, '[') + QByteArray(200, ']');
    EXPECT_NO_THROW(JSON::parseData(fine));
}

TEST(JSON, LargeIntegersAreReadAsDoubles)
{
    // 2^64 fits no 64-bit integer, but as a power of two it is exact as a double. -2^63 is exact
    // too and just fits qint64.
    EXPECT_EQ(JSON::parseText(QStringLiteral("18446744073709551616")).numberValue(), 18446744073709551616.0);
    EXPECT_EQ(JSON::parseText(QStringLiteral("-9223372036854775808")).intValue(), std::numeric_limits<qint64>::min());
}

TEST(JSON, FromAnyConvertsQtVariantTrees)
{
    QVariantMap map;
    // False and zero are both put in because a conversion that mixed up bool and int would make
    // them the same.
    map.insert(QStringLiteral("flag"), false);
    map.insert(QStringLiteral("zero"), 0);
    map.insert(QStringLiteral("list"), QVariantList{1.5, QStringLiteral("s"), QVariant::fromValue(nullptr)});
    map.insert(QStringLiteral("bytes"), QByteArray("raw"));
    const JSON json = JSON::fromAny(map);
    EXPECT_EQ(json.value(u"flag"), JSON(false));
    EXPECT_EQ(json.value(u"zero"), JSON(0));
    EXPECT_EQ(json.value(u"list"), JSON::array({1.5, "s", JSON()}));
    // Bytes have no JSON counterpart, so the member stays and holds null; a dropped member would
    // give none and fail here.
    EXPECT_EQ(json.value(u"bytes"), JSON());
    EXPECT_TRUE(JSON::fromAny(QVariant()).isNull());
    // A map with int keys is not a QVariantMap and becomes null as a whole.
    EXPECT_TRUE(JSON::fromAny(QVariant::fromValue(QMap<int, QString>{{1, QStringLiteral("a")}})).isNull());

    // A hash (unordered) gives the same object as a map, nested too.
    QVariantHash hash;
    hash.insert(QStringLiteral("b"), QVariantList{QVariantHash{{QStringLiteral("y"), 2}, {QStringLiteral("x"), 1}}});
    hash.insert(QStringLiteral("a"), QStringLiteral("s"));
    const JSON fromHash = JSON::fromAny(hash);
    EXPECT_EQ(fromHash, JSON::object({{"a", "s"}, {"b", JSON::array({JSON::object({{"x", 1}, {"y", 2}})})}}));
    // Sorted keys hide the hash's arbitrary iteration order, so the text is the same on every run.
    EXPECT_EQ(encoded(fromHash), R"({"a":"s","b":[{"x":1,"y":2}]})");
}

TEST(JSON, ParsedDocumentsEncodeToIdenticalBytesForEqualValues)
{
    // The two texts differ in key order, also in the nested object, and in whether 1 and 2 are
    // written with a fraction. Equal values must lose both differences when encoded.
    const QByteArray a = JSON::parseText(QStringLiteral(R"({"b":[1,2.0,{"d":null,"c":true}],"a":"x"})")).encodedData();
    const QByteArray b = JSON::parseText(QStringLiteral(R"({"a":"x","b":[1.0,2,{"c":true,"d":null}]})")).encodedData();
    EXPECT_EQ(a, b);
    EXPECT_EQ(a, R"({"a":"x","b":[1,2,{"c":true,"d":null}]})");
}

TEST(JSON, ManyRepeatedAndCollidingShortTextsReadBackUnchanged)
{
    // More distinct short keys and values than the reader keeps at hand, so
    // they displace one another, mixed with repeats and lengths around the
    // limit of what it shares.
    JSON::Object object;
    JSON::Array values;
    for (int i = 0; i < 600; ++i) {
        const QString key = QStringLiteral("k%1").arg(i);
        // The prefixes repeat at different rates: é0 to é6 recur often, while v texts come back
        // after 300 steps, so i = 3 and i = 303 both give v3. Lengths 24 and 25 stand on either
        // side of the sharing limit.
        const QString text = i % 5 == 0 ? QStringLiteral("é%1").arg(i % 7)
            : i % 5 == 1                ? QString(24, QChar(u'a' + i % 3))
            : i % 5 == 2                ? QString(25, QChar(u'a' + i % 3))
                                        : QStringLiteral("v%1").arg(i % 300);
        // The text is used as a key here and as a value below, so both uses meet the same shared
        // texts.
        object.insert(key, JSON::object({{text, i}}));
        values.append(JSON(text));
    }
    const JSON document = JSON::object({{"members", JSON(object)}, {"values", JSON(values)}});
    EXPECT_EQ(JSON::parseData(document.encodedData()), document);
}

TEST(JSON, ShortTextsSharedAcrossDocumentsStayTheirOwn)
{
    // Documents read one after another share the reader's short texts: a
    // value taken from an earlier document keeps its text when later ones
    // displace it, on this thread and on another.
    QList<JSON> kept;
    QList<JSON> expected;
    // Each document brings a new value, v0 to v399, while the kinds and the nine keys k0 to k8
    // keep repeating.
    for (int i = 0; i < 400; ++i) {
        const JSON document = JSON::object({{"kind", i % 2 ? "step" : "text"},
                                            {QStringLiteral("k%1").arg(i % 9), QStringLiteral("v%1").arg(i)}});
        expected.append(document);
        kept.append(JSON::parseData(document.encodedData()));
    }
    // Compared only after all 400 were read, so the early values are examined when their texts
    // have long been displaced.
    EXPECT_EQ(kept, expected);

    JSON fromThread;
    // The same content as the document for i = 1 above, now read on a thread that has not parsed
    // anything before.
    std::thread reader([&] { fromThread = JSON::parseData(R"({"kind":"step","k1":"v1"})"); });
    // Joining first makes the thread's write to fromThread visible here and keeps the comparison
    // free of a data race.
    reader.join();
    EXPECT_EQ(fromThread, JSON::object({{"kind", "step"}, {"k1", "v1"}}));
    EXPECT_EQ(JSON::parseData(R"({"kind":"step","k1":"v2"})"), JSON::object({{"kind", "step"}, {"k1", "v2"}}));
}

} // namespace JSONTests
