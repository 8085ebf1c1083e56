#include "app/render/RowSpots.h"

namespace pelmar {

const RowSpot* SpottedLayout::spotAt(QPointF point) const
{
    // Later spots are drawn over earlier ones.
    for (qsizetype i = m_spots.size() - 1; i >= 0; --i) {
        if (m_spots[i].rect.contains(point))
            return &m_spots[i];
    }
    return nullptr;
}

const RowSpot* SpottedLayout::spotNamed(const QString& name) const
{
    for (const RowSpot& spot : m_spots) {
        if (spot.tip == name || spot.label == name)
            return &spot;
    }
    return nullptr;
}

Qt::CursorShape SpottedLayout::cursor(QPointF point) const
{
    const RowSpot* spot = spotAt(point);
    return spot && spot->act && spot->hand ? Qt::PointingHandCursor : Qt::ArrowCursor;
}

QString SpottedLayout::toolTip(QPointF point) const
{
    const RowSpot* spot = spotAt(point);
    return spot ? spot->tip : QString();
}

RowClick SpottedLayout::click(QPointF point, const RowPointer& at)
{
    const RowSpot* spot = spotAt(point);
    if (!spot || !spot->act)
        return RowClick::ignored;
    // The action may rebuild the row (and free this layout): copy it.
    const std::function<RowClick(const RowPointer&)> act = spot->act;
    return act(at);
}

bool SpottedLayout::takesPress(QPointF point) const
{
    const RowSpot* spot = spotAt(point);
    return spot && spot->act;
}

} // namespace pelmar
