#include "app/chat/TranscriptView.h"

#include "app/chat/private/TranscriptLayouts.h"
#include "app/chat/private/TranscriptScroller.h"

#include "app/chat/private/ActivitySlot.h"
#include "app/chat/private/KeptBands.h"
#include "app/chat/private/TimePeek.h"
#include "app/state/ChatControl.h"
#include "app/ui/FrameTicks.h"
#include "app/ui/Theme.h"
#include "core/base/Clock.h"
#include "core/store/ComputerStore.h"

#include <QEasingCurve>
#include <QGraphicsEffect>
#include <QScopedValueRollback>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

// Where the transcript's rows stand and how it scrolls: insets, the anchor
// row the position is held by, the rows laid out around the view, pinning
// to the end, and the scroll animations.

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

} // namespace

// --- Geometry ---------------------------------------------------------------

double TranscriptView::secondsSince(qint64 ns) const
{
    return m_scroll->secondsSince(ns);
}

double TranscriptView::topInsetPx() const
{
    const Look& look = m_theme.look();
    double points = m_threadRoot ? Transcript::threadHeaderInset : Transcript::headerInset;
    if (m_parts.rows.computers.diskPressureLevel())
        points += m_control.bannerHeight();
    return look.pt(points);
}

double TranscriptView::topInset() const
{
    return m_scroll->topInset();
}

double TranscriptView::bottomInset() const
{
    return m_scroll->bottomInset();
}

double TranscriptView::slotHeight() const
{
    return m_scroll->slotHeight();
}

// The width rows are laid out for: the view's own, whether or not the
// scroll bar shows. The bar stands in the right gutter (never narrower
// than it), so its coming and going re-lays nothing and never reads as a
// resize of the window.
double TranscriptView::columnWidthPx() const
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

double TranscriptView::gutterPx() const
{
    return m_scroll->gutter();
}

double TranscriptView::contentWidthPx() const
{
    return m_scroll->contentWidth();
}

double TranscriptView::contentHeight() const
{
    return m_scroll->contentHeight();
}

double TranscriptView::maxTop() const
{
    return m_scroll->maxTop();
}

double TranscriptView::rowTop(qsizetype index) const
{
    return m_scroll->rowTop(index);
}

std::optional<QRectF> TranscriptView::rowRect(const QString& rowId) const
{
    return m_scroll->rowRect(rowId);
}

double TranscriptView::scrollTop() const
{
    return m_scroll->top();
}

bool TranscriptView::pinned() const
{
    return m_scroll->pinned();
}

int TranscriptView::unseen() const
{
    return m_scroll->unseen();
}

void TranscriptView::measureAround()
{
    const double top = m_scroll->top();
    const double view = viewport()->height();
    m_layouts->measureBetween(top - view - topInset(), top + 2 * view - topInset());
}

void TranscriptView::relayout(std::optional<bool> priorPinned)
{
    // A view never shown has no size of its own yet: it is laid out once it
    // shows, at the size it shows at.
    if (!m_everShown && !isVisible())
        return;
    const Look& look = m_theme.look();
    m_layouts->fitWidth();
    m_scroll->place();
    measureAround();
    m_scroll->place();
    measureAround();
    m_scroll->place();

    m_scroll->applyPinRule(priorPinned.value_or(m_scroll->pinned()));

    // Layouts far from the view are let go; their heights stay.
    const double view = viewport()->height();
    const double top = m_scroll->top();
    m_layouts->releaseOutside(top - 2 * view - topInset(), top + 3 * view);

    // Setting the range can show or hide the bar, which resizes the
    // viewport and lays out again from inside here: the flag is restored,
    // not cleared, so the value set below never reads as the user's.
    const QScopedValueRollback settingBar(m_settingBar, true);
    QScrollBar* bar = verticalScrollBar();
    bar->setRange(0, int(std::ceil(maxTop())));
    bar->setPageStep(int(view));
    bar->setSingleStep(look.px(20));
    bar->setValue(int(std::round(top)));

    reportFrames();
    placeWidgets();
    placeDrawings();
    placeOverlays();
    if ((m_scroll->animating() || !m_entranceStart.isEmpty() || m_litFading) && !m_frames->isActive())
        m_frames->start();
    repaintChanged();
}

void TranscriptView::repaintChanged()
{
    const std::optional<Patch> patch = std::exchange(m_patch, std::nullopt);
    const ShownStep step = scrollShown(patch);
    m_entered.clear();
    const Look& shownLook = m_theme.look();
    m_shown = Shown{m_scroll->top(),         topInset(),           viewport()->size(), m_layouts->heights().changes(),
                    m_layouts->width(), shownLook.generation, shownRows()};
    m_layouts->clearRelaid();
    // A frame that moved nothing has nothing new to show.
    if (step == ShownStep::moved || (step == ShownStep::same && m_frame))
        return;
    // A repaint that is no move of the pixels may change what lies under
    // the glass: no band kept from before is trusted.
    m_kept->spoil();
    // A row patched alone with nothing else moved (no row, no scroll, no
    // animation): its own rectangle is painted again, or everything from
    // its top down when it grew or shrank.
    if (patch && patch->row < m_layouts->size() && m_scroll->top() == patch->top && m_layouts->heights().changes() == patch->changes
        && rowTop(patch->row) == patch->rowTop && !m_scroll->animating() && m_entranceStart.isEmpty() && !m_litFading) {
        viewport()->update(patchRepaint(*patch, false));
        return;
    }
    viewport()->update();
}

TranscriptView::ShownStep TranscriptView::scrollShown(const std::optional<Patch>& patch)
{
    if (!m_shown || m_litFading || m_peek->shown() > 0)
        return ShownStep::repaint;
    const Shown& shown = *m_shown;
    const Look& look = m_theme.look();
    if (shown.inset != topInset() || shown.size != viewport()->size() || shown.width != m_layouts->width()
        || shown.generation != look.generation)
        return ShownStep::repaint;
    // The rows stand where they stood, but for the patched row, which may
    // have grown at the end.
    const bool patched = patch && !m_layouts->relaidMany() && patch->row < m_layouts->size()
        && patch->changesBefore == shown.changes && patch->changes == m_layouts->heights().changes()
        && rowTop(patch->row) == patch->rowTop
        && (m_layouts->relaidRows().isEmpty() || m_layouts->relaidRows().constFirst() == m_layouts->at(patch->row).id());
    // Rows added, or one laid out anew, with the view unmoved: what stands
    // above the first row that differs keeps its pixels.
    std::optional<double> changed;
    if (!patched && (patch || m_layouts->relaidEvery() || m_layouts->heights().changes() != shown.changes || !m_layouts->relaidRows().isEmpty())) {
        changed = patch || m_scroll->top() != shown.top ? std::nullopt : changedFrom(shown);
        if (!changed)
            return ShownStep::repaint;
    }
    const double by = m_scroll->top() - shown.top;
    const int dy = int(std::lround(by));
    // A row entering is painted again each frame, and once more when it has
    // settled, where it stood and where it stands, with the rise it enters
    // by and its shadow.
    QList<std::pair<int, int>> still;
    const QStringList entering = m_entranceStart.keys() + m_entered;
    for (const QString& id : std::as_const(entering)) {
        const qsizetype index = indexOf(id);
        if (index < 0)
            continue;
        const double top = topInset() + rowTop(index) - m_scroll->top();
        const double bottom = top + m_layouts->heights().height(index);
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
            const int top = std::max(0, int(std::floor(topInset() + *changed - m_scroll->top() - reach)));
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
        if (patch->row == m_layouts->size() - 1) {
            const double top = topInset() + patch->rowTop - m_scroll->top();
            const double bottom = top + std::max(m_layouts->heights().height(patch->row), patch->height) + look.pt(22);
            repaint.setBottom(std::min(repaint.bottom(), int(std::ceil(bottom))));
        }
        viewport()->update(repaint);
        redrawn += repaint;
    }
    const int height = viewport()->height();
    m_kept->stepped({shown.top, m_scroll->top(), dy, QRect(0, 0, width, uncovered.top()),
                     QRect(0, uncovered.bottom() + 1, width, height - uncovered.bottom() - 1), redrawn,
                     ask | redrawn | uncovers});
    return ShownStep::moved;
}

QList<TranscriptView::Shown::Row> TranscriptView::shownRows() const
{
    QList<Shown::Row> rows;
    if (m_layouts->rows().isEmpty() || m_layouts->heights().size() != m_layouts->size())
        return rows;
    const double from = m_scroll->top() - topInset();
    const double to = from + viewport()->height();
    for (qsizetype i = std::max<qsizetype>(0, m_layouts->heights().rowAt(std::max(0.0, from))); i < m_layouts->size(); ++i) {
        const double top = rowTop(i);
        if (top >= to)
            break;
        rows.append({m_layouts->at(i).id(), top, m_layouts->heights().height(i)});
    }
    return rows;
}

std::optional<double> TranscriptView::changedFrom(const Shown& shown) const
{
    if (shown.rows.isEmpty() || m_layouts->relaidEvery())
        return std::nullopt;
    for (const Shown::Row& was : shown.rows) {
        const qsizetype index = indexOf(was.id);
        // Gone: everything from where it stood may differ.
        if (index < 0)
            return was.top;
        const double top = rowTop(index);
        if (top != was.top || m_layouts->heights().height(index) != was.height || m_layouts->relaidRows().contains(was.id))
            return std::min(top, was.top);
    }
    // Every row shown stands as it stood: what changed is below the last.
    return shown.rows.constLast().top + shown.rows.constLast().height;
}

QRect TranscriptView::patchRepaint(const Patch& patch, bool toEnd) const
{
    const double rowTop = topInset() + patch.rowTop - m_scroll->top();
    const double height = m_layouts->heights().height(patch.row);
    const double bottom = toEnd || height != patch.height ? viewport()->height() : rowTop + height;
    const Look& look = m_theme.look();
    const double top = patch.unchanged > 0
        ? std::max(rowTop, rowTop + look.pt(TranscriptRow::outerSpace) + patch.unchanged - look.pt(6))
        : rowTop;
    return QRectF(0, top, viewport()->width(), bottom - top).toAlignedRect();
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
    m_scroll->scrollToEnd();
}

void TranscriptView::scrollByUser(double dy)
{
    m_scroll->scrollByUser(dy);
}

void TranscriptView::settle()
{
    const QScopedValueRollback frame(m_frame, true);
    relayout();
}

void TranscriptView::tick()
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
    {
        const QScopedValueRollback frame(m_frame, true);
        relayout();
    }
    if (!m_scroll->animating() && m_entranceStart.isEmpty() && !m_litFading && !toEndMoving())
        m_frames->stop();
}

} // namespace pelmar
