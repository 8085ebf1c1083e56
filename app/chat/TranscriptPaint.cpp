#include "app/chat/TranscriptView.h"

#include "app/chat/private/TranscriptLayouts.h"
#include "app/chat/private/TranscriptScroller.h"

#include "app/chat/private/ActivitySlot.h"
#include "app/chat/private/KeptBands.h"
#include "app/chat/private/TimePeek.h"
#include "app/chat/private/ToldCards.h"
#include "app/render/DrawingSlots.h"
#include "app/render/TranscriptSelection.h"
#include "app/state/ChatControl.h"
#include "app/ui/AccessibleQuiet.h"
#include "app/ui/FrameTicks.h"
#include "app/ui/Look.h"
#include "app/ui/Theme.h"
#include "core/base/Clock.h"
#include "core/common/ChatCalendar.h"
#include "core/common/DateWording.h"
#include "core/store/AgentRoster.h"
#include "core/transcript/RowWording.h"

#include <QAccessible>
#include <QBackingStore>
#include <QEasingCurve>
#include <QGraphicsEffect>
#include <QPaintEngine>
#include <QPaintEvent>
#include <QPainter>
#include <QScopedValueRollback>
#include <QPixmap>
#include <QTransform>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <optional>

// Placing what stands over the transcript's rows (the widgets of rows with
// controls, the drawings' web views, the button to the end) and painting
// the rows.

namespace pelmar {

namespace {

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

void TranscriptView::placeWidgets()
{
    const Look& look = m_theme.look();
    const double view = viewport()->height();
    const double gutter = gutterPx();
    const double width = contentWidthPx();
    const double outer = look.pt(TranscriptRow::outerSpace);
    const double peek = look.pt(m_peek->shown());
    QSet<QString> shown;
    if (!m_layouts->rows().isEmpty()) {
        const double start = std::max(0.0, m_scroll->top() - topInset());
        for (qsizetype i = m_layouts->heights().rowAt(start); i < m_layouts->size(); ++i) {
            const double top = topInset() + rowTop(i) - m_scroll->top();
            if (top > view)
                break;
            const ChatRow& row = m_layouts->at(i);
            const RowKind& kind = m_kinds.kind(row);
            if (!kind.hasWidget() || m_layouts->heights().height(i) <= 0)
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
                    const AccessibleQuiet::Parts making(viewport());
                    widget = kind.makeWidget(*m_host, viewport());
                } else if (!widget) {
                    widget = pool.takeLast();
                }
                if (!widget)
                    continue;
                m_rowWidgets.insert(id, widget);
                quiet.emplace(widget);
            }
            kind.bind(widget, inputFor(i));
            markRinged(widget, hasFocus() && id == m_focusRow);
            const double w = std::min<double>(widget->sizeHint().width(), width);
            const double h = m_layouts->heights().height(i) - 2 * outer;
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
    m_toldCards->forgetGone([this](const QString& rowId) { return indexOf(rowId) >= 0; });
    for (auto it = m_rowWidgets.begin(); it != m_rowWidgets.end();) {
        if (shown.contains(it.key())) {
            ++it;
            continue;
        }
        QWidget* widget = it.value();
        const qsizetype index = indexOf(it.key());
        const size_t caseIndex = index >= 0 ? m_layouts->at(index).value.index() : TranscriptRows::caseCount;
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
void TranscriptView::placeDrawings()
{
    const Look& look = m_theme.look();
    QList<DrawingSlots::Hole> holes;
    const double start = std::max(0.0, m_scroll->top() - topInset());
    // Read through a const view: the rows are shared with the store's list,
    // and a non-const index would copy every one of them.
    const QList<ChatRow>& rows = m_layouts->rows();
    for (qsizetype i = rows.isEmpty() ? 0 : m_layouts->heights().rowAt(start); i < rows.size(); ++i) {
        const double top = topInset() + rowTop(i) - m_scroll->top();
        if (top > viewport()->height())
            break;
        const QString& id = rows[i].id();
        const RowLayout* layout = m_layouts->layoutOf(id);
        if (!layout || m_kinds.kind(rows[i]).hasWidget() || m_entranceStart.contains(id))
            continue;
        const QList<DrawingHole> inRow = layout->drawingHoles();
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
    const bool reduce = m_theme.reduceMotion();
    if (entrance != m_entranceStart.end() && entrance.value() < 0)
        entrance.value() = m_clock.uptimeNs();
    if (entrance == m_entranceStart.end() || RowEntrance::done(secondsSince(entrance.value()), reduce)) {
        if (effect)
            widget->setGraphicsEffect(nullptr);
        return;
    }
    const Look& look = m_theme.look();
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
    const Look& look = m_theme.look();
    const double slotTop = topInset() + m_layouts->heights().total() - m_scroll->top();
    m_slot->setGeometry(QRectF(gutterPx(), slotTop, contentWidthPx(), slotHeight()).toRect());
    const QSize button = m_toEnd->sizeHint();
    const double right = std::min<double>(columnWidthPx() - gutterPx() + look.pt(6), viewport()->width());
    const double bottom = viewport()->height() - look.pt(m_control.composerHeight() + 26);
    m_toEnd->setGeometry(int(right - button.width()), int(bottom - button.height()), button.width(), button.height());
    // Every change of pinning springs it in or out from where it stands.
    const double target = m_scroll->pinned() ? 0 : 1;
    if (target != m_toEndTo) {
        m_toEndFrom = m_theme.reduceMotion() ? target : toEndProgress();
        m_toEndTo = target;
        m_toEndStart = m_clock.uptimeNs();
        if (toEndMoving() && !m_frames->isActive())
            m_frames->start();
    }
    m_toEnd->setLook(Transcript::toEndLook(toEndProgress()));
    // On its way out it is still drawn but takes no clicks.
    m_toEnd->setAttribute(Qt::WA_TransparentForMouseEvents, m_scroll->pinned());
    m_toEnd->setVisible(!m_scroll->pinned() || toEndMoving());
    m_toEnd->raise();
}

// Every row laid out around the view tells the selection where it stands,
// in the column's own coordinates: they move with the content, not with
// the scroll.
void TranscriptView::reportFrames()
{
    m_selection->clearFrames();
    if (m_layouts->rows().isEmpty())
        return;
    const double view = viewport()->height();
    const double start = std::max(0.0, m_scroll->top() - view - topInset());
    const double end = m_scroll->top() + 2 * view - topInset();
    const double gutter = gutterPx();
    const double width = contentWidthPx();
    for (qsizetype i = m_layouts->heights().rowAt(start); i < m_layouts->size() && rowTop(i) < end; ++i) {
        const double height = m_layouts->heights().height(i);
        if (height > 0)
            m_selection->setFrame(m_layouts->at(i).id(), QRectF(gutter, rowTop(i), width, height));
    }
}

// --- Paint ------------------------------------------------------------------

void TranscriptView::paintEvent(QPaintEvent* event)
{
    const TranscriptLayouts::Painting painting(*m_layouts);
    QPainter painter(viewport());
    // Only the rows the asked-for area touches are painted: after a scroll
    // that moved pixels, that is a band under the header's glass and one
    // under the composer's, and nothing between them.
    QRegion asked = event->region();
    // Only a paint onto the window's own pixels can be served from the
    // bands kept, or tell them anything: a grab of the view paints it whole
    // elsewhere and changes nothing on screen. While a selection is being
    // made, every row it reaches must be painted to say what it chose.
    QBackingStore* store = viewport()->backingStore();
    const bool onScreen = store && painter.paintEngine() && painter.paintEngine()->paintDevice() == store->paintDevice();
    if (m_selection->span()) {
        m_kept->drop();
    } else if (onScreen) {
        const QWindow* window = this->window()->windowHandle();
        const KeptBands::Under under{
            qHashMulti(0, m_theme.look().generation, m_layouts->width(), viewport()->size(), topInset()),
            viewport()->devicePixelRatioF(),
            window && window->format().hasAlpha() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32};
        const QRegion served =
            m_kept->serve(painter, asked, under, [this](QPainter& into, const QRegion& part) { paintRows(into, part); });
        if (!served.isEmpty()) {
            asked -= served;
            if (asked.isEmpty())
                return;
            painter.setClipRegion(asked);
        }
    }
    paintRows(painter, asked);
}

void TranscriptView::paintRows(QPainter& painter, const QRegion& asked)
{
    const Look& look = m_theme.look();
    const QRect dirty = asked.boundingRect();
    for (const QRect& part : asked)
        painter.fillRect(part, look.ground());
    // What a row draws reaches a little past its frame (a shadow, an
    // entering row's rise) and, across, a hair past its column.
    const int reach = int(std::ceil(look.pt(22)));
    const int across = int(std::ceil(look.pt(2)));
    if (m_layouts->rows().isEmpty())
        return;
    const double view = std::min<double>(viewport()->height(), dirty.bottom() + 1);
    const double gutter = gutterPx();
    const double width = contentWidthPx();
    const double outer = look.pt(TranscriptRow::outerSpace);
    const double peekPt = m_peek->shown();
    const double peek = look.pt(peekPt);
    const double progress = std::clamp(peekPt / TranscriptRow::peekMax, 0.0, 1.0);
    const bool reduce = m_theme.reduceMotion();
    const std::optional<QString>& lit = m_control.lit();
    double fade = 0;
    if (m_litFading)
        fade = TranscriptRow::litOpacity
            * (1 - transcriptEaseOut(secondsSince(m_litFadeStart) / (ChatControl::litFadeMs / 1000.0)));
    const QFont timeFont = look.font(12, QFont::Medium);

    const double start = std::max(0.0, m_scroll->top() + dirty.top() - topInset());
    for (qsizetype i = m_layouts->heights().rowAt(start); i < m_layouts->size(); ++i) {
        const double top = topInset() + rowTop(i) - m_scroll->top();
        if (top > view)
            break;
        const double height = m_layouts->heights().height(i);
        if (height <= 0 || top + height < dirty.top())
            continue;
        const ChatRow& row = m_layouts->at(i);
        const QRectF frame(gutter, top, width, height);
        // Across, the column a row draws in (the person's rows shift left
        // as the times peek in), so the strip a sibling over the view's
        // edge leaves to repaint after a scroll takes no row with it.
        const int left = int(std::floor(gutter - peek)) - across;
        const QRect reached(left, int(top) - reach, int(std::ceil(gutter + width)) + across - left,
                            int(height) + 2 * reach + 1);
        if (!asked.intersects(reached))
            continue;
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
            // After a scroll that moved pixels, a row is drawn only as far
            // as the band it stands under shows it: its shape and lines stop
            // at the clip instead of running on through the moved middle.
            // Within the clip already set: a band's kept picture holds
            // pixels outside what is painted into it, and no window's clip
            // keeps a row off them.
            if (asked.rectCount() > 1)
                painter.setClipRect(asked.intersected(reached).boundingRect(), Qt::IntersectClip);
            painter.translate(x - (mine ? peek : 0), top + outer);
            if (auto entrance = m_entranceStart.find(id); entrance != m_entranceStart.end()) {
                if (entrance.value() < 0)
                    entrance.value() = m_clock.uptimeNs();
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

// --- Other agents' looks ----------------------------------------------------

namespace {

// What rows draw of an agent: its name and its picture (its own picture by
// its size and its tail, as the picture caches key it).
size_t transcriptAgentLooks(const Agent& agent)
{
    const QString own = agent.avatarDataURL.value_or(QString());
    return qHashMulti(0, agent.name, agent.isGroup, agent.avatarVersion.value_or(QString()),
                      agent.avatarShape.value_or(QString()), own.size(), QStringView(own).right(48));
}

} // namespace

void TranscriptView::noteAgentLooks(const std::optional<QString>& id)
{
    const AgentRoster& roster = m_parts.rows.roster;
    bool changed = false;
    if (id) {
        const Agent* agent = roster.agent(*id);
        const std::optional<size_t> looks = agent ? std::optional(transcriptAgentLooks(*agent)) : std::nullopt;
        const auto known = m_agentLooks.constFind(*id);
        changed = looks ? known == m_agentLooks.cend() || *known != *looks : known != m_agentLooks.cend();
        if (looks)
            m_agentLooks.insert(*id, *looks);
        else
            m_agentLooks.remove(*id);
    } else {
        QHash<QString, size_t> looks;
        for (const Agent& agent : roster.agents())
            looks.insert(agent.id, transcriptAgentLooks(agent));
        changed = looks != m_agentLooks;
        m_agentLooks = std::move(looks);
    }
    if (!changed || !m_layouts->anyLayout())
        return;
    m_layouts->dropLayouts();
    relayout();
}

} // namespace pelmar
