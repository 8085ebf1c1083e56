/*
 * Checks which chat row an entry turns into, or that it gives none. The helpers build an entry of
 * a given kind, put a posted message under its own member where needed, and hand it to
 * ChatRow::fromEntry; the tests then ask the optional row for the type they expect. A post that
 * can't be read as its card tends to end as a notice or a bubble, so the tests check both the card
 * and what takes its place. The first two tests build rows and bubbles directly instead.
 */
#include "TranscriptFixtures.h"

#include "core/transcript/ChatRow.h"

#include <gtest/gtest.h>

namespace EntryRowTests {

using namespace pelmar;
using test::entry;

namespace {

// The entry id is fixed, which is why the expected rows below carry "e1".
std::optional<ChatRow> row(const QString& kind, JSON raw)
{
    return ChatRow::fromEntry(entry("e1", kind, std::move(raw)));
}

// The message goes under its own member, and extra holds what stands beside it in the entry, such
// as reactions or a card's state. Putting a state inside the message would test something else.
JSON post(JSON message, JSON extra = JSON::object({}))
{
    return extra.setting("message", std::move(message));
}

} // namespace

TEST(EntryRow, RowValues)
{
    // Without an author the side is the plain agent side. Once there is one, the side carries the
    // author's id, so rows of different agents can be told apart.
    Bubble agent{.id = "b"};
    EXPECT_EQ(ChatRow(agent).side(), ChatRow::Side::agent());
    EXPECT_EQ(ChatRow(agent).kind(), "bubble");
    agent.author = Party{"a7", "Ana"};
    EXPECT_EQ(ChatRow(agent).side(), ChatRow::Side::agent(QString("a7")));
    EXPECT_EQ(ChatRow(Bubble{.id = "p", .fromPerson = true}).kind(), "yours");
    EXPECT_EQ(ChatRow(ChatRow::Unread{"unread-divider"}).kind(), "new-line");
    // A thread row has no author to derive its side from; it returns the side it was given.
    const ChatRow thread = ChatRow::Thread{"thread-x", "x", 2, ChatRow::Side::person()};
    EXPECT_EQ(thread.id(), "thread-x");
    EXPECT_EQ(thread.side(), ChatRow::Side::person());
    // Five letters give 6, which fits a count in UTF-8 bytes: "é" takes two of them.
    EXPECT_EQ(ChatRow(ChatRow::Notice{"n", "héllo"}).textLength(), 6);
    EXPECT_EQ(ChatRow(ChatRow::Stamp{"s", {}}).textLength(), 0);
}

TEST(EntryRow, EmojiOnlyBubbles)
{
    auto emojiOnly = [](const char* text, QList<ChatImage> images = {}) {
        return Bubble{.text = QString::fromUtf8(text), .images = images}.isEmojiOnly();
    };
    // Three emoji are still emoji only and a fourth ends it. The skin tone and the variation
    // selector belong to the emoji before them, so this text counts as three.
    EXPECT_TRUE(emojiOnly("👍🏽❤️👍"));
    EXPECT_FALSE(emojiOnly("👍🏽❤️👍👍"));
    EXPECT_FALSE(emojiOnly("1"));
    EXPECT_FALSE(emojiOnly("1\u0301")); // a digit with an accent is not an emoji
    EXPECT_TRUE(emojiOnly("1️⃣"));
    // A picture beside the emoji makes it an ordinary bubble.
    EXPECT_FALSE(emojiOnly("👍", {ChatImage{"/a.png"}}));
    EXPECT_FALSE(emojiOnly("  "));
}

TEST(EntryRow, ConversationMessages)
{
    EXPECT_FALSE(row("message", JSON::object({{"content", " \n "}})));
    EXPECT_FALSE(row("message", JSON::object({})));
    // An entry of an unknown kind gives no row even when it has content. A posted message of an
    // unknown type is treated differently and does show its content.
    EXPECT_FALSE(row("mystery", JSON::object({{"content", "hi"}})));

    // The content has spaces around it, and the bubble keeps them: blank text is refused, but text
    // that is shown is not trimmed.
    const auto own = row("message", JSON::object({{"role", "user"}, {"content", " https://x.io/a "},
                                                  {"sentWhileOfflineAtMs", 5}, {"channel", "slack:C1"},
                                                  {"channelSender", "Ana"}}));
    ASSERT_TRUE(own);
    const Bubble* b = own->get<Bubble>();
    ASSERT_TRUE(b);
    EXPECT_TRUE(b->fromPerson);
    EXPECT_EQ(b->text, " https://x.io/a ");
    EXPECT_EQ(b->sentOfflineAtMs, 5.0);
    EXPECT_EQ(b->channel, (ChannelTag{"Slack", true, QString("Ana")}));
    EXPECT_FALSE(b->loneLink); // a message from a channel carries no lone link

    // The same address without a channel does become the lone link.
    const auto link = row("message", JSON::object({{"role", "user"}, {"content", "https://x.io/a"}}));
    EXPECT_EQ(link->get<Bubble>()->loneLink, QUrl("https://x.io/a"));

    // The offline time is given here as well, but it is kept only for the person's own messages.
    // Both reactions are listed, and only the one by "me" is also among the person's own.
    const auto agent = row("message", JSON::object({{"role", "assistant"}, {"content", "hi"}, {"isStreaming", true},
                                                    {"author", JSON::object({{"id", "a7"}})},
                                                    {"sentWhileOfflineAtMs", 5},
                                                    {"reactions", JSON::array({JSON::object({{"emoji", "👍"}, {"by", "me"}}),
                                                                               JSON::object({{"emoji", "🎉"}})})}}));
    const Bubble* a = agent->get<Bubble>();
    EXPECT_FALSE(a->fromPerson);
    EXPECT_EQ(a->author->id, "a7");
    EXPECT_TRUE(a->isStreaming);
    EXPECT_FALSE(a->sentOfflineAtMs);
    EXPECT_EQ(a->reactions, QStringList({"👍", "🎉"}));
    EXPECT_EQ(a->myReactions, QStringList({"👍"}));
}

// The posted message's members are found wherever they stand in it.
TEST(EntryRow, TextPostMembersInAnyOrder)
{
    const JSON picture = JSON::array({"https://x.io/p.png"});
    struct Case {
        JSON message;
        qsizetype images;
        bool channel;
        bool introduces;
    };
    // The second and third cases hold the same members in different orders, so a reader that stops
    // early or relies on the type coming first would fail one of them. In the fourth, an empty
    // picture list and a channel that is not a string count as absent. The last has no text, and
    // its picture alone is enough for a bubble.
    const QList<Case> cases = {
        {JSON::object({{"type", "text"}, {"content", "hi"}}), 0, false, false},
        {JSON::object({{"images", picture}, {"channel", "slack:C1"}, {"introduction", true}, {"content", "hi"},
                       {"type", "text"}}),
         1, true, true},
        {JSON::object({{"type", "text"}, {"content", "hi"}, {"introduction", false}, {"channel", "slack:C1"},
                       {"images", picture}}),
         1, true, false},
        {JSON::object({{"type", "text"}, {"images", JSON::array({})}, {"content", "hi"}, {"channel", 3}}), 0, false,
         false},
        {JSON::object({{"type", "text"}, {"content", ""}, {"images", picture}}), 1, false, false},
    };
    for (qsizetype i = 0; i < cases.size(); ++i) {
        const auto made = row("send-message", post(cases[i].message));
        // The assertion must come first, since the pointer is used right after it. The case number
        // is printed because a failure in the loop would not show which message it was.
        ASSERT_TRUE(made && made->get<Bubble>()) << "case " << i;
        const Bubble* bubble = made->get<Bubble>();
        EXPECT_EQ(bubble->images.size(), cases[i].images) << "case " << i;
        EXPECT_EQ(bubble->channel.has_value(), cases[i].channel) << "case " << i;
        EXPECT_EQ(bubble->introduces, cases[i].introduces) << "case " << i;
    }
}

TEST(EntryRow, FlightsBlockOnlyFromAgents)
{
    // An agent's block becomes a flights row in both kinds of entry. The same text from the person
    // stays a bubble, so what they wrote is shown as they wrote it.
    const QString block = "```pelmar-flights\n{\"offers\":[{\"airline\":\"Delta\"}]}\n```";
    EXPECT_TRUE(row("message", JSON::object({{"role", "assistant"}, {"content", block}}))->is<ChatRow::Flights>());
    EXPECT_TRUE(row("message", JSON::object({{"role", "user"}, {"content", block}}))->is<Bubble>());
    EXPECT_TRUE(row("send-message", post(JSON::object({{"type", "text"}, {"content", block}})))->is<ChatRow::Flights>());
}

TEST(EntryRow, NoticesFilesAndEvents)
{
    EXPECT_EQ(row("notice", JSON::object({{"text", " Heads up "}}))->get<ChatRow::Notice>()->text, "Heads up");
    // A notice of 221 characters is too long to show and is replaced by a general sentence.
    EXPECT_EQ(row("notice", JSON::object({{"text", QString(221, u'x')}}))->get<ChatRow::Notice>()->text,
              "Something didn’t work here. Try again in a little while.");
    EXPECT_FALSE(row("notice", JSON::object({{"text", " "}})));

    // The name is decoded for display, while the path keeps its escapes. The last member says that
    // the file came from the person; a file posted by an agent has false there.
    EXPECT_EQ(*row("user-attachment", JSON::object({{"filePath", "/tmp/My%20Report.pdf"}}))->get<ChatRow::File>(),
              (ChatRow::File{"e1", "My Report.pdf", "/tmp/My%20Report.pdf", true}));
    // Without a path the row is still made, with a general name and an empty path.
    EXPECT_EQ(*row("user-attachment", JSON::object({}))->get<ChatRow::File>(), (ChatRow::File{"e1", "Attachment", "", true}));

    // Seconds are rounded, so 61.6 gives 62. In the next case the string "61" is not a number: the
    // seconds fall to 0 but the call keeps its row.
    const auto call = row("event", JSON::object({{"event", JSON::object({{"type", "voice-call"}, {"seconds", 61.6},
                                                                          {"status", "live"}})}}));
    EXPECT_EQ(*call->get<ChatRow::VoiceCall>(), (ChatRow::VoiceCall{"e1", 62, {}, true}));
    EXPECT_EQ(row("event", JSON::object({{"event", JSON::object({{"type", "voice-call"}, {"seconds", "61"}})}}))
                  ->get<ChatRow::VoiceCall>()->seconds, 0);
    EXPECT_EQ(row("event", JSON::object({{"event", JSON::object({{"type", "name-changed"}, {"to", "Bo"}})}}))
                  ->get<ChatRow::Notice>()->text, "Renamed to Bo");
    // With an empty new name there is nothing to say, so the event gives no row.
    EXPECT_FALSE(row("event", JSON::object({{"event", JSON::object({{"type", "name-changed"}, {"to", ""}})}})));
    EXPECT_EQ(row("event", JSON::object({{"event", JSON::object({{"type", "channel-disconnected"}, {"label", "#ops"}})}}))
                  ->get<ChatRow::Notice>()->text, "Disconnected from #ops");
}

TEST(EntryRow, AgentPosts)
{
    EXPECT_FALSE(row("send-message", JSON::object({})));
    EXPECT_FALSE(row("send-message", post(JSON::object({{"type", "text"}, {"content", " "}}))));
    // Blank text alone gave no row just above; with a picture the same text makes a bubble.
    const auto picture = row("send-message", post(JSON::object({{"type", "text"}, {"content", " "},
                                                                {"images", JSON::array({"https://x.io/p.png"})}})));
    ASSERT_TRUE(picture && picture->is<Bubble>());
    EXPECT_EQ(picture->get<Bubble>()->images.size(), 1);
    EXPECT_FALSE(picture->get<Bubble>()->loneLink);

    // A computer request wins over whatever type the message has.
    const auto computer = row("send-message", post(JSON::object({{"type", "widget"}, {"content", "Log in"}}),
                                                   JSON::object({{"boxRequestId", "r1"}})));
    EXPECT_EQ(*computer->get<ChatRow::Request>()->card,
              (RequestCard{RequestCard::Computer{"r1", "Log in", std::nullopt}}));

    // This platform gives no row at all, not even the notice for unsupported messages.
    EXPECT_FALSE(row("send-message", post(JSON::object({{"type", "listener-connect"}, {"platform", "teams"}}))));
    EXPECT_FALSE(row("send-message", post(JSON::object({{"type", "attachment"}, {"url", "javascript:alert(1)"}}))));
    // A PDF is not a picture, so the attachment becomes a file row named after the last part of
    // its address. The address with another scheme above gives no row.
    EXPECT_EQ(*row("send-message", post(JSON::object({{"type", "attachment"}, {"url", "https://x.io/d/report.pdf"}})))
                   ->get<ChatRow::File>(),
              (ChatRow::File{"e1", "report.pdf", "https://x.io/d/report.pdf", false}));

    // A permission request shows up only for some answers: while pending or once expired it has no
    // row, and "always" leaves a notice.
    auto ask = [](const char* status) {
        return row("send-message", post(JSON::object({{"type", "local-tool-permission"},
                                                      {"ask", JSON::object({{"status", status}})}})));
    };
    EXPECT_FALSE(ask("pending"));
    EXPECT_FALSE(ask("expired"));
    EXPECT_EQ(ask("always")->get<ChatRow::Notice>()->text, "Pelmar can run commands on your computer.");

    // A type that is not known falls back to a bubble with the content. The reaction by "me" is
    // listed, but unlike in a message entry it does not count as the person's own.
    const auto fallback = row("send-message",
                              post(JSON::object({{"type", "mystery"}, {"content", "hello"}}),
                                   JSON::object({{"reactions", JSON::array({JSON::object({{"emoji", "👍"}, {"by", "me"}})})}})));
    EXPECT_EQ(fallback->get<Bubble>()->reactions, QStringList({"👍"}));
    EXPECT_TRUE(fallback->get<Bubble>()->myReactions.isEmpty());
    // With no content to fall back on, the row is the notice for unsupported messages. A form that
    // can't be decoded ends the same way.
    EXPECT_EQ(row("send-message", post(JSON::object({{"type", "mystery"}})))->get<ChatRow::Notice>()->text,
              ChatRow::unsupportedText());
    EXPECT_EQ(row("send-message", post(JSON::object({{"type", "user-form"}, {"form", 1}})))->get<ChatRow::Notice>()->text,
              ChatRow::unsupportedText());
    // A purchase without its details shows its content too, but as a notice and not as a bubble.
    EXPECT_EQ(row("send-message", post(JSON::object({{"type", "purchase"}, {"content", "Buy?"}})))
                  ->get<ChatRow::Notice>()->text,
              "Buy?");

    // The joined card is made from the agent's id and name, with the name trimmed. Without them,
    // the content becomes a notice.
    const auto joined = row("send-message", post(JSON::object({{"type", "agent-joined"}, {"agentId", "a9"}, {"name", " Bo "}})));
    ASSERT_TRUE(joined && joined->is<ChatRow::Joined>());
    EXPECT_EQ(joined->get<ChatRow::Joined>()->card.name, "Bo");
    EXPECT_EQ(row("send-message", post(JSON::object({{"type", "agent-joined"}, {"content", "Bo joined"}})))
                  ->get<ChatRow::Notice>()->text, "Bo joined");

    const auto approval = row("send-message", post(JSON::object({{"type", "auto-review-approval"},
                                                                 {"approval", JSON::object({{"command", ""}})}})));
    // The reference points into the row held by approval, so that row has to stay a named variable
    // for as long as a is used.
    const auto& a = std::get<RequestCard::Approval>(approval->get<ChatRow::Request>()->card->value);
    EXPECT_EQ(a.status, "pending");
    // An empty command is kept as an empty string, not read as a missing one. The comparison below
    // shows that the two differ: the same approval with no command is not equal.
    EXPECT_EQ(a.command, QString(""));
    EXPECT_NE(RequestCard{a}, (RequestCard{RequestCard::Approval{a.requestId, a.summary, a.reason, std::nullopt,
                                                                 a.status, a.surface, a.proposedRule}}));
}

TEST(EntryRow, RequestCardsBecomeTheirRowsOrNotices)
{
    const JSON credential = JSON::object(
        {{"type", "credential-request"}, {"credential", JSON::object({{"title", " Bank "}, {"site", "bank.com"}})}});
    // The card is copied out here. The row is a temporary that is gone after this statement, so a
    // reference to its card could dangle. The state is read from the entry, not from the
    // credential.
    const auto asked = row("send-message", post(credential, JSON::object({{"credentialState", "filling"}})))
                           ->get<ChatRow::Request>()->card->value;
    ASSERT_TRUE(std::holds_alternative<CredentialRequestCard>(asked));
    EXPECT_EQ(std::get<CredentialRequestCard>(asked).title, "Bank");
    EXPECT_EQ(std::get<CredentialRequestCard>(asked).state, CredentialRequestCard::State::Filling);
    // The site is missing this time, and a title alone does not make a credential card.
    EXPECT_EQ(row("send-message", post(JSON::object({{"type", "credential-request"},
                                                    {"credential", JSON::object({{"title", "Bank"}})}})))
                  ->get<ChatRow::Notice>()->text,
              ChatRow::unsupportedText());

    // The 1Password card is built from any message.
    const auto connect = row("send-message", post(JSON::object({{"type", "onepassword-connect"}}),
                                                  JSON::object({{"connectState", "connected"}})))
                             ->get<ChatRow::Request>()->card->value;
    EXPECT_EQ(std::get<OnePasswordConnectCard>(connect).state, OnePasswordConnectCard::State::Connected);

    // The product has no domain of its own; the card takes it from the host of the address.
    const JSON product = JSON::object({{"title", "Mug"}, {"url", "https://shop.example/mug"}});
    const auto products = row("send-message", post(JSON::object({{"type", "products"}, {"products", JSON::array({product})}})));
    ASSERT_TRUE(products && products->is<ChatRow::Products>());
    EXPECT_EQ(products->get<ChatRow::Products>()->card.products.first().domain, "shop.example");
    // A products card needs at least one product, and this message has no content to show in its
    // place.
    EXPECT_EQ(row("send-message", post(JSON::object({{"type", "products"}, {"products", JSON::array({})}})))
                  ->get<ChatRow::Notice>()->text,
              ChatRow::unsupportedText());

    const JSON flight = JSON::object({{"offerId", "off_1"}, {"route", "SEA → DEN"}});
    const auto passengers = row("send-message", post(JSON::object({{"type", "flight-passengers"}, {"flight", flight}})));
    ASSERT_TRUE(passengers && passengers->is<ChatRow::FlightPassengers>());
    EXPECT_EQ(passengers->get<ChatRow::FlightPassengers>()->card->flight.route, "SEA → DEN");
    // Without the flight there is no passenger card. The content is shown as a notice, so the
    // question still reaches the person.
    EXPECT_EQ(row("send-message", post(JSON::object({{"type", "flight-passengers"}, {"content", "Who's flying?"}})))
                  ->get<ChatRow::Notice>()->text,
              "Who's flying?");

    const JSON purchase = JSON::object({{"domain", "acme.com"}, {"total", "$5"}});
    // The purchase state stands beside the message in the entry, like the credential and connect
    // states above.
    const auto bought = row("send-message", post(JSON::object({{"type", "purchase"}, {"purchase", purchase}}),
                                                 JSON::object({{"purchaseState", "ordered"}})));
    ASSERT_TRUE(bought && bought->is<ChatRow::Purchase>());
    EXPECT_EQ(bought->get<ChatRow::Purchase>()->card->state, PurchaseCard::State::Ordered);
    EXPECT_EQ(bought->kind(), "purchase");
}

} // namespace EntryRowTests
