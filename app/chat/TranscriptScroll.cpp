#include "app/chat/TranscriptView.h"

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

constexpr double transcriptSpringResponse = 0.3;
// A critically damped spring is within a thousandth of its end by then.
constexpr double transcriptSpringSeconds = 0.45;
constexpr double transcriptJumpSeconds = 0.3;
constexpr double transcriptUserWindow = 0.2;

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

} // namespace

// --- Geometry ---------------------------------------------------------------

double TranscriptView::secondsSince(qint64 ns) const
{
    return double(m_clock.uptimeNs() - ns) / 1e9;
}

double TranscriptView::topInset() const
{
    const Look& look = m_theme.look();
    double points = m_threadRoot ? Transcript::threadHeaderInset : Transcript::headerInset;
    if (m_parts.rows.computers.diskPressureLevel())
        points += m_control.bannerHeight();
    return look.pt(points);
}

double TranscriptView::bottomInset() const
{
    return m_theme.look().pt(m_control.composerHeight() + 28);
}

double TranscriptView::slotHeight() const
{
    return m_theme.look().pt(m_slot->heightPt());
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
    const Look& look = m_theme.look();
    return look.pt(Transcript::gutter(columnWidthPx() / look.scale));
}

double TranscriptView::contentWidthPx() const
{
    const Look& look = m_theme.look();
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
            // On whole pixels while it moves, so each step can move the
            // pixels already shown instead of painting them again.
            m_top = std::round(m_animation->from + (target - m_animation->from) * p);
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
    const Look& look = m_theme.look();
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
    const ShownStep step = scrollShown(patch);
    m_entered.clear();
    const Look& shownLook = m_theme.look();
    m_shown = Shown{m_top,         topInset(),           viewport()->size(), m_heights.changes(),
                    m_layoutWidth, shownLook.generation, shownRows()};
    m_relaidRows.clear();
    m_relaidAll = false;
    // A frame that moved nothing has nothing new to show.
    if (step == ShownStep::moved || (step == ShownStep::same && m_frame))
        return;
    // A repaint that is no move of the pixels may change what lies under
    // the glass: no band kept from before is trusted.
    m_kept->spoil();
    // A row patched alone with nothing else moved (no row, no scroll, no
    // animation): its own rectangle is painted again, or everything from
    // its top down when it grew or shrank.
    if (patch && patch->row < m_rows.size() && m_top == patch->top && m_heights.changes() == patch->changes
        && rowTop(patch->row) == patch->rowTop && !m_animation && m_entranceStart.isEmpty() && !m_litFading) {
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
    if (shown.inset != topInset() || shown.size != viewport()->size() || shown.width != m_layoutWidth
        || shown.generation != look.generation)
        return ShownStep::repaint;
    // The rows stand where they stood, but for the patched row, which may
    // have grown at the end.
    const bool patched = patch && !relaidMany() && patch->row < m_rows.size()
        && patch->changesBefore == shown.changes && patch->changes == m_heights.changes()
        && rowTop(patch->row) == patch->rowTop
        && (m_relaidRows.isEmpty() || m_relaidRows.constFirst() == std::as_const(m_rows)[patch->row].id());
    // Rows added, or one laid out anew, with the view unmoved: what stands
    // above the first row that differs keeps its pixels.
    std::optional<double> changed;
    if (!patched && (patch || m_relaidAll || m_heights.changes() != shown.changes || !m_relaidRows.isEmpty())) {
        changed = patch || m_top != shown.top ? std::nullopt : changedFrom(shown);
        if (!changed)
            return ShownStep::repaint;
    }
    const double by = m_top - shown.top;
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
        const double top = topInset() + rowTop(index) - m_top;
        const double bottom = top + m_heights.height(index);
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
            const int top = std::max(0, int(std::floor(topInset() + *changed - m_top - reach)));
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
        if (patch->row == m_rows.size() - 1) {
            const double top = topInset() + patch->rowTop - m_top;
            const double bottom = top + std::max(m_heights.height(patch->row), patch->height) + look.pt(22);
            repaint.setBottom(std::min(repaint.bottom(), int(std::ceil(bottom))));
        }
        viewport()->update(repaint);
        redrawn += repaint;
    }
    const int height = viewport()->height();
    m_kept->stepped({shown.top, m_top, dy, QRect(0, 0, width, uncovered.top()),
                     QRect(0, uncovered.bottom() + 1, width, height - uncovered.bottom() - 1), redrawn,
                     ask | redrawn | uncovers});
    return ShownStep::moved;
}

QList<TranscriptView::Shown::Row> TranscriptView::shownRows() const
{
    QList<Shown::Row> rows;
    if (m_rows.isEmpty() || m_heights.size() != m_rows.size())
        return rows;
    const double from = m_top - topInset();
    const double to = from + viewport()->height();
    for (qsizetype i = std::max<qsizetype>(0, m_heights.rowAt(std::max(0.0, from))); i < m_rows.size(); ++i) {
        const double top = rowTop(i);
        if (top >= to)
            break;
        rows.append({std::as_const(m_rows)[i].id(), top, m_heights.height(i)});
    }
    return rows;
}

std::optional<double> TranscriptView::changedFrom(const Shown& shown) const
{
    if (shown.rows.isEmpty() || m_relaidAll)
        return std::nullopt;
    for (const Shown::Row& was : shown.rows) {
        const qsizetype index = indexOf(was.id);
        // Gone: everything from where it stood may differ.
        if (index < 0)
            return was.top;
        const double top = rowTop(index);
        if (top != was.top || m_heights.height(index) != was.height || m_relaidRows.contains(was.id))
            return std::min(top, was.top);
    }
    // Every row shown stands as it stood: what changed is below the last.
    return shown.rows.constLast().top + shown.rows.constLast().height;
}

QRect TranscriptView::patchRepaint(const Patch& patch, bool toEnd) const
{
    const double rowTop = topInset() + patch.rowTop - m_top;
    const double height = m_heights.height(patch.row);
    const double bottom = toEnd || height != patch.height ? viewport()->height() : rowTop + height;
    const Look& look = m_theme.look();
    const double top = patch.unchanged > 0
        ? std::max(rowTop, rowTop + look.pt(TranscriptRow::outerSpace) + patch.unchanged - look.pt(6))
        : rowTop;
    return QRectF(0, top, viewport()->width(), bottom - top).toAlignedRect();
}

bool TranscriptView::userScrolling() const
{
    if (m_phase == Qt::ScrollBegin || m_phase == Qt::ScrollUpdate || m_phase == Qt::ScrollMomentum)
        return true;
    return m_lastUserNs >= 0 && secondsSince(m_lastUserNs) < transcriptUserWindow;
}

void TranscriptView::applyPinRule(bool priorPinned)
{
    const Look& look = m_theme.look();
    const double s = look.scale;
    const double height = contentHeight();
    const double view = viewport()->height();
    const Transcript::Bottom now{(height - (m_top + view)) / s, height / s, view / s, columnWidthPx() / s};
    if (!m_hasBottom) {
        m_hasBottom = true;
        m_bottom = now;
        return;
    }
    // A scroll to a row that ends at the end (the row was in view there, or
    // the whole chat fits) moves nothing, yet the view is back at its end.
    const bool rowScroll = m_animation && m_animation->row;
    const bool backAtEnd = !m_pinned && !rowScroll && now.gap <= Transcript::pinReach;
    if (now == m_bottom && priorPinned == m_pinned && !backAtEnd)
        return;
    const double clock = secondsSince(0);
    Transcript::PinStep step =
        Transcript::pinStep(m_bottom, now, priorPinned, userScrolling(), clock < m_resizedUntil);
    // A scroll to a row (a jump, a find step, a thread's pending target)
    // starts where the view stands, often at the end: rows measured or
    // moved while it runs don't hand the view back to the end.
    if (rowScroll && !m_pinned)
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
        && !m_theme.reduceMotion()) {
        const double from = (old.height - old.container - old.gap) * s;
        m_animation = ScrollAnimation{from, std::nullopt, m_clock.uptimeNs(),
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
    if (m_theme.reduceMotion()) {
        m_animation.reset();
        if (row) {
            m_animation = ScrollAnimation{m_top, row, m_clock.uptimeNs(), 0, curve};
        }
        relayout();
        return;
    }
    const double seconds = curve == ScrollAnimation::Curve::spring ? transcriptSpringSeconds : transcriptJumpSeconds;
    m_animation = ScrollAnimation{m_top, std::move(row), m_clock.uptimeNs(), seconds, curve};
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
    m_lastUserNs = m_clock.uptimeNs();
    m_animation.reset();
    const bool prior = m_pinned;
    setAnchorFromTop(std::clamp(m_top + dy, 0.0, maxTop()));
    m_pinned = false;
    relayout(prior);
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
    if (!m_animation && m_entranceStart.isEmpty() && !m_litFading && !toEndMoving())
        m_frames->stop();
}

} // namespace pelmar
