#pragma once

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QThreadPool>

#include <memory>
#include <type_traits>

namespace pelmar {

// Runs `work` on a worker thread and hands its result to `then` on the GUI
// thread, unless `context` went away in between (the result is dropped).
template <typename Work, typename Then>
void runOffThread(QObject* context, Work work, Then then)
{
    using Result = std::invoke_result_t<Work>;
    QPointer<QObject> guard(context);
    QThreadPool::globalInstance()->start([guard, work = std::move(work), then = std::move(then)]() mutable {
        auto result = std::make_shared<Result>(work());
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [guard, result, then = std::move(then)]() mutable {
                if (guard)
                    then(std::move(*result));
            },
            Qt::QueuedConnection);
    });
}

} // namespace pelmar
