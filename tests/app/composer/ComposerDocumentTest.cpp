#include "app/composer/ComposerDocument.h"

#include "core/wire/JSON.h"

#include <QFile>
#include <QRandomGenerator>

#include <gtest/gtest.h>

namespace ComposerDocumentTests {

using namespace pelmar;
using Chip = ComposerChip;

namespace {

Chip mention(qsizetype start, const QString& id, const QString& label)
{
    return Chip{start, {Chip::Mention{id, label}}};
}

Chip pull(qsizetype start, qint64 number, std::optional<QString> title = std::nullopt,
          std::optional<QString> url = std::nullopt)
{
    return Chip{start, {Chip::PullRequest{number, std::move(title), std::move(url)}}};
}

QString doc(const QString& inlineNodes)
{
    return QStringLiteral(R"({"content":[{"content":[%1],"type":"paragraph"}],"type":"doc"})").arg(inlineNodes);
}

} // namespace

TEST(ComposerDocument, WorkedExampleIsTheCommittedSnapshotByteForByte)
{
    QFile file(QStringLiteral(PELMAR_SOURCE_DIR "/tests/app/composer/snapshots/worked-example.json"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray snapshot = file.readAll();

    const QString text = QStringLiteral("Hi @Ada\nsee #42");
    const QList<Chip> chips{mention(3, "a1", "Ada"), pull(12, 42, QStringLiteral("Fix login"))};
    const std::optional<QString> written = ComposerDocument::richText(text, chips);
    ASSERT_TRUE(written);
    EXPECT_EQ(written->toUtf8(), snapshot);

    const auto read = ComposerDocument::parse(QString::fromUtf8(snapshot));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->text, text);
    EXPECT_EQ(read->chips, chips);
    EXPECT_EQ(ComposerDocument::richText(read->text, read->chips)->toUtf8(), snapshot);
}

TEST(ComposerDocument, WritesTextBreaksAndChips)
{
    struct Case {
        QString text;
        QList<Chip> chips;
        std::optional<QString> inlineNodes; // none: no document
    };
    const QList<Case> cases{
        {"", {}, std::nullopt},
        {"a\n\nb", {}, R"({"text":"a","type":"text"},{"type":"hardBreak"},{"type":"hardBreak"},{"text":"b","type":"text"})"},
        {"\n", {}, R"({"type":"hardBreak"})"},
        // Past the end: stays plain text.
        {"hi @Ad", {mention(3, "a1", "Ada")}, R"({"text":"hi @Ad","type":"text"})"},
        // Starting inside an earlier chip: the earlier chip covers it.
        {"@Ada x", {mention(0, "a1", "Ada"), mention(2, "b", "a")},
         R"({"attrs":{"id":"a1","label":"Ada","mentionSuggestionChar":"@"},"type":"mention"},{"text":" x","type":"text"})"},
        // Whatever lies under a chip is written as the chip.
        {"x @Bob", {mention(2, "a1", "Ada")},
         R"({"text":"x ","type":"text"},{"attrs":{"id":"a1","label":"Ada","mentionSuggestionChar":"@"},"type":"mention"})"},
        // Chips sorted by start; workflow icons always written; "/" unescaped.
        {"@Deploy #7", {pull(8, 7, std::nullopt, "https://github.com/o/r/pull/7"),
                        Chip{0, {Chip::Workflow{"w1", "Deploy", std::nullopt, "https://x.test/i.png"}}}},
         R"({"attrs":{"iconId":null,"iconUrl":"https://x.test/i.png","id":"w1","label":"Deploy"},"type":"workflowReference"},)"
         R"({"text":" ","type":"text"},{"attrs":{"prNumber":7,"title":null,"url":"https://github.com/o/r/pull/7"},"type":"prReference"})"},
        // Offsets in characters: a skin-toned emoji is one.
        {"👍🏽 @Ada", {mention(2, "a1", "Ada")},
         R"({"text":"👍🏽 ","type":"text"},{"attrs":{"id":"a1","label":"Ada","mentionSuggestionChar":"@"},"type":"mention"})"},
    };
    for (const Case& c : cases) {
        const std::optional<QString> written = ComposerDocument::richText(c.text, c.chips);
        if (!c.inlineNodes) {
            EXPECT_FALSE(written) << c.text.toStdString();
            continue;
        }
        ASSERT_TRUE(written) << c.text.toStdString();
        EXPECT_EQ(*written, doc(*c.inlineNodes)) << c.text.toStdString();
    }
    EXPECT_EQ(*ComposerDocument::richText("x", {}), R"({"content":[{"content":[{"text":"x","type":"text"}],"type":"paragraph"}],"type":"doc"})");
}

TEST(ComposerDocument, ReadsDocumentsAndSkipsWhatItCannotRead)
{
    struct Case {
        QString json;
        std::optional<ComposerDocument::Content> expected;
    };
    const auto nodes = [](const QString& n) { return doc(n); };
    const QList<Case> cases{
        {"", std::nullopt},
        {"not json", std::nullopt},
        {R"({"type":"paragraph"})", std::nullopt},
        {R"(["doc"])", std::nullopt},
        {R"({"type":"doc"})", ComposerDocument::Content{}},
        {nodes(R"({"text":"a","type":"text"},{"type":"hardBreak"},{"type":"hardBreak"},{"text":"b","type":"text"})"),
         ComposerDocument::Content{"a\n\nb", {}}},
        {R"({"content":[{"content":[{"text":"x","type":"text"}]},{"content":[{"text":"y","type":"text"}]}],"type":"doc"})",
         ComposerDocument::Content{"x\n\ny", {}}},
        {nodes(R"({"attrs":{"id":"a1"},"type":"mention"})"), ComposerDocument::Content{"@a1", {mention(0, "a1", "a1")}}},
        {nodes(R"({"attrs":{"label":"Ada"},"type":"mention"},{"text":"!","type":"text"})"), ComposerDocument::Content{"!", {}}},
        {nodes(R"({"attrs":{"id":"w"},"type":"workflowReference"})"),
         ComposerDocument::Content{"@", {Chip{0, {Chip::Workflow{"w", "", std::nullopt, std::nullopt}}}}}},
        {nodes(R"({"attrs":{"prNumber":"42"},"type":"prReference"},{"text":"k","type":"text"})"), ComposerDocument::Content{"k", {}}},
        {nodes(R"({"attrs":{"prNumber":42.9,"title":3},"type":"prReference"})"), ComposerDocument::Content{"#42", {pull(0, 42)}}},
        // Past a 64-bit integer (2^63 - 1 reads back as 2^63): that node goes, the rest stays.
        {nodes(R"({"text":"a ","type":"text"},{"attrs":{"prNumber":9223372036854775807},"type":"prReference"},)"
               R"({"attrs":{"prNumber":1e300},"type":"prReference"},{"attrs":{"prNumber":-9223372036854775808},"type":"prReference"})"),
         ComposerDocument::Content{"a #-9223372036854775808", {pull(2, std::numeric_limits<qint64>::min())}}},
        {nodes(R"({"text":"a","type":"text"},"stray")"), ComposerDocument::Content{}},
        {nodes(R"({"text":"a","type":"image","content":[{"text":"b","type":"text"}]},{"text":5,"type":"text"},{"text":"c"})"),
         ComposerDocument::Content{}},
        {nodes(R"({"text":"👍🏽 ","type":"text"},{"attrs":{"id":"a1","label":"Ada"},"type":"mention"})"),
         ComposerDocument::Content{"👍🏽 @Ada", {mention(2, "a1", "Ada")}}},
    };
    for (const Case& c : cases) {
        const auto read = ComposerDocument::parse(c.json);
        EXPECT_EQ(read, c.expected) << c.json.toStdString();
    }
    EXPECT_FALSE(ComposerDocument::parse(std::nullopt));
}

// A token beside a character that would join it into one cluster (a
// prepended mark before the "@", a mark, joiner or selector after the label,
// a regional indicator or a jamo that pairs with the label's last
// character): the chip keeps its place and its neighbours stay text, so the
// document reads back as it was and writes again to the same bytes.
TEST(ComposerDocument, ChipsAndTheirNeighboursSurviveARoundTripWhateverTheNeighbourJoins)
{
    struct Case {
        const char* name;
        QString before; // text right before the token
        Chip::Node node;
        QString after; // text right after it
        qsizetype start;
    };
    const Chip::Node ada{Chip::Mention{"a1", "Ada"}};
    const QList<Case> cases{
        {"Arabic number sign before", "x\u0600", ada, " y", 2},
        {"prepended mark alone before", "\u0600", ada, "", 1},
        {"combining mark after", "a", {Chip::Mention{"b1", "b"}}, "\u0301z", 1},
        {"combining marks on both sides", "\u0301", ada, "\u0301\u0301", 1},
        {"spacing mark after", "", ada, "\u0903", 0},
        {"zero-width joiner after", "", {Chip::Mention{"e", "👩"}}, "\u200D💻", 0},
        {"joiner before", "👩\u200D", ada, "", 1},
        {"variation selector after", "", ada, "\uFE0F", 0},
        {"keycap after a pull request", "see ", {Chip::PullRequest{42, {}, {}}}, "\u20E3 ok", 4},
        {"regional indicator pairing with the label", "", {Chip::Mention{"f", "🇫"}}, "🇷", 0},
        {"regional indicator before", "🇫", ada, "", 1},
        {"Hangul vowel after a leading jamo", "", {Chip::Mention{"h", "\u1100"}}, "\u1161", 0},
        {"Hangul trailing jamo after a syllable", "", {Chip::Workflow{"w", "\uAC00", {}, {}}}, "\u11A8", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Chip chip{c.start, c.node};
        JSON::Array nodes;
        if (!c.before.isEmpty())
            nodes.append(JSON::object({{"text", c.before}, {"type", "text"}}));
        // The chip's own node, as the composer writes it alone.
        const JSON alone = JSON::parseText(*ComposerDocument::richText(chip.token(), {Chip{0, c.node}}));
        nodes.append((*alone.find(u"content")->arrayPtr())[0].find(u"content")->arrayPtr()->first());
        if (!c.after.isEmpty())
            nodes.append(JSON::object({{"text", c.after}, {"type", "text"}}));
        const QString json = QString::fromUtf8(
            JSON::object({{"content", JSON::array({JSON::object({{"content", JSON(nodes)}, {"type", "paragraph"}})})},
                          {"type", "doc"}})
                .encodedData());

        const std::optional<ComposerDocument::Content> read = ComposerDocument::parse(json);
        ASSERT_TRUE(read);
        EXPECT_EQ(read->text, c.before + chip.token() + c.after);
        EXPECT_EQ(read->chips, QList<Chip>{chip});
        EXPECT_EQ(ComposerDocument::richText(read->text, read->chips), json);
    }

    // A later chip counts the neighbours before it the same way.
    const QString two = doc(R"({"attrs":{"id":"b1","label":"b","mentionSuggestionChar":"@"},"type":"mention"},)"
                            R"({"text":"\u0301","type":"text"},{"attrs":{"prNumber":7,"title":null,"url":null},"type":"prReference"})");
    const std::optional<ComposerDocument::Content> read = ComposerDocument::parse(two);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->chips, (QList<Chip>{mention(0, "b1", "b"), pull(3, 7)}));
    EXPECT_EQ(JSON::parseText(*ComposerDocument::richText(read->text, read->chips)), JSON::parseText(two));
}

// Random texts of characters that join their neighbours, with chips
// among them: what is written reads back as it was.
TEST(ComposerDocument, RandomTextsWithChipsReadBackAsWritten)
{
    const QStringList pieces{"a", " ", "\n", "\u0301", "\u0600", "\u200D", "\uFE0F", "🇫", "\u1100", "\u1161",
                             "\u11A8", "👩", "\r"};
    const QList<Chip::Node> nodes{{Chip::Mention{"m", "b"}}, {Chip::Mention{"f", "🇫"}}, {Chip::Mention{"h", "\u1100"}},
                                  {Chip::PullRequest{7, {}, {}}}, {Chip::Workflow{"w", "", {}, {}}}};
    QRandomGenerator random(35);
    for (int round = 0; round < 3000; ++round) {
        ComposerDocument::ContentWriter writer;
        const int length = random.bounded(1, 8);
        for (int i = 0; i < length; ++i) {
            if (random.bounded(3) == 0)
                writer.appendChip(nodes[random.bounded(int(nodes.size()))]);
            else
                writer.appendText(pieces[random.bounded(int(pieces.size()))]);
        }
        const ComposerDocument::Content content = writer.take();
        if (content.text.isEmpty())
            continue;
        const std::optional<QString> written = ComposerDocument::richText(content.text, content.chips);
        ASSERT_TRUE(written);
        const std::optional<ComposerDocument::Content> read = ComposerDocument::parse(written);
        ASSERT_TRUE(read);
        ASSERT_EQ(read->text, content.text) << written->toStdString();
        ASSERT_EQ(read->chips, content.chips) << written->toStdString();

        // A chip put in at any place, inside a chip too, reads back as put in.
        const int offset = random.bounded(int(content.text.size()) + 2);
        const ComposerDocument::Content inserted =
            ComposerDocument::insertChip(nodes[random.bounded(int(nodes.size()))], offset, content.text, content.chips);
        const std::optional<ComposerDocument::Content> again =
            ComposerDocument::parse(ComposerDocument::richText(inserted.text, inserted.chips));
        ASSERT_TRUE(again);
        ASSERT_EQ(*again, inserted) << written->toStdString() << " at " << offset;
    }
}

TEST(ComposerDocument, ReconcileKeepsMovesAndDropsChips)
{
    const QList<Chip> chips{mention(3, "a1", "Ada")};
    struct Case {
        QString before;
        QString after;
        QList<Chip> expected;
    };
    const QList<Case> cases{
        {"Hi @Ada", "Hi @Ada", chips},
        {"Hi @Ada", "Hi @Adax", chips},
        {"Hi @Ada", "Hi @Aza", {}},
        {"Hi @Ada", "Oh, Hi @Ada", {mention(7, "a1", "Ada")}},
        {"Hi @Ada", "H @Ada", {mention(2, "a1", "Ada")}},
        {"Hi @Ada", "", {}},
        {"👍 @Ada", "👍🏽 @Ada", {mention(2, "a1", "Ada")}},
    };
    for (const Case& c : cases) {
        const QList<Chip> from = c.before.startsWith(u"👍") ? QList<Chip>{mention(2, "a1", "Ada")} : chips;
        EXPECT_EQ(ComposerDocument::reconcile(from, c.before, c.after), c.expected)
            << c.before.toStdString() << " → " << c.after.toStdString();
    }
}

TEST(ComposerDocument, InsertChipEndAndTrim)
{
    const auto inserted = ComposerDocument::insertChip({Chip::Mention{"a1", "Ada"}}, 3, "Hi @ad", {});
    EXPECT_EQ(inserted.text, "Hi @Ada ");
    EXPECT_EQ(inserted.chips, (QList<Chip>{mention(3, "a1", "Ada")}));

    const auto second = ComposerDocument::insertChip({Chip::PullRequest{7, {}, {}}}, 8, inserted.text + "#", inserted.chips);
    EXPECT_EQ(second.text, "Hi @Ada #7 ");
    EXPECT_EQ(second.chips, (QList<Chip>{mention(3, "a1", "Ada"), pull(8, 7)}));
    // An offset past the end keeps the whole text; a chip it cuts is dropped.
    EXPECT_EQ(ComposerDocument::insertChip({Chip::PullRequest{1, {}, {}}}, 99, "ab", {}).text, "ab#1 ");
    EXPECT_EQ(ComposerDocument::insertChip({Chip::PullRequest{1, {}, {}}}, 5, "Hi @Ada", {mention(3, "a1", "Ada")}).chips,
              (QList<Chip>{pull(5, 1)}));

    EXPECT_EQ(ComposerDocument::chipsEnd({}, "abc"), 0);
    EXPECT_EQ(ComposerDocument::chipsEnd(second.chips, second.text), 10);
    EXPECT_EQ(ComposerDocument::chipsEnd(second.chips, "Hi @Ada #"), 7);
    EXPECT_EQ(ComposerDocument::trimmed(" \n\t a b\n \u3000"), "a b");
}

// The place of a trigger counts characters as the writer does: after a chip
// whose token a combining mark joins, the mark is a character of its own, so
// a new chip replaces the trigger and keeps the mark and the letters before.
// A place inside a chip keeps its first characters as text, and a prepended
// mark before them joins them into one character.
TEST(ComposerDocument, InsertChipCountsAsTheWriterAfterAChipItsNeighbourJoins)
{
    struct Case {
        const char* name;
        QString before; // the text before the chip
        Chip::Node chip;
        QString after; // the text after it
        std::optional<Chip::Node> last; // a chip at the end
        qsizetype offset;
        QString text; // the text once the new chip is in
        QList<Chip> chips;
    };
    const Chip::Node bo{Chip::Mention{"b2", "Bo"}};
    const QList<Case> cases{
        // "Hi " 3, "@Ann" 4, then "\u0301", "x" and " " on their own: the "@" is at 10.
        {"combining mark after a chip", "Hi ", {Chip::Mention{"a1", "Ann"}}, "\u0301x @", {}, 10, "Hi @Ann\u0301x @Bo ",
         {mention(3, "a1", "Ann"), mention(10, "b2", "Bo")}},
        {"Arabic number sign before a chip, cut inside it", "\u0600", {Chip::PullRequest{7, {}, {}}}, "", {}, 2,
         "\u0600#@Bo ", {mention(1, "b2", "Bo")}},
        {"Arabic number sign before a chip, cut at it", "\u0600", {Chip::PullRequest{7, {}, {}}}, " @", {}, 1, "\u0600@Bo ",
         {mention(1, "b2", "Bo")}},
        {"Arabic number sign between chips, cut inside the second", "a", {Chip::Mention{"a1", "b"}}, "\u0600", Chip::Node{Chip::PullRequest{7, {}, {}}}, 5, "a@b\u0600#@Bo ",
         {mention(1, "a1", "b"), mention(4, "b2", "Bo")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ComposerDocument::ContentWriter writer;
        writer.appendText(c.before);
        writer.appendChip(c.chip);
        writer.appendText(c.after);
        if (c.last)
            writer.appendChip(*c.last);
        const ComposerDocument::Content typed = writer.take();
        const auto inserted = ComposerDocument::insertChip(bo, c.offset, typed.text, typed.chips);
        EXPECT_EQ(inserted.text, c.text);
        EXPECT_EQ(inserted.chips, c.chips);
        EXPECT_EQ(ComposerDocument::chipSpans(inserted.text, inserted.chips, true).size(), inserted.chips.size());
        const auto read = ComposerDocument::parse(ComposerDocument::richText(inserted.text, inserted.chips));
        ASSERT_TRUE(read);
        EXPECT_EQ(*read, inserted);
    }
}

} // namespace ComposerDocumentTests
