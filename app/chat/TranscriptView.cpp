#include "app/chat/TranscriptView.h"

#include "app/chat/private/ActivitySlot.h"
#include "app/chat/private/KeptBands.h"
#include "app/chat/private/TimePeek.h"
#include "app/chat/private/ToldCards.h"
#include "app/chat/private/TranscriptLayouts.h"
#include "app/chat/private/TranscriptScroller.h"
#include "app/render/DrawingSlots.h"
#include "app/render/TranscriptSelection.h"
#include "app/state/ChatControl.h"
#include "app/state/ChatFeed.h"
#include "app/state/KeyHooks.h"
#include "app/ui/AccessibleList.h"
#include "app/ui/Controls.h"
#include "app/ui/FocusReturn.h"
#include "app/ui/FocusRing.h"
#include "app/ui/FrameTicks.h"
#include "app/ui/Icons.h"
#include "app/ui/Theme.h"
#include "app/ui/ThumbScrollBar.h"
#include "core/agents/ActivityLine.h"
#include "core/base/Clock.h"
#include "core/common/ChatCalendar.h"
#include "core/common/DateWording.h"
#include "core/localexec/LocalAsk.h"
#include "core/store/AgentRoster.h"
#include "core/store/ChatBook.h"
#include "core/store/ComputerStore.h"
#include "core/transcript/RowWording.h"

#include <QLocale>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

// The view's rows: the button to the end, the view's making, and its copy
// of the rows following the store's changes. Where the rows stand and how
// the view scrolls is in TranscriptScroll.cpp, placing and painting them in
// TranscriptPaint.cpp, the pointer in TranscriptInput.cpp.

namespace pelmar {

// --- ToEndButton ------------------------------------------------------------

ToEndButton::ToEndButton(Theme& theme, QWidget* parent) : QAbstractButton(parent), m_theme(theme)
{
    setObjectName(QStringLiteral("toEndButton"));
    setHandCursor(this);
    setToolTip(tr("Jump to latest"));
    setAccessibleName(tr("Jump to latest"));
    connect(&theme, &Theme::lookChanged, this, [this] {
        updateGeometry();
        update();
    });
}

void ToEndButton::setCount(int count)
{
    if (m_count == count)
        return;
    m_count = count;
    setAccessibleDescription(accessibleValue());
    update();
}

QString ToEndButton::accessibleValue() const
{
    return Transcript::unseenWords(m_count);
}

void ToEndButton::setLook(const Transcript::ToEndLook& look)
{
    if (m_look == look)
        return;
    m_look = look;
    update();
}

QSize ToEndButton::sizeHint() const
{
    const Look& look = m_theme.look();
    // Room for the badge that stands out of the disc's corner.
    return {look.px(36 + 12), look.px(36 + 8)};
}

void ToEndButton::paintEvent(QPaintEvent*)
{
    const Look& look = m_theme.look();
    if (m_look.opacity <= 0)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF disc(0, look.pt(8), look.pt(36), look.pt(36));
    // Coming and going, it fades and grows from 0.6 about the disc's centre.
    painter.setOpacity(m_look.opacity);
    painter.translate(disc.center());
    painter.scale(m_look.scale, m_look.scale);
    painter.translate(-disc.center());
    QPainterPath circle;
    circle.addEllipse(disc);
    paintGlassSurface(painter, circle, look);
    const qreal symbol = look.pt(14);
    Icons::paint(painter, QRectF(disc.center().x() - symbol / 2, disc.center().y() - symbol / 2, symbol, symbol),
                 u"chevron.down", look.symbolInk());
    if (m_count <= 0)
        return;
    const QString text = QLocale().toString(m_count);
    const QFont font = look.font(11, QFont::DemiBold);
    const QFontMetricsF metrics(font);
    const qreal w = std::max(look.pt(18), metrics.horizontalAdvance(text) + look.pt(10));
    const qreal h = look.pt(18);
    const QRectF badge(disc.right() + look.pt(4) - w, disc.top() - look.pt(4) - h / 2 + look.pt(4), w, h);
    QPainterPath capsule;
    capsule.addRoundedRect(badge, h / 2, h / 2);
    painter.fillPath(capsule, look.accentFill());
    painter.setFont(font);
    painter.setPen(look.yoursText);
    painter.drawText(badge, Qt::AlignCenter, text);
}

// --- TranscriptView ---------------------------------------------------------

TranscriptView::TranscriptView(TranscriptParts parts, const TranscriptRows& kinds, ChatControl& control,
                               QString agentId, QWidget* parent)
    : QAbstractScrollArea(parent), m_parts(std::move(parts)), m_theme(m_parts.rows.theme), m_clock(m_parts.rows.clock),
      m_store(m_parts.rows.store), m_control(control), m_kinds(kinds), m_agentId(std::move(agentId)),
      m_toldCards(std::make_unique<ToldCards>()), m_kept(std::make_unique<KeptBands>())
{
    m_layouts = std::make_unique<TranscriptLayouts>(
        m_theme, m_kinds,
        TranscriptLayouts::Reads{[this] { return m_scroll->contentWidth(); },
                                 [this] { return m_scroll->contentWidthPt(); },
                                 [this](qsizetype index) { return inputFor(index); },
                                 [this] { return Transcript::entryTimes(m_parts.rows.chats.transcript(m_agentId)); }});
    m_scroll = std::make_unique<TranscriptScroller>(
        m_theme, m_clock, *m_layouts,
        TranscriptScroller::Room{[this] { return double(viewport()->height()); },
                                 [this] { return columnWidthPx(); },
                                 [this] { return topInsetPx(); },
                                 [this] { return m_theme.look().pt(m_control.composerHeight() + 28); },
                                 [this] { return m_theme.look().pt(m_slot->heightPt()); }},
        TranscriptScroller::Asks{[this](std::optional<bool> prior) { relayout(prior); },
                                 [this] { placeOverlays(); },
                                 [this](int unseen) { m_toEnd->setCount(unseen); }});
    setObjectName(QStringLiteral("transcript"));
    setFrameShape(QFrame::NoFrame);
    FocusRing::drawOwnRing(this);
    // Closing a viewer opened from a row gives the keyboard back to the
    // row when the keys had brought it there, and to the composer after a
    // click.
    FocusReturn::markReturnByKeysOnly(this);
    AccessibleList::install();
    followKeyboardIntoRows();
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBar(new ThumbScrollBar(Qt::Vertical, this));
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setAutoFillBackground(false);
    // Every paint fills what it paints: the view's own pixels can be moved
    // when it scrolls.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    m_host = std::make_unique<RowHost>(RowHost{m_parts.rows, control, {}, this, {}, {}, {}, {}});
    m_host->remeasure = [this](const QString& rowId) {
        const qsizetype index = indexOf(rowId);
        if (index < 0)
            return;
        dropCached(rowId);
        m_layouts->heights().forget(index);
        relayout();
        viewport()->update();
    };
    m_selection = new TranscriptSelection(this);
    connect(m_selection, &TranscriptSelection::changed, this, [this] {
        // Message texts mark their words for the selection only while one
        // is made: rows are laid out again when that flips.
        if (m_selection->active() != m_layouts->selecting()) {
            const bool selecting = m_selection->active();
            m_layouts->setSelecting(selecting);
            m_selection->rows = selecting ? m_layouts->rows() : QList<ChatRow>();
            relayout();
            return;
        }
        viewport()->update();
    });
    // The window's Ctrl+C copies whichever transcript's selection is the
    // current one.
    m_parts.keys.copyTranscriptSelection = [](QWidget* focus) {
        return TranscriptSelection::copyCurrent(focus);
    };
    m_host->relayoutRow = [this](const QString& rowId) {
        dropCached(rowId);
        const qsizetype index = indexOf(rowId);
        if (index >= 0) {
            m_layouts->heights().forget(index);
            layoutFor(index);
        }
        relayout();
    };
    viewport()->setMouseTracking(true);

    // Rows lay their drawings out at the heights the pages report and
    // paint their pictures; a drawing that failed goes back to its text.
    m_drawings = new DrawingSlots(viewport(), this);
    m_host->drawings = &m_drawings->memory();
    connect(m_drawings, &DrawingSlots::settled, this, [this](const QString& rowId) { m_host->relayoutRow(rowId); });
    connect(m_drawings, &DrawingSlots::drawn, viewport(), qOverload<>(&QWidget::update));
    m_slot = new ActivitySlot(m_parts.activity, viewport());
    m_toEnd = new ToEndButton(m_theme, viewport());
    m_toEnd->hide();
    connect(m_toEnd, &QAbstractButton::clicked, this, &TranscriptView::scrollToEnd);
    m_peek = new PeekCatcher(m_parts.peek, control, this);
    m_frames = new FrameTicks(this);
    connect(m_frames, &FrameTicks::frame, this, &TranscriptView::tick);

    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        if (m_settingBar)
            return;
        scrollByUser(value - m_scroll->top());
    });
    // The chat's news comes through its feed: the control's when it follows
    // this chat, else one of the view's own (a thread, a call's chat, a
    // view made alone).
    ChatFeed* feed = control.feed();
    if (!feed || feed->chatId() != m_agentId || feed->store() != &m_store)
        feed = new ChatFeed(m_store, m_agentId, this);
    connect(feed, &ChatFeed::rowsChanged, this, [this](const RowsChange& change) {
        if (!m_threadRoot)
            onRowsChanged(change);
    });
    connect(feed, &ChatFeed::threadRowsChanged, this, [this] {
        if (!m_threadRoot)
            return;
        if (!std::exchange(m_threadRowsAwaited, false)) {
            onRowsChanged(RowsChange::reset());
            return;
        }
        // The thread's first rows: read as a thread just opened.
        m_rowsKey.clear();
        reloadRows();
        landInThread();
    });
    connect(feed, &ChatFeed::runFlagsChanged, this, [this](const QStringList& entryIds) {
        if (!m_threadRoot)
            onRunFlagsChanged(entryIds);
    });
    connect(feed, &ChatFeed::openThreadChanged, this, &TranscriptView::onOpenThreadChanged);
    noteAgentLooks(std::nullopt);
    m_parts.rows.roster.onAgentChanged(this, [this](const QString& id) { noteAgentLooks(id); });
    m_parts.rows.roster.onAgentsChanged(this, [this] { noteAgentLooks(std::nullopt); });
    connect(feed, &ChatFeed::agentChanged, this, &TranscriptView::refreshActivity);
    connect(feed, &ChatFeed::agentsChanged, this, &TranscriptView::refreshActivity);
    connect(feed, &ChatFeed::stepChanged, this, &TranscriptView::refreshActivity);
    connect(feed, &ChatFeed::localAskChanged, this, &TranscriptView::refreshActivity);
    m_parts.rows.computers.onComputersChanged(this, [this] { relayout(); });
    connect(&control, &ChatControl::bannerHeightChanged, this, [this] { relayout(); });
    connect(&control, &ChatControl::composerHeightChanged, this, [this] { relayout(); });
    connect(&control, &ChatControl::jumpChanged, this, [this] {
        if (m_control.jump())
            m_scroll->jumpTo(m_control.jump()->id);
    });
    connect(&control, &ChatControl::revealChanged, this, [this] {
        if (m_control.reveal())
            m_scroll->jumpTo(m_control.reveal()->id);
    });
    auto lit = std::make_shared<std::optional<QString>>(control.lit());
    connect(&control, &ChatControl::litChanged, this, [this, lit] {
        if (!m_control.lit() && *lit) {
            m_litFading = *lit;
            m_litFadeStart = m_clock.uptimeNs();
            m_frames->start();
        } else if (m_control.lit()) {
            m_litFading.reset();
        }
        *lit = m_control.lit();
        viewport()->update();
    });
    connect(m_peek, &PeekCatcher::moved, this, [this] {
        placeWidgets();
        viewport()->update();
    });
    connect(m_slot, &ActivitySlot::heightChanged, this, [this] { relayout(); });
    connect(&m_theme, &Theme::lookChanged, this, [this] { relayout(); });

    m_threadRoot = m_parts.rows.chats.openThread(m_agentId);
    reloadRows();
    refreshActivity();
}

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
            dropCached(side->current->rowId);
    }
    if (!old || !find || old->needle != find->needle) {
        for (const ChatRow& row : m_layouts->rows()) {
            if (row.is<ChatRow::Notice>() || row.is<Bubble>())
                m_layouts->dropLayout(row.id());
        }
    }
    relayout();
}

// --- Rows -------------------------------------------------------------------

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

QString TranscriptView::arrivalsKey() const
{
    return Transcript::arrivalKey(m_agentId, m_threadRoot);
}

void TranscriptView::noteArrivalsBaseline()
{
    if (m_arrivalsNoted)
        return;
    m_arrivalsNoted = true;
    m_arrivalsBrought.clear();
    m_arrivals.note(m_layouts->rows(), {}, arrivalsKey(), m_scroll->pinned(), secondsSince(0));
}

void TranscriptView::reloadRows()
{
    m_layouts->relaidAll();
    const QList<ChatRow>& rows = m_layouts->rows();
    const QString oldLast = rows.isEmpty() ? QString() : rows.constLast().id();
    const QString key = arrivalsKey();
    const bool sameChat = key == m_rowsKey;
    if (!sameChat) {
        // The row under the pointer goes with the list it was in, though
        // the next may show it too (a thread shows its first message).
        leaveRow();
        // Another chat or thread: its rows count as seen once it changes.
        m_rowsKey = key;
        m_arrivals.restart();
        m_arrivalsNoted = false;
    } else if (!rows.isEmpty()) {
        noteArrivalsBaseline();
    }
    m_seriesLast.reset();
    m_seriesIdsChanged = false;
    m_patch.reset();
    const QHash<QString, qint64> countsBefore = m_layouts->threadCounts();
    if (sameChat)
        m_heard.settle();
    m_layouts->assign(readRows());
    // Read again whole: any of them may be new to the arrivals.
    m_arrivalsBrought.clear();
    if (sameChat && m_arrivalsNoted) {
        m_arrivalsBrought.reserve(rows.size());
        for (const ChatRow& row : rows)
            m_arrivalsBrought.append(row.id());
    }
    m_layouts->dropRecounted(countsBefore);
    refreshDerived();
    m_layouts->guessAll();
    tellArrivals(!sameChat);
    finishRowsChange(oldLast, sameChat && m_arrivalsNoted);
}

// The store announces a rebuild as a series of changes after its list is
// already the new one: the view's own rows and heights follow each change
// in place, rows taken from the store's list by the change's range, and the
// series ends once the two lists line up again.
void TranscriptView::onRowsChanged(const RowsChange& change)
{
    // The rows are changed in place below.
    m_heard.settle();
    TranscriptLayouts& layouts = *m_layouts;
    const QHash<QString, qint64> countsBefore = layouts.threadCounts();
    const QList<ChatRow> fresh = readRows();
    const qsizetype held = layouts.size();
    bool ok = change.first >= 0 && change.count >= 0 && layouts.heights().size() == held;
    const QString last = held ? layouts.rows().constLast().id() : QString();
    switch (change.kind) {
    case RowsChange::Kind::inserted:
        ok = ok && change.first <= held && change.first + change.count <= fresh.size();
        if (ok && change.count > 0) {
            noteArrivalsBaseline();
            if (!m_seriesLast)
                m_seriesLast = last;
            layouts.insert(change.first, fresh, change.count);
            for (qsizetype i = change.first; i < change.first + change.count; ++i)
                m_arrivalsBrought.append(layouts.at(i).id());
            m_seriesIdsChanged = true;
        }
        break;
    case RowsChange::Kind::removed:
        ok = ok && change.first + change.count <= held;
        if (ok && change.count > 0) {
            noteArrivalsBaseline();
            if (!m_seriesLast)
                m_seriesLast = last;
            layouts.remove(change.first, change.count);
            m_seriesIdsChanged = true;
        }
        break;
    case RowsChange::Kind::replaced:
        ok = ok && change.first < held && change.first < fresh.size();
        if (ok) {
            const qsizetype at = change.first;
            const QString& before = layouts.at(at).id();
            const bool same = before == fresh[at].id();
            if (!same) {
                noteArrivalsBaseline();
                m_seriesIdsChanged = true;
                m_arrivalsBrought.append(fresh[at].id());
            }
            if (!m_seriesLast)
                m_seriesLast = last;
            layouts.keepBefore(before, same);
            layouts.replace(at, fresh[at]);
            m_replaced.append(at);
        }
        break;
    case RowsChange::Kind::reset:
        ok = false;
        break;
    }
    if (!ok) {
        m_replaced.clear();
        layouts.takeUnchanged({});
        reloadRows();
        return;
    }
    if (layouts.size() != fresh.size())
        return;
    for (const QString& root : layouts.dropRecounted(countsBefore)) {
        if (const qsizetype at = indexOf(root); at >= 0 && !m_replaced.contains(at))
            m_replaced.append(at);
    }
    const QString oldLast = m_seriesLast.value_or(last);
    const bool idsChanged = std::exchange(m_seriesIdsChanged, false);
    m_seriesLast.reset();
    refreshDerived();
    const QList<qsizetype> replaced = std::exchange(m_replaced, {});
    VirtualRows& heights = layouts.heights();
    // One row patched alone: it is the only one painted again unless more
    // moves.
    if (replaced.size() == 1 && !idsChanged) {
        const qsizetype at = replaced.constFirst();
        m_patch = Patch{at, m_scroll->top(), rowTop(at), heights.height(at), 0, 0, heights.changes()};
    }
    for (const qsizetype at : replaced) {
        const bool wasMeasured = heights.measured(at);
        heights.setEstimate(at, heightFor(at));
        if (wasMeasured)
            layoutFor(at);
    }
    // The part of the row that paints as before is left as it is.
    const double unchanged = layouts.takeUnchanged(m_patch ? layouts.at(m_patch->row).id() : QString());
    if (m_patch) {
        m_patch->changes = heights.changes();
        m_patch->unchanged = unchanged;
    }
    tellArrivals(false);
    finishRowsChange(oldLast, idsChanged);
}

void TranscriptView::finishRowsChange(const QString& oldLast, bool idsChanged)
{
    const double now = secondsSince(0);
    if (idsChanged) {
        const QSet<QString> entering = m_arrivals.note(m_layouts->rows(), std::exchange(m_arrivalsBrought, {}),
                                                       arrivalsKey(), m_scroll->pinned(), now);
        for (const QString& id : entering) {
            if (!m_enteredAt.contains(id)) {
                m_enteredAt.insert(id, now);
                // Stamps, dividers, exchanges and routines show at once.
                if (const qsizetype index = indexOf(id); index >= 0 && TranscriptRow::enters(m_layouts->at(index)))
                    m_entranceStart.insert(id, -1);
            }
        }
    }
    for (auto it = m_enteredAt.begin(); it != m_enteredAt.end();) {
        if (now - it.value() < Transcript::enteringSeconds)
            ++it;
        else
            it = m_enteredAt.erase(it);
    }
    // Walked on every change: the room of a chat's worth of rows that
    // entered at once goes with them.
    if (m_enteredAt.isEmpty())
        m_enteredAt = {};
    else if (m_enteredAt.capacity() > 8 * m_enteredAt.size() + 64)
        m_enteredAt.squeeze();
    relayout();
    m_scroll->rowsAdded(oldLast);
}

bool TranscriptView::isEntering(const QString& rowId) const
{
    const auto it = m_enteredAt.constFind(rowId);
    return it != m_enteredAt.cend() && secondsSince(0) - it.value() < Transcript::enteringSeconds;
}

void TranscriptView::onRunFlagsChanged(const QStringList& entryIds)
{
    // Only the rows whose flags changed are laid out again: a bubble's row
    // carries its entry's id.
    for (const QString& id : entryIds) {
        dropCached(id);
        if (const qsizetype at = indexOf(id); at >= 0 && m_layouts->heights().measured(at))
            m_layouts->heights().setEstimate(at, heightFor(at));
    }
    relayout();
}

void TranscriptView::onOpenThreadChanged()
{
    const std::optional<QString> root = m_parts.rows.chats.openThread(m_agentId);
    if (root == m_threadRoot)
        return;
    m_threadRoot = root;
    m_selection->clear();
    m_scroll->stop();
    m_enteredAt.clear();
    m_entranceStart.clear();
    // The store tells of the open thread before it lays out its rows.
    m_threadRowsAwaited = root.has_value();
    reloadRows();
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
    if (pending && indexOf(*pending) >= 0) {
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

qsizetype TranscriptView::indexOf(const QString& rowId) const
{
    return m_layouts->indexOf(rowId);
}

qreal TranscriptView::heightFor(qsizetype index)
{
    return m_layouts->heightFor(index);
}

const RowLayout* TranscriptView::layoutFor(qsizetype index)
{
    return m_layouts->layoutFor(index);
}

void TranscriptView::dropCached(const QString& rowId)
{
    m_layouts->dropCached(rowId);
}

std::optional<double> TranscriptView::rowTime(qsizetype index) const
{
    return m_layouts->rowTime(index);
}

const QList<ChatRow>& TranscriptView::rows() const
{
    return m_layouts->rows();
}

qsizetype TranscriptView::layoutCount() const
{
    return m_layouts->layoutCount();
}

QString TranscriptView::rowAccessibleText(const QString& rowId)
{
    return spokenRow(rowId);
}

} // namespace pelmar

#include "moc_TranscriptView.cpp"
