/*
 * Sends prompts to the demo and follows what comes of them: the entries in the transcript, the
 * answer that grows piece by piece, the hits of both searches and the events on open streams. A
 * prompt writes the user's entries first and the answer comes later on virtual time. So a test
 * runs settle() before it reads the finished transcript, or play() where the time of each event
 * matters. A transcript held in a variable is a snapshot and has to be read again after a change.
 */
#include "core/agents/Preview.h"
#include "core/transcript/Threads.h"

#include "DemoFixture.h"

#include <QRegularExpression>

namespace DemoConversationTests {

using namespace pelmar;
using namespace pelmar::test;

// Messages, the answers that stream back, search over what was said, and
// the event streams that carry it all.

namespace {

class DemoConversation : public DemoFixture {
protected:
    JSON search(const QString& method, const QString& query)
    {
        return rpc(method, JSON::object({{"query", query}}));
    }
};

TEST_F(DemoConversation, ReplyStreamsIntoOneGrowingMessage)
{
    // A pace above 0 gives the pauses between pieces their length; the 120 ms checked below need
    // it.
    make(1.0);
    test::run(demo->sendPrompt("bookkeeper", "hello", {}, SendOptions(), QStringLiteral("ios-1")));
    const QList<Timed> timed = play();

    ASSERT_GE(timed.size(), 4);
    const QList<Entry> first = upserts({timed[0].event});
    ASSERT_EQ(first.size(), 1);
    EXPECT_EQ(first[0].raw.value(u"role"), JSON("user"));
    EXPECT_EQ(first[0].raw.value(u"clientNonce"), JSON("ios-1"));
    EXPECT_EQ(timed[2].event.as<BackendEvent::AgentUpserted>()->agent.isComposing, true);

    QList<Entry> replies;
    qint64 lastAt = 0;
    // Index 0 is the user's message and index 2 the agent starting to compose, so the answer is
    // gathered from 3 on.
    for (qsizetype i = 3; i < timed.size(); ++i) {
        for (const Entry& entry : upserts({timed[i].event})) {
            replies.append(entry);
            lastAt = timed[i].at;
        }
    }
    ASSERT_GE(replies.size(), 6);
    QString previous;
    for (qsizetype i = 0; i + 1 < replies.size(); ++i) {
        EXPECT_EQ(replies[i].id, replies.last().id);
        EXPECT_EQ(replies[i].raw.value(u"isStreaming"), JSON(true));
        const QString content = *replies[i].raw.value(u"content")->stringValue();
        // Each upsert carries the whole text so far, not just the new piece: it must begin with
        // the previous text and be longer. The loop stops before the final upsert, which closes
        // the message with isStreaming false.
        EXPECT_TRUE(content.startsWith(previous) && content.size() > previous.size()) << content.toStdString();
        previous = content;
    }
    EXPECT_TRUE(QRegularExpression("^reply-[0-9a-f]{8}$").match(replies.last().id).hasMatch());
    EXPECT_EQ(replies.last().raw.value(u"isStreaming"), JSON(false));
    EXPECT_EQ(replies.last().raw.value(u"role"), JSON("assistant"));
    EXPECT_FALSE(replies.last().raw.value(u"author"));
    EXPECT_EQ(timed[4].at - timed[3].at, 120);

    // Then composing stops, with the answer as the chat's preview.
    const Agent settled = timed.last().event.as<BackendEvent::AgentUpserted>()->agent;
    // Composing ends at the same virtual moment as the last piece of the answer, with no pause
    // between.
    EXPECT_EQ(timed.last().at, lastAt);
    EXPECT_FALSE(settled.isComposing);
    EXPECT_EQ(settled.lastMessagePreview, Preview::line("message", replies.last().raw));
    EXPECT_EQ(demo->transcript("bookkeeper").last(), replies.last());
}

TEST_F(DemoConversation, GroupsAreAnsweredByTheirChiefOfStaff)
{
    test::run(demo->sendPrompt("launch-squad", "Status?", {}, SendOptions(), std::nullopt));
    settle();
    const Entry reply = demo->transcript("launch-squad").last();
    // In a group the answer names its author; the one-to-one answer above carries none.
    EXPECT_EQ(reply.raw.value(u"author"), JSON::object({{"id", "pelmar"}, {"name", "Pelmar"}}));
    EXPECT_FALSE(agent("launch-squad")->isComposing);
}

TEST_F(DemoConversation, PromptWritesTheUsersEntries)
{
    SendOptions options;
    options.replyTo = "m0a";
    options.isFork = true;
    options.composedAtMs = 123;
    options.richText = "<b>x</b>";
    // Counted first so that mid(before) holds just the entries this prompt adds: two files, then
    // the message.
    const qsizetype before = demo->transcript("pelmar").size();
    test::run(demo->sendPrompt("pelmar", "Sure", {{"/home/box/a.pdf", "a.pdf"}, {"/home/box/b.png", "b.png"}}, options,
                               std::nullopt));
    const QList<Entry> chat = demo->transcript("pelmar").mid(before);
    ASSERT_EQ(chat.size(), 3);
    EXPECT_EQ(chat[0].kind, "user-attachment");
    EXPECT_TRUE(chat[0].id.startsWith("up-"));
    EXPECT_EQ(chat[1].raw.value(u"file_name"), JSON("b.png"));
    // A user's message id has upper-case hex digits, a reply's id lower-case ones.
    EXPECT_TRUE(QRegularExpression("^u-[0-9A-F]{8}$").match(chat[2].id).hasMatch());
    EXPECT_EQ(chat[2].raw.value(u"replyTo"), JSON("m0a"));
    EXPECT_EQ(chat[2].raw.value(u"branched"), JSON(true));
    EXPECT_EQ(chat[2].raw.value(u"sentWhileOfflineAtMs"), JSON(123));
    // The rich text is given but not kept, and with no nonce passed the key is left out.
    EXPECT_FALSE(chat[2].raw.value(u"richText"));
    EXPECT_FALSE(chat[2].raw.value(u"clientNonce"));

    // Files alone get no message and no answer; a fork without a target is
    // no fork.
    settle();
    // Counted after settle(), or the answer to the prompt above would land later and be taken for
    // an entry of the file prompt.
    const qsizetype files = demo->transcript("pelmar").size();
    test::run(demo->sendPrompt("pelmar", "", {{"/p", "p"}}, SendOptions(), std::nullopt));
    settle();
    EXPECT_EQ(demo->transcript("pelmar").size(), files + 1);
    SendOptions fork;
    fork.isFork = true;
    test::run(demo->sendPrompt("pelmar", "x", {}, fork, std::nullopt));
    EXPECT_FALSE(demo->transcript("pelmar").last().raw.value(u"branched"));
}

// A message written in a thread is answered in that thread, off the main
// line; a plain reply (not a fork) is answered on the main line.
TEST_F(DemoConversation, AThreadMessageIsAnsweredInItsThread)
{
    const QString root = demo->transcript("bookkeeper").last().id;
    SendOptions inThread;
    inThread.replyTo = root;
    inThread.isFork = true;
    test::run(demo->sendPrompt("bookkeeper", "And the invoices?", {}, inThread, std::nullopt));
    settle();
    QList<Entry> chat = demo->transcript("bookkeeper");
    const QList<Entry> thread = Chat::threadEntries(root, chat);
    // threadEntries() counts the root too: root, question and answer make three, while replyCounts
    // has the two without it.
    ASSERT_EQ(thread.size(), 3);
    EXPECT_EQ(thread[1].raw.value(u"role"), JSON("user"));
    EXPECT_EQ(thread[2].raw.value(u"role"), JSON("assistant"));
    EXPECT_EQ(thread[2].raw.value(u"isStreaming"), JSON(false));
    const Chat::MainLine main = Chat::mainLine(chat, false);
    EXPECT_EQ(main.entries.last().id, root);
    EXPECT_EQ(main.replyCounts.value(root), 2);

    SendOptions quoting;
    // replyTo without isFork quotes the root but does not join its thread, which must still have
    // three entries afterwards.
    quoting.replyTo = root;
    test::run(demo->sendPrompt("bookkeeper", "Thanks", {}, quoting, std::nullopt));
    settle();
    chat = demo->transcript("bookkeeper");
    EXPECT_EQ(Chat::threadEntries(root, chat).size(), 3);
    EXPECT_EQ(Chat::mainLine(chat, false).entries.last().raw.value(u"role"), JSON("assistant"));
}

TEST_F(DemoConversation, CreatedAgentsTrimTheirTitleAndIntroduceThemselves)
{
    const QString id = test::run(demo->createAgent("Nova", "  Ops \n", "Runs ops", QStringLiteral("clay-03"), "v1"));
    EXPECT_EQ(agent(id)->title, "Ops");
    EXPECT_EQ(agent(id)->description, "Runs ops");
    EXPECT_EQ(agent(id)->avatarShape, "clay-03");
    EXPECT_FALSE(agent(id)->colour);
    // The introduction comes in timed steps; when they are through, five entries stand in the new
    // chat and composing has ended.
    settle();
    EXPECT_EQ(demo->transcript(id).size(), 5);
    EXPECT_FALSE(agent(id)->isComposing);
}

TEST_F(DemoConversation, MessageSearchFindsEveryTermInAnyOrder)
{
    const JSON hits = search("searchAgents", "launch thursday");
    ASSERT_FALSE(hits.arrayValue()->isEmpty());
    QStringList found;
    const JSON::Array items = *hits.arrayValue();
    for (const JSON& hit : items)
        found.append(*hit.value(u"entryId")->stringValue());
    EXPECT_TRUE(found.contains("m0u")) << found.join(',').toStdString();
    const JSON first = *hits.element(0);
    EXPECT_TRUE(first.value(u"snippet")->stringValue()->toLower().contains("thursday"));

    // Messages between agents and the lines of calls are never found.
    EXPECT_TRUE(search("searchAgents", "pull quotes onboarding").arrayValue()->isEmpty());
    EXPECT_TRUE(search("searchAgents", "late invoices").arrayValue()->isEmpty());
    // A query of blanks has no terms and finds nothing, rather than matching everything.
    EXPECT_EQ(search("searchAgents", "   "), JSON::array({}));
}

TEST_F(DemoConversation, MessageSearchCapsItsHits)
{
    // Minus i minutes ago lies in the future: k0 is at the start and k7 seven minutes after it, so
    // k7 is the newest.
    for (int i = 0; i < 8; ++i)
        demo->appendEntry("bookkeeper", DemoData::textEntry(QStringLiteral("k%1").arg(i), "Needle here", -i, start));
    for (int i = 0; i < 60; ++i)
        demo->appendEntry(QStringLiteral("chat%1").arg(i), DemoData::textEntry("n", "needle", 0, start));
    const JSON::Array hits = *search("searchAgents", "NEEDLE").arrayValue();
    // Two limits are at work: the bookkeeper's eight matches are cut to five, k7 down to k3. With
    // one from each of the 60 other chats that makes 65, cut to 50.
    EXPECT_EQ(hits.size(), 50);
    qsizetype fromBookkeeper = 0;
    for (const JSON& hit : hits)
        fromBookkeeper += hit.value(u"agentId") == JSON("bookkeeper");
    EXPECT_EQ(fromBookkeeper, 5);
    // Newest first: the bookkeeper's newest five lie in the future.
    EXPECT_EQ(hits[0].value(u"entryId"), JSON("k7"));
    EXPECT_EQ(hits[0].value(u"role"), JSON("assistant"));
}

TEST_F(DemoConversation, SnippetsCutAroundTheFirstTerm)
{
    const QString text = QStringLiteral("0123456789") + QStringLiteral("needle ") + QString(120, u'x');
    demo->appendEntry("helpdesk", DemoData::textEntry("s1", text, 0, start + 1000));
    const JSON hit = *search("searchAgents", "needle").element(0);
    const QString snippet = *hit.value(u"snippet")->stringValue();
    EXPECT_TRUE(snippet.startsWith("0123456789needle"));
    EXPECT_TRUE(snippet.endsWith(u'…'));
    // The text has 137 characters: 10 digits, "needle " and 120 x's. The snippet keeps the first
    // 90 and adds one "…" at the cut end; the match is so near the start that nothing is cut
    // there.
    EXPECT_EQ(snippet.size(), 91);

    demo->appendEntry("helpdesk",
                      DemoData::textEntry("s2", QString(50, u'y') + QStringLiteral("  pin\n\nend"), 0, start + 2000));
    const QString cut = *search("searchAgents", "pin").element(0)->value(u"snippet")->stringValue();
    // The 30 characters before "pin" are 28 y's and two spaces. Runs of white space are folded to
    // one space, so 28 y's and a single space remain. The text runs out by itself, so no "…"
    // closes it.
    EXPECT_EQ(cut, QStringLiteral("…") + QString(28, u'y') + QStringLiteral(" pin end"));
}

TEST_F(DemoConversation, FileSearchFindsNamesAndKinds)
{
    const JSON::Array hits = *search("searchMedia", "september").arrayValue();
    ASSERT_EQ(hits.size(), 2);
    // The two hits may come in either order.
    const JSON sheet = hits[0].value(u"fileName") == JSON("September close.xlsx") ? hits[0] : hits[1];
    EXPECT_EQ(sheet.value(u"kind"), JSON("table"));
    EXPECT_EQ(sheet.value(u"ext"), JSON(".xlsx"));
    EXPECT_EQ(sheet.value(u"agentId"), JSON("bookkeeper"));
    EXPECT_EQ(sheet.value(u"entryId"), JSON("t0f"));
    EXPECT_EQ(search("searchMedia", "onboarding pdf").element(0)->value(u"kind"), JSON("pdf"));

    test::run(demo->sendPrompt("helpdesk", "", {{"/home/box/attachments/Logo.PNG", "Logo.PNG"}}, SendOptions(),
                               std::nullopt));
    EXPECT_EQ(search("searchMedia", "logo").element(0)->value(u"kind"), JSON("image"));
    // The extension comes back in lower case although the file is named Logo.PNG.
    EXPECT_EQ(search("searchMedia", "logo").element(0)->value(u"ext"), JSON(".png"));
    EXPECT_EQ(search("searchMedia", "review docx").element(0)->value(u"kind"), JSON("document"));
}

TEST_F(DemoConversation, EveryStreamOpensLiveAndHearsEverything)
{
    BackendEventStream second = demo->events();
    BackendEventStream third = demo->events();
    EXPECT_EQ(demo->openStreams(), 3);
    EXPECT_EQ(second.tryNext(), BackendEvent(BackendEvent::Connection{true}));

    demo->changeAgent("pelmar", [](Agent& agent) { agent.title = "COO"; });
    // Reading the fixture's stream takes nothing from the second one, which still has the same
    // change to hand over.
    EXPECT_EQ(events().size(), 1);
    EXPECT_TRUE(second.tryNext()->is<BackendEvent::AgentUpserted>());
    third.cancel();
    EXPECT_EQ(demo->openStreams(), 2);
    demo->changeAgent("pelmar", [](Agent& agent) { agent.title = "CEO"; });
    EXPECT_EQ(events().size(), 1);
    EXPECT_TRUE(second.tryNext());

    // A stream of a demo that is gone ends.
    stream.reset();
    demo.reset();
    EXPECT_FALSE(second.tryNext());
    // tryNext() also comes back empty when there is merely nothing new. That next() completes with
    // nothing, instead of waiting for another event, shows that the stream has ended.
    EXPECT_FALSE(test::run(second.next()));
}

TEST_F(DemoConversation, NoStreamUntilOneIsOpened)
{
    auto fresh = DemoBackend::create(DemoData::seed(false, start), 0, {}, &time, &time);
    EXPECT_EQ(fresh->openStreams(), 0);
    // With no stream open the event has no taker; emitting must still work and leave the agents as
    // seeded.
    fresh->emit(BackendEvent::AppsChanged{});
    EXPECT_EQ(test::run(fresh->listAgents()), DemoData::seed(false, start).agents);
}

} // namespace

} // namespace DemoConversationTests
