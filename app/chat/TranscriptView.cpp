#include "app/chat/TranscriptView.h"

#include "app/chat/private/ActivitySlot.h"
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
#include "app/render/TranscriptSelection.h"
#include "app/state/ChatControl.h"
#include "app/ui/FrameTicks.h"
#include "app/ui/Theme.h"
#include "core/agents/ActivityLine.h"
#include "core/base/Clock.h"
#include "core/localexec/LocalAsk.h"
#include "core/store/AgentRoster.h"
#include "core/store/ChatBook.h"
#include "core/store/ComputerStore.h"

#include <QContextMenuEvent>
#include <QHideEvent>
#include <QMouseEvent>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QWheelEvent>

#include <cmath>

// The view: its events handed to its parts, laying out, and the chat's own
// state the rows are laid out from. The parts are made and wired to the
// chat in TranscriptWiring.cpp.

namespace pelmar {

TranscriptView::~TranscriptView() = default;

void TranscriptView::setFind(const std::optional<FindOnScreen>& find)
{
    if (m_find == find)
        return;
    const std::optional<FindOnScreen> old = m_find;
    m_find = find;
    // Only the rows the marks touch are laid out again.
    for (const std::optional<FindOnScreen>& side : {old, find}) {
        if (side && side->current)
            m_layouts->dropCached(side->current->rowId);
    }
    if (!old || !find || old->needle != find->needle) {
        for (const ChatRow& row : m_layouts->rows()) {
            if (row.is<ChatRow::Notice>() || row.is<Bubble>())
                m_layouts->dropLayout(row.id());
        }
    }
    relayout();
}

QList<ChatRow> TranscriptView::readRows() const
{
    return m_threadRoot ? m_parts.rows.chats.threadRows(m_agentId) : m_parts.rows.chats.rows(m_agentId);
}

void TranscriptView::refreshDerived()
{
    m_layouts->resetTimes();
    // The selection reads the rows only to copy what it chose: it holds
    // them while it is made, and the view's own copy stays its own.
    if (m_selection->active())
        m_selection->rows = m_layouts->rows();
}

void TranscriptView::onOpenThreadChanged()
{
    const std::optional<QString> root = m_parts.rows.chats.openThread(m_agentId);
    if (root == m_threadRoot)
        return;
    m_threadRoot = root;
    m_selection->clear();
    m_scroll->stop();
    m_painter->clearEntrances();
    // The store tells of the open thread before it lays out its rows.
    m_threadRowsAwaited = root.has_value();
    m_follower->reload();
    if (m_threadRowsAwaited) {
        m_scroll->setPinned(true);
        relayout();
        return;
    }
    landInThread();
}

void TranscriptView::landInThread()
{
    const std::optional<QString> pending = m_control.jumpAfterThread();
    m_control.setJumpAfterThread(std::nullopt);
    if (pending && m_layouts->indexOf(*pending) >= 0) {
        m_control.jumpTo(*pending);
        return;
    }
    m_scroll->setPinned(true);
    relayout();
}

void TranscriptView::refreshActivity()
{
    const AgentRoster& roster = m_parts.rows.roster;
    const Agent* agent = roster.agent(m_agentId);
    const bool wasGroup = m_agent && m_agent->isGroup;
    m_agent = agent ? std::optional<Agent>(*agent) : std::nullopt;
    std::optional<ActivityLine> line;
    if (agent && !m_parts.rows.chats.localAsk(m_agentId)) {
        line = ActivityLine::forAgent(*agent, [&roster](const QString& id) -> std::optional<QString> {
            const Agent* named = roster.agent(id);
            return named ? std::optional<QString>(named->name) : std::nullopt;
        });
    }
    m_slot->setInput(m_agent, line);
    const bool isGroup = m_agent && m_agent->isGroup;
    if (isGroup != wasGroup)
        m_layouts->forgetAll();
    m_layouts->setLineShown(line.has_value());
    relayout();
}

RowInput TranscriptView::inputFor(qsizetype index) const
{
    const TranscriptLayouts& layouts = *m_layouts;
    const ChatRow& row = layouts.at(index);
    const QString& id = row.id();
    // Only a quote asks which bubbles the chat shows, and only of the one
    // it quotes: the row is told of that one alone.
    const Bubble* bubble = row.get<Bubble>();
    m_quotedShown.clear();
    if (bubble && bubble->quote && bubble->replyTo && layouts.showsBubble(*bubble->replyTo, index - 1))
        m_quotedShown.insert(*bubble->replyTo);
    const RunFlags runs = m_threadRoot ? RunFlags{} : m_parts.rows.chats.runFlagsOf(m_agentId, id);
    RowInput input{row, m_agentId, m_agent && m_agent->isGroup, runs,
                   index == layouts.size() - 1 && layouts.lineShown(), std::nullopt, m_threadRoot, m_quotedShown,
                   m_scroll->contentWidthPt(), m_theme.look(), std::nullopt, m_clock.now(), m_host.get(), m_selection};
    if (bubble) {
        const QHash<QString, qint64>& counts = layouts.threadCounts();
        if (const auto it = counts.constFind(id); it != counts.cend())
            input.threadCount = it.value();
    }
    if (m_find) {
        input.find = FindMarks{m_find->needle, std::nullopt};
        if (m_find->current && m_find->current->rowId == id)
            input.find->current = int(m_find->current->occurrence);
    }
    return input;
}

// --- Geometry ---------------------------------------------------------------

double TranscriptView::topInset() const
{
    const Look& look = m_theme.look();
    double points = m_threadRoot ? Transcript::threadHeaderInset : Transcript::headerInset;
    if (m_parts.rows.computers.diskPressureLevel())
        points += m_control.bannerHeight();
    return look.pt(points);
}

// The width rows are laid out for: the view's own, whether or not the
// scroll bar shows. The bar stands in the right gutter (never narrower
// than it), so its coming and going re-lays nothing and never reads as a
// resize of the window.
double TranscriptView::columnWidth() const
{
    // The scroll area works this out from its bars' size hints, through
    // the style, each time it is asked, and a frame asks many times; with
    // no frame and no bar that takes room, only the view's size moves it.
    if (m_columnFor != size()) {
        m_columnFor = size();
        m_column = maximumViewportSize().width();
    }
    return m_column;
}

// --- Laying out -------------------------------------------------------------

void TranscriptView::relayout(std::optional<bool> priorPinned)
{
    // A view never shown has no size of its own yet: it is laid out once it
    // shows, at the size it shows at.
    if (!m_everShown && !isVisible())
        return;
    const Look& look = m_theme.look();
    TranscriptScroller& scroll = *m_scroll;
    m_layouts->fitWidth();
    // The rows within a screen of the view are measured, twice: the first
    // measures move the top the second measures from.
    const double view = viewport()->height();
    for (int pass = 0; pass < 2; ++pass) {
        scroll.place();
        m_layouts->measureBetween(scroll.top() - view - scroll.topInset(), scroll.top() + 2 * view - scroll.topInset());
    }
    scroll.place();

    scroll.applyPinRule(priorPinned.value_or(scroll.pinned()));

    // Layouts far from the view are let go; their heights stay.
    m_layouts->releaseOutside(scroll.top() - 2 * view - scroll.topInset(), scroll.top() + 3 * view);

    // Setting the range can show or hide the bar, which resizes the
    // viewport and lays out again from inside here: the flag is restored,
    // not cleared, so the value set below never reads as the user's.
    const QScopedValueRollback settingBar(m_settingBar, true);
    QScrollBar* bar = verticalScrollBar();
    bar->setRange(0, int(std::ceil(scroll.maxTop())));
    bar->setPageStep(int(view));
    bar->setSingleStep(look.px(20));
    bar->setValue(int(std::round(scroll.top())));

    m_widgets->reportFrames(*m_selection);
    m_widgets->placeWidgets();
    m_widgets->placeDrawings();
    m_widgets->placeOverlays();
    if (scroll.animating() || m_painter->moving())
        m_frames->start();
    m_painter->repaintChanged();
}

void TranscriptView::settle()
{
    const TranscriptPainter::Frame frame(*m_painter);
    relayout();
}

void TranscriptView::tick()
{
    m_painter->step();
    {
        const TranscriptPainter::Frame frame(*m_painter);
        relayout();
    }
    if (!m_scroll->animating() && !m_painter->moving() && !m_widgets->toEndMoving())
        m_frames->stop();
}

// --- Events -----------------------------------------------------------------

void TranscriptView::paintEvent(QPaintEvent* event)
{
    m_painter->paint(event);
}

void TranscriptView::showEvent(QShowEvent* event)
{
    QAbstractScrollArea::showEvent(event);
    if (!std::exchange(m_everShown, true))
        relayout();
}

void TranscriptView::hideEvent(QHideEvent* event)
{
    QAbstractScrollArea::hideEvent(event);
    m_painter->dropKept();
    // Leaving the chat ends its selection; a minimised window keeps it.
    if (!event->spontaneous())
        m_selection->clear();
}

void TranscriptView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    relayout();
}

void TranscriptView::scrollContentsBy(int, int)
{
    // The view places everything itself from where the scroller stands.
}

bool TranscriptView::viewportEvent(QEvent* event)
{
    // The viewport's children are made before the parts.
    if (m_input && m_input->pointerEvent(event))
        return true;
    if (event->type() == QEvent::Wheel) {
        wheelEvent(static_cast<QWheelEvent*>(event));
        return true;
    }
    return QAbstractScrollArea::viewportEvent(event);
}

void TranscriptView::wheelEvent(QWheelEvent* event)
{
    m_scroll->wheel(*event);
}

// A press and a drag of 3 pt or more over the rows chooses text across
// messages; a click without a drag ends the selection. Rows with controls
// keep their own clicks.
void TranscriptView::mousePressEvent(QMouseEvent* event)
{
    if (!m_input->mousePress(event))
        QAbstractScrollArea::mousePressEvent(event);
}

void TranscriptView::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_input->mouseMove(event))
        QAbstractScrollArea::mouseMoveEvent(event);
}

void TranscriptView::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_input->mouseRelease(event))
        QAbstractScrollArea::mouseReleaseEvent(event);
}

void TranscriptView::keyPressEvent(QKeyEvent* event)
{
    if (!m_input->keyPress(event))
        QAbstractScrollArea::keyPressEvent(event);
}

void TranscriptView::focusInEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusInEvent(event);
    m_input->focusIn();
}

void TranscriptView::focusOutEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusOutEvent(event);
    m_input->focusOut();
}

void TranscriptView::contextMenuEvent(QContextMenuEvent* event)
{
    if (!m_input->contextMenu(event))
        QAbstractScrollArea::contextMenuEvent(event);
}

bool TranscriptView::focusNextPrevChild(bool next)
{
    return m_input->focusNextPrev(next) || QAbstractScrollArea::focusNextPrevChild(next);
}

} // namespace pelmar

#include "moc_TranscriptView.cpp"
