/*
 * Checks how raw entry JSON turns into form cards, draft cards, exchanges between agents and
 * pictures. For forms, two helpers build the input: one makes a field, the other wraps a list of
 * fields in a message and decodes it together with an entry that holds the same message. Most
 * decoders return an optional, so a test first asserts that there is a value and then reads its
 * members. The tests share no state and can run in any order.
 */
#include "TranscriptFixtures.h"

#include "core/agents/ChatImage.h"
#include "core/transcript/DraftCard.h"
#include "core/transcript/Exchange.h"
#include "core/transcript/Runs.h"
#include "core/transcript/UserFormCard.h"

#include <gtest/gtest.h>

namespace CardDecodingTests {

using namespace pelmar;
using test::entry;

namespace {

// The common members are set on top of extra, so a case passes only what is special about it. The
// label follows from the id: "code" gets "L code".
JSON field(const char* id, const char* type, JSON extra = JSON::object({}))
{
    return extra.setting("id", id).setting("label", QString(QString("L ") + id)).setting("type", type);
}

// Members that belong to the entry and not to the message, such as formState, go in raw. The title
// has spaces around it so that trimming shows in the decoded card.
std::optional<UserFormCard> form(JSON fields, JSON raw = JSON::object({}))
{
    const JSON message = JSON::object({{"type", "user-form"},
                                       {"form", JSON::object({{"title", " Sign up "}, {"domain", "x.io"}, {"fields", fields}})}});
    return UserFormCard::decode(message, entry("f", "send-message", raw.setting("message", message)));
}

} // namespace

TEST(UserForm, FieldRules)
{
    // Four fields go in and three come out: "Email" with a capital is not a known type, so "mail"
    // is dropped and "name" moves up to index 2.
    const auto card = form(JSON::array({
        field("agree", "checkbox", JSON::object({{"required", true}})),
        field("code", "otp", JSON::object({{"secret", false}})),
        field("mail", "Email"),
        field("name", "text", JSON::object({{"required", "false"}, {"placeholder", "  "},
                                            {"options", JSON::array({JSON::object({{"label", " A "}, {"value", " "}}),
                                                                     JSON::object({{"value", "b"}}), 3})}})),
    }));
    ASSERT_TRUE(card);
    EXPECT_EQ(card->title, "Sign up");
    ASSERT_EQ(card->fields.size(), 3);
    // The JSON says required, but a checkbox is never a required field.
    EXPECT_FALSE(card->fields[0].required);
    // A one-time code stays secret even where the JSON says it is not.
    EXPECT_TRUE(card->fields[1].secret);
    // The string "false" is not a boolean, so the default holds, and that is required.
    EXPECT_TRUE(card->fields[2].required);
    EXPECT_FALSE(card->fields[2].placeholder);
    // The label is trimmed to "A" and stands in for the blank value. The option without a label
    // and the bare 3 are dropped.
    EXPECT_EQ(card->fields[2].options, (QList<UserFormCard::Option>{{"A", "A"}}));
    EXPECT_EQ(card->state, UserFormCard::State::Open);

    // The only field is dropped for its type, and a form left without fields gives no card at all.
    EXPECT_FALSE(form(JSON::array({field("mail", "Email")})));
    EXPECT_FALSE(UserFormCard::decode(JSON::object({{"form", 1}}), entry("f", "send-message")));
    // Direct construction applies the same two rules.
    const UserFormCard::Field box("b", "B", UserFormCard::Kind::Checkbox, false, true, std::nullopt, {});
    EXPECT_FALSE(box.required);
}

TEST(UserForm, SubmittingAndAnswers)
{
    // Only "name" has to be filled in: a checkbox is not required, and "note" says it is not.
    const auto card = form(JSON::array({field("agree", "checkbox"), field("name", "text"), field("note", "textarea",
                                                                                                  JSON::object({{"required", false}}))}));
    ASSERT_TRUE(card);
    EXPECT_FALSE(card->canSubmit({}));
    // A lone newline counts as an answer, while spaces and tabs do not.
    EXPECT_TRUE(card->canSubmit({{"name", "\n"}}));
    EXPECT_FALSE(card->canSubmit({{"name", " \t "}}));
    // The answers name each field of the form, given or not. A checkbox is "true" only for the
    // exact word, so "yes" turns into "false"; text keeps its spaces, and the missing note becomes
    // an empty string.
    EXPECT_EQ(card->answers({{"agree", "yes"}, {"name", " a "}}),
              JSON::object({{"agree", "false"}, {"name", " a "}, {"note", ""}}));
    EXPECT_EQ(card->answers({{"agree", "true"}}).find(u"agree")->stringValue(), QString("true"));
}

TEST(UserForm, StatesAndOutcomes)
{
    // State, outcomes and note sit beside the message in the entry. The note is blank here, which
    // must read as no note.
    auto withState = [](const char* state, JSON outcomes) {
        return form(JSON::array({field("email", "email"), field("pw", "password")}),
                    JSON::object({{"formState", state}, {"formOutcomes", outcomes}, {"formNote", "  "}}));
    };
    // The state is trimmed before it is matched. Two of the three outcomes are kept, and the
    // failure on "email" makes the card partly filled.
    const auto filled = withState(" filled ", JSON::object({{"email", "fillFailed"}, {"x", "failed"}, {"pw", "notFilled"}}));
    ASSERT_TRUE(filled);
    EXPECT_EQ(filled->state, UserFormCard::State::Filled);
    EXPECT_EQ(filled->outcomes.size(), 2);
    EXPECT_FALSE(filled->note);
    EXPECT_EQ(filled->statusText(), QString("Partly filled"));
    EXPECT_EQ(filled->outcomeText("email"), QString("Couldn't type it in"));
    EXPECT_EQ(filled->outcomeText("pw"), QString("Left empty"));
    EXPECT_FALSE(filled->outcomeText("zzz"));

    // "other" is not a field of this form, so its failure does not count, and a field left empty
    // does not make the form partly filled either.
    EXPECT_EQ(withState("filled", JSON::object({{"email", "filled"}, {"pw", "notFilled"}, {"other", "fillFailed"}}))
                  ->statusText(), QString("Filled"));
    // States are matched with case, and a word that does not match leaves the form open.
    EXPECT_EQ(withState("Filled", JSON::object({}))->state, UserFormCard::State::Open);
    EXPECT_FALSE(withState("open", JSON::object({}))->statusText());
    EXPECT_EQ(withState("dismissed", JSON::object({}))->statusText(), QString("Dismissed"));
}

TEST(DraftCards, Reading)
{
    // The entry is both sent and dismissed; the dismissal decides the status text.
    const Entry e = entry("d", "send-message", JSON::object({{"draftSendState", "sent"}, {"widgetDismissed", true}}));
    // The type alone makes the card. A draft that is not an object leaves the members empty
    // instead of failing.
    const auto odd = DraftCard::fromJSON(JSON::object({{"type", "email-draft"}, {"draft", 3}}), e);
    ASSERT_TRUE(odd);
    EXPECT_TRUE(odd->body.isEmpty() && odd->to.isEmpty() && !odd->isReply);
    EXPECT_EQ(odd->statusText(), "Discarded");
    EXPECT_FALSE(DraftCard::fromJSON(JSON::object({}), e));

    // A single string is taken as a list of one recipient, and entries that are empty or not
    // strings are left out of cc. The body keeps its spaces, since it is the text to be sent.
    const auto slack = DraftCard::fromJSON(
        JSON::object({{"type", "slack-draft"},
                      {"draft", JSON::object({{"to", "ana@x.io"}, {"cc", JSON::array({"", 3})}, {"body", " hi "},
                                              {"replyTo", JSON::object({{"id", 1}})},
                                              {"attachments", JSON::array({"/tmp/a/", "/", "x/report.pdf"})}})}}),
        entry("d", "send-message"));
    ASSERT_TRUE(slack);
    EXPECT_EQ(slack->kind, DraftCard::Kind::Slack);
    EXPECT_EQ(slack->to, QStringList({"ana@x.io"}));
    EXPECT_TRUE(slack->cc.isEmpty());
    EXPECT_EQ(slack->body, " hi ");
    EXPECT_TRUE(slack->isReply);
    EXPECT_EQ(slack->state, "editable");
    EXPECT_EQ(slack->statusText(), "Ready to send");
    // A name is the last part of the path, with a closing slash ignored: "/tmp/a/" gives "a". The
    // bare "/" has no such part and stays as it is.
    EXPECT_EQ(slack->attachmentNames(), QStringList({"a", "/", "report.pdf"}));
}

TEST(Exchanges, PeersAndWords)
{
    // An outgoing entry names its peer in capitals, while the incoming one below has only an id,
    // so the party read from it has an empty name.
    auto to = [](const char* id, const char* peer) {
        return entry(id, "message", JSON::object({{"toAgent", JSON::object({{"id", peer}, {"name", QString(peer).toUpper()}})}}));
    };
    auto from = [](const char* id, const char* peer) {
        return entry(id, "message", JSON::object({{"fromAgent", JSON::object({{"id", peer}})}}));
    };
    const Party b{"b", "B"}, c{"c", "C"};
    EXPECT_EQ(Exchange::fromEntries({to("1", "b")}), (Exchange{Exchange::Single{false, b}}));
    EXPECT_EQ(Exchange::fromEntries({from("1", "b")}), (Exchange{Exchange::Single{true, Party{"b", ""}}}));
    // Several peers, all written to, make a fan-out, and the second message to "b" adds no second
    // party. With one peer the messages make a thread that carries their count, whatever their
    // direction.
    EXPECT_EQ(Exchange::fromEntries({to("1", "b"), to("2", "c"), to("3", "b")}), (Exchange{Exchange::Fanout{{b, c}}}));
    EXPECT_EQ(Exchange::fromEntries({to("1", "b"), to("2", "b"), to("3", "b")}), (Exchange{Exchange::Thread{3, {b}}}));
    EXPECT_EQ(Exchange::fromEntries({to("1", "b"), from("2", "b")}), (Exchange{Exchange::Thread{2, {b}}}));
    // A long fan-out names each peer once, in the order first met, past
    // the point where the peers are looked up in a set.
    QList<Entry> many;
    QList<Party> peers;
    for (int round = 0; round < 2; ++round)
        for (int k = 0; k < 12; ++k) {
            const QByteArray peer = "p" + QByteArray::number(k);
            // Two rounds over the same twelve peers give 24 entries with ids 0 to 23, for example
            // round 1 and k 3 give 15. The temporary byte arrays live until the statement ends, so
            // the pointers hold for the call.
            many.append(to(QByteArray::number(round * 12 + k).constData(), peer.constData()));
            if (round == 0)
                peers.append(Party{peer, QString(peer).toUpper()});
        }
    EXPECT_EQ(Exchange::fromEntries(many), (Exchange{Exchange::Fanout{peers}}));
    const Exchange single{Exchange::Single{false, b}};
    const Exchange fanout{Exchange::Fanout{{b, c}}};
    const Exchange thread{Exchange::Thread{3, {b}}};
    EXPECT_EQ(single.leadIn(), fanout.leadIn());
    EXPECT_EQ(thread.leadIn(), "3 messages with");
}

TEST(Runs, PicturesOfEntries)
{
    EXPECT_TRUE(Chat::isMediaPath("https://x.io/a/clip.MOV?x=1"));
    EXPECT_FALSE(Chat::isMediaPath("/tmp/report.pdf"));
    // The path has no extension, so the file name is what marks this as media, in capitals too.
    // The negative width is dropped and the height kept.
    const auto film = ChatImage::fromEntry(entry("p", "user-attachment", JSON::object({{"filePath", "/tmp/blob"},
                                                                                       {"fileName", "CLIP.MP4"},
                                                                                       {"width", -3}, {"height", 20}})));
    ASSERT_TRUE(film);
    EXPECT_EQ(*film, (ChatImage{"/tmp/blob", "", std::nullopt, 20.0}));
    EXPECT_FALSE(ChatImage::fromEntry(entry("p", "user-attachment", JSON::object({{"file_path", "/tmp/a.pdf"}}))));
    // An agent's picture must be an address a picture may have.
    auto agentPicture = [](const char* url) {
        return ChatImage::fromEntry(entry("p", "send-message", JSON::object({{"message", JSON::object({
            {"type", "attachment"}, {"url", url}, {"alt", "a"}})}})));
    };
    EXPECT_EQ(agentPicture("https://x.io/p.png")->alt, "a");
    EXPECT_FALSE(agentPicture("http://x.io/p.png"));
    // Without anything to tell batches apart, the person's attachments share one fixed key. An
    // agent's key ends in the author's id, or in nothing when there is no author.
    EXPECT_EQ(Chat::batchKey(entry("p", "user-attachment")), "ua:legacy");
    EXPECT_EQ(Chat::batchKey(entry("p", "send-message", JSON::object({{"author", JSON::object({{"id", "a7"}})}}))), "ai:a7");
    EXPECT_EQ(Chat::batchKey(entry("p", "send-message")), "ai:");
}

} // namespace CardDecodingTests
