/*
 * Each scene starts the session, opens the chat of the first demo persona and appends made-up
 * agent posts to it, so the transcript draws them as it would draw received ones. The posts are
 * built as JSON, decoded into entries and written back with the rest of the transcript, after
 * which the stage clock is moved on. A window size has to be set before the chat opens. One scene
 * goes further and clicks inside a drawn row.
 */
#include "Scenes.h"

#include <QApplication>
#include <QMouseEvent>
#include <QSet>


#include "app/chat/ChatPane.h"
#include "app/chat/TranscriptView.h"
#include "app/render/RowSpots.h"
#include "app/shell/MainWindow.h"
#include "app/shell/AppContext.h"
#include "app/state/DesktopSession.h"
#include "app/state/WindowState.h"
#include "core/agents/Entry.h"
#include "core/base/Clock.h"
#include "core/base/Detach.h"
#include "core/demo/DemoData.h"
#include "core/store/AgentRoster.h"
#include "core/store/ChatBook.h"
#include "core/wire/JSON.h"

namespace pelmar::screens {

namespace {

// The chat has to be opened before contentScenesArrive runs, because that function looks for the
// ChatPane and takes the agent from it. The demo must have at least one persona, since at(0) has
// no fallback for an empty list.
void contentScenesOpen(Stage& stage)
{
    runDetached(stage.context().session().start());
    stage.advance(std::chrono::milliseconds(500));
    stage.context().window().select(DemoData::personas().at(0).id, stage.context().store());
    stage.advance(std::chrono::milliseconds(800));
}

// Appends agent posts of `messages` to the open chat, newest last; a post
// may answer the one before it.
void contentScenesArrive(Stage& stage, const QList<JSON>& messages, const QSet<int>& replies = {})
{
    auto* pane = stage.window().findChild<ChatPane*>();
    // With no chat pane there is no agent to post for, so the scene goes on with nothing appended.
    if (!pane)
        return;
    ChatBook& chats = stage.context().chats();
    const QString agentId = pane->agentId();
    // This is a copy: the new posts are added to it and the whole list is written back below,
    // which keeps the messages already in the chat.
    QList<Entry> entries = chats.transcript(agentId);
    // All posts of one call share this time, so their times alone can't tell their order.
    const double now = stage.context().clock().nowMs();
    for (const JSON& message : messages) {
        // The number is the length of the list so far: with 5 entries the next post is
        // content-scene-5, and once it is appended the one after is content-scene-6. A post that
        // fails to decode leaves the length as it was, so its number is simply used by the next
        // one.
        const QString id = QStringLiteral("content-scene-%1").arg(entries.size());
        const JSON raw = JSON::object({{"id", id},
                                       {"kind", "send-message"},
                                       {"timestampMs", now},
                                       {"author", JSON::object({{"id", agentId}, {"name", "Agent"}})},
                                       {"message", message}});
        JSON post = raw;
        // The index comes from the distance between the element's address and the start of the
        // list, so the loop must go by reference; a copied element would give a meaningless
        // distance. With replies {4}, the fifth message answers whatever entry is last at that
        // moment, normally the fourth message. The empty check guards last().
        if (replies.contains(int(&message - messages.data())) && !entries.isEmpty())
            post = post.setting(QStringLiteral("replyTo"), entries.last().id);
        // A message that Entry can't decode is skipped without a word, so a missing card in a shot
        // can mean that its JSON no longer fits.
        if (std::optional<Entry> entry = Entry::fromJSON(post))
            entries.append(*entry);
    }
    // One write for the whole batch, so the chat never holds only some of the posts.
    chats.setTranscript(agentId, entries, false);
    stage.advance(std::chrono::milliseconds(900));
}

// The flights travel as an ordinary text message whose content is a fenced block tagged
// pelmar-flights with JSON inside. The three offers cover a nonstop flight, one with a stop, and
// one with empty return times.
JSON contentScenesFlights()
{
    auto offer = [](const char* airline, const char* price, const char* depart, const char* arrive, const char* stops,
                    const char* returnTimes) {
        return JSON::object({{"airline", airline},
                             {"price", price},
                             {"depart", depart},
                             {"arrive", arrive},
                             {"duration", "3h 05m"},
                             {"stops", stops},
                             {"returnTimes", returnTimes}});
    };
    const JSON block = JSON::object(
        {{"title", "Flights to Denver"},
         {"subtitle", "Fri, Oct 16 \u2013 Sun, Oct 18 \u00b7 2 adults \u00b7 Economy"},
         {"offers", JSON::array({offer("Delta Air Lines", "$312", "8:00 AM", "11:05 AM", "Nonstop",
                                       "Return 6:10 PM \u2013 11:40 PM \u00b7 Nonstop"),
                                 offer("United Airlines", "$298", "6:15 AM", "10:55 AM", "1 stop \u00b7 ORD",
                                       "Return 7:00 PM \u2013 1:05 AM \u00b7 1 stop"),
                                 offer("Qatar Airways", "$405", "1:30 PM", "4:20 PM", "Nonstop", "")})}});
    // The line breaks matter: the tag must end its line and the closing fence must stand on a line
    // of its own, or the JSON would run into the fence.
    const QString content =
        QStringLiteral("```pelmar-flights\n") + QString::fromUtf8(block.encodedData()) + QStringLiteral("\n```");
    return JSON::object({{"type", "text"}, {"content", content}});
}

JSON contentScenesText(const QString& words)
{
    return JSON::object({{"type", "text"}, {"content", words}});
}

} // namespace

// An entry holds a name, the function that prepares the stage and one that picks a widget; the
// last is left empty throughout this list.
QList<Scene> contentCardScenes()
{
    return {
        {"cards-flights-wide", [](Stage& s) {
             contentScenesOpen(s);
             contentScenesArrive(s, {contentScenesFlights()});
         }, {}},
        {"cards-flights-narrow", [](Stage& s) {
             // Resized before the chat opens, so the posts are laid out at this width from the
             // start.
             s.window().resize(640, 760);
             contentScenesOpen(s);
             contentScenesArrive(s, {contentScenesFlights()});
         }, {}},
        {"cards-cloud-agent", [](Stage& s) {
             contentScenesOpen(s);
             contentScenesArrive(s, {JSON::object({{"type", "cloud-agent"}, {"bcId", "bc-1"}})});
         }, {}},
        {"cards-joined", [](Stage& s) {
             contentScenesOpen(s);
             const QList<Agent>& roster = s.context().roster().agents();
             // The first card names an agent that is in the roster, the second a fixed id with a
             // blank line of text. The fallback keeps first() from being called on an empty
             // roster.
             const QString agentId = roster.isEmpty() ? QStringLiteral("nobody") : roster.first().id;
             contentScenesArrive(s, {JSON::object({{"type", "agent-joined"},
                                                   {"agentId", agentId},
                                                   {"name", "Nora"},
                                                   {"line", "Writes your briefs and keeps the launch notes tidy."}}),
                                     JSON::object({{"type", "agent-joined"},
                                                   {"agentId", "someone-gone"},
                                                   {"name", "Zed"},
                                                   {"line", ""}})});
         }, {}},
        {"cards-bubble-parts", [](Stage& s) {
             contentScenesOpen(s);
             // The number only makes each address different; width and height are what the message
             // states about the picture.
             auto picture = [](int n, int w, int h) {
                 return JSON::object({{"url", QStringLiteral("https://pictures.example.com/%1.png").arg(n)},
                                      {"width", w},
                                      {"height", h}});
             };
             // Five posts: text with three pictures of different shapes, one large picture without
             // words, a bare link, a post that names a channel, and a reply. The {4} counts from
             // zero, so the last text answers the channel post.
             contentScenesArrive(
                 s,
                 {JSON::object({{"type", "text"},
                                {"content", "Here are the three mockups."},
                                {"images", JSON::array({picture(1, 800, 600), picture(2, 600, 600), picture(3, 600, 800)})}}),
                  JSON::object({{"type", "text"}, {"content", ""}, {"images", JSON::array({picture(4, 4000, 3000)})}}),
                  contentScenesText("https://example.com/launch-notes"),
                  JSON::object({{"type", "text"}, {"content", "Posted the summary to the team."}, {"channel", "slack:#launch"}}),
                  contentScenesText("The notes above are the final ones.")},
                 {4});
         }, {}},
        {"cards-call-record", [](Stage& s) {
             contentScenesOpen(s);
             // The first record is the call line alone; the second has an empty line and then a
             // recap.
             contentScenesArrive(s, {contentScenesText("Voice call \u00b7 3:07"),
                                     contentScenesText("Voice call \u00b7 1:02:33\n\nWe moved the design review to "
                                                       "Thursday and agreed to ship the beta on the 20th.")});
         }, {}},
        // The record with a recap, unfolded by a click on its header.
        {"cards-call-record-open", [](Stage& s) {
             contentScenesOpen(s);
             contentScenesArrive(s, {contentScenesText("Voice call \u00b7 1:02:33\n\nWe moved the design review to "
                                                       "Thursday and agreed to ship the beta on the 20th.")});
             auto* pane = s.window().findChild<ChatPane*>();
             TranscriptView* transcript = pane ? pane->transcript() : nullptr;
             // Checked before last() is called, which needs at least one row.
             if (!transcript || transcript->rows().isEmpty())
                 return;
             const QString id = transcript->rows().last().id();
             // The cast gives null when the row is laid out by some other class, and the header is
             // then null too, so the scene stops before the click.
             const auto* layout = dynamic_cast<const SpottedLayout*>(transcript->rowLayout(id));
             const std::optional<QRectF> content = transcript->rowContentRect(id);
             const RowSpot* header = layout ? layout->spotNamed(QStringLiteral("Voice call")) : nullptr;
             if (!header || !content)
                 return;
             // The spot's rectangle is measured from the row's content, so the content's corner is
             // added to get a point in the viewport. Content at (40, 500) and a spot centred on
             // (100, 15) give (140, 515).
             const QPointF at = content->topLeft() + header->rect.center();
             QWidget* viewport = transcript->viewport();
             for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
                 // The last-but-one argument is the buttons still held: left during the press,
                 // none once it is released.
                 QMouseEvent click(type, at, viewport->mapToGlobal(at), Qt::LeftButton,
                                   type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
                 // sendEvent returns after the event has been handled, so an event on the stack is
                 // enough here.
                 QApplication::sendEvent(viewport, &click);
             }
             s.advance(std::chrono::milliseconds(600));
         }, {}},
    };
}

} // namespace pelmar::screens
