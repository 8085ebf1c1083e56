#include "app/chat/private/TranscriptWidgets.h"

#include "app/chat/TranscriptToEnd.h"
#include "app/chat/private/ActivitySlot.h"
#include "app/chat/private/ToldCards.h"
#include "app/chat/private/TranscriptLayouts.h"
#include "app/chat/private/TranscriptPainter.h"
#include "app/chat/private/TranscriptScroller.h"
#include "app/kit/Card.h"
#include "app/render/DrawingSlots.h"
#include "app/render/TranscriptSelection.h"
#include "app/ui/AccessibleQuiet.h"
#include "app/ui/Look.h"
#include "app/ui/Theme.h"
#include "core/base/Clock.h"

#include <QAccessible>
#include <QGraphicsEffect>
#include <QPainter>
#include <QPixmap>
#include <QSet>
#include <QTransform>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace pelmar {

namespace {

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

TranscriptWidgets::TranscriptWidgets(QWidget& viewport, Theme& theme, Clock& clock, RowHost& host,
                                     TranscriptLayouts& rows, const TranscriptScroller& scroll,
                                     TranscriptPainter& painter, Children children, Reads reads, Asks asks)
    : m_viewport(viewport), m_theme(theme), m_clock(clock), m_host(host), m_layouts(rows), m_scroll(scroll),
      m_painter(painter), m_children(children), m_reads(std::move(reads)), m_asks(std::move(asks)),
      m_toldCards(std::make_unique<ToldCards>())
{
}

TranscriptWidgets::~TranscriptWidgets() = default;

void TranscriptWidgets::placeWidgets()
{
    const Look& look = m_theme.look();
    const double view = m_viewport.height();
    const double gutter = m_scroll.gutter();
    const double width = m_scroll.contentWidth();
    const double outer = look.pt(TranscriptRow::outerSpace);
    const double peek = look.pt(m_reads.peek());
    QSet<QString> shown;
    if (!m_layouts.rows().isEmpty()) {
        const double start = std::max(0.0, m_scroll.top() - m_scroll.topInset());
        for (qsizetype i = m_layouts.heights().rowAt(start); i < m_layouts.size(); ++i) {
            const double top = m_scroll.topInset() + m_scroll.rowTop(i) - m_scroll.top();
            if (top > view)
                break;
            const ChatRow& row = m_layouts.at(i);
            const RowKind& kind = m_layouts.kinds().kind(row);
            if (!kind.hasWidget() || m_layouts.heights().height(i) <= 0)
                continue;
            const QString& id = row.id();
            QWidget* widget = m_rowWidgets.value(id);
            const size_t caseIndex = row.value.index();
            // A widget coming into view is filled and shown with its parts
            // quiet: they are new to a reader, which reads them as it comes
            // to them, and the row itself is told as the keyboard lands on
            // it. While a reader listens each row gets a widget of its own,
            // never one recycled: a recycled widget's parts would keep the
            // names a reader may have read from them for another row. A
            // card it was told of comes back as the widget kept for it.
            std::optional<AccessibleQuiet::Parts> quiet;
            if (!widget) {
                QList<QWidget*>& pool = m_pool[caseIndex];
                widget = m_toldCards->take(id);
                if (!widget && (pool.isEmpty() || QAccessible::isActive())) {
                    // Made quiet too: a part is named as it is made.
                    const AccessibleQuiet::Parts making(&m_viewport);
                    widget = kind.makeWidget(m_host, &m_viewport);
                } else if (!widget) {
                    widget = pool.takeLast();
                }
                if (!widget)
                    continue;
                m_rowWidgets.insert(id, widget);
                quiet.emplace(widget);
            }
            kind.bind(widget, m_layouts.inputFor(i));
            markRinged(widget, m_reads.ringed(id));
            const double w = std::min<double>(widget->sizeHint().width(), width);
            const double h = m_layouts.heights().height(i) - 2 * outer;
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
            quiet.reset();
            shown.insert(id);
        }
    }
    m_toldCards->forgetGone([this](const QString& rowId) { return m_layouts.indexOf(rowId) >= 0; });
    for (auto it = m_rowWidgets.begin(); it != m_rowWidgets.end();) {
        if (shown.contains(it.key())) {
            ++it;
            continue;
        }
        QWidget* widget = it.value();
        const qsizetype index = m_layouts.indexOf(it.key());
        const size_t caseIndex = index >= 0 ? m_layouts.at(index).value.index() : TranscriptRows::caseCount;
        // A card a reader was told the keyboard was on stays for it, hidden
        // (see ToldCards).
        const bool kept = index >= 0 && m_toldCards->keep(it.key(), widget);
        // A widget let go while a reader listens takes its parts with it:
        // the reader is told the widget goes, not each part.
        const bool pooled = !kept && caseIndex < TranscriptRows::caseCount && !QAccessible::isActive();
        if (!pooled && !kept)
            AccessibleQuiet::silenceParts(widget);
        widget->hide();
        if (dynamic_cast<TranscriptEntranceEffect*>(widget->graphicsEffect()))
            widget->setGraphicsEffect(nullptr);
        if (pooled)
            m_pool[caseIndex].append(widget);
        else if (!kept)
            widget->deleteLater();
        it = m_rowWidgets.erase(it);
    }
}

// The drawings of the painted rows in view, where they stand in the
// viewport (rows still entering paint theirs when they have arrived).
void TranscriptWidgets::placeDrawings()
{
    const Look& look = m_theme.look();
    QList<DrawingSlots::Hole> holes;
    const double start = std::max(0.0, m_scroll.top() - m_scroll.topInset());
    // Read through a const view: the rows are shared with the store's list,
    // and a non-const index would copy every one of them.
    const QList<ChatRow>& rows = m_layouts.rows();
    for (qsizetype i = rows.isEmpty() ? 0 : m_layouts.heights().rowAt(start); i < rows.size(); ++i) {
        const double top = m_scroll.topInset() + m_scroll.rowTop(i) - m_scroll.top();
        if (top > m_viewport.height())
            break;
        const QString& id = rows[i].id();
        const RowLayout* layout = m_layouts.layoutOf(id);
        if (!layout || m_layouts.kinds().kind(rows[i]).hasWidget() || m_painter.entranceRuns(id))
            continue;
        const QList<DrawingHole> inRow = layout->drawingHoles();
        if (inRow.isEmpty())
            continue;
        const std::optional<QRectF> frame = m_reads.rowContentRect(id);
        for (const DrawingHole& hole : inRow)
            if (frame)
                holes.append({id, hole.drawing, hole.rect.translated(frame->topLeft())});
    }
    m_children.drawings->place(std::move(holes), look.scale, look.dark);
}

void TranscriptWidgets::placeEntrance(QWidget* widget, const ChatRow& row, QSizeF size)
{
    auto* effect = dynamic_cast<TranscriptEntranceEffect*>(widget->graphicsEffect());
    // A widget with an effect of its own keeps it and shows at once.
    if (!effect && widget->graphicsEffect())
        return;
    const bool reduce = m_theme.reduceMotion();
    const std::optional<double> seconds = m_painter.entranceSeconds(row.id());
    if (!seconds || RowEntrance::done(*seconds, reduce)) {
        if (effect)
            widget->setGraphicsEffect(nullptr);
        return;
    }
    const Look& look = m_theme.look();
    const RowEntrance frame = RowEntrance::at(*seconds, reduce);
    if (!effect) {
        effect = new TranscriptEntranceEffect(look.pt(12), widget);
        widget->setGraphicsEffect(effect);
    }
    const bool mine = row.side() == ChatRow::Side::person();
    effect->setFrame(frame, QPointF(mine ? size.width() : 0, size.height()), look.pt(frame.offset));
}

void TranscriptWidgets::placeOverlays()
{
    const Look& look = m_theme.look();
    const double slotTop = m_scroll.topInset() + m_layouts.heights().total() - m_scroll.top();
    m_children.slot->setGeometry(QRectF(m_scroll.gutter(), slotTop, m_scroll.contentWidth(), m_scroll.slotHeight()).toRect());
    const QSize button = m_children.toEnd->sizeHint();
    const double right = std::min<double>(m_scroll.columnWidth() - m_scroll.gutter() + look.pt(6), m_viewport.width());
    const double bottom = m_viewport.height() - look.pt(m_reads.composerHeight() + 26);
    m_children.toEnd->setGeometry(int(right - button.width()), int(bottom - button.height()), button.width(), button.height());
    // Every change of pinning springs it in or out from where it stands.
    const double target = m_scroll.pinned() ? 0 : 1;
    if (target != m_toEndTo) {
        m_toEndFrom = m_theme.reduceMotion() ? target : toEndProgress();
        m_toEndTo = target;
        m_toEndStart = m_clock.uptimeNs();
        if (toEndMoving())
            m_asks.animate();
    }
    m_children.toEnd->setLook(Transcript::toEndLook(toEndProgress()));
    // On its way out it is still drawn but takes no clicks.
    m_children.toEnd->setAttribute(Qt::WA_TransparentForMouseEvents, m_scroll.pinned());
    m_children.toEnd->setVisible(!m_scroll.pinned() || toEndMoving());
    m_children.toEnd->raise();
}

// Every row laid out around the view tells the selection where it stands,
// in the column's own coordinates: they move with the content, not with
// the scroll.
void TranscriptWidgets::reportFrames(TranscriptSelection& selection)
{
    selection.clearFrames();
    if (m_layouts.rows().isEmpty())
        return;
    const double view = m_viewport.height();
    const double start = std::max(0.0, m_scroll.top() - view - m_scroll.topInset());
    const double end = m_scroll.top() + 2 * view - m_scroll.topInset();
    const double gutter = m_scroll.gutter();
    const double width = m_scroll.contentWidth();
    for (qsizetype i = m_layouts.heights().rowAt(start); i < m_layouts.size() && m_scroll.rowTop(i) < end; ++i) {
        const double height = m_layouts.heights().height(i);
        if (height > 0)
            selection.setFrame(m_layouts.at(i).id(), QRectF(gutter, m_scroll.rowTop(i), width, height));
    }
}

double TranscriptWidgets::toEndProgress() const
{
    const double elapsed = m_scroll.secondsSince(m_toEndStart);
    if (elapsed >= Transcript::toEndSpringSeconds)
        return m_toEndTo;
    return m_toEndFrom + (m_toEndTo - m_toEndFrom) * Transcript::toEndSpring(elapsed);
}

bool TranscriptWidgets::toEndMoving() const
{
    return m_toEndFrom != m_toEndTo && m_scroll.secondsSince(m_toEndStart) < Transcript::toEndSpringSeconds;
}

void TranscriptWidgets::markRinged(QWidget* rowWidget, bool ringed)
{
    if (auto* card = qobject_cast<Card*>(rowWidget)) {
        card->setRinged(ringed);
        if (Card* speaker = card->speaker(); speaker != card)
            speaker->setRinged(ringed);
    }
}

void TranscriptWidgets::ring()
{
    for (auto it = m_rowWidgets.cbegin(); it != m_rowWidgets.cend(); ++it)
        markRinged(it.value(), m_reads.ringed(it.key()));
}

void TranscriptWidgets::told(const QString& rowId)
{
    m_toldCards->told(rowId);
}

QString TranscriptWidgets::rowHolding(const QWidget* widget) const
{
    for (const QWidget* at = widget; at && at != &m_viewport; at = at->parentWidget()) {
        for (auto it = m_rowWidgets.cbegin(); it != m_rowWidgets.cend(); ++it) {
            if (it.value() == at)
                return it.key();
        }
    }
    return {};
}

} // namespace pelmar
