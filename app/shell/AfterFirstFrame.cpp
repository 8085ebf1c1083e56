#include "app/shell/AfterFirstFrame.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <utility>

namespace pelmar {

AfterFirstFrame::AfterFirstFrame(QWidget& window, std::function<void()> then)
    : QObject(&window), m_then(std::move(then))
{
    QWindow* handle = window.windowHandle();
    if (!handle || handle->isExposed()) {
        QTimer::singleShot(0, this, &AfterFirstFrame::run);
        return;
    }
    handle->installEventFilter(this);
}

bool AfterFirstFrame::eventFilter(QObject* watched, QEvent* event)
{
    // The window paints while it handles its expose; the work is posted
    // behind that.
    if (event->type() == QEvent::Expose && static_cast<QWindow*>(watched)->isExposed()) {
        watched->removeEventFilter(this);
        QTimer::singleShot(0, this, &AfterFirstFrame::run);
    }
    return QObject::eventFilter(watched, event);
}

void AfterFirstFrame::run()
{
    if (auto then = std::exchange(m_then, {}))
        then();
    deleteLater();
}

} // namespace pelmar
