#include "app/ui/PopupGround.h"

#include "desktop/Compositing.h"

#include <QVariant>
#include <QWidget>

namespace pelmar::PopupGround {

namespace {

constexpr const char* roundedProperty = "pelmar.popupRounded";

} // namespace

void prepare(QWidget* popup)
{
    prepare(popup, Compositing::isRunning());
}

void prepare(QWidget* popup, bool composited)
{
    if (!popup)
        return;
    popup->setProperty(roundedProperty, composited);
    // Square, the panel covers every pixel of the window.
    if (composited)
        popup->setAttribute(Qt::WA_TranslucentBackground);
}

bool rounded(const QWidget* popup)
{
    return popup && popup->property(roundedProperty).toBool();
}

QPainterPath shape(const QWidget* popup, const QRectF& box, qreal radius)
{
    QPainterPath path;
    if (rounded(popup))
        path.addRoundedRect(box, radius, radius);
    else
        path.addRect(box);
    return path;
}

} // namespace pelmar::PopupGround
