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
    const QWindow* handle = window.windowHandle();
    if (handle && handle->isExposed()) {
        QTimer::singleShot(0, this, &AfterFirstFrame::run);
        return;
    }
    window.installEventFilter(this);
}

bool AfterFirstFrame::eventFilter(QObject* watched, QEvent* event)
{
    // The window is painted before what it holds, all in one go: the work
    // is posted behind the whole frame.
    if (event->type() == QEvent::Paint) {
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
