/*
 * Covers starting a new chat: matching candidates against typed text, building the picker's rows,
 * collecting recipients and turning them into a commit. Typed text is folded before it is
 * compared, and the highlighted row together with the recipients already chosen decides what a
 * commit yields. The last test checks the related rules for editing a group's members, which share
 * the limit of six.
 */
#include "core/search/GroupMembers.h"
#include "core/search/NewChat.h"

#include <gtest/gtest.h>

namespace NewChatTests {

using namespace pelmar;
using namespace pelmar::NewChat;

TEST(NewChatMatching, FoldScoreRank)
{
    // The rocket and the spaces on both sides of it collapse into a single space.
    EXPECT_EQ(fold(u"Zoë 🚀 Team"), "zoe team");
    EXPECT_EQ(fold(u"  Report_2 "), "report 2");
    EXPECT_EQ(fold(u"ＡＢＣ"), "abc");
    const auto dt = matchScore(u"dev team", u"dt");
    ASSERT_TRUE(dt);
    // Both letters start words, so they earn 5 + 5, less 0.16 for the length of 8. That puts
    // initials above the plain prefix "de", which earns 5 + 4.
    EXPECT_NEAR(*dt, 9.84, 1e-9);
    EXPECT_NEAR(*matchScore(u"dev team", u"de"), 8.84, 1e-9);
    // From "d" to "t" the span is 8 places, over the limit of 6 for two letters.
    EXPECT_FALSE(matchScore(u"design team", u"dt"));

    const QList<Candidate> all{{"1", "Dev Team"}, {"2", "Design"}, {"3", "Dev Team"}};
    // Words may come in any order, and the two equal names keep their place in the list.
    EXPECT_EQ(rank(all, u"team dev"), (QList<Candidate>{all[0], all[2]}));
    // A query that folds to nothing filters nothing.
    EXPECT_EQ(rank(all, u"🚀!"), all);
}

TEST(NewChatPicker, RowsAndHighlight)
{
    const QList<Candidate> candidates{{"a", "Ann"}, {"g", "Team", true}, {"b", "Bob"}};
    QList<Row> rows = NewChat::rows(candidates, {}, u"");
    EXPECT_EQ(rows, (QList<Row>{Row::createNew(), Row::agent(candidates[0]), Row::agent(candidates[1]),
                                Row::agent(candidates[2])}));
    EXPECT_EQ(defaultHighlight(rows, u""), 0);
    EXPECT_EQ(rows.first().title(), "Create new Agent");

    rows = NewChat::rows(candidates, {}, u"ann ");
    // The typed name already belongs to a candidate, so no row to create it is offered.
    EXPECT_EQ(rows, QList<Row>{Row::agent(candidates[0])});
    EXPECT_EQ(defaultHighlight(rows, u"ann "), 0);

    rows = NewChat::rows(candidates, {}, u" Ann Smith ");
    EXPECT_EQ(rows, QList<Row>{Row::create("Ann Smith")});
    EXPECT_EQ(rows.first().title(), "Create “Ann Smith”");

    // With a recipient, groups and the chosen agent leave the menu.
    rows = NewChat::rows(candidates, {Recipient::agent("a", "Ann")}, u"");
    // The row for creating an agent is gone as well, which leaves only Bob.
    EXPECT_EQ(rows, QList<Row>{Row::agent(candidates[2])});
}

TEST(NewChatPicker, AddingAndCommit)
{
    QList<Recipient> six;
    for (int i = 0; i < 6; ++i)
        six.append(Recipient::agent(QString::number(i), "A"));
    // Six recipients are the limit, so a seventh is refused.
    EXPECT_FALSE(adding(Recipient::newAgent("Zed"), six));
    // New agents are compared by folded name, so " bob!" repeats "Bob". An existing agent of that
    // name does not stand in the way of a new one.
    EXPECT_FALSE(adding(Recipient::newAgent(" bob!"), {Recipient::newAgent("Bob")}));
    EXPECT_TRUE(adding(Recipient::newAgent("Bob"), {Recipient::agent("b", "Bob")}));

    EXPECT_EQ(commit({}, u"", std::nullopt).kind, Commit::Kind::Noop);
    const Recipient ann = Recipient::agent("a", "Ann");
    const Row bob = Row::agent({"b", "Bob"});
    // With text typed, the highlighted row joins the recipients, and two of them make a group.
    EXPECT_EQ(commit({ann}, u"bo", bob), (Commit{Commit::Kind::Group, {ann, bob.recipient()}}));
    // Without typed text the highlighted row is ignored. In the next two cases it is not added
    // either, since Ann is already chosen or the list is full.
    EXPECT_EQ(commit({ann}, u"", bob), (Commit{Commit::Kind::Single, {ann}}));
    EXPECT_EQ(commit({ann}, u"an", Row::agent({"a", "Ann"})), (Commit{Commit::Kind::Single, {ann}}));
    EXPECT_EQ(commit(six, u"bo", bob), (Commit{Commit::Kind::Group, six}));
}

TEST(NewChatNames, CleanGroupAndMessageTest)
{
    EXPECT_EQ(cleanName("  Research\t\tassistant \n"), "Research assistant");
    // Names are cut to 72 UTF-16 units.
    EXPECT_EQ(cleanName(QString(80, u'x')), QString(72, u'x'));
    // The 72nd unit is the first half of the rocket: the name ends before it.
    const QString split = QString(71, u'x') + QString::fromUtf8("🚀");
    EXPECT_EQ(cleanName(split), QString(71, u'x'));
    EXPECT_FALSE(cleanName(split).contains(QChar::ReplacementCharacter));
    EXPECT_EQ(groupName({Recipient::agent("a", "Ann"), Recipient::newAgent("Bob")}), "Ann, Bob");

    // The first and fourth texts both have five words, yet only the longer one, 41 characters
    // against 24, counts as a message.
    const struct {
        const char* text;
        bool message;
    } cases[] = {{"Ask Sam about the budget", false},
                 {"Ask Sam about the budget today", true},
                 {"Hi?", true},
                 {"Research assistant for quarterly planning", true},
                 {"  \n ", false}};
    for (const auto& c : cases)
        EXPECT_EQ(looksLikeMessage(c.text), c.message) << c.text;
}

TEST(GroupMembersRules, LimitsCandidatesAndKey)
{
    Agent group;
    group.id = "g";
    group.isGroup = true;
    group.memberIds = {"m"};
    const auto make = [](const char* id, std::optional<double> at, bool isGroup = false) {
        Agent a;
        a.id = id;
        a.lastActivityAt = at;
        a.isGroup = isGroup;
        return a;
    };
    const QList<Agent> roster{make("old", std::nullopt), make("m", 9), make("x", 5), make("y", 5),
                              make("g2", 7, true), group};
    QStringList order;
    for (const Agent& a : GroupMembers::candidates(group, roster))
        order.append(a.id);
    // Members, groups and the group itself are left out. The rest go by latest activity, ties keep
    // roster order, and an agent without activity comes last.
    EXPECT_EQ(order, (QStringList{"x", "y", "old"}));

    // The note about a full group wins even though candidates remain.
    EXPECT_EQ(GroupMembers::note(6, 3), "Groups can have up to 6 members.");
    EXPECT_EQ(GroupMembers::note(2, 0), "Create more Agents to add them here.");
    EXPECT_FALSE(GroupMembers::note(2, 1));
    EXPECT_FALSE(GroupMembers::canRemove(1, false));
    EXPECT_FALSE(GroupMembers::adding("z", {"1", "2", "3", "4", "5", "6"}));
    EXPECT_FALSE(GroupMembers::adding("1", {"1"}));
    // The last member cannot be removed, so a group never becomes empty this way.
    EXPECT_FALSE(GroupMembers::removing("1", {"1"}));
    EXPECT_EQ(GroupMembers::removing("1", {"1", "2"}), QStringList{"2"});
    EXPECT_EQ(FlightPane::key("msg-41", 2), "msg-41:2");
}

} // namespace NewChatTests
