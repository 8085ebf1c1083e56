#include "app/ui/WindowDragArea.h"

#include <QApplication>
#include <QMouseEvent>
#include <QStyleHints>
#include <QWindow>

namespace pelmar {

namespace {

// Hands `target` a press or release of the button of `like` at `global`,
// through the application so that focus and propagation work as for a
// click of its own.
void windowDragSend(QWidget* target, QEvent::Type type, const QMouseEvent& like, QPointF global)
{
    const QPointF local = target->mapFromGlobal(global);
    const Qt::MouseButtons held =
        type == QEvent::MouseButtonRelease ? like.buttons() & ~like.button() : like.buttons() | like.button();
    QMouseEvent event(type, local, local, global, like.button(), held, like.modifiers(), like.pointingDevice());
    QApplication::sendEvent(target, &event);
}

} // namespace

WindowDragArea::WindowDragArea(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
}

QWidget* WindowDragArea::widgetBeneath(QPoint global) const
{
    // Up the strip's ancestors: at each level, the siblings stacked below
    // the branch that holds the strip, topmost first.
    const QWidget* branch = this;
    for (QWidget* parent = parentWidget(); parent && !branch->isWindow(); branch = parent, parent = parent->parentWidget()) {
        const QObjectList& children = parent->children();
        for (qsizetype i = children.indexOf(const_cast<QWidget*>(branch)) - 1; i >= 0; --i) {
            auto* sibling = qobject_cast<QWidget*>(children.at(i));
            if (!sibling || sibling->isWindow() || !sibling->isVisible()
                || sibling->testAttribute(Qt::WA_TransparentForMouseEvents))
                continue;
            const QPoint local = sibling->mapFromGlobal(global);
            if (!sibling->rect().contains(local))
                continue;
            QWidget* deepest = sibling->childAt(local);
            return deepest ? deepest : sibling;
        }
    }
    return nullptr;
}

void WindowDragArea::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    m_pressed = true;
    m_pressedAt = event->globalPosition().toPoint();
    m_beneath = widgetBeneath(m_pressedAt);
    event->accept();
}

void WindowDragArea::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_pressed || !(event->buttons() & Qt::LeftButton)) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    event->accept();
    const QPoint travelled = event->globalPosition().toPoint() - m_pressedAt;
    if (travelled.manhattanLength() < QGuiApplication::styleHints()->startDragDistance())
        return;
    // The button is still held: the window manager takes the move over
    // and ends it when the button goes up.
    m_pressed = false;
    m_beneath = nullptr;
    if (QWindow* handle = window()->windowHandle())
        handle->startSystemMove();
}

void WindowDragArea::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_pressed) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    event->accept();
    m_pressed = false;
    // A click that never became a move is the beneath's.
    QPointer<QWidget> target = std::exchange(m_beneath, nullptr);
    if (!target)
        return;
    const QPointF global = event->globalPosition();
    windowDragSend(target, QEvent::MouseButtonPress, *event, global);
    if (target)
        windowDragSend(target, QEvent::MouseButtonRelease, *event, global);
}

void WindowDragArea::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        m_pressed = false;
        m_beneath = nullptr;
        QWidget* top = window();
        if (top->isMaximized())
            top->showNormal();
        else
            top->showMaximized();
        event->accept();
        return;
    }
    QWidget::mouseDoubleClickEvent(event);
}

} // namespace pelmar

#include "moc_WindowDragArea.cpp"
