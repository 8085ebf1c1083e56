#include "app/shell/ZoomKeys.h"

#include "app/ui/Theme.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

namespace pelmar {

ZoomKeys::ZoomKeys(Theme& theme, QWidget* scope, QObject* parent) : QObject(parent), m_theme(theme), m_scope(scope)
{
    qApp->installEventFilter(this);
}

ZoomKeys::~ZoomKeys()
{
    qApp->removeEventFilter(this);
}

bool ZoomKeys::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::ShortcutOverride && type != QEvent::KeyPress)
        return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!m_scope || !widget || widget->window() != m_scope->window())
        return false;
    auto& key = static_cast<QKeyEvent&>(*event);
    const std::optional<double> step = Theme::zoomStep(key.key(), key.modifiers(), key.text());
    if (!step)
        return false;
    // Claimed before the menus' shortcuts; the press that follows zooms.
    if (type == QEvent::ShortcutOverride) {
        event->accept();
        return true;
    }
    m_theme.applyZoom(*step);
    return true;
}

} // namespace pelmar

#include "moc_ZoomKeys.cpp"
