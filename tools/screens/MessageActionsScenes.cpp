/*
 * Builds the scenes for what can be done with a message: hover bars, reactions, replies, threads,
 * find, exchanges with another agent, and form cards. Each scene opens a demo chat through one
 * shared helper and ends early if that yields no pane. It then either drives the pane's control
 * and the chat store, or lays extra widgets over the pane at computed places. Bubble positions are
 * read from the transcript's laid-out rows, so the chat must be open and stage time must have
 * passed before a bubble is looked up.
 */
#include "Scenes.h"

#include "app/cards/UserFormCardView.h"
#include "app/chat/ChatPane.h"
#include "app/chat/private/HoverBar.h"
#include "app/chat/private/MessageMenu.h"
#include "app/chat/private/Tapback.h"
#include "app/chat/private/Threads.h"
#include "app/chat/TranscriptView.h"
#include "app/composer/private/ReplyPill.h"
#include "app/shell/ChatParts.h"
#include "app/shell/MainWindow.h"
#include "app/shell/AppContext.h"
#include "app/state/ChatControl.h"
#include "app/state/DesktopSession.h"
#include "app/state/WindowState.h"
#include "app/ui/Theme.h"
#include "core/agents/Entry.h"
#include "core/base/Clock.h"
#include "core/base/Detach.h"
#include "core/demo/DemoData.h"
#include "core/store/AgentRoster.h"
#include "core/store/ChatBook.h"

#include <QFontMetricsF>
#include <QMainWindow>

#include <list>

namespace pelmar::screens {

namespace {

// Null when the window holds no chat pane, so callers check the result before use.
ChatPane* actionScenesPane(Stage& stage)
{
    return stage.window().findChild<ChatPane*>();
}

// The order matters: the session gets 500 ms to start before a persona is selected, and the chat
// gets another 800 ms before its pane and rows are used. The persona is an index into the demo
// list and must be in range.
ChatPane* actionScenesOpen(Stage& stage, int persona = 0)
{
    runDetached(stage.context().session().start());
    stage.advance(std::chrono::milliseconds(500));
    const QString id = DemoData::personas().at(persona).id;
    stage.context().window().select(id, stage.context().store());
    stage.advance(std::chrono::milliseconds(800));
    return actionScenesPane(stage);
}

// The last bubble of the chat from the user (`mine`) or the agent, with
// its rectangle in the transcript's viewport.
std::optional<std::pair<Bubble, QRect>> actionScenesBubble(ChatPane* pane, bool mine, const Look& look)
{
    TranscriptView* view = pane->transcript();
    const QList<ChatRow>& rows = view->rows();
    // Walks from the newest row back. The index is signed, so an empty chat starts at -1, skips
    // the loop and yields nothing.
    for (qsizetype i = rows.size() - 1; i >= 0; --i) {
        // Rows of another kind give a null pointer here and are passed over.
        const Bubble* bubble = rows[i].get<Bubble>();
        if (!bubble || bubble->fromPerson != mine)
            continue;
        const std::optional<QRectF> rect = view->rowRect(bubble->id);
        // Skips rows without a rectangle and those too near the top: a top of 60 is passed over,
        // 61 is taken.
        if (!rect || rect->top() <= 60)
            continue;
        // The bubble hugs its text: the first line's width, at most the
        // column's three quarters.
        const QFontMetricsF metrics(look.font(14));
        // The row spans more than the bubble, so the box is narrowed from one side: the user's
        // keeps its right edge, the agent's its left. The text is measured as one unbroken line,
        // so a long message reaches the cap: in a row 800 wide, the user's box is at most 600.
        QRectF box = *rect;
        if (mine)
            box.setLeft(box.right() - std::min(rect->width() * 0.75,
                                               metrics.horizontalAdvance(bubble->text) + look.pt(24 + 4)));
        else
            box.setWidth(std::min(rect->width(), look.pt(572)));
        // The bubble is copied, so the result stays valid when the transcript's rows change later.
        return std::pair{*bubble, box.toRect()};
    }
    return std::nullopt;
}

// A hover bar beside a bubble, as the bubble row shows it.
void actionScenesBar(Stage& stage, ChatPane* pane, bool mine)
{
    const auto found = actionScenesBubble(pane, mine, stage.context().theme().look());
    if (!found)
        return;
    // The bubble's rectangle is in viewport coordinates, so the bar becomes a child of the
    // viewport and needs no mapping.
    QWidget* viewport = pane->transcript()->viewport();
    const TapbackParts parts = tapbackParts(stage.context());
    auto* bar = new HoverBar(parts, pane->control(), found->first, pane->agentId(), false, viewport);
    bar->adjustSize();
    bar->setGeometry(HoverBar::frameFor(found->second, bar->sizeHint(), mine));
    bar->show();
}

// Makes one message between two agents. The peer goes under exactly one key, toAgent or fromAgent,
// and that key alone tells the direction.
Entry actionScenesExchange(const QString& id, const QString& text, double ms, const Party& peer, bool toPeer)
{
    JSON raw = JSON::object({{"id", id}, {"kind", "message"}, {"timestampMs", ms}, {"content", text}});
    raw = raw.setting(toPeer ? QStringLiteral("toAgent") : QStringLiteral("fromAgent"),
                      JSON::object({{"id", peer.id}, {"name", peer.name}}));
    // The id and kind stand both in the entry and in its raw JSON and have to agree.
    return Entry{id, QStringLiteral("message"), raw};
}

// The content is the same for each state, so cards side by side differ only in how the state is
// shown. Callers add outcomes or a note themselves; outcomes are keyed by the field ids used here.
UserFormCard actionScenesForm(UserFormCard::State state)
{
    using Kind = UserFormCard::Kind;
    UserFormCard card;
    card.title = QStringLiteral("Sign in to Northwind Bank");
    card.domain = QStringLiteral("online.northwind.example");
    card.instruction = QStringLiteral("I need your login to download last month's statements.");
    card.submitsAfterFill = true;
    card.fields = {
        UserFormCard::Field("user", "Customer number", Kind::Text, false, true, QStringLiteral("8 digits"), {}),
        UserFormCard::Field("pass", "Password", Kind::Password, true, true, std::nullopt, {}),
        UserFormCard::Field("account", "Account", Kind::Select, false, false, std::nullopt,
                            {{"Checking", "chk"}, {"Savings", "sav"}}),
        UserFormCard::Field("remember", "Remember this device", Kind::Checkbox, false, false, std::nullopt, {}),
    };
    card.state = state;
    return card;
}

// Form cards over the chat, one per state, stacked.
void actionScenesForms(Stage& stage, QList<UserFormCard> cards)
{
    ChatPane* pane = actionScenesOpen(stage);
    if (!pane)
        return;
    // The scene's cards live as long as the pane; their host with them.
    static std::list<RowHost> hosts;
    // A list doesn't move its elements when it grows, so references given to cards of an earlier
    // run stay valid when another host is added.
    RowHost& host = hosts.emplace_back(RowHost{rowServices(stage.context()), pane->control(), {}});
    // The pane owns the column and the column owns the cards, so they go away together.
    auto* column = new QWidget(pane);
    column->setAutoFillBackground(false);
    int y = 0;
    const int width = stage.context().theme().look().px(460);
    for (qsizetype i = 0; i < cards.size(); ++i) {
        auto* card = new UserFormCardView(host, column);
        // The content is bound before the height is asked for, as the height depends on what the
        // card shows.
        card->bindIfChanged(QStringLiteral("form-%1").arg(i), pane->agentId(), cards[i], qHash(cards[i]),
                            stage.context().theme().look());
        const int h = card->heightForWidth(width);
        card->setGeometry(0, y, width, h);
        // The running offset is the next card's top: with a gap of 10, heights of 200 and 150 put
        // the second card at 210 and leave y at 370, the last gap included.
        y += h + stage.context().theme().look().px(10);
    }
    // Placed only now, because the total height is known after the last card.
    column->setGeometry(24, 150, width, y);
    column->show();
    column->raise();
}

} // namespace

QList<Scene> messageActionScenes()
{
    return {
        {"actions-hover-bars", [](Stage& s) {
             ChatPane* pane = actionScenesOpen(s);
             if (!pane)
                 return;
             // One bar goes beside the agent's last fitting bubble and one beside the user's, so
             // both alignments show at once.
             actionScenesBar(s, pane, false);
             actionScenesBar(s, pane, true);
             s.settle();
         }, {}},
        {"actions-tapback", [](Stage& s) {
             ChatPane* pane = actionScenesOpen(s);
             if (!pane)
                 return;
             if (const auto found = actionScenesBubble(pane, false, s.context().theme().look())) {
                 QWidget* viewport = pane->transcript()->viewport();
                 // This bar opens over the window, so the rectangle is mapped there from the
                 // viewport. Only the corner moves: with the viewport at (300, 80), a bubble at
                 // (40, 200) lands at (340, 280).
                 const QRect inWindow(viewport->mapTo(&s.window(), found->second.topLeft()), found->second.size());
                 // The reaction is set on a local copy, so the bar shows it as chosen while the
                 // stored message stays as it is.
                 Bubble bubble = found->first;
                 bubble.myReactions = {QStringLiteral("\U0001F44D")};
                 TapbackBar::show(tapbackParts(s.context()), pane->control(), bubble, pane->agentId(), &s.window(),
                                  inWindow);
                 // There may be no open bar, hence the check. Ending the entrance at once keeps
                 // the scene from catching the bar half way.
                 if (TapbackBar* bar = TapbackBar::openBar())
                     bar->finishEntrance();
             }
             s.settle();
         }, {}},
        // "Add reaction" from the message's right-click menu: the bar opens
        // by the message, as from the hover bar.
        {"actions-tapback-from-menu", [](Stage& s) {
             ChatPane* pane = actionScenesOpen(s);
             if (!pane)
                 return;
             if (const auto found = actionScenesBubble(pane, true, s.context().theme().look())) {
                 QWidget* viewport = pane->transcript()->viewport();
                 // No pointer hovers in a scene, so the hover state is set by hand before the
                 // command runs. The spot and the target rectangle both stay in viewport
                 // coordinates.
                 pane->control().setHovered(found->first);
                 pane->control().setHoveredSpot(viewport, found->second);
                 const MessageMenu::Target target{tapbackParts(s.context()), pane->control(), found->first,
                                                  pane->agentId(), viewport, &s.window(), found->second};
                 MessageMenu::perform(target, MessageActions::Command::react);
                 // Gives the command time to open the bar before the open bar is asked for.
                 s.settle();
                 if (TapbackBar* bar = TapbackBar::openBar())
                     bar->finishEntrance();
             }
             s.settle();
         }, {}},
        {"actions-reply-pill", [](Stage& s) {
             ChatPane* pane = actionScenesOpen(s);
             if (!pane)
                 return;
             if (const auto found = actionScenesBubble(pane, false, s.context().theme().look()))
                 pane->control().startReply(found->first, s.context().chats().transcript(pane->agentId()));
             // Without a fitting bubble no reply is started here, and the pill below needs a reply
             // to show.
             if (!pane->control().reply())
                 return;
             // The callback is empty, as nothing in this scene has to react to the pill.
             auto* pill = new ReplyPill(s.context().theme(), *pane->control().reply(), [] {}, pane);
             const Look& look = s.context().theme().look();
             const int h = pill->sizeHint().height();
             // Sits just above the composer: with the composer at 700, a pill 40 high and a gap of
             // 6, the top is 654. Without a composer it falls back to 120 pixels above the pane's
             // bottom.
             const int top = pane->composer() ? pane->composer()->y() - h - look.px(6) : pane->height() - 120;
             // The width leaves out the left inset and a right margin: at a scale of 1, a pane 900
             // wide gives left 64 and width 820, so 16 remain on the right.
             pill->setGeometry(look.px(16 + 48), top, pane->width() - look.px(32 + 48), h);
             pill->show();
             pill->raise();
         }, {}},
        {"actions-chins", [](Stage& s) {
             ChatPane* pane = actionScenesOpen(s);
             if (!pane)
                 return;
             const Look& look = s.context().theme().look();
             // The chins are built by hand with counts of 1, 12 and 0, so the chat needs no real
             // thread. The first is given a fixed width; the other two take the size they ask for.
             auto* attached = new MessageActions::ThreadChin(s.context().theme(), QStringLiteral("root"), 1, true, pane);
             attached->setGeometry(look.px(40), look.px(200), look.px(320), attached->sizeHint().height());
             auto* detached = new MessageActions::ThreadChin(s.context().theme(), QStringLiteral("root"), 12, false, pane);
             detached->setGeometry(QRect(QPoint(look.px(40), look.px(260)), detached->sizeHint()));
             auto* zero = new MessageActions::ThreadChin(s.context().theme(), QStringLiteral("root"), 0, false, pane);
             zero->setGeometry(QRect(QPoint(look.px(40), look.px(310)), zero->sizeHint()));
             for (QWidget* chin : {static_cast<QWidget*>(attached), static_cast<QWidget*>(detached),
                                   static_cast<QWidget*>(zero)}) {
                 chin->show();
                 chin->raise();
             }
         }, {}},
        {"actions-thread-header", [](Stage& s) {
             ChatPane* pane = actionScenesOpen(s);
             if (!pane)
                 return;
             // If no bubble fits, no thread is opened and the scene shows the plain chat.
             if (const auto found = actionScenesBubble(pane, false, s.context().theme().look()))
                 s.context().chats().openThread(found->first.id, pane->agentId());
             s.advance(std::chrono::milliseconds(400));
         }, {}},
        {"actions-find-2of5", [](Stage& s) {
             ChatPane* pane = actionScenesOpen(s);
             if (!pane)
                 return;
             ChatBook& chats = s.context().chats();
             // Works on a copy of the transcript: the new entries go after the existing ones, and
             // the whole list is handed back below.
             QList<Entry> entries = chats.transcript(pane->agentId());
             const double now = s.context().clock().nowMs();
             for (int i = 0; i < 5; ++i) {
                 const QString id = QStringLiteral("scene-find-%1").arg(i);
                 // The result is dereferenced at once, so the demo JSON must parse into an entry.
                 entries.append(*Entry::fromJSON(DemoData::withAuthor(
                     DemoData::textEntry(id, QStringLiteral("Quarterly review, item %1").arg(i + 1), 5 - i, now),
                     pane->agentId())));
             }
             chats.setTranscript(pane->agentId(), entries, false);
             pane->control().openFind();
             // The entries say "Quarterly" with a capital, so finding all five relies on a search
             // that ignores case.
             pane->control().setFindQuery(QStringLiteral("quarterly review"));
             s.settle();
             // The settle before this lets the query take effect. The matches are read afresh for
             // each step rather than kept across them.
             pane->control().stepFind(+1, pane->matches());
             pane->control().stepFind(+1, pane->matches());
             s.advance(std::chrono::milliseconds(600));
         }, {}},
        {"actions-find-none", [](Stage& s) {
             ChatPane* pane = actionScenesOpen(s);
             if (!pane)
                 return;
             pane->control().openFind();
             // A word the sample chat isn't expected to hold, to bring up the state without
             // matches.
             pane->control().setFindQuery(QStringLiteral("zanzibar"));
             s.advance(std::chrono::milliseconds(400));
         }, {}},
        {"actions-exchange", [](Stage& s) {
             ChatPane* pane = actionScenesOpen(s);
             if (!pane)
                 return;
             AgentRoster& roster = s.context().roster();
             ChatBook& chats = s.context().chats();
             // Takes the roster's second agent as the peer. With fewer than two agents an empty
             // one stands in, and its blank id and name are each replaced on their own.
             const Agent peerAgent = roster.agents().size() > 1 ? roster.agents().at(1) : Agent{};
             const Party peer{peerAgent.id.isEmpty() ? QStringLiteral("peer") : peerAgent.id,
                              peerAgent.name.isEmpty() ? QStringLiteral("Milo") : peerAgent.name};
             QList<Entry> entries = chats.transcript(pane->agentId());
             const double now = s.context().clock().nowMs();
             const QStringList lines{
                 QStringLiteral("Can you send me the **final** venue list for the offsite?"),
                 QStringLiteral("Here it is:\n\n- Harbour Hall (120 seats)\n- The Loft (80 seats)"),
                 QStringLiteral("Both hold the date. The Loft is cheaper."),
                 QStringLiteral("Thanks, I'll draft the proposal and share it with the team."),
             };
             for (qsizetype i = 0; i < lines.size(); ++i)
                 entries.append(actionScenesExchange(QStringLiteral("scene-x%1").arg(i), lines[i],
                                                     now - (lines.size() - i) * 120'000.0, peer, i % 3 == 0));
             chats.setTranscript(pane->agentId(), entries, false);
             // The peer is the same one the entries name, and they are already in the transcript
             // when the exchange is chosen.
             pane->control().setExchangePeer(peer);
             s.advance(std::chrono::milliseconds(400));
         }, {}},
        {"actions-form-open", [](Stage& s) {
             actionScenesForms(s, {actionScenesForm(UserFormCard::State::Open)});
         }, {}},
        {"actions-form-answered", [](Stage& s) {
             UserFormCard filling = actionScenesForm(UserFormCard::State::Filling);
             UserFormCard partly = actionScenesForm(UserFormCard::State::Filled);
             // One field each for the three outcomes; the checkbox gets none. The keys must match
             // the ids given in actionScenesForm.
             partly.outcomes.insert("user", UserFormCard::Outcome::Filled);
             partly.outcomes.insert("pass", UserFormCard::Outcome::FillFailed);
             partly.outcomes.insert("account", UserFormCard::Outcome::NotFilled);
             UserFormCard failed = actionScenesForm(UserFormCard::State::Failed);
             failed.note = QStringLiteral("The page changed before the values could be typed in.");
             UserFormCard dismissed = actionScenesForm(UserFormCard::State::Dismissed);
             // The cards are stacked from top to bottom in this order.
             actionScenesForms(s, {filling, partly, failed, dismissed});
         }, {}},
    };
}

} // namespace pelmar::screens
