#include "app/ui/WindowBlock.h"

#include <QMouseEvent>
#include <QWidget>

namespace pelmar {

WindowBlock::WindowBlock(QWidget* sheet, std::function<void()> pressed)
    : QObject(sheet), m_sheet(sheet), m_pressed(std::move(pressed))
{
    sheet->installEventFilter(this);
    if (sheet->isVisible())
        watch();
}

WindowBlock::~WindowBlock()
{
    unwatch();
}

void WindowBlock::watch()
{
    unwatch();
    QWidget* parent = m_sheet->parentWidget();
    if (!parent)
        return;
    QWidget* top = parent->window();
    if (!top->windowHandle())
        top->winId();
    m_window = top->windowHandle();
    if (m_window)
        m_window->installEventFilter(this);
}

void WindowBlock::unwatch()
{
    if (m_window)
        m_window->removeEventFilter(this);
    m_window = nullptr;
}

bool WindowBlock::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_sheet) {
        if (event->type() == QEvent::Show)
            watch();
        else if (event->type() == QEvent::Hide)
            unwatch();
        return false;
    }
    if (watched != m_window)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        const auto* press = static_cast<QMouseEvent*>(event);
        if ((press->button() == Qt::LeftButton || press->button() == Qt::RightButton) && m_pressed)
            m_pressed();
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

} // namespace pelmar
