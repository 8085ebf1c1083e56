#include "app/ui/SheetOutsideClicks.h"

#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

namespace pelmar {

SheetOutsideClicks::SheetOutsideClicks(QWidget* sheet, std::function<void()> close)
    : QObject(sheet), m_sheet(sheet), m_close(std::move(close))
{
    sheet->installEventFilter(this);
    if (sheet->isVisible())
        watch();
}

SheetOutsideClicks::~SheetOutsideClicks()
{
    unwatch();
}

void SheetOutsideClicks::watch()
{
    QWidget* top = m_sheet->window();
    // The presses of the window's own surface reach its QWindow before any
    // widget: watching there sees every press in the window and nothing of
    // other windows.
    QWindow* window = top->windowHandle();
    if (!window) {
        top->winId();
        window = top->windowHandle();
    }
    if (window == m_window)
        return;
    unwatch();
    m_window = window;
    if (m_window)
        m_window->installEventFilter(this);
}

void SheetOutsideClicks::unwatch()
{
    if (m_window)
        m_window->removeEventFilter(this);
    m_window = nullptr;
}

bool SheetOutsideClicks::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_sheet) {
        switch (event->type()) {
        case QEvent::Show:
            watch();
            break;
        case QEvent::Hide:
        case QEvent::ParentChange:
            unwatch();
            if (event->type() == QEvent::ParentChange && m_sheet->isVisible())
                watch();
            break;
        default:
            break;
        }
        return false;
    }
    if (watched != m_window || event->type() != QEvent::MouseButtonPress)
        return false;
    const auto* press = static_cast<QMouseEvent*>(event);
    if (press->button() != Qt::LeftButton && press->button() != Qt::RightButton)
        return false;
    QWidget* top = m_sheet->window();
    const QPoint inSheet = m_sheet->mapFrom(top, press->position().toPoint());
    if (m_sheet->rect().contains(inSheet))
        return false;
    // Swallowed before the window dispatches it: no widget sees the press,
    // and no context menu follows a right one.
    if (m_close) {
        const std::function<void()> close = m_close;
        close();
    }
    return true;
}

} // namespace pelmar
