#include "app/ui/Capsule.h"

#include <QPainter>

namespace pelmar {

void Capsule::add(QPainterPath& path, const QRectF& box)
{
    path.addRoundedRect(box, box.height() / 2, box.height() / 2);
}

QPainterPath Capsule::path(const QRectF& box)
{
    QPainterPath capsule;
    add(capsule, box);
    return capsule;
}

void Capsule::draw(QPainter& painter, const QRectF& box)
{
    painter.drawRoundedRect(box, box.height() / 2, box.height() / 2);
}

void Capsule::fill(QPainter& painter, const QRectF& box, const QBrush& brush)
{
    painter.fillPath(path(box), brush);
}

} // namespace pelmar
