#include "app/state/SidebarLayout.h"

#include <QPointF>
#include <QSettings>

#include <algorithm>

namespace pelmar {

SidebarLayout::SidebarLayout(QSettings& settings, QObject* parent) : QObject(parent), m_settings(settings)
{
    m_expandedWidth = storedWidth(settings);
    m_collapsed = settings.value(collapsedKey, false).toBool();
}

double SidebarLayout::storedWidth(QSettings& settings)
{
    settings.remove(oldWidthKey);
    bool ok = false;
    const double value = settings.value(widthKey).toDouble(&ok);
    if (!ok || !(value > 0))
        return defaultWidth;
    return std::clamp(value, minWidth, maxWidth);
}

QEasingCurve SidebarLayout::curve()
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0.22, 1), QPointF(0.36, 1), QPointF(1, 1));
    return curve;
}

// Both setters write on every assignment and notify only on a change.
void SidebarLayout::setExpandedWidth(double width)
{
    width = std::clamp(width, minWidth, maxWidth);
    m_settings.setValue(widthKey, width);
    if (m_expandedWidth == width)
        return;
    m_expandedWidth = width;
    Q_EMIT expandedWidthChanged();
}

void SidebarLayout::setCollapsed(bool collapsed)
{
    m_settings.setValue(collapsedKey, collapsed);
    if (m_collapsed == collapsed)
        return;
    m_collapsed = collapsed;
    Q_EMIT collapsedChanged();
}

void SidebarLayout::resize(double proposed, double windowWidth)
{
    const double room = windowWidth - chatRoom;
    const double target = room < proposed ? std::min(room, maxWidth) : std::clamp(proposed, minWidth, maxWidth);
    // The main window animates the switch between the rail and the full
    // form, so a collapse or an expand here only sets the values.
    if (m_collapsed || windowWidth < m_expandedWidth + chatRoom) {
        if (proposed < expandFrom || room < minWidth)
            return;
        setExpandedWidth(target);
        setCollapsed(false);
        return;
    }
    if (proposed < collapseBelow) {
        setCollapsed(true);
        return;
    }
    if (room < minWidth)
        return;
    setExpandedWidth(target);
    setCollapsed(false);
}

} // namespace pelmar

#include "moc_SidebarLayout.cpp"
