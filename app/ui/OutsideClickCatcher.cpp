#include "app/ui/OutsideClickCatcher.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

namespace pelmar {

OutsideClickCatcher::OutsideClickCatcher(QWidget* floating, std::function<void()> onOutside, bool swallows,
                                         QObject* parent)
    : QObject(parent ? parent : floating), m_floating(floating), m_onOutside(std::move(onOutside)),
      m_swallows(swallows)
{
    if (floating)
        floating->installEventFilter(this);
    follow();
}

void OutsideClickCatcher::setBackdrop(QWidget* backdrop)
{
    m_backdrop = backdrop;
}

QWidget* OutsideClickCatcher::floating() const
{
    return m_floating;
}

OutsideClickCatcher::~OutsideClickCatcher()
{
    if (m_watching)
        QCoreApplication::instance()->removeEventFilter(this);
}

void OutsideClickCatcher::setBlocksWindowBelow(bool blocks)
{
    m_blocksBelow = blocks;
    follow();
}

// The window under a sheet that is a window of its own: its parent's.
QWindow* OutsideClickCatcher::windowBelow() const
{
    QWidget* parent = m_floating ? m_floating->parentWidget() : nullptr;
    if (!parent)
        return nullptr;
    QWidget* top = parent->window();
    if (!top->windowHandle())
        top->winId();
    return top->windowHandle();
}

// Watches only while the floating widget shows in a window.
void OutsideClickCatcher::follow()
{
    bool want = m_floating && m_floating->isVisible();
    if (want)
        want = m_blocksBelow ? windowBelow() != nullptr : m_floating->window()->windowHandle() != nullptr;
    if (want == m_watching)
        return;
    m_watching = want;
    if (want)
        QCoreApplication::instance()->installEventFilter(this);
    else
        QCoreApplication::instance()->removeEventFilter(this);
}

bool OutsideClickCatcher::blockBelow(QObject* watched, QEvent* event)
{
    if (!watched->isWindowType() || watched != windowBelow())
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        const auto* press = static_cast<QMouseEvent*>(event);
        if ((m_buttons & press->button()) && m_onOutside) {
            const std::function<void()> onOutside = m_onOutside;
            onOutside();
        }
        return true;
    }
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Wheel:
        return true;
    default:
        return false;
    }
}

// Whether the press at `at` (window coordinates) lands on the backdrop's own
// surface rather than on something above it or on one of its children.
bool OutsideClickCatcher::onBackdrop(QWidget* window, QObject* watched, QPoint at) const
{
    if (!m_backdrop)
        return true;
    QWidget* hit = nullptr;
    if (watched->isWindowType()) {
        hit = window->childAt(at);
        if (!hit)
            hit = window;
    } else {
        hit = static_cast<QWidget*>(watched);
    }
    return hit == m_backdrop;
}

bool OutsideClickCatcher::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_floating) {
        const QEvent::Type type = event->type();
        if (type == QEvent::Show || type == QEvent::Hide || type == QEvent::ParentChange)
            follow();
        return false;
    }
    QWidget* floating = m_floating;
    if (!floating || !floating->isVisible())
        return false;
    if (m_blocksBelow)
        return blockBelow(watched, event);
    if (event->type() != QEvent::MouseButtonPress)
        return false;
    auto* press = static_cast<QMouseEvent*>(event);
    if (!(m_buttons & press->button()))
        return false;
    // A press reaches the window, then the widget under it (and its
    // parents, while they ignore it): each press is looked at once.
    const PressKey key{press->timestamp(), press->button(), press->globalPosition().toPoint()};
    if (m_last && *m_last == key)
        return m_lastSwallowed;
    QWidget* window = floating->window();
    QPoint p;
    if (watched->isWindowType()) {
        if (watched != window->windowHandle())
            return false;
        p = press->position().toPoint();
    } else if (watched->isWidgetType()) {
        auto* target = static_cast<QWidget*>(watched);
        if (target->window() != window)
            return false;
        p = target->mapTo(window, press->position().toPoint());
    } else {
        return false;
    }
    m_last = key;
    m_lastSwallowed = false;
    const QRect own(floating->mapTo(window, QPoint(0, 0)), floating->size());
    if (own.contains(p) || !onBackdrop(window, watched, p))
        return false;
    if (m_excluded) {
        const QRect excluded = m_excluded();
        if (!excluded.isEmpty() && excluded.contains(p))
            return false;
    }
    // The action may delete the catcher: keep what is needed first.
    const bool swallows = m_swallows;
    m_lastSwallowed = swallows;
    if (m_onOutside) {
        const std::function<void()> onOutside = m_onOutside;
        onOutside();
    }
    return swallows;
}

} // namespace pelmar

#include "moc_OutsideClickCatcher.cpp"
