/*
 * Builds the scenes that show cards in a chat: questions, drafts, connectors, approvals and
 * requests for a secret. Each scene signs in, opens the first persona's chat, then hands over
 * pairs of JSON. The first of a pair is the message itself, the second holds fields for the entry
 * around it, which is how one message can appear both open and answered. The pairs are wrapped as
 * agent posts, parsed into entries and stored as a longer transcript for the chat the pane shows,
 * so the chat has to be opened first.
 */
#include "Scenes.h"

#include "app/cards/ApprovalCardView.h"
#include "app/chat/ChatPane.h"
#include "app/chat/TranscriptView.h"
#include "app/kit/CodeBlock.h"
#include "app/shell/MainWindow.h"
#include "app/shell/AppContext.h"
#include "app/state/DesktopSession.h"
#include "app/state/WindowState.h"
#include "core/agents/Entry.h"
#include "core/base/Clock.h"
#include "core/base/Detach.h"
#include "core/demo/DemoData.h"
#include "core/store/ChatBook.h"
#include "core/wire/JSON.h"

namespace pelmar::screens {

namespace {

// Session start is launched without waiting for it, so the 500 ms advance is what gives sign-in
// time to run before a chat is selected. The second advance does the same for the chat pane, which
// cardScenesArrive looks up straight afterwards.
void cardScenesOpen(Stage& stage)
{
    runDetached(stage.context().session().start());
    stage.advance(std::chrono::milliseconds(500));
    stage.context().window().select(DemoData::personas().at(0).id, stage.context().store());
    stage.advance(std::chrono::milliseconds(800));
}

// An agent post of `message` with `extra` fields on the entry.
JSON cardScenesPost(const QString& id, const QString& agentId, double nowMs, JSON message,
                    JSON extra = JSON::object({}))
{
    JSON raw = JSON::object({{"id", id},
                             {"kind", "send-message"},
                             {"timestampMs", nowMs},
                             {"author", JSON::object({{"id", agentId}, {"name", "Agent"}})},
                             {"message", std::move(message)}});
    // Extras land beside "message" at the top of the entry, not inside it. They are applied last,
    // so an extra with the same key as a base field, such as "id", replaces it. An extra that is
    // not an object adds nothing.
    if (const JSON::Object* fields = extra.objectPtr()) {
        for (const QString& key : fields->keys())
            raw = raw.setting(key, *fields->find(key));
    }
    return raw;
}

// Appends card posts to the open chat, newest last.
void cardScenesArrive(Stage& stage, const QList<std::pair<JSON, JSON>>& posts)
{
    // The pane is the source of the agent id. Without one the posts are dropped quietly and the
    // scene carries on with no cards.
    auto* pane = stage.window().findChild<ChatPane*>();
    if (!pane)
        return;
    ChatBook& chats = stage.context().chats();
    const QString agentId = pane->agentId();
    // The transcript is stored as a whole list below, so start from the entries already there and
    // add to them.
    QList<Entry> entries = chats.transcript(agentId);
    // Read once for the whole batch: the posts share this timestamp, and their order comes from
    // their place in the list.
    const double now = stage.context().clock().nowMs();
    for (const auto& [message, extra] : posts) {
        // The id uses the list's present length. With four entries in the chat, the first two
        // posts become card-scene-4 and card-scene-5. A post that fails to parse is left out and
        // does not grow the list, so the next one takes the same number without a clash.
        const QString id = QStringLiteral("card-scene-%1").arg(entries.size());
        if (std::optional<Entry> entry = Entry::fromJSON(cardScenesPost(id, agentId, now, message, extra)))
            entries.append(*entry);
    }
    chats.setTranscript(agentId, entries, false);
    stage.advance(std::chrono::milliseconds(900));
}

// One flag picks between two questions. The multi form turns off custom answers and mixes bare
// string options with one that is an object carrying a description; the single form allows a
// custom answer and gives its two options a style.
JSON cardScenesQuestion(bool multi)
{
    return JSON::object(
        {{"type", "widget"},
         {"widget",
          JSON::object({{"prompt", multi ? "Which days suit the team offsite?" : "Shall I book the 9:40 train?"},
                        {"helpText", multi ? "Pick every day that works." : ""},
                        {"multiSelect", multi},
                        {"allowCustom", !multi},
                        {"options", multi ? JSON::array({"Monday", "Tuesday", JSON::object({{"label", "Thursday"},
                                                                                           {"description", "Rooms are cheaper"}})})
                                          : JSON::array({JSON::object({{"label", "Yes, book it"}, {"style", "primary"}}),
                                                         JSON::object({{"label", "No"}, {"style", "danger"}})})}})}});
}

// Both kinds keep their content under "draft", and "type" tells which fields to expect there. In
// the email form, recipients and attachments are arrays even when they hold one item.
JSON cardScenesDraft(bool slack)
{
    if (slack)
        return JSON::object({{"type", "slack-draft"},
                             {"draft", JSON::object({{"workspace", "Acme"},
                                                     {"target", "#launch"},
                                                     {"body", "The release notes are ready for review."}})}});
    return JSON::object({{"type", "email-draft"},
                         {"draft", JSON::object({{"from", "you@acme.com"},
                                                 {"to", JSON::array({"dana@acme.com"})},
                                                 {"subject", "Quarterly numbers"},
                                                 {"body", "Hi Dana,\nThe numbers are attached.\nBest"},
                                                 {"attachments", JSON::array({"/reports/q3-summary.pdf"})}})}});
}

// Status is the one part that varies; the request id stays r1, so the cards made here differ in
// nothing else.
JSON cardScenesApproval(const QString& status)
{
    return JSON::object({{"type", "auto-review-approval"},
                         {"approval", JSON::object({{"requestId", "r1"},
                                                    {"summary", "Run a command on your local computer"},
                                                    {"reason", "It clears the build folder before a fresh build."},
                                                    {"command", "rm -rf ./build && make"},
                                                    {"status", status},
                                                    {"surface", "host_shell"},
                                                    {"proposedRule", "Allow make in the project folder"}})}});
}

} // namespace

// Each scene does its whole setup in the function after its name and leaves the last slot empty.
QList<Scene> cardScenes()
{
    return {
        {"cards-questions", [](Stage& s) {
             cardScenesOpen(s);
             // The same message as the unanswered question. What makes it answered is
             // "respondedValue" on the entry, which repeats the label of the first option word for
             // word, so change the two together.
             JSON answered = cardScenesQuestion(false);
             cardScenesArrive(s, {{cardScenesQuestion(true), JSON::object({})},
                                  {cardScenesQuestion(false), JSON::object({})},
                                  {answered, JSON::object({{"respondedValue", "Yes, book it"}})}});
         }, {}},
        {"cards-drafts", [](Stage& s) {
             cardScenesOpen(s);
             // The email draft has no send state, while the other one is marked as sent through an
             // entry field.
             cardScenesArrive(s, {{cardScenesDraft(false), JSON::object({})},
                                  {cardScenesDraft(true), JSON::object({{"draftSendState", "sent"}})}});
         }, {}},
        {"cards-connectors", [](Stage& s) {
             cardScenesOpen(s);
             cardScenesArrive(
                 s, {{JSON::object({{"type", "connectors"}, {"connectors", JSON::array({"Notion", "Linear"})}}),
                      JSON::object({})},
                     {JSON::object({{"type", "connector"}, {"connector", "Slack"}, {"variant", "connected"}}),
                      JSON::object({})}});
         }, {}},
        {"cards-approvals", [](Stage& s) {
             cardScenesOpen(s);
             cardScenesArrive(s, {{cardScenesApproval("pending"), JSON::object({})},
                                  {cardScenesApproval("always"), JSON::object({})}});
             // The answered card with its command unfolded.
             const QList<ApprovalCardView*> cards = s.window().findChildren<ApprovalCardView*>();
             // A card qualifies when it is on screen, its badge is hidden and its code is still
             // folded. The code test keeps an already open card from being toggled. Qt also
             // reports a widget as not visible when a parent is hidden, so cards in hidden parts
             // of the window are passed over.
             for (ApprovalCardView* card : cards) {
                 if (card->isVisible() && !card->badge()->isVisible() && !card->code()->isVisible())
                     card->toggleDetails();
             }
             s.advance(std::chrono::milliseconds(100));
         }, {}},
        {"cards-listener-secret", [](Stage& s) {
             cardScenesOpen(s);
             JSON secret = JSON::object(
                 {{"type", "secret-request"},
                  {"secretRequest", JSON::object({{"label", "STRIPE_API_KEY"},
                                                  {"description", "For reading this month's payouts."}})}});
             // The secret message is posted twice, the second time with "secretProvided" on the
             // entry, to show the request before and after it is met.
             cardScenesArrive(s, {{JSON::object({{"type", "listener-connect"}, {"platform", "slack"}}), JSON::object({})},
                                  {secret, JSON::object({})},
                                  {secret, JSON::object({{"secretProvided", true}})}});
         }, {}},
    };
}

} // namespace pelmar::screens
