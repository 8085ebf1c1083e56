#include "app/composer/ComposerLists.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

namespace ComposerTriggersTests {

using namespace pelmar;
using ComposerLists::Trigger;

namespace {

const QString chip = QString(QChar(0xFFFC));

struct Case {
    QChar character;
    QString text;
    qsizetype start;
    std::optional<Trigger> expected;
};

QString thirtyPairs()
{
    return QStringLiteral("@") + QStringLiteral("a/").repeated(30) + QStringLiteral("  ");
}

} // namespace

TEST(ComposerTriggers, FindsTheTriggerBeforeTheCaretAndAgreesWithThePatterns)
{
    const QList<Case> cases{
        {u'@', "hi @jo", 0, Trigger{3, "jo"}},
        {u'@', "@", 0, Trigger{0, ""}},
        {u'@', "a@b", 0, std::nullopt},
        {u'@', "mail@x", 0, std::nullopt},
        {u'@', "(@x", 0, Trigger{1, "x"}},
        {u'@', "hi @john smith", 0, Trigger{3, "john smith"}},
        {u'@', "@john  smith", 0, std::nullopt},
        {u'@', "@ a", 0, std::nullopt},
        {u'@', "@a@b", 0, Trigger{0, "a@b"}},
        {u'@', "@@", 0, std::nullopt},
        {u'@', "x @a-b", 0, Trigger{2, "a-b"}},
        {u'@', "hi @jo,", 0, Trigger{3, "jo,"}},
        {u'@', "@john. smith", 0, Trigger{0, "john. smith"}},
        {u'@', "@" + QString(50, u'a'), 0, Trigger{0, QString(50, u'a')}},
        {u'@', "@" + QString(51, u'a'), 0, std::nullopt},
        {u'@', "@" + QStringLiteral("ab ").repeated(20), 0, std::nullopt},
        {u'@', "@jo\n", 0, Trigger{0, "jo"}},
        {u'@', "@jo\n\n", 0, std::nullopt},
        {u'@', "@jo\r\n", 0, std::nullopt},
        {u'@', "hi\n@jo", 0, Trigger{3, "jo"}},
        {u'@', "a\t@b", 0, Trigger{2, "b"}},
        {u'@', "a\u00A0@b", 0, Trigger{2, "b"}},
        {u'@', "@Zoë", 0, Trigger{0, "Zoë"}},
        {u'@', "👍🏽 @Ada", 0, Trigger{2, "Ada"}},
        {u'@', "@👍🏽", 0, Trigger{0, "👍🏽"}},
        {u'@', chip + "@al", 1, Trigger{1, "al"}},
        {u'@', "x" + chip + "@al", 2, Trigger{2, "al"}},
        {u'@', "@a" + chip + "b", 3, std::nullopt},
        {u'@', "@al", 4, std::nullopt},
        // Only the last 200 characters are searched; `at` counts from the start.
        {u'@', QString(300, u'x') + " @ab", 0, Trigger{301, "ab"}},
        {u'@', "@a" + QString(300, u'x'), 0, std::nullopt},
        {u'/', "/a/b", 0, Trigger{0, "a/b"}},
        {u'/', "/a//b", 0, std::nullopt},
        {u'/', "run /dep", 0, Trigger{4, "dep"}},
        {u'/', "path/x", 0, std::nullopt},
        {u'#', "see #12", 0, Trigger{4, "12"}},
        {u'#', "#", 0, Trigger{0, ""}},
        {u'#', "a#1", 0, std::nullopt},
        {u'@', thirtyPairs(), 0, std::nullopt},
        {u'@', "@" + QStringLiteral("a.").repeated(30) + "  ", 0, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ComposerLists::findTrigger(c.character, c.text, c.start), c.expected)
            << c.character.toLatin1() << " in " << c.text.toStdString();
        EXPECT_EQ(ComposerLists::findTriggerWithPatterns(c.character, c.text, c.start), c.expected)
            << "patterns: " << c.character.toLatin1() << " in " << c.text.toStdString();
    }
}

// Random short texts over the characters that matter (triggers, joiners,
// spaces, line feeds, brackets, dots, slashes): the hand-written scan must
// give what the regular expressions give, everywhere.
TEST(ComposerTriggers, ScanAgreesWithThePatternsOnRandomTexts)
{
    const QString alphabet = QStringLiteral("ab@/#. \n(,|$-_:\u00A0é");
    QRandomGenerator random(41);
    for (int round = 0; round < 6000; ++round) {
        QString text;
        const int length = random.bounded(1, 14);
        for (int i = 0; i < length; ++i)
            text += alphabet[random.bounded(int(alphabet.size()))];
        for (const QChar trigger : {QChar(u'@'), QChar(u'/'), QChar(u'#')}) {
            ASSERT_EQ(ComposerLists::findTrigger(trigger, text, 0),
                      ComposerLists::findTriggerWithPatterns(trigger, text, 0))
                << trigger.toLatin1() << " in \"" << text.toStdString() << '"';
        }
    }
}

// Which characters are word characters, spaces or neither, over the whole
// Basic Multilingual Plane: after the trigger, and before it.
TEST(ComposerTriggers, CharacterClassesAgreeWithThePatternsOverTheBMP)
{
    for (char32_t c = 1; c < 0x10000; ++c) {
        if (QChar::isSurrogate(c))
            continue;
        const QString ch = QString(QChar(char16_t(c)));
        for (const QString& text : QStringList{"@" + ch, "@a" + ch + "b", "x" + ch + "@a"}) {
            EXPECT_EQ(ComposerLists::findTrigger(u'@', text, 0), ComposerLists::findTriggerWithPatterns(u'@', text, 0))
                << "U+" << std::hex << quint32(c);
        }
    }
}

// Any other trigger character gets patterns built for it: a letter or a
// digit is a literal in them (not "\\s", "\\x" or a back reference), so the
// patterns still find what the scan finds.
TEST(ComposerTriggers, PatternsOfAnyOtherTriggerCharacterAgreeWithTheScan)
{
    QRandomGenerator random(37);
    for (const QChar trigger : QStringView(u"sxdwbpQ10_a!~.é")) {
        const QString alphabet = QStringLiteral("ab ()\n.,") + trigger;
        ASSERT_TRUE(ComposerLists::triggerPatterns(trigger).longForm.isValid()) << int(trigger.unicode());
        EXPECT_EQ(ComposerLists::findTriggerWithPatterns(trigger, QString(QStringLiteral("hi ") + trigger + "jo"), 0),
                  (Trigger{3, "jo"}))
            << int(trigger.unicode());
        for (int round = 0; round < 600; ++round) {
            QString text;
            const int length = random.bounded(1, 10);
            for (int i = 0; i < length; ++i)
                text += alphabet[random.bounded(int(alphabet.size()))];
            ASSERT_EQ(ComposerLists::findTrigger(trigger, text, 0),
                      ComposerLists::findTriggerWithPatterns(trigger, text, 0))
                << int(trigger.unicode()) << " in \"" << text.toStdString() << '"';
        }
    }
}

TEST(ComposerTriggers, PatternsAreTheDocumentedOnes)
{
    EXPECT_EQ(ComposerLists::escapeForPattern(u"@"), "\\@");
    EXPECT_EQ(ComposerLists::escapeForPattern(u"ab_1.é"), "ab_1\\.é");
    const ComposerLists::TriggerPatterns at = ComposerLists::triggerPatterns(u'@');
    EXPECT_EQ(at.longForm.pattern(),
              R"((^|\s|\()([\@]((?:[^\@\,\+\*\?\$\@\|\#\{\}\(\)\^\-\[\]\\\!\%\'\"\~\=\<\>\:\;\s](?:\.[ |$]| |[\,\+\*\?\$\@\|\#\{\}\(\)\^\-\[\]\\\!\%\'\"\~\=\<\>\:\;\/]|)){0,120}))$)");
    EXPECT_EQ(at.shortForm.pattern(),
              R"((^|\s|\()([\@]((?:[^\@\,\+\*\?\$\@\|\#\{\}\(\)\^\-\[\]\\\!\%\'\"\~\=\<\>\:\;\s]){0,50}))$)");
    EXPECT_TRUE(ComposerLists::triggerPatterns(u'!').longForm.isValid());
}

TEST(ComposerTriggers, DismissalRemembersOneTrigger)
{
    ComposerLists::Dismissal dismissal(u'@');
    EXPECT_TRUE(dismissal.allows(5));
    dismissal.at = 5;
    EXPECT_FALSE(dismissal.allows(5));
    EXPECT_EQ(dismissal.at, 5);
    EXPECT_TRUE(dismissal.allows(7));
    EXPECT_FALSE(dismissal.at);

    const auto revalidated = [](const QString& text) {
        ComposerLists::Dismissal d(u'@');
        d.at = 2;
        d.revalidate(text);
        return d.at;
    };
    EXPECT_EQ(revalidated("hi@x"), 2);
    EXPECT_EQ(revalidated("😀 @x"), 2);
    EXPECT_FALSE(revalidated("hi"));
    EXPECT_FALSE(revalidated("hix@"));
}

} // namespace ComposerTriggersTests

namespace ComposerTriggersTests {

// The three triggers looked for together give what looking for each in turn
// gives: the first of them, in their order, that ends the text, past its
// chips and with a query short enough.
TEST(ComposerTriggers, TheFirstOfSeveralTriggersIsTheFirstFoundOneByOne)
{
    const QString many = QStringLiteral("@") + QString(60, u'a');
    const QStringList texts{"hi @jo", "run /deploy", "see #12", "a @b /c", "a /b @c", "@x \uFFFC /y", many,
                            many + " /go", "nothing here", ""};
    const QStringView kinds = u"@/#";
    for (const QString& text : texts) {
        for (qsizetype start : {qsizetype(0), qsizetype(4)}) {
            std::optional<std::pair<qsizetype, ComposerLists::Trigger>> expected;
            for (qsizetype i = 0; i < kinds.size() && !expected; ++i)
                if (auto one = ComposerLists::findTrigger(kinds[i], text, start))
                    expected = std::pair{i, *one};
            EXPECT_EQ(ComposerLists::findFirstTrigger(kinds, text, start), expected)
                << '"' << text.toStdString() << "\" from " << start;
        }
    }
    EXPECT_EQ(ComposerLists::findFirstTrigger(kinds, u"a /b @c", 0), (std::pair{qsizetype(0), Trigger{5, "c"}}));
}

} // namespace ComposerTriggersTests
