#include "app/chat/TranscriptView.h"

#include "app/chat/private/ActivitySlot.h"
#include "app/chat/private/KeptBands.h"
#include "app/chat/private/TimePeek.h"
#include "app/chat/private/ToldCards.h"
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
      m_store(m_parts.store), m_control(control), m_kinds(kinds), m_agentId(std::move(agentId)),
      m_toldCards(std::make_unique<ToldCards>()), m_kept(std::make_unique<KeptBands>())
{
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
        m_heights.forget(index);
        relayout();
        viewport()->update();
    };
    m_selection = new TranscriptSelection(this);
    connect(m_selection, &TranscriptSelection::changed, this, [this] {
        // Message texts mark their words for the selection only while one
        // is made: rows are laid out again when that flips.
        if (m_selection->active() != m_selecting) {
            m_selecting = m_selection->active();
            m_selection->rows = m_selecting ? m_rows : QList<ChatRow>();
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
            m_heights.forget(index);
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
        scrollByUser(value - m_top);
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
            onJump(m_control.jump()->id);
    });
    connect(&control, &ChatControl::revealChanged, this, [this] {
        if (m_control.reveal())
            onJump(m_control.reveal()->id);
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
        for (const ChatRow& row : std::as_const(m_rows)) {
            if ((row.is<ChatRow::Notice>() || row.is<Bubble>()) && m_layouts.remove(row.id()))
                noteRelaid(row.id());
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
    m_times.reset();
    // The selection reads the rows only to copy what it chose: it holds
    // them while it is made, and the view's own copy stays its own.
    if (m_selection->active())
        m_selection->rows = m_rows;
}

QStringList TranscriptView::dropRecounted(const QHash<QString, qint64>& before)
{
    // A root's replies chin comes, goes or recounts with the thread's rows
    // while the root's own row stays as it was: its layout is made again.
    const QHash<QString, qint64>& after = m_facts.threadCounts(m_rows);
    if (after == before)
        return {};
    QStringList roots;
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        if (after.value(it.key(), -1) != it.value())
            roots.append(it.key());
    }
    for (auto it = after.cbegin(); it != after.cend(); ++it) {
        if (!before.contains(it.key()))
            roots.append(it.key());
    }
    for (const QString& root : std::as_const(roots))
        dropCached(root);
    return roots;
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
    m_arrivals.note(m_rows, {}, arrivalsKey(), m_pinned, secondsSince(0));
}

void TranscriptView::reloadRows()
{
    relaidAll();
    const QString oldLast = m_rows.isEmpty() ? QString() : m_rows.constLast().id();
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
    } else if (!m_rows.isEmpty()) {
        noteArrivalsBaseline();
    }
    m_seriesLast.reset();
    m_seriesIdsChanged = false;
    m_patch.reset();
    const QHash<QString, qint64> countsBefore = m_facts.threadCounts(m_rows);
    if (sameChat)
        m_heard.settle();
    m_rows = readRows();
    m_facts.reset(m_rows);
    // Read again whole: any of them may be new to the arrivals.
    m_arrivalsBrought.clear();
    if (sameChat && m_arrivalsNoted) {
        m_arrivalsBrought.reserve(m_rows.size());
        for (const ChatRow& row : std::as_const(m_rows))
            m_arrivalsBrought.append(row.id());
    }
    dropRecounted(countsBefore);
    refreshDerived();
    // A view not laid out at its width yet guesses every row when it is.
    const bool relaidSoon = contentWidthPx() != m_layoutWidth || m_theme.look().generation != m_layoutGeneration;
    if (relaidSoon)
        m_heights.assignUnguessed(m_rows.size());
    else
        m_heights.assign(heightsFor(0, m_rows.size()));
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
    const QHash<QString, qint64> countsBefore = m_facts.threadCounts(m_rows);
    const QList<ChatRow> fresh = readRows();
    const qsizetype held = m_rows.size();
    bool ok = change.first >= 0 && change.count >= 0 && m_heights.size() == held;
    const QString last = held ? m_rows.constLast().id() : QString();
    switch (change.kind) {
    case RowsChange::Kind::inserted:
        ok = ok && change.first <= held && change.first + change.count <= fresh.size();
        if (ok && change.count > 0) {
            noteArrivalsBaseline();
            if (!m_seriesLast)
                m_seriesLast = last;
            m_rows.insert(change.first, change.count, fresh[change.first]);
            for (qsizetype i = 1; i < change.count; ++i)
                m_rows[change.first + i] = fresh[change.first + i];
            m_facts.inserted(m_rows, change.first, change.count);
            for (qsizetype i = change.first; i < change.first + change.count; ++i)
                m_arrivalsBrought.append(std::as_const(m_rows)[i].id());
            m_heights.insert(change.first, heightsFor(change.first, change.count));
            m_seriesIdsChanged = true;
        }
        break;
    case RowsChange::Kind::removed:
        ok = ok && change.first + change.count <= held;
        if (ok && change.count > 0) {
            noteArrivalsBaseline();
            if (!m_seriesLast)
                m_seriesLast = last;
            m_facts.removing(m_rows, change.first, change.count);
            m_rows.remove(change.first, change.count);
            m_heights.remove(change.first, change.count);
            m_seriesIdsChanged = true;
        }
        break;
    case RowsChange::Kind::replaced:
        ok = ok && change.first < held && change.first < fresh.size();
        if (ok) {
            const qsizetype at = change.first;
            const ChatRow before = std::as_const(m_rows)[at];
            if (before.id() != fresh[at].id()) {
                noteArrivalsBaseline();
                m_seriesIdsChanged = true;
                m_arrivalsBrought.append(fresh[at].id());
            }
            if (!m_seriesLast)
                m_seriesLast = last;
            if (const auto kept = m_layouts.constFind(before.id());
                kept != m_layouts.cend() && kept->layout && before.id() == fresh[at].id())
                m_patchedBefore = *kept;
            else
                m_patchedBefore.reset();
            dropCached(before.id());
            dropCached(fresh[at].id());
            m_rows[at] = fresh[at];
            m_facts.replaced(m_rows, at, before);
            m_replaced.append(at);
        }
        break;
    case RowsChange::Kind::reset:
        ok = false;
        break;
    }
    if (!ok) {
        m_replaced.clear();
        m_patchedBefore.reset();
        reloadRows();
        return;
    }
    if (m_rows.size() != fresh.size())
        return;
    for (const QString& root : dropRecounted(countsBefore)) {
        if (const qsizetype at = indexOf(root); at >= 0 && !m_replaced.contains(at))
            m_replaced.append(at);
    }
    const QString oldLast = m_seriesLast.value_or(last);
    const bool idsChanged = std::exchange(m_seriesIdsChanged, false);
    m_seriesLast.reset();
    refreshDerived();
    const QList<qsizetype> replaced = std::exchange(m_replaced, {});
    // One row patched alone: it is the only one painted again unless more
    // moves.
    if (replaced.size() == 1 && !idsChanged) {
        const qsizetype at = replaced.constFirst();
        m_patch = Patch{at, m_top, rowTop(at), m_heights.height(at), 0, 0, m_heights.changes()};
    }
    for (const qsizetype at : replaced) {
        const bool wasMeasured = m_heights.measured(at);
        m_heights.setEstimate(at, heightFor(at));
        if (wasMeasured)
            layoutFor(at);
    }
    const std::optional<CachedLayout> before = std::exchange(m_patchedBefore, std::nullopt);
    if (m_patch) {
        m_patch->changes = m_heights.changes();
        // The part of the row that paints as before is left as it is.
        const ChatRow& row = std::as_const(m_rows)[m_patch->row];
        const auto now = m_layouts.constFind(row.id());
        if (before && !m_selecting && now != m_layouts.cend() && now->width == before->width
            && now->generation == before->generation && now->seams == before->seams
            && now->selecting == before->selecting)
            m_patch->unchanged = now->layout->unchangedAbove(*before->layout);
    }
    tellArrivals(false);
    finishRowsChange(oldLast, idsChanged);
}

void TranscriptView::finishRowsChange(const QString& oldLast, bool idsChanged)
{
    const double now = secondsSince(0);
    if (idsChanged) {
        const QSet<QString> entering =
            m_arrivals.note(m_rows, std::exchange(m_arrivalsBrought, {}), arrivalsKey(), m_pinned, now);
        for (const QString& id : entering) {
            if (!m_enteredAt.contains(id)) {
                m_enteredAt.insert(id, now);
                // Stamps, dividers, exchanges and routines show at once.
                if (const qsizetype index = indexOf(id); index >= 0 && TranscriptRow::enters(std::as_const(m_rows)[index]))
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
    afterRowsChange(oldLast);
}

void TranscriptView::afterRowsChange(const QString& oldLast)
{
    if (oldLast.isEmpty() || m_rows.isEmpty() || m_rows.constLast().id() == oldLast)
        return;
    const Transcript::NewRows news = Transcript::newRowsAfter(oldLast, m_rows);
    if (!news.found)
        return;
    if (news.own) {
        m_unseen = 0;
        m_toEnd->setCount(0);
        setPinned(true);
        startScroll(std::nullopt, ScrollAnimation::Curve::spring);
        return;
    }
    if (!m_pinned && news.agentMessages > 0) {
        m_unseen += news.agentMessages;
        m_toEnd->setCount(m_unseen);
    }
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
        if (const qsizetype at = indexOf(id); at >= 0 && m_heights.measured(at))
            m_heights.setEstimate(at, heightFor(at));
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
    m_animation.reset();
    m_enteredAt.clear();
    m_entranceStart.clear();
    // The store tells of the open thread before it lays out its rows.
    m_threadRowsAwaited = root.has_value();
    reloadRows();
    if (m_threadRowsAwaited) {
        setPinned(true);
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
    setPinned(true);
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
    const bool lineShown = line.has_value();
    const bool isGroup = m_agent && m_agent->isGroup;
    if (isGroup != wasGroup) {
        m_layouts.clear();
        m_heightCache.clear();
        relaidAll();
        m_layoutWidth = -1;
    }
    if (lineShown != m_lineShown && !m_rows.isEmpty()) {
        m_lineShown = lineShown;
        dropCached(m_rows.constLast().id());
        m_heights.setEstimate(m_rows.size() - 1, heightFor(m_rows.size() - 1));
    }
    m_lineShown = lineShown;
    relayout();
}

RowInput TranscriptView::inputFor(qsizetype index) const
{
    const ChatRow& row = std::as_const(m_rows)[index];
    const QString& id = row.id();
    // Only a quote asks which bubbles the chat shows, and only of the one
    // it quotes: the row is told of that one alone.
    const Bubble* bubble = row.get<Bubble>();
    m_quotedShown.clear();
    if (bubble && bubble->quote && bubble->replyTo && m_facts.showsBubble(m_rows, *bubble->replyTo, index - 1))
        m_quotedShown.insert(*bubble->replyTo);
    const RunFlags runs = m_threadRoot ? RunFlags{} : m_parts.rows.chats.runFlagsOf(m_agentId, id);
    RowInput input{row, m_agentId, m_agent && m_agent->isGroup, runs,
                   index == m_rows.size() - 1 && m_lineShown, std::nullopt, m_threadRoot, m_quotedShown,
                   Transcript::contentWidth(columnWidthPx() / m_theme.look().scale),
                   m_theme.look(), std::nullopt, m_clock.now(), m_host.get(), m_selection};
    if (bubble) {
        const QHash<QString, qint64>& counts = m_facts.threadCounts(m_rows);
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
    return m_facts.indexOf(m_rows, rowId);
}

// A thread opener folded into its root bubble takes no room.
static bool transcriptHidden(const ChatRow& row, const RowFacts& facts, const QList<ChatRow>& rows)
{
    const ChatRow::Thread* thread = row.get<ChatRow::Thread>();
    return thread && facts.threadCounts(rows).contains(thread->rootId);
}

qreal TranscriptView::heightFor(qsizetype index)
{
    return heightsFor(index, 1).front();
}

// Rows laid out before at this width and look have their height; the rest
// are guessed from their kind and text, nothing measured.
std::vector<double> TranscriptView::heightsFor(qsizetype first, qsizetype count)
{
    std::vector<double> heights;
    heights.reserve(size_t(count));
    const Look& look = m_theme.look();
    const qreal outer = 2 * look.pt(TranscriptRow::outerSpace);
    const double width = contentWidthPx();
    const double widthPt = Transcript::contentWidth(columnWidthPx() / look.scale);
    const ChatRow* const rows = m_rows.constData();
    const qsizetype last = m_rows.size() - 1;
    // After a change of width or look no height is kept for it: the rows
    // are guessed without a look-up each.
    const bool anyKept = m_heightCache.anyAt(width, look.generation);
    const bool anyOpener = !m_facts.threadCounts(m_rows).isEmpty();
    for (qsizetype i = first; i < first + count; ++i) {
        const ChatRow& row = rows[i];
        if (anyOpener && transcriptHidden(row, m_facts, m_rows)) {
            heights.push_back(0);
            continue;
        }
        if (anyKept) {
            const bool seams = i == last && m_lineShown;
            if (const std::optional<double> kept = m_heightCache.find(row.id(), width, look.generation, seams)) {
                heights.push_back(*kept + outer);
                continue;
            }
        }
        heights.push_back(look.pt(m_kinds.kind(row).guessPt(row, widthPt)) + outer);
    }
    return heights;
}

const RowLayout* TranscriptView::layoutFor(qsizetype index)
{
    const ChatRow& row = std::as_const(m_rows)[index];
    if (transcriptHidden(row, m_facts, m_rows))
        return nullptr;
    const Look& look = m_theme.look();
    const qreal width = contentWidthPx();
    const bool seams = index == m_rows.size() - 1 && m_lineShown;
    const QString& id = row.id();
    auto it = m_layouts.find(id);
    if (it == m_layouts.end() || it->width != width || it->generation != look.generation || it->seams != seams
        || it->selecting != m_selecting) {
        std::shared_ptr<RowLayout> layout = m_kinds.kind(row).layout(inputFor(index));
        ++m_layoutCount;
        if (!layout)
            return nullptr;
        it = m_layouts.insert(id, CachedLayout{std::move(layout), width, look.generation, seams, m_selecting});
        noteRelaid(id);
        m_heightCache.put(id, it->layout->height(), width, look.generation, seams);
    }
    m_heights.setMeasured(index, it->layout->height() + 2 * look.pt(TranscriptRow::outerSpace));
    return it->layout.get();
}

void TranscriptView::dropCached(const QString& rowId)
{
    m_layouts.remove(rowId);
    m_heightCache.remove(rowId);
    noteRelaid(rowId);
}

void TranscriptView::noteRelaid(const QString& rowId)
{
    // Rows laid out as they paint are painted as laid out.
    if (m_painting)
        return;
    if (!m_relaidAll && !m_relaidRows.contains(rowId)) {
        if (m_relaidRows.size() < 8)
            m_relaidRows.append(rowId);
        else
            m_relaidAll = true;
    }
}

void TranscriptView::relaidAll()
{
    m_relaidAll = true;
}

std::optional<double> TranscriptView::rowTime(qsizetype index) const
{
    if (index < 0 || index >= m_rows.size())
        return std::nullopt;
    if (!m_times)
        m_times = Transcript::entryTimes(m_parts.rows.chats.transcript(m_agentId));
    return Transcript::rowTime(std::as_const(m_rows)[index], *m_times);
}

QString TranscriptView::rowAccessibleText(const QString& rowId)
{
    return spokenRow(rowId);
}

} // namespace pelmar

#include "moc_TranscriptView.cpp"
