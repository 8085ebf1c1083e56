#include "app/chat/TranscriptView.h"

#include "app/chat/ActivitySlot.h"
#include "app/chat/TimePeek.h"
#include "app/chat/TranscriptAccessible.h"
#include "app/render/DrawingSlots.h"
#include "app/render/TranscriptSelection.h"
#include "app/state/AppContext.h"
#include "app/state/ChatControl.h"
#include "app/ui/Controls.h"
#include "app/ui/FocusRing.h"
#include "app/ui/Icons.h"
#include "app/ui/Theme.h"
#include "core/agents/ActivityLine.h"
#include "core/base/Clock.h"
#include "core/common/ChatCalendar.h"
#include "core/common/DateWording.h"
#include "core/localexec/LocalAsk.h"
#include "core/store/AppStore.h"
#include "core/transcript/RowWording.h"

#include <QEasingCurve>
#include <QGraphicsEffect>
#include <QHideEvent>
#include <QShowEvent>
#include <QLineF>
#include <QLocale>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QTimer>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QContextMenuEvent>
#include <QToolTip>
#include <QWheelEvent>

#include <cmath>

namespace pelmar {

namespace {

constexpr double transcriptSpringResponse = 0.3;
// A critically damped spring is within a thousandth of its end by then.
constexpr double transcriptSpringSeconds = 0.45;
constexpr double transcriptJumpSeconds = 0.3;
constexpr double transcriptUserWindow = 0.2;
// Wheel notches move three lines of 20 pt.
constexpr double transcriptWheelNotch = 60;

double transcriptSpring(double seconds)
{
    const double omega = 2 * M_PI / transcriptSpringResponse;
    const double x = omega * seconds;
    return 1 - (1 + x) * std::exp(-x);
}

double transcriptEaseInOut(double t)
{
    static const QEasingCurve curve(QEasingCurve::InOutCubic);
    return curve.valueForProgress(std::clamp(t, 0.0, 1.0));
}

double transcriptEaseOut(double t)
{
    static const QEasingCurve curve(QEasingCurve::OutCubic);
    return curve.valueForProgress(std::clamp(t, 0.0, 1.0));
}

// The entrance of a row with controls: the widget drawn faded, shrunk about
// its anchor and lowered, as painted rows enter. It lives on the widget
// only while the entrance runs.
class TranscriptEntranceEffect final : public QGraphicsEffect {
public:
    TranscriptEntranceEffect(qreal reach, QObject* parent) : QGraphicsEffect(parent), m_reach(reach) {}

    void setFrame(const RowEntrance& frame, QPointF anchor, qreal offset)
    {
        if (frame.opacity == m_frame.opacity && frame.scale == m_frame.scale && offset == m_offset
            && anchor == m_anchor)
            return;
        m_frame = frame;
        m_anchor = anchor;
        m_offset = offset;
        update();
    }
    QRectF boundingRectFor(const QRectF& rect) const override { return rect.adjusted(0, 0, 0, m_reach); }

protected:
    void draw(QPainter* painter) override
    {
        if (m_frame.opacity >= 1 && m_frame.scale >= 1 && m_offset <= 0) {
            drawSource(painter);
            return;
        }
        if (m_frame.opacity <= 0)
            return;
        QPoint at;
        const QPixmap picture = sourcePixmap(Qt::LogicalCoordinates, &at, QGraphicsEffect::NoPad);
        painter->save();
        painter->setOpacity(painter->opacity() * m_frame.opacity);
        QTransform transform;
        transform.translate(m_anchor.x(), m_anchor.y() + m_offset);
        transform.scale(m_frame.scale, m_frame.scale);
        transform.translate(-m_anchor.x(), -m_anchor.y());
        painter->setWorldTransform(transform, true);
        painter->drawPixmap(at, picture);
        painter->restore();
    }

private:
    qreal m_reach = 0;
    RowEntrance m_frame{0, 1, 0};
    QPointF m_anchor;
    qreal m_offset = -1;
};

} // namespace

// --- ToEndButton ------------------------------------------------------------

ToEndButton::ToEndButton(AppContext& context, QWidget* parent) : QAbstractButton(parent), m_context(context)
{
    setObjectName(QStringLiteral("toEndButton"));
    setHandCursor(this);
    setToolTip(tr("Jump to latest"));
    setAccessibleName(tr("Jump to latest"));
    connect(&context.theme(), &Theme::lookChanged, this, [this] {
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
    const Look& look = m_context.theme().look();
    // Room for the badge that stands out of the disc's corner.
    return {look.px(36 + 12), look.px(36 + 8)};
}

void ToEndButton::paintEvent(QPaintEvent*)
{
    const Look& look = m_context.theme().look();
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

TranscriptView::TranscriptView(AppContext& context, ChatControl& control, QString agentId, QWidget* parent,
                               const TranscriptRows& kinds)
    : QAbstractScrollArea(parent), m_context(context), m_store(context.store()), m_control(control),
      m_kinds(kinds), m_agentId(std::move(agentId))
{
    setObjectName(QStringLiteral("transcript"));
    setFrameShape(QFrame::NoFrame);
    FocusRing::drawOwnRing(this);
    TranscriptAccessible::install();
    followKeyboardIntoRows();
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setAutoFillBackground(false);
    m_host = std::make_unique<RowHost>(RowHost{context, control, {}, this, {}, {}, {}, {}});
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
    context.keyHooks().copyTranscriptSelection = [](QWidget* focus) {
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
    m_slot = new ActivitySlot(context, viewport());
    m_toEnd = new ToEndButton(context, viewport());
    m_toEnd->hide();
    connect(m_toEnd, &QAbstractButton::clicked, this, &TranscriptView::scrollToEnd);
    m_peek = new PeekCatcher(context, control, this);
    m_frames = new QTimer(this);
    m_frames->setInterval(16);
    connect(m_frames, &QTimer::timeout, this, &TranscriptView::tick);

    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        if (m_settingBar)
            return;
        scrollByUser(value - m_top);
    });
    connect(&m_store, &AppStore::rowsChanged, this, [this](const QString& chatId, const RowsChange& change) {
        if (chatId == m_agentId && !m_threadRoot)
            onRowsChanged(change);
    });
    connect(&m_store, &AppStore::threadRowsChanged, this, [this](const QString& chatId) {
        if (chatId == m_agentId && m_threadRoot)
            onRowsChanged(RowsChange::reset());
    });
    connect(&m_store, &AppStore::runFlagsChanged, this, [this](const QString& chatId) {
        if (chatId == m_agentId && !m_threadRoot)
            onRunFlagsChanged();
    });
    connect(&m_store, &AppStore::openThreadChanged, this, [this](const QString& chatId) {
        if (chatId == m_agentId)
            onOpenThreadChanged();
    });
    connect(&m_store, &AppStore::agentChanged, this, [this](const QString& id) {
        if (id == m_agentId)
            refreshActivity();
    });
    connect(&m_store, &AppStore::agentsChanged, this, &TranscriptView::refreshActivity);
    connect(&m_store, &AppStore::stepChanged, this, [this](const QString& id) {
        if (id == m_agentId)
            refreshActivity();
    });
    connect(&m_store, &AppStore::localAskChanged, this, [this](const QString& id) {
        if (id == m_agentId)
            refreshActivity();
    });
    connect(&m_store, qOverload<>(&AppStore::computerChanged), this, [this] { relayout(); });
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
            m_litFadeStart = m_context.clock().uptimeNs();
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
    connect(&context.theme(), &Theme::lookChanged, this, [this] { relayout(); });

    m_threadRoot = m_store.openThread(m_agentId);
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
            if (row.is<ChatRow::Notice>() || row.is<Bubble>())
                m_layouts.remove(row.id());
        }
    }
    relayout();
}

// --- Rows -------------------------------------------------------------------

QList<ChatRow> TranscriptView::readRows() const
{
    return m_threadRoot ? m_store.threadRows(m_agentId) : m_store.rows(m_agentId);
}

void TranscriptView::refreshDerived()
{
    m_runs = m_threadRoot ? QHash<QString, RunFlags>() : m_store.runFlags(m_agentId);
    m_times.reset();
    // The selection reads the rows only to copy what it chose: it holds
    // them while it is made, and the view's own copy stays its own.
    if (m_selection->active())
        m_selection->rows = m_rows;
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
    QStringList ids;
    ids.reserve(m_rows.size());
    for (const ChatRow& row : std::as_const(m_rows))
        ids.append(row.id());
    m_arrivals.note(ids, arrivalsKey(), m_pinned, secondsSince(0));
}

void TranscriptView::reloadRows()
{
    const QString oldLast = m_rows.isEmpty() ? QString() : m_rows.constLast().id();
    const QString key = arrivalsKey();
    const bool sameChat = key == m_rowsKey;
    if (!sameChat) {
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
    m_rows = readRows();
    m_facts.reset(m_rows);
    refreshDerived();
    // A view not laid out at its width yet guesses every row when it is.
    const bool relaidSoon = contentWidthPx() != m_layoutWidth || m_context.theme().look().generation != m_layoutGeneration;
    m_heights.assign(relaidSoon ? std::vector<double>(size_t(m_rows.size()), 0.0) : heightsFor(0, m_rows.size()));
    finishRowsChange(oldLast, sameChat && m_arrivalsNoted);
}

// The store announces a rebuild as a series of changes after its list is
// already the new one: the view's own rows and heights follow each change
// in place, rows taken from the store's list by the change's range, and the
// series ends once the two lists line up again.
void TranscriptView::onRowsChanged(const RowsChange& change)
{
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
    const QString oldLast = m_seriesLast.value_or(last);
    const bool idsChanged = std::exchange(m_seriesIdsChanged, false);
    m_seriesLast.reset();
    refreshDerived();
    const QList<qsizetype> replaced = std::exchange(m_replaced, {});
    // One row patched alone: it is the only one painted again unless more
    // moves.
    if (replaced.size() == 1 && !idsChanged) {
        const qsizetype at = replaced.constFirst();
        m_patch = Patch{at, m_top, rowTop(at), m_heights.height(at), 0};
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
    finishRowsChange(oldLast, idsChanged);
}

void TranscriptView::finishRowsChange(const QString& oldLast, bool idsChanged)
{
    const double now = secondsSince(0);
    if (idsChanged) {
        QStringList ids;
        ids.reserve(m_rows.size());
        for (const ChatRow& row : std::as_const(m_rows))
            ids.append(row.id());
        const QSet<QString> entering = m_arrivals.note(ids, arrivalsKey(), m_pinned, now);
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

void TranscriptView::onRunFlagsChanged()
{
    const QHash<QString, RunFlags> runs = m_store.runFlags(m_agentId);
    for (auto it = runs.cbegin(); it != runs.cend(); ++it) {
        if (m_runs.value(it.key()) != it.value())
            dropCached(it.key());
    }
    for (auto it = m_runs.cbegin(); it != m_runs.cend(); ++it) {
        if (!runs.contains(it.key()))
            dropCached(it.key());
    }
    m_runs = runs;
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        if (!m_heightCache.contains(std::as_const(m_rows)[i].id()) && m_heights.measured(i))
            m_heights.setEstimate(i, heightFor(i));
    }
    relayout();
}

void TranscriptView::onOpenThreadChanged()
{
    const std::optional<QString> root = m_store.openThread(m_agentId);
    if (root == m_threadRoot)
        return;
    m_threadRoot = root;
    m_selection->clear();
    m_animation.reset();
    m_enteredAt.clear();
    m_entranceStart.clear();
    reloadRows();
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
    const Agent* agent = m_store.agent(m_agentId);
    const bool wasGroup = m_agent && m_agent->isGroup;
    m_agent = agent ? std::optional<Agent>(*agent) : std::nullopt;
    std::optional<ActivityLine> line;
    if (agent && !m_store.localAsk(m_agentId)) {
        AppStore& store = m_store;
        line = ActivityLine::forAgent(*agent, [&store](const QString& id) -> std::optional<QString> {
            const Agent* named = store.agent(id);
            return named ? std::optional<QString>(named->name) : std::nullopt;
        });
    }
    m_slot->setInput(m_agent, line);
    const bool lineShown = line.has_value();
    const bool isGroup = m_agent && m_agent->isGroup;
    if (isGroup != wasGroup) {
        m_layouts.clear();
        m_heightCache.clear();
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
    // Only a quote asks which bubbles the chat shows: the ids are read
    // when the first quote is laid out.
    static const QSet<QString> none;
    const Bubble* bubble = row.get<Bubble>();
    const bool quotes = bubble && bubble->quote && bubble->replyTo;
    RowInput input{row, m_agentId, m_agent && m_agent->isGroup, m_runs.value(id),
                   index == m_rows.size() - 1 && m_lineShown, std::nullopt, m_threadRoot,
                   quotes ? m_facts.bubbleIds(m_rows) : none,
                   Transcript::contentWidth(columnWidthPx() / m_context.theme().look().scale),
                   m_context.theme().look(), std::nullopt, m_context.clock().now(), m_host.get(), m_selection};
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
    const Look& look = m_context.theme().look();
    const qreal outer = 2 * look.pt(TranscriptRow::outerSpace);
    const double width = contentWidthPx();
    const double widthPt = Transcript::contentWidth(columnWidthPx() / look.scale);
    const ChatRow* const rows = m_rows.constData();
    const qsizetype last = m_rows.size() - 1;
    // After a change of width or look no height is kept for it: the rows
    // are guessed without a look-up each.
    const bool anyKept = std::any_of(m_heightCache.cbegin(), m_heightCache.cend(), [&](const Cached& kept) {
        return kept.width == width && kept.generation == look.generation;
    });
    const bool anyOpener = !m_facts.threadCounts(m_rows).isEmpty();
    for (qsizetype i = first; i < first + count; ++i) {
        const ChatRow& row = rows[i];
        if (anyOpener && transcriptHidden(row, m_facts, m_rows)) {
            heights.push_back(0);
            continue;
        }
        if (anyKept) {
            const bool seams = i == last && m_lineShown;
            const auto cached = m_heightCache.constFind(row.id());
            if (cached != m_heightCache.cend() && cached->width == width && cached->generation == look.generation
                && cached->seams == seams) {
                heights.push_back(cached->height + outer);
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
    const Look& look = m_context.theme().look();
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
        m_heightCache.insert(id, Cached{it->layout->height(), width, look.generation, seams});
    }
    m_heights.setMeasured(index, it->layout->height() + 2 * look.pt(TranscriptRow::outerSpace));
    return it->layout.get();
}

void TranscriptView::dropCached(const QString& rowId)
{
    m_layouts.remove(rowId);
    m_heightCache.remove(rowId);
}

std::optional<double> TranscriptView::rowTime(qsizetype index) const
{
    if (index < 0 || index >= m_rows.size())
        return std::nullopt;
    if (!m_times)
        m_times = Transcript::entryTimes(m_store.transcript(m_agentId));
    return Transcript::rowTime(std::as_const(m_rows)[index], *m_times);
}

QString TranscriptView::rowAccessibleText(const QString& rowId)
{
    const qsizetype index = indexOf(rowId);
    if (index < 0)
        return {};
    const RowLayout* layout = layoutFor(index);
    return layout ? layout->accessibleText() : QString();
}

// --- Geometry ---------------------------------------------------------------

double TranscriptView::secondsSince(qint64 ns) const
{
    return double(m_context.clock().uptimeNs() - ns) / 1e9;
}

double TranscriptView::topInset() const
{
    const Look& look = m_context.theme().look();
    double points = m_threadRoot ? Transcript::threadHeaderInset : Transcript::headerInset;
    if (m_store.diskPressureLevel())
        points += m_control.bannerHeight();
    return look.pt(points);
}

double TranscriptView::bottomInset() const
{
    return m_context.theme().look().pt(m_control.composerHeight() + 28);
}

double TranscriptView::slotHeight() const
{
    return m_context.theme().look().pt(m_slot->heightPt());
}

// The width rows are laid out for: the view's own, whether or not the
// scroll bar shows. The bar stands in the right gutter (never narrower
// than it), so its coming and going re-lays nothing and never reads as a
// resize of the window.
double TranscriptView::columnWidthPx() const
{
    return maximumViewportSize().width();
}

double TranscriptView::gutterPx() const
{
    const Look& look = m_context.theme().look();
    return look.pt(Transcript::gutter(columnWidthPx() / look.scale));
}

double TranscriptView::contentWidthPx() const
{
    const Look& look = m_context.theme().look();
    return std::floor(look.pt(Transcript::contentWidth(columnWidthPx() / look.scale)));
}

double TranscriptView::contentHeight() const
{
    return topInset() + m_heights.total() + slotHeight() + bottomInset();
}

double TranscriptView::maxTop() const
{
    return std::max(0.0, contentHeight() - viewport()->height());
}

double TranscriptView::rowTop(qsizetype index) const
{
    return m_heights.top(index);
}

std::optional<QRectF> TranscriptView::rowRect(const QString& rowId) const
{
    const qsizetype index = indexOf(rowId);
    if (index < 0)
        return std::nullopt;
    return QRectF(gutterPx(), topInset() + rowTop(index) - m_top, contentWidthPx(), m_heights.height(index));
}

void TranscriptView::setAnchorFromTop(double top)
{
    m_top = top;
    if (m_rows.isEmpty()) {
        m_anchor.clear();
        m_anchorOffset = top;
        return;
    }
    const RowAnchor anchor = m_heights.anchorAt(top - topInset());
    m_anchor = std::as_const(m_rows)[anchor.row].id();
    m_anchorOffset = anchor.offset;
}

double TranscriptView::animationTarget(const ScrollAnimation& animation) const
{
    if (!animation.row)
        return maxTop();
    const qsizetype index = indexOf(*animation.row);
    if (index < 0)
        return m_top;
    const double centre = topInset() + rowTop(index) + m_heights.height(index) / 2;
    return std::clamp(centre - viewport()->height() / 2.0, 0.0, maxTop());
}

void TranscriptView::placeTop()
{
    if (m_animation) {
        const double elapsed = secondsSince(m_animation->startNs);
        const double target = animationTarget(*m_animation);
        if (elapsed >= m_animation->seconds) {
            m_top = target;
            const std::optional<QString> row = m_animation->row;
            m_animation.reset();
            // Held by the row it went to, so rows laid out around it later
            // leave it where it is.
            if (const qsizetype index = row ? indexOf(*row) : -1; index >= 0 && !m_pinned) {
                m_anchor = *row;
                m_anchorOffset = m_top - topInset() - rowTop(index);
            } else if (!m_pinned) {
                setAnchorFromTop(m_top);
            }
        } else {
            const double p = m_animation->curve == ScrollAnimation::Curve::spring
                ? transcriptSpring(elapsed)
                : transcriptEaseInOut(elapsed / m_animation->seconds);
            m_top = m_animation->from + (target - m_animation->from) * p;
        }
    } else if (m_pinned) {
        m_top = maxTop();
    } else if (!m_anchor.isEmpty()) {
        const qsizetype index = indexOf(m_anchor);
        if (index >= 0)
            m_top = topInset() + m_heights.offsetOf({index, m_anchorOffset});
    }
    m_top = std::clamp(m_top, 0.0, maxTop());
}

void TranscriptView::measureAround()
{
    if (m_rows.isEmpty())
        return;
    const double view = viewport()->height();
    const double start = std::max(0.0, m_top - view - topInset());
    const double end = m_top + 2 * view - topInset();
    for (qsizetype i = m_heights.rowAt(start); i < m_rows.size() && rowTop(i) < end; ++i) {
        if (!m_heights.measured(i) || !m_layouts.contains(std::as_const(m_rows)[i].id()))
            layoutFor(i);
    }
}

void TranscriptView::relayout(std::optional<bool> priorPinned)
{
    // A view never shown has no size of its own yet: it is laid out once it
    // shows, at the size it shows at.
    if (!m_everShown && !isVisible())
        return;
    const Look& look = m_context.theme().look();
    const qreal width = contentWidthPx();
    if (width != m_layoutWidth || look.generation != m_layoutGeneration) {
        m_layoutWidth = width;
        m_layoutGeneration = look.generation;
        m_heights.assign(heightsFor(0, m_rows.size()));
    }
    placeTop();
    measureAround();
    placeTop();
    measureAround();
    placeTop();

    applyPinRule(priorPinned.value_or(m_pinned));

    // Layouts far from the view are let go; their heights stay.
    const double view = viewport()->height();
    if (m_layouts.size() > 400 && !m_rows.isEmpty()) {
        QSet<QString> keep;
        const double start = std::max(0.0, m_top - 2 * view - topInset());
        for (qsizetype i = m_heights.rowAt(start); i < m_rows.size() && rowTop(i) < m_top + 3 * view; ++i)
            keep.insert(std::as_const(m_rows)[i].id());
        for (auto it = m_layouts.begin(); it != m_layouts.end();) {
            if (keep.contains(it.key()))
                ++it;
            else
                it = m_layouts.erase(it);
        }
    }

    // Setting the range can show or hide the bar, which resizes the
    // viewport and lays out again from inside here: the flag is restored,
    // not cleared, so the value set below never reads as the user's.
    const QScopedValueRollback settingBar(m_settingBar, true);
    QScrollBar* bar = verticalScrollBar();
    bar->setRange(0, int(std::ceil(maxTop())));
    bar->setPageStep(int(view));
    bar->setSingleStep(look.px(20));
    bar->setValue(int(std::round(m_top)));

    reportFrames();
    placeWidgets();
    placeDrawings();
    placeOverlays();
    if ((m_animation || !m_entranceStart.isEmpty() || m_litFading) && !m_frames->isActive())
        m_frames->start();
    repaintChanged();
}

void TranscriptView::repaintChanged()
{
    const std::optional<Patch> patch = std::exchange(m_patch, std::nullopt);
    // A row patched alone with nothing else moved (no row, no scroll, no
    // animation): its own rectangle is painted again, or everything from
    // its top down when it grew or shrank.
    if (patch && patch->row < m_rows.size() && m_top == patch->top && m_heights.changes() == patch->changes
        && rowTop(patch->row) == patch->rowTop && !m_animation && m_entranceStart.isEmpty() && !m_litFading) {
        const double rowTop = topInset() + patch->rowTop - m_top;
        const double height = m_heights.height(patch->row);
        const double bottom = height == patch->height ? rowTop + height : viewport()->height();
        // From a little above the first part that changed: glyphs reach a
        // few pixels past their line.
        const Look& look = m_context.theme().look();
        const double top = patch->unchanged > 0
            ? std::max(rowTop, rowTop + look.pt(TranscriptRow::outerSpace) + patch->unchanged - look.pt(6))
            : rowTop;
        viewport()->update(QRectF(0, top, viewport()->width(), bottom - top).toAlignedRect());
        return;
    }
    viewport()->update();
}

bool TranscriptView::userScrolling() const
{
    if (m_phase == Qt::ScrollBegin || m_phase == Qt::ScrollUpdate || m_phase == Qt::ScrollMomentum)
        return true;
    return m_lastUserNs >= 0 && secondsSince(m_lastUserNs) < transcriptUserWindow;
}

void TranscriptView::applyPinRule(bool priorPinned)
{
    const Look& look = m_context.theme().look();
    const double s = look.scale;
    const double height = contentHeight();
    const double view = viewport()->height();
    const Transcript::Bottom now{(height - (m_top + view)) / s, height / s, view / s, columnWidthPx() / s};
    if (!m_hasBottom) {
        m_hasBottom = true;
        m_bottom = now;
        return;
    }
    if (now == m_bottom && priorPinned == m_pinned)
        return;
    const double clock = secondsSince(0);
    Transcript::PinStep step =
        Transcript::pinStep(m_bottom, now, priorPinned, userScrolling(), clock < m_resizedUntil);
    // A scroll to a row (a jump, a find step, a thread's pending target)
    // starts where the view stands, often at the end: rows measured or
    // moved while it runs don't hand the view back to the end.
    if (m_animation && m_animation->row && !m_pinned)
        step.pinned = false;
    if (step.resized)
        m_resizedUntil = clock + Transcript::resizeQuietSeconds;
    const Transcript::Bottom old = m_bottom;
    m_bottom = now;
    if (step.pinned != m_pinned) {
        if (!step.pinned)
            setAnchorFromTop(m_top);
        setPinned(step.pinned);
        placeTop();
    }
    if (step.pinned && step.follow == Transcript::PinStep::Follow::animated && !m_animation
        && !m_context.theme().reduceMotion()) {
        const double from = (old.height - old.container - old.gap) * s;
        m_animation = ScrollAnimation{from, std::nullopt, m_context.clock().uptimeNs(),
                                      transcriptSpringSeconds, ScrollAnimation::Curve::spring};
        placeTop();
    }
    m_bottom.gap = (contentHeight() - (m_top + view)) / s;
}

void TranscriptView::setPinned(bool pinned)
{
    m_pinned = pinned;
    if (pinned && m_unseen != 0) {
        m_unseen = 0;
        m_toEnd->setCount(0);
    }
    placeOverlays();
}

void TranscriptView::startScroll(std::optional<QString> row, ScrollAnimation::Curve curve)
{
    if (m_context.theme().reduceMotion()) {
        m_animation.reset();
        if (row) {
            m_animation = ScrollAnimation{m_top, row, m_context.clock().uptimeNs(), 0, curve};
        }
        relayout();
        return;
    }
    const double seconds = curve == ScrollAnimation::Curve::spring ? transcriptSpringSeconds : transcriptJumpSeconds;
    m_animation = ScrollAnimation{m_top, std::move(row), m_context.clock().uptimeNs(), seconds, curve};
    relayout();
}

void TranscriptView::onJump(const std::optional<QString>& rowId)
{
    if (!rowId)
        return;
    const qsizetype index = indexOf(*rowId);
    if (index >= 0) {
        // The target and its neighbours are laid out first, so it centres
        // truly and nothing above moves once the scroll has begun.
        const double reach = viewport()->height();
        for (qsizetype i = index; i >= 0 && rowTop(index) - rowTop(i) < reach; --i)
            layoutFor(i);
        for (qsizetype i = index + 1; i < m_rows.size() && rowTop(i) - rowTop(index) < reach; ++i)
            layoutFor(i);
        relayout();
    }
    setAnchorFromTop(m_top);
    setPinned(false);
    if (index < 0) {
        relayout();
        return;
    }
    startScroll(*rowId, ScrollAnimation::Curve::easeInOut);
}

double TranscriptView::toEndProgress() const
{
    const double elapsed = secondsSince(m_toEndStart);
    if (elapsed >= Transcript::toEndSpringSeconds)
        return m_toEndTo;
    return m_toEndFrom + (m_toEndTo - m_toEndFrom) * Transcript::toEndSpring(elapsed);
}

bool TranscriptView::toEndMoving() const
{
    return m_toEndFrom != m_toEndTo && secondsSince(m_toEndStart) < Transcript::toEndSpringSeconds;
}

void TranscriptView::scrollToEnd()
{
    m_unseen = 0;
    m_toEnd->setCount(0);
    setPinned(true);
    startScroll(std::nullopt, ScrollAnimation::Curve::spring);
}

void TranscriptView::scrollByUser(double dy)
{
    m_lastUserNs = m_context.clock().uptimeNs();
    m_animation.reset();
    const bool prior = m_pinned;
    setAnchorFromTop(std::clamp(m_top + dy, 0.0, maxTop()));
    m_pinned = false;
    relayout(prior);
}

void TranscriptView::settle()
{
    relayout();
}

void TranscriptView::tick()
{
    const bool reduce = m_context.theme().reduceMotion();
    for (auto it = m_entranceStart.begin(); it != m_entranceStart.end();) {
        // A row that did not come on screen while it was new never enters.
        const bool lapsed = it.value() < 0 && !isEntering(it.key());
        if (lapsed || (it.value() >= 0 && RowEntrance::done(secondsSince(it.value()), reduce)))
            it = m_entranceStart.erase(it);
        else
            ++it;
    }
    if (m_litFading && secondsSince(m_litFadeStart) >= ChatControl::litFadeMs / 1000.0)
        m_litFading.reset();
    relayout();
    if (!m_animation && m_entranceStart.isEmpty() && !m_litFading && !toEndMoving())
        m_frames->stop();
}

void TranscriptView::placeWidgets()
{
    const Look& look = m_context.theme().look();
    const double view = viewport()->height();
    const double gutter = gutterPx();
    const double width = contentWidthPx();
    const double outer = look.pt(TranscriptRow::outerSpace);
    const double peek = look.pt(m_peek->shown());
    QSet<QString> shown;
    if (!m_rows.isEmpty()) {
        const double start = std::max(0.0, m_top - topInset());
        for (qsizetype i = m_heights.rowAt(start); i < m_rows.size(); ++i) {
            const double top = topInset() + rowTop(i) - m_top;
            if (top > view)
                break;
            const ChatRow& row = std::as_const(m_rows)[i];
            const RowKind& kind = m_kinds.kind(row);
            if (!kind.hasWidget() || m_heights.height(i) <= 0)
                continue;
            const QString& id = row.id();
            QWidget* widget = m_rowWidgets.value(id);
            const size_t caseIndex = row.value.index();
            if (!widget) {
                QList<QWidget*>& pool = m_pool[caseIndex];
                widget = pool.isEmpty() ? kind.makeWidget(*m_host, viewport()) : pool.takeLast();
                if (!widget)
                    continue;
                m_rowWidgets.insert(id, widget);
            }
            kind.bind(widget, inputFor(i));
            const double w = std::min<double>(widget->sizeHint().width(), width);
            const double h = m_heights.height(i) - 2 * outer;
            double x = gutter;
            switch (TranscriptRow::placement(row)) {
            case TranscriptRow::Placement::leading:
                break;
            case TranscriptRow::Placement::centre:
                x += (width - w) / 2;
                break;
            case TranscriptRow::Placement::trailing:
                x += width - w;
                break;
            }
            if (row.side() == ChatRow::Side::person())
                x -= peek;
            widget->setGeometry(QRectF(x, top + outer, w, h).toRect());
            placeEntrance(widget, row, QSizeF(w, h));
            widget->show();
            shown.insert(id);
        }
    }
    for (auto it = m_rowWidgets.begin(); it != m_rowWidgets.end();) {
        if (shown.contains(it.key())) {
            ++it;
            continue;
        }
        QWidget* widget = it.value();
        widget->hide();
        if (dynamic_cast<TranscriptEntranceEffect*>(widget->graphicsEffect()))
            widget->setGraphicsEffect(nullptr);
        const qsizetype index = indexOf(it.key());
        const size_t caseIndex = index >= 0 ? std::as_const(m_rows)[index].value.index() : TranscriptRows::caseCount;
        if (caseIndex < TranscriptRows::caseCount)
            m_pool[caseIndex].append(widget);
        else
            widget->deleteLater();
        it = m_rowWidgets.erase(it);
    }
}

// The drawings of the painted rows in view, where they stand in the
// viewport (rows still entering paint theirs when they have arrived).
void TranscriptView::placeDrawings()
{
    const Look& look = m_context.theme().look();
    QList<DrawingSlots::Hole> holes;
    const double start = std::max(0.0, m_top - topInset());
    // Read through a const view: the rows are shared with the store's list,
    // and a non-const index would copy every one of them.
    const QList<ChatRow>& rows = m_rows;
    for (qsizetype i = rows.isEmpty() ? 0 : m_heights.rowAt(start); i < rows.size(); ++i) {
        const double top = topInset() + rowTop(i) - m_top;
        if (top > viewport()->height())
            break;
        const QString& id = rows[i].id();
        const auto it = m_layouts.constFind(id);
        if (it == m_layouts.cend() || m_kinds.kind(rows[i]).hasWidget() || m_entranceStart.contains(id))
            continue;
        const QList<DrawingHole> inRow = it->layout->drawingHoles();
        if (inRow.isEmpty())
            continue;
        const std::optional<QRectF> frame = rowContentRect(id);
        for (const DrawingHole& hole : inRow)
            if (frame)
                holes.append({id, hole.drawing, hole.rect.translated(frame->topLeft())});
    }
    m_drawings->place(std::move(holes), look.scale, look.dark);
}

void TranscriptView::placeEntrance(QWidget* widget, const ChatRow& row, QSizeF size)
{
    auto* effect = dynamic_cast<TranscriptEntranceEffect*>(widget->graphicsEffect());
    // A widget with an effect of its own keeps it and shows at once.
    if (!effect && widget->graphicsEffect())
        return;
    const auto entrance = m_entranceStart.find(row.id());
    const bool reduce = m_context.theme().reduceMotion();
    if (entrance != m_entranceStart.end() && entrance.value() < 0)
        entrance.value() = m_context.clock().uptimeNs();
    if (entrance == m_entranceStart.end() || RowEntrance::done(secondsSince(entrance.value()), reduce)) {
        if (effect)
            widget->setGraphicsEffect(nullptr);
        return;
    }
    const Look& look = m_context.theme().look();
    const RowEntrance frame = RowEntrance::at(secondsSince(entrance.value()), reduce);
    if (!effect) {
        effect = new TranscriptEntranceEffect(look.pt(12), widget);
        widget->setGraphicsEffect(effect);
    }
    const bool mine = row.side() == ChatRow::Side::person();
    effect->setFrame(frame, QPointF(mine ? size.width() : 0, size.height()), look.pt(frame.offset));
}

void TranscriptView::placeOverlays()
{
    const Look& look = m_context.theme().look();
    const double slotTop = topInset() + m_heights.total() - m_top;
    m_slot->setGeometry(QRectF(gutterPx(), slotTop, contentWidthPx(), slotHeight()).toRect());
    const QSize button = m_toEnd->sizeHint();
    const double right = std::min<double>(columnWidthPx() - gutterPx() + look.pt(6), viewport()->width());
    const double bottom = viewport()->height() - look.pt(m_control.composerHeight() + 26);
    m_toEnd->setGeometry(int(right - button.width()), int(bottom - button.height()), button.width(), button.height());
    // Every change of pinning springs it in or out from where it stands.
    const double target = m_pinned ? 0 : 1;
    if (target != m_toEndTo) {
        m_toEndFrom = m_context.theme().reduceMotion() ? target : toEndProgress();
        m_toEndTo = target;
        m_toEndStart = m_context.clock().uptimeNs();
        if (toEndMoving() && !m_frames->isActive())
            m_frames->start();
    }
    m_toEnd->setLook(Transcript::toEndLook(toEndProgress()));
    // On its way out it is still drawn but takes no clicks.
    m_toEnd->setAttribute(Qt::WA_TransparentForMouseEvents, m_pinned);
    m_toEnd->setVisible(!m_pinned || toEndMoving());
    m_toEnd->raise();
}

// Every row laid out around the view tells the selection where it stands,
// in the column's own coordinates: they move with the content, not with
// the scroll.
void TranscriptView::reportFrames()
{
    m_selection->clearFrames();
    if (m_rows.isEmpty())
        return;
    const double view = viewport()->height();
    const double start = std::max(0.0, m_top - view - topInset());
    const double end = m_top + 2 * view - topInset();
    const double gutter = gutterPx();
    const double width = contentWidthPx();
    for (qsizetype i = m_heights.rowAt(start); i < m_rows.size() && rowTop(i) < end; ++i) {
        const double height = m_heights.height(i);
        if (height > 0)
            m_selection->setFrame(std::as_const(m_rows)[i].id(), QRectF(gutter, rowTop(i), width, height));
    }
}

QPointF TranscriptView::wordsPoint(QPointF viewportPoint) const
{
    return {viewportPoint.x(), viewportPoint.y() + m_top - topInset()};
}

// --- Events -----------------------------------------------------------------

// A press and a drag of 3 pt or more over the rows chooses text across
// messages; a click without a drag ends the selection. Rows with controls
// keep their own clicks.
void TranscriptView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    m_press = wordsPoint(event->position());
    m_dragging = false;
    event->accept();
}

void TranscriptView::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_press || !(event->buttons() & Qt::LeftButton)) {
        QAbstractScrollArea::mouseMoveEvent(event);
        return;
    }
    const QPointF now = wordsPoint(event->position());
    if (!m_dragging && QLineF(*m_press, now).length() < m_context.theme().look().pt(3))
        return;
    m_dragging = true;
    m_selection->drag(*m_press, now);
    event->accept();
}

void TranscriptView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_press) {
        QAbstractScrollArea::mouseReleaseEvent(event);
        return;
    }
    if (!m_dragging)
        m_selection->clear();
    m_press.reset();
    m_dragging = false;
    event->accept();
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
    // The view places everything itself from `m_top`.
}

bool TranscriptView::viewportEvent(QEvent* event)
{
    if (rowPointerEvent(event))
        return true;
    if (event->type() == QEvent::Wheel) {
        wheelEvent(static_cast<QWheelEvent*>(event));
        return true;
    }
    return QAbstractScrollArea::viewportEvent(event);
}

void TranscriptView::wheelEvent(QWheelEvent* event)
{
    const Look& look = m_context.theme().look();
    m_phase = event->phase();
    double dy = 0;
    if (!event->pixelDelta().isNull())
        dy = event->pixelDelta().y();
    else
        dy = event->angleDelta().y() / 120.0 * look.pt(transcriptWheelNotch);
    if (dy == 0) {
        event->ignore();
        return;
    }
    event->accept();
    scrollByUser(-dy);
}

void TranscriptView::paintEvent(QPaintEvent* event)
{
    const Look& look = m_context.theme().look();
    QPainter painter(viewport());
    // Only the rows the asked-for area touches are painted.
    const QRect dirty = event->rect();
    painter.fillRect(dirty, look.ground());
    if (m_rows.isEmpty())
        return;
    const double view = std::min<double>(viewport()->height(), dirty.bottom() + 1);
    const double gutter = gutterPx();
    const double width = contentWidthPx();
    const double outer = look.pt(TranscriptRow::outerSpace);
    const double peekPt = m_peek->shown();
    const double peek = look.pt(peekPt);
    const double progress = std::clamp(peekPt / TranscriptRow::peekMax, 0.0, 1.0);
    const bool reduce = m_context.theme().reduceMotion();
    const std::optional<QString>& lit = m_control.lit();
    double fade = 0;
    if (m_litFading)
        fade = TranscriptRow::litOpacity
            * (1 - transcriptEaseOut(secondsSince(m_litFadeStart) / (ChatControl::litFadeMs / 1000.0)));
    const QFont timeFont = look.font(12, QFont::Medium);

    const double start = std::max(0.0, m_top + dirty.top() - topInset());
    for (qsizetype i = m_heights.rowAt(start); i < m_rows.size(); ++i) {
        const double top = topInset() + rowTop(i) - m_top;
        if (top > view)
            break;
        const double height = m_heights.height(i);
        if (height <= 0 || top + height < dirty.top())
            continue;
        const ChatRow& row = std::as_const(m_rows)[i];
        const QRectF frame(gutter, top, width, height);
        const QString& id = row.id();
        if (lit && *lit == id)
            painter.fillRect(frame, Look::withAlpha(look.warn, TranscriptRow::litOpacity));
        else if (m_litFading && *m_litFading == id && fade > 0)
            painter.fillRect(frame, Look::withAlpha(look.warn, fade));
        const RowKind& kind = m_kinds.kind(row);
        if (!kind.hasWidget()) {
            const RowLayout* layout = layoutFor(i);
            if (!layout)
                continue;
            const double w = layout->contentWidth();
            double x = gutter;
            const TranscriptRow::Placement place = TranscriptRow::placement(row);
            if (place == TranscriptRow::Placement::centre)
                x += (width - w) / 2;
            else if (place == TranscriptRow::Placement::trailing)
                x += width - w;
            const bool mine = row.side() == ChatRow::Side::person();
            painter.save();
            painter.translate(x - (mine ? peek : 0), top + outer);
            if (auto entrance = m_entranceStart.find(id); entrance != m_entranceStart.end()) {
                if (entrance.value() < 0)
                    entrance.value() = m_context.clock().uptimeNs();
                const RowEntrance at = RowEntrance::at(secondsSince(entrance.value()), reduce);
                const double h = layout->height();
                const QPointF anchor(mine ? w : 0, h);
                painter.setOpacity(at.opacity);
                painter.translate(anchor.x(), anchor.y() + look.pt(at.offset));
                painter.scale(at.scale, at.scale);
                painter.translate(-anchor.x(), -anchor.y());
            }
            layout->paintChoosing(painter, look,
                                  RowPaint{m_selection, id, QPointF(x - (mine ? peek : 0), rowTop(i) + outer)});
            painter.restore();
        }
        if (progress > 0) {
            if (const std::optional<double> ms = rowTime(i)) {
                const QDateTime date = QDateTime::fromMSecsSinceEpoch(qint64(*ms), Qt::UTC);
                const QString text = Chat::timeOfDay(date, ChatCalendar::current(), clockLocale());
                const double textWidth = PeekTime::width(text, timeFont);
                const double labelWidth = textWidth + look.pt(10);
                const double x = gutter + width - labelWidth + (1 - progress) * labelWidth;
                painter.save();
                painter.setOpacity(progress);
                painter.setPen(look.ink(0.4));
                PeekTime::draw(painter, QRectF(x + look.pt(10), top, textWidth + 1, height), text, timeFont);
                painter.restore();
            }
        }
    }
    paintFocusRow(painter);
}

// --- Pointer over painted rows -----------------------------------------------

std::optional<std::pair<qsizetype, QRectF>> TranscriptView::paintedRowAt(QPointF point)
{
    if (m_rows.isEmpty())
        return std::nullopt;
    const Look& look = m_context.theme().look();
    const double y = m_top + point.y() - topInset();
    if (y < 0 || y >= m_heights.total())
        return std::nullopt;
    const qsizetype index = m_heights.rowAt(y);
    if (index < 0 || index >= m_rows.size())
        return std::nullopt;
    const ChatRow& row = std::as_const(m_rows)[index];
    if (m_kinds.kind(row).hasWidget())
        return std::nullopt;
    const RowLayout* layout = layoutFor(index);
    if (!layout)
        return std::nullopt;
    const double width = contentWidthPx();
    const double w = layout->contentWidth();
    double x = gutterPx();
    const TranscriptRow::Placement place = TranscriptRow::placement(row);
    if (place == TranscriptRow::Placement::centre)
        x += (width - w) / 2;
    else if (place == TranscriptRow::Placement::trailing)
        x += width - w;
    if (row.side() == ChatRow::Side::person())
        x -= look.pt(m_peek->shown());
    const double top = topInset() + rowTop(index) - m_top + look.pt(TranscriptRow::outerSpace);
    return std::pair{index, QRectF(x, top, w, layout->height())};
}

const RowLayout* TranscriptView::rowLayout(const QString& rowId)
{
    const qsizetype index = indexOf(rowId);
    return index < 0 ? nullptr : layoutFor(index);
}

std::optional<QRectF> TranscriptView::rowContentRect(const QString& rowId)
{
    const std::optional<QRectF> row = rowRect(rowId);
    if (!row)
        return std::nullopt;
    const auto at = paintedRowAt(QPointF(row->center().x(), row->top() + 1));
    if (!at || std::as_const(m_rows)[at->first].id() != rowId)
        return std::nullopt;
    return at->second;
}

void TranscriptView::leaveRow()
{
    if (m_pointerRow.isEmpty())
        return;
    const QString id = std::exchange(m_pointerRow, QString());
    const auto it = m_layouts.find(id);
    if (it != m_layouts.end() && it->layout->hover(std::nullopt, RowPointer{*m_host, viewport(), QRectF()}))
        viewport()->update();
    viewport()->unsetCursor();
}

bool TranscriptView::rowPointerEvent(QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseMove: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        const auto at = paintedRowAt(mouse->position());
        const QString id = at ? std::as_const(m_rows)[at->first].id() : QString();
        if (id != m_pointerRow)
            leaveRow();
        if (!at)
            return false;
        m_pointerRow = id;
        RowLayout* layout = m_layouts.value(id).layout.get();
        if (!layout)
            return false;
        const QPointF local = mouse->position() - at->second.topLeft();
        if (layout->hover(local, RowPointer{*m_host, viewport(), at->second}))
            viewport()->update();
        viewport()->setCursor(layout->cursor(local));
        return false;
    }
    case QEvent::Leave:
        leaveRow();
        return false;
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        m_pressRow.clear();
        if (mouse->button() != Qt::LeftButton)
            return false;
        const auto at = paintedRowAt(mouse->position());
        if (!at)
            return false;
        RowLayout* layout = m_layouts.value(std::as_const(m_rows)[at->first].id()).layout.get();
        const QPointF local = mouse->position() - at->second.topLeft();
        if (!layout || !layout->takesPress(local))
            return false;
        m_pressRow = std::as_const(m_rows)[at->first].id();
        m_pressPoint = local;
        return true;
    }
    case QEvent::MouseButtonRelease: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton || m_pressRow.isEmpty())
            return false;
        const QString pressed = std::exchange(m_pressRow, QString());
        const auto at = paintedRowAt(mouse->position());
        if (!at || std::as_const(m_rows)[at->first].id() != pressed)
            return true;
        RowLayout* layout = m_layouts.value(pressed).layout.get();
        if (!layout)
            return true;
        const QPointF local = mouse->position() - at->second.topLeft();
        switch (layout->click(local, RowPointer{*m_host, viewport(), at->second})) {
        case RowClick::ignored:
        case RowClick::handled:
            break;
        case RowClick::repaint:
            viewport()->update();
            break;
        case RowClick::relayout:
            m_host->relayoutRow(pressed);
            break;
        }
        return true;
    }
    case QEvent::ContextMenu: {
        auto* menu = static_cast<QContextMenuEvent*>(event);
        const auto at = paintedRowAt(menu->pos());
        if (!at)
            return false;
        RowLayout* layout = m_layouts.value(std::as_const(m_rows)[at->first].id()).layout.get();
        return layout && layout->contextMenu(menu->pos() - at->second.topLeft(),
                                             RowPointer{*m_host, viewport(), at->second}, menu->globalPos());
    }
    case QEvent::ToolTip: {
        auto* help = static_cast<QHelpEvent*>(event);
        const auto at = paintedRowAt(help->pos());
        QString tip;
        if (at) {
            if (const RowLayout* layout = m_layouts.value(std::as_const(m_rows)[at->first].id()).layout.get())
                tip = layout->toolTip(help->pos() - at->second.topLeft());
        }
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), tip, viewport());
        return true;
    }
    default:
        return false;
    }
}

} // namespace pelmar
