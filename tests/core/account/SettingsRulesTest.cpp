/*
 * Checks the rules behind three settings: the allow and ask instructions, the time zone choice,
 * and the loading of host settings while writes happen. The instruction tests read JSON leniently,
 * then edit the resulting value; each edit returns a new value or nothing, so one starting value
 * serves several checks. The time zone tests pass in the moment, the zones and the language, which
 * makes them independent of the machine's clock. The load test follows one object through a write
 * and several answers, where the order of calls decides the result.
 */
#include "core/account/AutoReviewInstructions.h"
#include "core/account/HostSettingsLoad.h"
#include "core/account/TimeZoneChoices.h"

#include "LanguageGuard.h"

#include <gtest/gtest.h>

namespace SettingsRulesTests {

using namespace pelmar;
using Behavior = AutoReviewInstructions::Behavior;
using Rules = AutoReviewInstructions;

namespace {

// Gives "rule 0" up to "rule count-1". The texts all differ, so removing duplicates cannot shorten
// such a list and only the size limit can.
QStringList numbered(int count, const QString& prefix = QStringLiteral("rule "))
{
    QStringList list;
    for (int i = 0; i < count; ++i)
        list.append(prefix + QString::number(i));
    return list;
}

} // namespace

TEST(AutoReviewInstructions, ReadsLenientlyWithDefaults)
{
    // Only a real JSON false switches the feature off. A 0, the text "false", or a value that is
    // no object leaves it on with empty lists.
    for (const char* json : {"null", "3", "{}", R"({"isEnabled":0})", R"({"isEnabled":"false"})", "[]"}) {
        const Rules rules = Rules::decode(JSON::parseData(json));
        EXPECT_EQ(rules, (Rules{true, {}, {}})) << json;
    }
    EXPECT_EQ(Rules::decode(std::nullopt), (Rules{true, {}, {}}));
    EXPECT_FALSE(Rules::decode(JSON::parseData(R"({"isEnabled":false})")).isEnabled);
}

TEST(AutoReviewInstructions, CleansOnDecodeButNotRaw)
{
    // Decoding trims, then drops empty texts and repeats, so the two calendar entries become one.
    // The raw form drops only the 7, which is not text. Repeats count within one list: "x" may
    // stand in both.
    const JSON json = JSON::parseData(R"({"allowInstructions":[" read my calendar ","read my calendar","",7,"x"],
        "blockInstructions":["x"]})");
    EXPECT_EQ(Rules::decode(json).allow, (QStringList{"read my calendar", "x"}));
    EXPECT_EQ(Rules::decode(json).ask, QStringList{"x"});
    EXPECT_EQ(Rules::decodeRaw(json).allow, (QStringList{" read my calendar ", "read my calendar", "", "x"}));

    JSON::Array many;
    for (const QString& text : numbered(25))
        many.append(text);
    many.append(QString(1001, u'a'));
    // Trimming has to come before the cut to 1000 characters; cutting first would leave only
    // spaces and lose the "z".
    many.prepend(QString(QString(1000, u' ') + u'z'));
    const Rules read = Rules::decode(JSON::object({{"allowInstructions", JSON(many)}}));
    // The list stops at 20 rules: "z" takes the first place and "rule 0" to "rule 18" fill the
    // other 19. The long text at the end falls outside.
    EXPECT_EQ(read.allow.size(), 20);
    EXPECT_EQ(read.allow.first(), u"z");
    EXPECT_EQ(read.allow.last(), u"rule 18");
    // Taken alone, a text of 1001 characters is shortened to 1000 and not thrown away.
    EXPECT_EQ(Rules::readRuleList("allowInstructions", JSON::object({{"allowInstructions",
                                                                       JSON::array({QString(1001, u'a')})}}))
                  .first()
                  .size(),
              1000);
    // Canonically equal texts are one rule.
    EXPECT_EQ(Rules::decode(JSON::parseData("{\"allowInstructions\":[\"caf\\u00e9\",\"cafe\\u0301\"]}")).allow.size(), 1);
}

TEST(AutoReviewInstructions, WritesExactlyThreeKeys)
{
    const Rules rules{false, {"read"}, {}};
    // The ask list is stored under the key blockInstructions, and an empty list is still written
    // as an empty array.
    EXPECT_EQ(rules.json(), JSON::parseData(R"({"isEnabled":false,"allowInstructions":["read"],"blockInstructions":[]})"));
    EXPECT_EQ(Rules::decode(rules.json()), rules);
}

TEST(AutoReviewInstructions, ListsFindsAndRemovesRules)
{
    const Rules rules{true, {"a", "b"}, {"c"}};
    // Allowed rules come first, and the index starts again at 0 for each behavior, so an index
    // means nothing without its behavior.
    EXPECT_EQ(rules.rules(), (QList<Rules::Rule>{{Behavior::Allow, "a", 0}, {Behavior::Allow, "b", 1},
                                                 {Behavior::Ask, "c", 0}}));
    EXPECT_EQ(rules.findRule(Behavior::Allow, "b"), (Rules::Rule{Behavior::Allow, "b", 1}));
    EXPECT_FALSE(rules.findRule(Behavior::Allow, "B"));
    // The allow list has positions 0 and 1, so removing position 2 changes nothing.
    EXPECT_EQ(rules.removeRule(Behavior::Allow, 2), rules);
    EXPECT_EQ(rules.removeRule(Behavior::Allow, 0).allow, QStringList{"b"});
    EXPECT_EQ(Rules::behaviorFromRaw("ask"), Behavior::Ask);
    // The raw name of the behavior is "ask", even though its JSON key speaks of blocking.
    EXPECT_FALSE(Rules::behaviorFromRaw("block"));
    EXPECT_EQ(Rules::maxRulesText(), u"max 20 rules");
}

TEST(AutoReviewInstructions, SavingKeepsTheLimits)
{
    const Rules rules{true, {"a", "b", "c"}, {"x"}};
    // A text already in the target list is refused when it would be added as new. The same text in
    // the other list is no obstacle.
    EXPECT_FALSE(rules.saveRule("b", Behavior::Allow, std::nullopt));
    EXPECT_EQ(rules.saveRule("b", Behavior::Ask, std::nullopt)->ask, (QStringList{"x", "b"}));
    // The rule being edited is left out of the duplicate check, so saving it unchanged succeeds
    // and gives equal rules.
    EXPECT_EQ(rules.saveRule("b", Behavior::Allow, Rules::Rule{Behavior::Allow, "b", 1}), rules);
    // Texts compare case by case, so "B" is a real change, and the edited rule keeps its place in
    // the middle.
    EXPECT_EQ(rules.saveRule("B", Behavior::Allow, Rules::Rule{Behavior::Allow, "b", 1})->allow,
              (QStringList{"a", "B", "c"}));
    // The rule to replace, "z" at 7, is not in the list, so the new text is added at the end
    // instead of being lost.
    EXPECT_EQ(rules.saveRule("d", Behavior::Allow, Rules::Rule{Behavior::Allow, "z", 7})->allow,
              (QStringList{"a", "b", "c", "d"}));

    // Changing the behavior takes the rule out of its old list and puts it at the end of the new
    // one.
    const Rules moved = *rules.saveRule("c", Behavior::Ask, Rules::Rule{Behavior::Allow, "c", 2});
    EXPECT_EQ(moved.allow, (QStringList{"a", "b"}));
    EXPECT_EQ(moved.ask, (QStringList{"x", "c"}));

    // The ask list is full at 20, so neither a move into it nor a new rule fits. Editing in place
    // still works, because the count does not grow.
    const Rules full{true, {"a"}, numbered(20)};
    EXPECT_FALSE(full.saveRule("a", Behavior::Ask, Rules::Rule{Behavior::Allow, "a", 0}));
    EXPECT_FALSE(full.saveRule("new", Behavior::Ask, std::nullopt));
    const auto edited = full.saveRule("edited", Behavior::Ask, Rules::Rule{Behavior::Ask, "rule 4", 4});
    ASSERT_TRUE(edited);
    EXPECT_EQ(edited->ask[4], u"edited");
    EXPECT_EQ(edited->ask.size(), 20);
}

TEST(AutoReviewInstructions, LimitsTextsByCharacters)
{
    const QString thousand(1000, u'a');
    EXPECT_EQ(Rules::limitRuleText(thousand), thousand);
    // One family is three emoji held together by two joiners, which makes 8 UTF-16 units but one
    // visible character. A thousand of them fill 8000 units and still fit the limit; the "x" after
    // them is character 1001 and is cut. Counting with QString::size would cut far too early.
    const QString family = QStringLiteral(u"👩‍👩‍👧");
    QString emoji;
    for (int i = 0; i < 1000; ++i)
        emoji += family;
    EXPECT_EQ(Rules::limitRuleText(emoji), emoji);
    EXPECT_EQ(Rules::limitRuleText(emoji + u'x'), emoji);
}

TEST(TimeZoneChoices, ReadsTheOverrideAndBuildsTheList)
{
    EXPECT_EQ(TimeZoneChoices::override(JSON::parseData(R"({"userTimeZoneOverride":" Europe/Paris\t"})")),
              u"Europe/Paris");
    // A blank override counts as none, just like one of the wrong type or a missing one.
    for (const char* json : {R"({"userTimeZoneOverride":"   "})", R"({"userTimeZoneOverride":1})", R"({"a":1})", "{}"})
        EXPECT_FALSE(TimeZoneChoices::override(JSON::parseData(json))) << json;

    const QStringList known{"Europe/Paris", "UTC"};
    // A chosen zone that the system does not list goes right after "auto", so the current choice
    // can still be shown. One that is listed keeps its place and is not repeated.
    EXPECT_EQ(TimeZoneChoices::list(QStringLiteral("Mars/Olympus"), known),
              (QStringList{"auto", "Mars/Olympus", "Europe/Paris", "UTC"}));
    EXPECT_EQ(TimeZoneChoices::list(QStringLiteral("UTC"), known), (QStringList{"auto", "Europe/Paris", "UTC"}));
    EXPECT_EQ(TimeZoneChoices::list(std::nullopt, known), (QStringList{"auto", "Europe/Paris", "UTC"}));

    test::LanguageGuard english;
    // Underscores in zone names are shown as spaces. With no detected zone the brackets disappear
    // as well.
    EXPECT_EQ(TimeZoneChoices::label(std::nullopt, QStringLiteral("America/Los_Angeles")),
              u"Auto-detect (America/Los Angeles)");
    EXPECT_EQ(TimeZoneChoices::label(std::nullopt, std::nullopt), u"Auto-detect");
    EXPECT_EQ(TimeZoneChoices::label(QStringLiteral("America/New_York"), std::nullopt), u"America/New York");
}

// English (en_GB and the C locale too) tells each zone's time on the
// fixed 12-hour clock with a plain space, not the locale data's narrow one;
// another language keeps its own clock.
TEST(TimeZoneChoices, ClockTimesFollowTheLanguage)
{
    const QDateTime at = QDateTime::fromString(QStringLiteral("2025-03-05T23:35:00Z"), Qt::ISODate);
    // An empty language counts as English too, and spaces around the language name are ignored.
    for (const char* english : {"en_US", "en_GB", "C", "", " en-AU "})
        EXPECT_EQ(TimeZoneChoices::clockTime("UTC", at, english), u"11:35 PM") << english;
}

TEST(TimeZoneChoices, ClockTimesInEachZone)
{
    const QDateTime at = QDateTime::fromString(QStringLiteral("2025-03-05T15:05:00Z"), Qt::ISODate);
    EXPECT_EQ(TimeZoneChoices::clockTime("UTC", at, "de_DE"), u"15:05");
    // Answers line up with the zones asked for, so an unknown zone leaves an empty place instead
    // of shortening the list. In early March Paris is one hour ahead of UTC, giving 16:05, and
    // Tokyo nine, which passes midnight to 00:05.
    EXPECT_EQ(TimeZoneChoices::clockTimes({"Europe/Paris", "Mars/Olympus", "Asia/Tokyo"}, at, "de_DE"),
              (QList<std::optional<QString>>{"16:05", std::nullopt, "00:05"}));
    EXPECT_EQ(TimeZoneChoices::clockTimes({"Mars/Olympus", "America/New_York"}, at, "en_US"),
              (QList<std::optional<QString>>{std::nullopt, "10:05 AM"}));
    // A zone the system's database knows but ICU's older data does not.
    EXPECT_EQ(TimeZoneChoices::clockTime("America/Ciudad_Juarez", at, "en_US"), u"8:05 AM");
}

// Zones the system's zone files know but the formatter's older tables
// don't still show their time.
TEST(TimeZoneChoices, ZonesNewerThanTheFormattersTablesShowTheirTime)
{
    const QDateTime at = QDateTime::fromString(QStringLiteral("2025-03-05T15:05:00Z"), Qt::ISODate);
    EXPECT_EQ(TimeZoneChoices::clockTimes({"America/Ciudad_Juarez", "America/Coyhaique"}, at, "de_DE"),
              (QList<std::optional<QString>>{"08:05", "12:05"}));
}

TEST(HostSettingsLoad, AnAnswerOvertakenByAWriteIsDropped)
{
    HostSettingsLoad load;
    // The token stands for the writes seen so far. A caller takes it before asking for the
    // settings and hands it back with the answer, and any write in between makes it stale.
    const int token = load.token();
    load.noteWrite();
    EXPECT_FALSE(load.accept(JSON::object({}), token));
    // The stale answer sets neither the loaded nor the failed flag; only the write count has
    // moved.
    EXPECT_EQ(load, (HostSettingsLoad{false, false, 1}));

    EXPECT_FALSE(load.accept(std::nullopt, load.token()));
    EXPECT_TRUE(load.failed);
    EXPECT_TRUE(load.accept(JSON::object({}), load.token()));
    EXPECT_EQ(load, (HostSettingsLoad{true, false, 1}));
    // Once settings have loaded, a later missing answer is not accepted, but it does not mark the
    // load as failed either.
    EXPECT_FALSE(load.accept(std::nullopt, load.token()));
    EXPECT_FALSE(load.failed);
}

} // namespace SettingsRulesTests
