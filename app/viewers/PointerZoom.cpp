#include "app/viewers/private/PointerZoom.h"

#include "app/state/OverlayFlags.h"

#include <QApplication>
#include <QNativeGestureEvent>
#include <QWheelEvent>
#include <QWidget>

#include <cmath>

namespace pelmar {

PointerZoom::PointerZoom(const OverlayFlags& flags, QWidget* view, Zoom zoom)
    : QObject(view), m_flags(flags), m_view(view), m_zoom(std::move(zoom))
{
    // Wheel events go to the widget under the pointer, so the window's
    // events are watched where they are all seen.
    qApp->installEventFilter(this);
}

PointerZoom::~PointerZoom()
{
    qApp->removeEventFilter(this);
}

std::optional<qreal> PointerZoom::wheelFactor(const QWheelEvent& event)
{
    const qreal delta = !event.pixelDelta().isNull() ? qreal(event.pixelDelta().y())
                                                      : event.angleDelta().y() / 120.0 * 40.0;
    if (delta == 0)
        return std::nullopt;
    return std::exp(0.0015 * delta);
}

bool PointerZoom::standsAside(const OverlayFlags& flags)
{
    return flags.settingsOverlayIsOpen || flags.pluginsWindowIsOpen || flags.aboutIsOpen || flags.computerIsOpen
           || flags.computerDialogShown;
}

bool PointerZoom::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::Wheel && type != QEvent::NativeGesture)
        return false;
    if (!m_view || !m_zoom || !watched->isWidgetType())
        return false;
    auto* target = static_cast<QWidget*>(watched);
    if (target->window() != m_view->window() || standsAside(m_flags))
        return false;
    std::optional<qreal> factor;
    QPointF global;
    if (type == QEvent::Wheel) {
        const auto* wheel = static_cast<QWheelEvent*>(event);
        factor = wheelFactor(*wheel);
        global = wheel->globalPosition();
    } else {
        const auto* gesture = static_cast<QNativeGestureEvent*>(event);
        if (gesture->gestureType() != Qt::ZoomNativeGesture)
            return false;
        factor = 1 + gesture->value();
        global = gesture->globalPosition();
    }
    if (!factor)
        return false;
    if (!m_zoom(*factor, m_view->mapFromGlobal(global)))
        return false;
    // Taken: the event goes no further, not even up to the parents.
    event->accept();
    return true;
}

} // namespace pelmar

#include "private/moc_PointerZoom.cpp"
