/*
 * Builds one chat column so that news from the store, the theme or the user ends in a relayout or
 * a repaint. Each part holds references to parts made before it and reaches later ones through
 * callbacks that look the member up when called, so the order of creation matters. Feed news takes
 * one of two paths, chosen by m_threadRoot: changes to the main line go to the follower only while
 * no thread is open, and thread changes only while one is. The first load of rows comes after all
 * the wiring. The methods at the end pass each question to the part that holds the answer.
 */
#include "app/chat/TranscriptView.h"

#include "app/chat/private/ActivitySlot.h"
#include "app/chat/private/HoverBar.h"
#include "app/chat/private/MessageMenu.h"
#include "app/chat/private/TimePeek.h"
#include "app/chat/private/TranscriptFollower.h"
#include "app/chat/private/TranscriptInput.h"
#include "app/chat/private/TranscriptLayouts.h"
#include "app/chat/private/TranscriptPainter.h"
#include "app/chat/private/TranscriptReader.h"
#include "app/chat/private/TranscriptScroller.h"
#include "app/chat/private/TranscriptWidgets.h"
#include "app/render/DrawingSlots.h"
#include "app/render/MentionClicks.h"
#include "app/render/TranscriptSelection.h"
#include "app/state/ChatControl.h"
#include "app/state/ChatFeed.h"
#include "app/state/KeyHooks.h"
#include "app/ui/AccessibleList.h"
#include "app/ui/FocusReturn.h"
#include "app/ui/FocusRing.h"
#include "app/ui/FrameTicks.h"
#include "app/ui/Theme.h"
#include "app/ui/ThumbScrollBar.h"
#include "core/store/AgentRoster.h"
#include "core/store/ChatBook.h"
#include "core/store/ComputerStore.h"

#include <QScrollBar>

// The view's making: its children, its parts and what each is handed of
// the others, and the chat's news it follows. Then what the view answers
// for its parts: its public questions and the accessible list's.

namespace pelmar {

// m_parts is declared before the references taken from it, so it is filled first. The initialisers
// read m_parts and not the parameter, which has been moved from by then.
TranscriptView::TranscriptView(TranscriptParts parts, const TranscriptRows& kinds, ChatControl& control,
                               QString agentId, QWidget* parent)
    : QAbstractScrollArea(parent), m_parts(std::move(parts)), m_theme(m_parts.rows.theme), m_clock(m_parts.rows.clock),
      m_store(m_parts.store), m_control(control), m_kinds(kinds), m_agentId(std::move(agentId))
{
    setObjectName(QStringLiteral("transcript"));
    setFrameShape(QFrame::NoFrame);
    FocusRing::drawOwnRing(this);
    // Closing a viewer opened from a row gives the keyboard back to the
    // row when the keys had brought it there, and to the composer after a
    // click.
    FocusReturn::markReturnByKeysOnly(this);
    AccessibleList::install();
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBar(new ThumbScrollBar(Qt::Vertical, this));
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Qt no longer fills the viewport's background, so the painting code has to cover each pixel
    // it is asked for.
    viewport()->setAutoFillBackground(false);
    // Every paint fills what it paints: the view's own pixels can be moved
    // when it scrolls.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    // Without tracking, Qt sends move events only while a button is held, and hovering over a row
    // would go unnoticed.
    viewport()->setMouseTracking(true);
    // Made before makeParts, which hands *m_host to the widgets and the input. Some members left
    // empty here are filled later: drawings a few lines down, remeasure and relayoutRow in
    // followChat.
    m_host = std::make_unique<RowHost>(RowHost{m_parts.rows, control, {}, this, {}, {}, {}, {}});
    m_selection = new TranscriptSelection(this);
    // The window's Ctrl+C copies whichever transcript's selection is the
    // current one.
    m_parts.keys.copyTranscriptSelection = [](QWidget* focus) {
        // The hook captures nothing, so each new view can replace it with an equal one, and it
        // stays valid after the view that set it is gone.
        return TranscriptSelection::copyCurrent(focus);
    };
    // Rows lay their drawings out at the heights the pages report and
    // paint their pictures; a drawing that failed goes back to its text.
    m_drawings = new DrawingSlots(viewport(), this);
    m_host->drawings = &m_drawings->memory();
    m_slot = new ActivitySlot(m_parts.activity, viewport());
    m_toEnd = new ToEndButton(m_theme, viewport());
    // Starts hidden; placeOverlays shows it while the view is not pinned, or while its spring out
    // still runs.
    m_toEnd->hide();
    m_peek = new PeekCatcher(m_parts.peek, control, this);
    m_frames = new FrameTicks(this);
    // followChat comes second because it calls into the parts at once, through its first check of
    // the agents' looks, and its handlers use them without testing for null.
    makeParts(control);
    followChat(control);

    // Set before the reload, because the follower's arrival key is made from the agent and the
    // thread root. A thread that is already open is thus shown from the start, with no
    // openThreadChanged needed.
    m_threadRoot = m_parts.rows.chats.openThread(m_agentId);
    m_follower->reload();
    refreshActivity();
}

// Some parts need each other: the layouts ask the scroller for the width, and the scroller holds
// the layouts. The earlier one gets a callback, the later one a reference, so no callback that
// reaches a later part may run before that part is made. The members are declared in this same
// order, so their destruction in reverse takes down each part before those it refers to.
void TranscriptView::makeParts(ChatControl& control)
{
    // The parts are handed this very widget, so the viewport must not be replaced once they are
    // made.
    QWidget& surface = *viewport();
    m_layouts = std::make_unique<TranscriptLayouts>(
        m_theme, m_kinds,
        TranscriptLayouts::Reads{[this] { return m_scroll->contentWidth(); },
                                 [this] { return m_scroll->contentWidthPt(); },
                                 [this](qsizetype index) { return inputFor(index); },
                                 [this] { return Transcript::entryTimes(m_parts.rows.chats.transcript(m_agentId)); }});
    // Room is worked out afresh at each question, so a new composer or slot height counts at the
    // next relayout. The margin below is scaled after adding: a composer of 52 gives pt(80), not
    // pt(52) plus 28 pixels.
    m_scroll = std::make_unique<TranscriptScroller>(
        m_theme, m_clock, *m_layouts,
        TranscriptScroller::Room{[this] { return double(viewport()->height()); }, [this] { return columnWidth(); },
                                 [this] { return topInset(); },
                                 [this] { return m_theme.look().pt(m_control.composerHeight() + 28); },
                                 [this] { return m_theme.look().pt(m_slot->heightPt()); }},
        TranscriptScroller::Asks{[this](std::optional<bool> prior) { relayout(prior); },
                                 [this] { m_widgets->placeOverlays(); },
                                 [this](int unseen) { m_toEnd->setCount(unseen); }});
    // The painter draws no keyboard row itself but lets the input do so within the same paint.
    // Starting the frames leads to FrameTicks::frame and so to tick, which followChat connects.
    m_painter = std::make_unique<TranscriptPainter>(
        surface, m_theme, m_clock, *m_layouts, *m_scroll, *m_selection,
        TranscriptPainter::Reads{[this] { return m_peek->shown(); }, [&control] { return control.lit(); }},
        TranscriptPainter::Asks{[this](QPainter& painter) { m_input->paintFocusRow(painter); },
                                [this] { m_frames->start(); }});
    m_follower = std::make_unique<TranscriptFollower>(
        *m_layouts, *m_painter, *m_scroll,
        TranscriptFollower::Reads{[this] { return readRows(); },
                                  [this] { return Transcript::arrivalKey(m_agentId, m_threadRoot); }},
        TranscriptFollower::Asks{[this] { m_input->leaveRow(); }, [this] { m_reader->settleHeard(); },
                                 [this] { refreshDerived(); }, [this](bool fresh) { m_reader->tellArrivals(fresh); },
                                 [this](const QString& oldLast) {
                                     // The relayout goes first, so that rowsAdded works with
                                     // positions that already take in the new rows.
                                     relayout();
                                     m_scroll->rowsAdded(oldLast);
                                 }});
    // A row is ringed only while the view itself has the focus. When a control inside a card has
    // it, hasFocus() is false here and the ring goes from the row.
    m_widgets = std::make_unique<TranscriptWidgets>(
        surface, m_theme, m_clock, *m_host, *m_layouts, *m_scroll, *m_painter,
        TranscriptWidgets::Children{m_drawings, m_slot, m_toEnd},
        TranscriptWidgets::Reads{[this] { return m_peek->shown(); },
                                 [this](const QString& rowId) { return hasFocus() && rowId == focusRow(); },
                                 [&control] { return control.composerHeight(); },
                                 [this](const QString& rowId) { return m_input->rowContentRect(rowId); }},
        TranscriptWidgets::Asks{[this] { m_frames->start(); }});
    m_input = std::make_unique<TranscriptInput>(
        *this, surface, m_theme, *m_host, *m_layouts, *m_scroll, *m_widgets, *m_selection,
        TranscriptInput::Reads{[this] { return m_peek->shown(); }, [this] { return m_threadRoot.has_value(); },
                               [this](const QString& rowId) { return m_reader->spokenWidget(rowId); }},
        TranscriptInput::Asks{
            [this](const Bubble& message) {
                MessageMenu::perform({m_parts.menus, m_control, message, m_agentId, {}, window()},
                                     MessageActions::Command::thread);
            },
            [this](const Bubble& message, QPoint global, QRect spot) {
                MessageMenu::showRightClick({m_parts.menus, m_control, message, m_agentId, viewport(), window(), spot},
                                            m_threadRoot.has_value(), global);
            },
            [this] {
                // The answer tells the caller whether there was a thread to close: false means
                // nothing was done and the request is still open for another use.
                if (!m_threadRoot)
                    return false;
                m_parts.rows.chats.closeThread(m_agentId);
                m_control.requestFocus();
                return true;
            },
            [this] { m_reader->tellFocus(); }});
    // The agent's name is looked up at each question, so a renamed agent is read by its new name;
    // it is empty while m_agent is not set.
    m_reader = std::make_unique<TranscriptReader>(
        *this, surface, *m_layouts, *m_scroll,
        TranscriptReader::Reads{
            [this] { return focusRow(); }, [this] { return hasFocus(); },
            [this](const QString& rowId) { return m_widgets->rowWidget(rowId); },
            [this] { return m_input->rowsOnScreen(); },
            [this](const QString& rowId) { return m_input->rowContentRect(rowId); },
            [this] { return QList<QWidget*>{m_toEnd, m_slot}; },
            [this] { return m_agent ? m_agent->name : QString(); }},
        TranscriptReader::Asks{[this] { m_widgets->ring(); }, [this](const QString& rowId) { m_widgets->told(rowId); },
                               [this](const QString& rowId) {
                                   // The view takes the focus before the row is chosen, because
                                   // the ringed callback answers true only while hasFocus() holds.
                                   setFocus(Qt::OtherFocusReason);
                                   setFocusRow(rowId);
                               },
                               [this](const QString& rowId) { openRow(rowId); },
                               [this](const QString& rowId) { showRowMenu(rowId); },
                               [this](const QString& rowId, qsizetype spot) { m_input->clickSpot(rowId, spot); },
                               [this](const Bubble& message, MessageActions::Command command, const QString& rowId) {
                                   MessageMenu::perform({m_parts.menus, m_control, message, m_agentId, viewport(),
                                                         window(), bubbleSpot(rowId)},
                                                        command);
                               },
                               [this](const QString& agentId) {
                                   // This agentId is the agent mentioned in the text, not
                                   // m_agentId, the agent whose chat is shown.
                                   openMention(agentId, m_parts.rows.window, m_parts.rows.roster, m_store);
                               }});
}

// Must run after makeParts. The Qt connections name this view or its viewport as receiver, so they
// end with it even where the sender, such as the control or the theme, lives on.
void TranscriptView::followChat(ChatControl& control)
{
    // For a row whose height may have changed: its layout and height are dropped and found again
    // by the relayout. An id that is not among the rows does nothing.
    m_host->remeasure = [this](const QString& rowId) {
        const qsizetype index = m_layouts->indexOf(rowId);
        if (index < 0)
            return;
        // Both must go before the relayout: a cached layout left in place would be found again by
        // the row's id and bring the old height back.
        m_layouts->dropCached(rowId);
        m_layouts->heights().forget(index);
        relayout();
        viewport()->update();
    };
    // Unlike remeasure, this drops the cached layout even when the row is not in the list now, so
    // that an outdated one is not found if the row returns.
    m_host->relayoutRow = [this](const QString& rowId) {
        m_layouts->dropCached(rowId);
        const qsizetype index = m_layouts->indexOf(rowId);
        if (index >= 0) {
            m_layouts->heights().forget(index);
            // Lays the row out at once. The relayout measures only rows near the view, so a row
            // further off would be left with a guessed height.
            m_layouts->layoutFor(index);
        }
        relayout();
    };
    connect(m_selection, &TranscriptSelection::changed, this, [this] {
        // Message texts mark their words for the selection only while one
        // is made: rows are laid out again when that flips.
        if (m_selection->active() != m_layouts->selecting()) {
            // The mode is set before the relayout, so the new layouts are made for it. The
            // selection's list shares its data with the layouts' own and costs no copy until one
            // of them changes; the empty list at the end lets that share go.
            const bool selecting = m_selection->active();
            m_layouts->setSelecting(selecting);
            m_selection->rows = selecting ? m_layouts->rows() : QList<ChatRow>();
            relayout();
            return;
        }
        // The selection only grew or shrank, so the layouts still hold and a repaint is enough.
        // This keeps a drag over many rows cheap.
        viewport()->update();
    });
    // A settled drawing can change its row's height, so the row is laid out again; a drawn one
    // only needs the repaint connected next.
    connect(m_drawings, &DrawingSlots::settled, this, [this](const QString& rowId) { m_host->relayoutRow(rowId); });
    connect(m_drawings, &DrawingSlots::drawn, viewport(), qOverload<>(&QWidget::update));
    connect(m_toEnd, &QAbstractButton::clicked, this, &TranscriptView::scrollToEnd);
    connect(m_frames, &FrameTicks::frame, this, &TranscriptView::tick);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        // With m_settingBar set, the change is not taken as the user's. The bar holds whole
        // numbers, so a top of 300.6 shown as 301 would otherwise come back as a scroll of 0.4.
        if (m_settingBar)
            return;
        // The scroller wants a distance, not a position: a bar moved to 340 with the top at 300
        // scrolls by 40.
        m_scroll->scrollByUser(value - m_scroll->top());
    });
    // The chat's news comes through its feed: the control's when it follows
    // this chat, else one of the view's own (a thread, a call's chat, a
    // view made alone).
    ChatFeed* feed = control.feed();
    // The control's feed is used only if it has both the same chat and the same store. A feed made
    // here is this view's child and goes with it; the control's is merely borrowed.
    if (!feed || feed->chatId() != m_agentId || feed->store() != &m_store)
        feed = new ChatFeed(m_store, m_agentId, this);
    connect(feed, &ChatFeed::rowsChanged, this, [this](const RowsChange& change) {
        // The change's range counts rows of the main line, while the layouts hold the thread's
        // rows when one is open, so applying it would touch the wrong rows.
        if (!m_threadRoot)
            m_follower->follow(change);
    });
    connect(feed, &ChatFeed::threadRowsChanged, this, [this] {
        if (!m_threadRoot)
            return;
        // The exchange reads the flag and clears it in one step, so only the first change after a
        // thread was opened takes the path below. Later ones carry no range and are followed as a
        // reset.
        if (!std::exchange(m_threadRowsAwaited, false)) {
            m_follower->follow(RowsChange::reset());
            return;
        }
        // The thread's first rows: read as a thread just opened.
        m_follower->forgetChat();
        // The reload has to precede landInThread, which can only scroll to a message whose row is
        // already there.
        m_follower->reload();
        landInThread();
    });
    connect(feed, &ChatFeed::runFlagsChanged, this, [this](const QStringList& entryIds) {
        if (m_threadRoot)
            return;
        m_layouts->reflag(entryIds);
        relayout();
    });
    connect(feed, &ChatFeed::openThreadChanged, this, &TranscriptView::onOpenThreadChanged);
    // How the agents the rows draw look: a change lays the rows out again.
    const auto looks = [this](const std::optional<QString>& id) {
        // An id checks that one agent, nullopt all of them. The relayout is skipped when
        // noteAgentLooks reports no change, so news that alters nothing drawn costs little.
        if (m_layouts->noteAgentLooks(m_parts.rows.roster, id))
            relayout();
    };
    // Called once now to note the looks as they stand, which gives later news something to be
    // compared with.
    looks(std::nullopt);
    // looks is a local, so the callbacks take a copy of it; a reference would dangle once
    // followChat returns.
    m_parts.rows.roster.onAgentChanged(this, [looks](const QString& id) { looks(id); });
    m_parts.rows.roster.onAgentsChanged(this, [looks] { looks(std::nullopt); });
    connect(feed, &ChatFeed::agentChanged, this, &TranscriptView::refreshActivity);
    connect(feed, &ChatFeed::agentsChanged, this, &TranscriptView::refreshActivity);
    connect(feed, &ChatFeed::stepChanged, this, &TranscriptView::refreshActivity);
    connect(feed, &ChatFeed::localAskChanged, this, &TranscriptView::refreshActivity);
    m_parts.rows.computers.onComputersChanged(this, [this] { relayout(); });
    connect(&control, &ChatControl::bannerHeightChanged, this, [this] { relayout(); });
    // This height enters the scroller's room and the place of the jump button, so both have to be
    // worked out again.
    connect(&control, &ChatControl::composerHeightChanged, this, [this] { relayout(); });
    connect(&control, &ChatControl::jumpChanged, this, [this] {
        // The signal can also mean that the jump was cleared; then there is no row to go to and
        // the view stays where it is.
        if (m_control.jump())
            m_scroll->jumpTo(m_control.jump()->id);
    });
    connect(&control, &ChatControl::revealChanged, this, [this] {
        if (m_control.reveal())
            m_scroll->jumpTo(m_control.reveal()->id);
    });
    // The signal does not carry the previous value, so it is kept here between calls, shared
    // because a lambda's plain copy would be const. When lit goes from a to b, the painter is
    // handed (a, b) and b is stored; when it is then cleared, it gets (b, none).
    auto lit = std::make_shared<std::optional<QString>>(control.lit());
    connect(&control, &ChatControl::litChanged, this, [this, lit] {
        m_painter->litChanged(*lit, m_control.lit());
        *lit = m_control.lit();
        viewport()->update();
    });
    // A peek moves rows sideways without changing heights, so no relayout is needed: placeWidgets
    // shifts the person's cards by it, and the repaint does the painted rows.
    connect(m_peek, &PeekCatcher::moved, this, [this] {
        m_widgets->placeWidgets();
        viewport()->update();
    });
    connect(m_slot, &ActivitySlot::heightChanged, this, [this] { relayout(); });
    // Nothing is dropped from the cache first: layouts are kept by look as well as by row and
    // width, so those of the old look are not found for the new one.
    connect(&m_theme, &Theme::lookChanged, this, [this] { relayout(); });
}

// --- What the view answers for its parts -------------------------------------

bool TranscriptView::pinned() const { return m_scroll->pinned(); }
int TranscriptView::unseen() const { return m_scroll->unseen(); }
void TranscriptView::scrollToEnd() { m_scroll->scrollToEnd(); }
void TranscriptView::scrollByUser(double dy) { m_scroll->scrollByUser(dy); }
double TranscriptView::scrollTop() const { return m_scroll->top(); }
double TranscriptView::contentHeight() const { return m_scroll->contentHeight(); }
std::optional<QRectF> TranscriptView::rowRect(const QString& rowId) const { return m_scroll->rowRect(rowId); }
qsizetype TranscriptView::layoutCount() const { return m_layouts->layoutCount(); }
const QList<ChatRow>& TranscriptView::rows() const { return m_layouts->rows(); }
std::optional<double> TranscriptView::rowTime(qsizetype index) const { return m_layouts->rowTime(index); }
bool TranscriptView::isEntering(const QString& rowId) const { return m_painter->isEntering(rowId); }
QWidget* TranscriptView::rowWidget(const QString& rowId) const { return m_widgets->rowWidget(rowId); }
std::optional<QRectF> TranscriptView::rowContentRect(const QString& rowId) { return m_input->rowContentRect(rowId); }
QString TranscriptView::rowAccessibleText(const QString& rowId) { return m_reader->spokenRow(rowId); }
const QString& TranscriptView::focusRow() const { return m_input->focusRow(); }
void TranscriptView::setFocusRow(const QString& rowId) { m_input->setFocusRow(rowId); }
QList<qsizetype> TranscriptView::rowsOnScreen() const { return m_input->rowsOnScreen(); }
void TranscriptView::openRow(const QString& rowId) { m_input->openRow(rowId); }
void TranscriptView::showRowMenu(const QString& rowId) { m_input->showRowMenu(rowId); }
QRect TranscriptView::bubbleSpot(const QString& rowId) { return m_input->bubbleSpot(rowId); }

// Gives null for an unknown id. The caller does not own the layout and should not hold on to it,
// since remeasure and relayoutRow drop a row's cached one.
const RowLayout* TranscriptView::rowLayout(const QString& rowId)
{
    const qsizetype index = m_layouts->indexOf(rowId);
    return index < 0 ? nullptr : m_layouts->layoutFor(index);
}

QString TranscriptView::listName() const { return m_reader->listName(accessibleName()); }
qsizetype TranscriptView::accessibleCount() const { return m_reader->accessibleCount(); }
AccessibleRows::Entry TranscriptView::accessibleEntry(qsizetype index) const { return m_reader->accessibleEntry(index); }
qsizetype TranscriptView::partCount(const QString& row) const { return m_reader->partCount(row); }
// A part is named by its place alone, so the third part of any row is "2" and is unique only
// together with its row. The string is never empty, which keeps parts apart from the row itself,
// whose key has an empty part.
QString TranscriptView::partId(const QString&, qsizetype index) const { return QString::number(index); }
bool TranscriptView::holds(const Key& key) const { return m_reader->holds(key); }
QAccessible::Role TranscriptView::elementRole(const Key& key) const { return m_reader->elementRole(key); }
QRect TranscriptView::elementRect(const Key& key) const { return m_reader->elementRect(key); }
QAccessible::State TranscriptView::elementState(const Key& key) const { return m_reader->elementState(key); }
QStringList TranscriptView::elementActions(const Key& key) const { return m_reader->elementActions(key); }
std::optional<AccessibleRows::Key> TranscriptView::focusKey() const { return m_reader->focusKey(); }

// The kind says which text is wanted, such as the name or the description, so one element can be
// asked several times.
QString TranscriptView::elementText(const Key& key, QAccessible::Text kind) const
{
    return m_reader->elementText(key, kind);
}

// The reader can reach back through the Asks it was given in makeParts, for example to openRow or
// showRowMenu, so an action may move the focus or open a menu before this returns.
void TranscriptView::doElementAction(const Key& key, const QString& action)
{
    m_reader->doElementAction(key, action);
}

QStringList TranscriptView::elementKeys(const Key& key, const QString& action) const
{
    return m_reader->elementKeys(key, action);
}

} // namespace pelmar
