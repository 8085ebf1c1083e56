#include "core/base/ThreadContext.h"

#include <QCoreApplication>
#include <QObject>
#include <QPointer>
#include <QThread>

namespace pelmar {

QObject* currentThreadContext()
{
    // One context per thread, deleted with the thread's other objects when
    // the thread finishes. For the main thread it is parented to the
    // application so that it goes away before Qt tears down.
    thread_local QPointer<QObject> context;
    if (!context) {
        context = new QObject;
        if (QThread::currentThread() == qApp->thread()) {
            context->setParent(qApp);
        } else {
            QObject::connect(QThread::currentThread(), &QThread::finished, context.data(),
                             &QObject::deleteLater, Qt::DirectConnection);
        }
    }
    return context.data();
}

void postTo(QObject* context, std::function<void()> fn)
{
    if (!context)
        return;
    QMetaObject::invokeMethod(context, std::move(fn), Qt::QueuedConnection);
}

void callFor(QObject* receiver, std::function<void()> fn)
{
    if (!receiver || !fn)
        return;
    if (receiver->thread() == QThread::currentThread())
        fn();
    else
        postTo(receiver, std::move(fn)); // dropped if the receiver goes first
}

} // namespace pelmar
