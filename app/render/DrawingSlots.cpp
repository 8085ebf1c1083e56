#include "app/render/DrawingSlots.h"

#include "app/render/DrawingView.h"

#include <QWidget>

#include <cmath>

namespace pelmar {

DrawingSlots::DrawingSlots(QWidget* host, QObject* parent) : QObject(parent), m_host(host)
{
    m_pool = new DrawingPool(host);
    m_pool->setParent(this);
    connect(m_pool, &DrawingPool::made, this, &DrawingSlots::follow);
}

DrawingSlots::~DrawingSlots() = default;

void DrawingSlots::follow(DrawingView* view)
{
    // The pointer goes on to the message under the drawing: its clicks,
    // its cursor, the selection's drags and the wheel are the host's.
    view->setAttribute(Qt::WA_TransparentForMouseEvents);
    view->setFocusPolicy(Qt::NoFocus);
    connect(view, &DrawingView::heightChanged, this, [this, view](qreal height) { onHeight(view, height); });
    connect(view, &DrawingView::drawingFailed, this, [this, view] { onFailed(view); });
    connect(view, &DrawingView::drawn, this, [this, view](const QImage& picture) { onDrawn(view, picture); });
}

// A hole waits while its drawing has no picture at its size (a height
// that moved since the picture was taken asks for a new one).
bool DrawingSlots::waits(const Hole& hole) const
{
    if (m_memory.failed(hole.drawing))
        return false;
    const QImage picture = m_memory.picture(hole.drawing, m_dark, int(std::lround(hole.rect.width())));
    return picture.isNull() || std::abs(picture.deviceIndependentSize().height() - hole.rect.height()) > 1;
}

void DrawingSlots::place(QList<Hole> holes, qreal zoom, bool dark)
{
    m_holes = std::move(holes);
    m_zoom = zoom > 0 ? zoom : 1;
    m_dark = dark;
    assign();
}

DrawingView* DrawingSlots::viewFor(const QString& owner, const Drawing& drawing) const
{
    for (const Slot& slot : m_slots)
        if (slot.hole.owner == owner && slot.hole.drawing == drawing)
            return slot.view;
    return nullptr;
}

void DrawingSlots::fit(DrawingView* view, const QRectF& rect)
{
    const QRect at(int(std::lround(rect.x())), int(std::lround(rect.y())), int(std::lround(rect.width())),
                   std::max(1, int(std::lround(rect.height()))));
    if (view->geometry() != at)
        view->setGeometry(at);
}

void DrawingSlots::assign()
{
    // A view that fails at once (no web engine) has the owner lay out and
    // place its holes again from inside here: that round follows this one.
    if (m_assigning) {
        m_again = true;
        return;
    }
    m_assigning = true;
    do {
        m_again = false;
        const QList<Hole> holes = m_holes;
        std::vector<bool> served(size_t(holes.size()), false);
        // Views stay with their holes while those are in view and wait.
        for (size_t i = 0; i < m_slots.size();) {
            Slot& slot = m_slots[i];
            qsizetype found = -1;
            for (qsizetype j = 0; j < holes.size() && found < 0; ++j)
                if (!served[size_t(j)] && holes[j].owner == slot.hole.owner && holes[j].drawing == slot.hole.drawing)
                    found = j;
            if (slot.view && found >= 0 && waits(holes[found])) {
                served[size_t(found)] = true;
                slot.hole = holes[found];
                slot.view->setZoom(m_zoom);
                slot.view->showDrawing(slot.hole.drawing, m_dark);
                fit(slot.view, slot.hole.rect);
                ++i;
                continue;
            }
            if (slot.view)
                m_pool->give(slot.view);
            m_slots.erase(m_slots.begin() + qsizetype(i));
        }
        // The rest get the views that are free, nearest first.
        for (qsizetype j = 0; j < holes.size(); ++j) {
            if (served[size_t(j)] || !waits(holes[j]))
                continue;
            DrawingView* view = m_pool->take(holes[j].drawing, m_dark);
            if (!view)
                break;
            served[size_t(j)] = true;
            view->setZoom(m_zoom);
            fit(view, holes[j].rect);
            view->lower();
            view->show();
            m_slots.push_back(Slot{view, holes[j]});
        }
    } while (m_again);
    m_assigning = false;
}

QStringList DrawingSlots::ownersOf(const Drawing& drawing) const
{
    QStringList owners;
    for (const Hole& hole : m_holes)
        if (hole.drawing == drawing && !owners.contains(hole.owner))
            owners.append(hole.owner);
    for (const Slot& slot : m_slots)
        if (slot.hole.drawing == drawing && !owners.contains(slot.hole.owner))
            owners.append(slot.hole.owner);
    return owners;
}

void DrawingSlots::onHeight(DrawingView* view, qreal height)
{
    if (view->width() <= 0)
        return;
    m_memory.setHeight(view->drawing(), view->width() / m_zoom, height);
    for (const QString& owner : ownersOf(view->drawing()))
        Q_EMIT settled(owner);
}

void DrawingSlots::onFailed(DrawingView* view)
{
    m_memory.setFailed(view->drawing());
    for (const QString& owner : ownersOf(view->drawing()))
        Q_EMIT settled(owner);
    // Its hole no longer waits: the view goes on to the next.
    assign();
}

void DrawingSlots::onDrawn(DrawingView* view, const QImage& picture)
{
    const auto slot = std::find_if(m_slots.begin(), m_slots.end(), [view](const Slot& s) { return s.view == view; });
    if (slot == m_slots.end() || slot->hole.drawing != view->drawing() || view->dark() != m_dark)
        return;
    m_memory.setPicture(view->drawing(), view->dark(), picture);
    // The picture paints from now on; the view goes on to the next hole.
    m_pool->give(view);
    m_slots.erase(slot);
    Q_EMIT drawn();
    assign();
}

} // namespace pelmar

#include "moc_DrawingSlots.cpp"
