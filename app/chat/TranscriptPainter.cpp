#include "app/chat/private/TranscriptPainter.h"

#include "app/chat/private/KeptBands.h"
#include "app/chat/private/TimePeek.h"
#include "app/chat/private/TranscriptLayouts.h"
#include "app/chat/private/TranscriptScroller.h"
#include "app/render/TranscriptSelection.h"
#include "app/state/ChatControl.h"
#include "app/ui/Look.h"
#include "app/ui/Theme.h"
#include "core/base/Clock.h"
#include "core/common/ChatCalendar.h"
#include "core/common/DateWording.h"
#include "core/transcript/RowWording.h"

#include <QBackingStore>
#include <QEasingCurve>
#include <QGraphicsEffect>
#include <QPaintEngine>
#include <QPaintEvent>
#include <QPainter>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cmath>

namespace pelmar {

namespace {

// The largest part of `widget` no visible widget stacked over it covers
// (a later sibling of it or of an ancestor, in the same window): only
// there can the toolkit move its pixels on a scroll. Over the rest (a
// header or composer of glass over the rows) what lies under it must be
// painted again for it to be blended anew anyway.
QRect uncoveredPart(const QWidget& widget)
{
    QRect part = widget.rect();
    for (const QWidget* level = &widget; level && !level->isWindow() && level->parentWidget();
         level = level->parentWidget()) {
        const QWidget* parent = level->parentWidget();
        const QObjectList& siblings = parent->children();
        for (qsizetype i = siblings.indexOf(level) + 1; i < siblings.size(); ++i) {
            // Walked without a cast each, as on every frame of a glide.
            if (!siblings[i]->isWidgetType())
                continue;
            const auto* over = static_cast<const QWidget*>(siblings[i]);
            if (!over->isVisible() || over->isWindow())
                continue;
            QRect covered = over->geometry();
            if (const QGraphicsEffect* effect = over->graphicsEffect())
                covered = effect->boundingRect().toAlignedRect().translated(over->pos()) | covered;
            covered = QRect(widget.mapFrom(parent, covered.topLeft()), covered.size()) & part;
            if (covered.isEmpty())
                continue;
            // Of the four parts left beside it, keep the largest.
            const QRect above(part.left(), part.top(), part.width(), covered.top() - part.top());
            const QRect below(part.left(), covered.bottom() + 1, part.width(), part.bottom() - covered.bottom());
            const QRect before(part.left(), part.top(), covered.left() - part.left(), part.height());
            const QRect after(covered.right() + 1, part.top(), part.right() - covered.right(), part.height());
            const auto area = [](const QRect& r) { return r.isEmpty() ? 0 : qint64(r.width()) * r.height(); };
            part = std::max({above, below, before, after},
                            [&](const QRect& a, const QRect& b) { return area(a) < area(b); });
            if (part.isEmpty())
                return part;
        }
    }
    return part;
}

double transcriptEaseOut(double t)
{
    static const QEasingCurve curve(QEasingCurve::OutCubic);
    return curve.valueForProgress(std::clamp(t, 0.0, 1.0));
}

} // namespace
TranscriptPainter::TranscriptPainter(QWidget& viewport, Theme& theme, Clock& clock, TranscriptLayouts& rows,
                                     const TranscriptScroller& scroll, TranscriptSelection& selection, Reads reads,
                                     Asks asks)
    : m_viewport(viewport), m_theme(theme), m_clock(clock), m_layouts(rows), m_scroll(scroll),
      m_selection(selection), m_reads(std::move(reads)), m_asks(std::move(asks)),
      m_kept(std::make_unique<KeptBands>())
{
}

TranscriptPainter::~TranscriptPainter() = default;

double TranscriptPainter::topInset() const
{
    return m_scroll.topInset();
}

double TranscriptPainter::rowTop(qsizetype index) const
{
    return m_scroll.rowTop(index);
}

double TranscriptPainter::secondsSince(qint64 ns) const
{
    return m_scroll.secondsSince(ns);
}

void TranscriptPainter::dropKept()
{
    m_kept->drop();
}

// --- Entering rows ----------------------------------------------------------

void TranscriptPainter::enter(const QSet<QString>& entering, double now,
                              const std::function<bool(const QString&)>& enters)
{
    for (const QString& id : entering) {
        if (!m_enteredAt.contains(id)) {
            m_enteredAt.insert(id, now);
            // Stamps, dividers, exchanges and routines show at once.
            if (enters(id))
                m_entranceStart.insert(id, -1);
        }
    }
}

void TranscriptPainter::forgetEntered(double now)
{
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
}

bool TranscriptPainter::isEntering(const QString& rowId) const
{
    const auto it = m_enteredAt.constFind(rowId);
    return it != m_enteredAt.cend() && secondsSince(0) - it.value() < Transcript::enteringSeconds;
}

void TranscriptPainter::clearEntrances()
{
    m_enteredAt.clear();
    m_entranceStart.clear();
}

std::optional<double> TranscriptPainter::entranceSeconds(const QString& rowId)
{
    const auto entrance = m_entranceStart.find(rowId);
    if (entrance == m_entranceStart.end())
        return std::nullopt;
    if (entrance.value() < 0)
        entrance.value() = m_clock.uptimeNs();
    return secondsSince(entrance.value());
}

void TranscriptPainter::litChanged(const std::optional<QString>& was, const std::optional<QString>& now)
{
    if (!now && was) {
        m_litFading = was;
        m_litFadeStart = m_clock.uptimeNs();
        m_asks.animate();
    } else if (now) {
        m_litFading.reset();
    }
}

void TranscriptPainter::step()
{
    const bool reduce = m_theme.reduceMotion();
    for (auto it = m_entranceStart.begin(); it != m_entranceStart.end();) {
        // A row that did not come on screen while it was new never enters.
        const bool lapsed = it.value() < 0 && !isEntering(it.key());
        if (lapsed || (it.value() >= 0 && RowEntrance::done(secondsSince(it.value()), reduce))) {
            if (!lapsed)
                m_entered.append(it.key());
            it = m_entranceStart.erase(it);
        }
        else
            ++it;
    }
    // A hash keeps the room it once took: emptied, it lets it go, so a
    // frame walks the few rows entering, not every row that ever did.
    if (m_entranceStart.isEmpty())
        m_entranceStart = {};
    else if (m_entranceStart.capacity() > 8 * m_entranceStart.size() + 64)
        m_entranceStart.squeeze();
    if (m_litFading && secondsSince(m_litFadeStart) >= ChatControl::litFadeMs / 1000.0)
        m_litFading.reset();
}

// --- What is painted again --------------------------------------------------

void TranscriptPainter::repaintChanged()
{
    const std::optional<Patch> patch = std::exchange(m_patch, std::nullopt);
    const ShownStep step = scrollShown(patch);
    m_entered.clear();
    const Look& shownLook = m_theme.look();
    m_shown = Shown{m_scroll.top(),         topInset(),           viewport()->size(), m_layouts.heights().changes(),
                    m_layouts.width(), shownLook.generation, shownRows()};
    m_layouts.clearRelaid();
    // A frame that moved nothing has nothing new to show.
    if (step == ShownStep::moved || (step == ShownStep::same && m_frame))
        return;
    // A repaint that is no move of the pixels may change what lies under
    // the glass: no band kept from before is trusted.
    m_kept->spoil();
    // A row patched alone with nothing else moved (no row, no scroll, no
    // animation): its own rectangle is painted again, or everything from
    // its top down when it grew or shrank.
    if (patch && patch->row < m_layouts.size() && m_scroll.top() == patch->top && m_layouts.heights().changes() == patch->changes
        && rowTop(patch->row) == patch->rowTop && !m_scroll.animating() && m_entranceStart.isEmpty() && !m_litFading) {
        viewport()->update(patchRepaint(*patch, false));
        return;
    }
    viewport()->update();
}

TranscriptPainter::ShownStep TranscriptPainter::scrollShown(const std::optional<Patch>& patch)
{
    if (!m_shown || m_litFading || m_reads.peek() > 0)
        return ShownStep::repaint;
    const Shown& shown = *m_shown;
    const Look& look = m_theme.look();
    if (shown.inset != topInset() || shown.size != viewport()->size() || shown.width != m_layouts.width()
        || shown.generation != look.generation)
        return ShownStep::repaint;
    // The rows stand where they stood, but for the patched row, which may
    // have grown at the end.
    const bool patched = patch && !m_layouts.relaidMany() && patch->row < m_layouts.size()
        && patch->changesBefore == shown.changes && patch->changes == m_layouts.heights().changes()
        && rowTop(patch->row) == patch->rowTop
        && (m_layouts.relaidRows().isEmpty() || m_layouts.relaidRows().constFirst() == m_layouts.at(patch->row).id());
    // Rows added, or one laid out anew, with the view unmoved: what stands
    // above the first row that differs keeps its pixels.
    std::optional<double> changed;
    if (!patched && (patch || m_layouts.relaidEvery() || m_layouts.heights().changes() != shown.changes || !m_layouts.relaidRows().isEmpty())) {
        changed = patch || m_scroll.top() != shown.top ? std::nullopt : changedFrom(shown);
        if (!changed)
            return ShownStep::repaint;
    }
    const double by = m_scroll.top() - shown.top;
    const int dy = int(std::lround(by));
    // A row entering is painted again each frame, and once more when it has
    // settled, where it stood and where it stands, with the rise it enters
    // by and its shadow.
    QList<std::pair<int, int>> still;
    const QStringList entering = m_entranceStart.keys() + m_entered;
    for (const QString& id : std::as_const(entering)) {
        const qsizetype index = m_layouts.indexOf(id);
        if (index < 0)
            continue;
        const double top = topInset() + rowTop(index) - m_scroll.top();
        const double bottom = top + m_layouts.heights().height(index);
        const double reach = look.pt(12) + look.pt(TranscriptRow::outerSpace) + look.pt(8);
        still.append({int(std::floor(std::min(top, top + dy) - reach)),
                      int(std::ceil(std::max(bottom, bottom + dy) + reach))});
    }
    if (by == 0) {
        // A frame of a glide that moved nothing, or a patch between its
        // frames: the pixels stay where they are.
        if (still.isEmpty() && !patched && !changed)
            return ShownStep::same;
        m_kept->spoil();
        for (const auto& [top, bottom] : std::as_const(still))
            viewport()->update(QRect(0, top, viewport()->width(), bottom - top + 1));
        if (patched)
            viewport()->update(patchRepaint(*patch, false));
        if (changed) {
            // A little above the row, for what a row draws past its top.
            const double reach = look.pt(12) + look.pt(TranscriptRow::outerSpace) + look.pt(8);
            const int top = std::max(0, int(std::floor(topInset() + *changed - m_scroll.top() - reach)));
            viewport()->update(QRect(0, top, viewport()->width(), viewport()->height() - top));
        }
        return ShownStep::moved;
    }
    if (std::abs(by - dy) > 1e-9 || std::abs(dy) >= viewport()->height())
        return ShownStep::repaint;
    // The pixels move where nothing covers them; what comes into view is
    // painted by the move itself, and what lies under a cover (the header's
    // and the composer's glass) is painted again to be blended anew.
    // What stands still over the rows (the activity line, the jump button)
    // is painted again where it stands; the toolkit moves no pixels of a
    // part already waiting to be painted, so the moves go round them.
    const QRect uncovered = uncoveredPart(*viewport());
    // The viewport's own children, walked without a cast each: a chat of
    // cards holds many, and this runs on every frame of a glide.
    for (QObject* object : viewport()->children()) {
        if (!object->isWidgetType())
            continue;
        const auto* child = static_cast<const QWidget*>(object);
        if (child->isVisible())
            still.append({child->geometry().top(), child->geometry().bottom()});
    }
    std::sort(still.begin(), still.end());
    const int width = viewport()->width();
    QRegion redrawn;
    for (const auto& [top, bottom] : std::as_const(still))
        redrawn += QRect(0, top, width, bottom - top + 1);
    QRegion moved;
    QRegion uncovers;
    int from = uncovered.top();
    still.append({uncovered.bottom() + 1, uncovered.bottom() + 1});
    for (const auto& [top, bottom] : std::as_const(still)) {
        const QRect band(uncovered.left(), from, uncovered.width(), std::min(top, uncovered.bottom() + 1) - from);
        if (band.height() > std::abs(dy)) {
            viewport()->scroll(0, -dy, band);
            moved += band;
            uncovers += QRegion(band).subtracted(band.translated(0, -dy));
        }
        from = std::max(from, bottom + 1);
    }
    if (moved.isEmpty())
        return ShownStep::repaint;
    const QRegion ask = QRegion(viewport()->rect()).subtracted(moved);
    viewport()->update(ask);
    if (patched) {
        QRect repaint = patchRepaint(*patch, true);
        // Below the last row lies only the ground, which the move left as
        // it was: its repaint ends a little past where the row ends now or
        // ended before, not at the view's end under the composer's glass.
        if (patch->row == m_layouts.size() - 1) {
            const double top = topInset() + patch->rowTop - m_scroll.top();
            const double bottom = top + std::max(m_layouts.heights().height(patch->row), patch->height) + look.pt(22);
            repaint.setBottom(std::min(repaint.bottom(), int(std::ceil(bottom))));
        }
        viewport()->update(repaint);
        redrawn += repaint;
    }
    const int height = viewport()->height();
    m_kept->stepped({shown.top, m_scroll.top(), dy, QRect(0, 0, width, uncovered.top()),
                     QRect(0, uncovered.bottom() + 1, width, height - uncovered.bottom() - 1), redrawn,
                     ask | redrawn | uncovers});
    return ShownStep::moved;
}

QList<TranscriptPainter::Shown::Row> TranscriptPainter::shownRows() const
{
    QList<Shown::Row> rows;
    if (m_layouts.rows().isEmpty() || m_layouts.heights().size() != m_layouts.size())
        return rows;
    const double from = m_scroll.top() - topInset();
    const double to = from + viewport()->height();
    for (qsizetype i = std::max<qsizetype>(0, m_layouts.heights().rowAt(std::max(0.0, from))); i < m_layouts.size(); ++i) {
        const double top = rowTop(i);
        if (top >= to)
            break;
        rows.append({m_layouts.at(i).id(), top, m_layouts.heights().height(i)});
    }
    return rows;
}

std::optional<double> TranscriptPainter::changedFrom(const Shown& shown) const
{
    if (shown.rows.isEmpty() || m_layouts.relaidEvery())
        return std::nullopt;
    for (const Shown::Row& was : shown.rows) {
        const qsizetype index = m_layouts.indexOf(was.id);
        // Gone: everything from where it stood may differ.
        if (index < 0)
            return was.top;
        const double top = rowTop(index);
        if (top != was.top || m_layouts.heights().height(index) != was.height || m_layouts.relaidRows().contains(was.id))
            return std::min(top, was.top);
    }
    // Every row shown stands as it stood: what changed is below the last.
    return shown.rows.constLast().top + shown.rows.constLast().height;
}

QRect TranscriptPainter::patchRepaint(const Patch& patch, bool toEnd) const
{
    const double rowTop = topInset() + patch.rowTop - m_scroll.top();
    const double height = m_layouts.heights().height(patch.row);
    const double bottom = toEnd || height != patch.height ? viewport()->height() : rowTop + height;
    const Look& look = m_theme.look();
    const double top = patch.unchanged > 0
        ? std::max(rowTop, rowTop + look.pt(TranscriptRow::outerSpace) + patch.unchanged - look.pt(6))
        : rowTop;
    return QRectF(0, top, viewport()->width(), bottom - top).toAlignedRect();
}

void TranscriptPainter::paint(QPaintEvent* event)
{
    const TranscriptLayouts::Painting painting(m_layouts);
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
    if (m_selection.span()) {
        m_kept->drop();
    } else if (onScreen) {
        const QWindow* window = viewport()->window()->windowHandle();
        const KeptBands::Under under{
            qHashMulti(0, m_theme.look().generation, m_layouts.width(), viewport()->size(), topInset()),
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

void TranscriptPainter::paintRows(QPainter& painter, const QRegion& asked)
{
    const Look& look = m_theme.look();
    const QRect dirty = asked.boundingRect();
    for (const QRect& part : asked)
        painter.fillRect(part, look.ground());
    // What a row draws reaches a little past its frame (a shadow, an
    // entering row's rise) and, across, a hair past its column.
    const int reach = int(std::ceil(look.pt(22)));
    const int across = int(std::ceil(look.pt(2)));
    if (m_layouts.rows().isEmpty())
        return;
    const double view = std::min<double>(viewport()->height(), dirty.bottom() + 1);
    const double gutter = m_scroll.gutter();
    const double width = m_scroll.contentWidth();
    const double outer = look.pt(TranscriptRow::outerSpace);
    const double peekPt = m_reads.peek();
    const double peek = look.pt(peekPt);
    const double progress = std::clamp(peekPt / TranscriptRow::peekMax, 0.0, 1.0);
    const bool reduce = m_theme.reduceMotion();
    const std::optional<QString>& lit = m_reads.lit();
    double fade = 0;
    if (m_litFading)
        fade = TranscriptRow::litOpacity
            * (1 - transcriptEaseOut(secondsSince(m_litFadeStart) / (ChatControl::litFadeMs / 1000.0)));
    const QFont timeFont = look.font(12, QFont::Medium);

    const double start = std::max(0.0, m_scroll.top() + dirty.top() - topInset());
    for (qsizetype i = m_layouts.heights().rowAt(start); i < m_layouts.size(); ++i) {
        const double top = topInset() + rowTop(i) - m_scroll.top();
        if (top > view)
            break;
        const double height = m_layouts.heights().height(i);
        if (height <= 0 || top + height < dirty.top())
            continue;
        const ChatRow& row = m_layouts.at(i);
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
        const RowKind& kind = m_layouts.kinds().kind(row);
        if (!kind.hasWidget()) {
            const RowLayout* layout = m_layouts.layoutFor(i);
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
                                  RowPaint{&m_selection, id, QPointF(x - (mine ? peek : 0), rowTop(i) + outer)});
            painter.restore();
        }
        if (progress > 0) {
            if (const std::optional<double> ms = m_layouts.rowTime(i)) {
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
    m_asks.paintOver(painter);
}

// --- Other agents' looks ----------------------------------------------------

} // namespace pelmar
