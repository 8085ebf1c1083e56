/*
 * Holds the sidebar's expanded width and collapsed flag and keeps both in QSettings between runs.
 * A setter skips an unchanged value, and otherwise updates the member and the settings before it
 * signals, so listeners read the new state.
 */
#include "app/sidebar/SidebarLayout.h"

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
    // Written as a negation so that NaN also gives the default; a test for `value <= 0` would let
    // it through.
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

void SidebarLayout::setExpandedWidth(double width)
{
    // Clamped before the comparison, so pulling further past a limit neither writes nor signals
    // again.
    width = std::clamp(width, minWidth, maxWidth);
    if (m_expandedWidth == width)
        return;
    m_expandedWidth = width;
    m_settings.setValue(widthKey, width);
    Q_EMIT expandedWidthChanged();
}

void SidebarLayout::setCollapsed(bool collapsed)
{
    if (m_collapsed == collapsed)
        return;
    m_collapsed = collapsed;
    m_settings.setValue(collapsedKey, collapsed);
    Q_EMIT collapsedChanged();
}

} // namespace pelmar
