#include "desktop/DesktopLocalHands.h"

#include "core/base/ThreadContext.h"
#include "core/gateway/Gateway.h"
#include "core/localexec/LocalToolSettings.h"
#include "core/wire/NetworkHTTPClient.h"
#include "desktop/DesktopLocalPermission.h"
#include "desktop/LocalExecGateway.h"
#include "desktop/LocalExecLog.h"
#include "desktop/LocalHandsProvider.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFutureWatcher>
#include <QTimer>
#include <QNetworkAccessManager>
#include <QPromise>
#include <QStringBuilder>
#include <QThread>

namespace pelmar {

namespace {

// Runs one provider on the current thread until `token` is cancelled and
// its last flush has ended, then ends the thread.
QCoro::Task<> serve(LocalHandsConfig config, CancelToken token, std::shared_ptr<QPromise<void>> finished)
{
    auto manager = std::make_unique<QNetworkAccessManager>();
    auto http = std::make_shared<NetworkHTTPClient>(manager.get());
    config.http = http;
    config.streams = http;
    {
        auto provider = LocalHandsProvider::create(std::move(config));
        auto loop = provider->run(token);
        co_await std::move(loop);
        auto drained = provider->settled();
        co_await std::move(drained);
    }
    http.reset();
    manager.reset();
    finished->finish();
    QThread::currentThread()->quit();
}

} // namespace

DesktopLocalHands::DesktopLocalHands(Options options) : m_options(std::move(options)) {}

DesktopLocalHands::~DesktopLocalHands()
{
    cancel();
}

DesktopLocalHands& DesktopLocalHands::shared()
{
    static DesktopLocalHands hands(Options{DesktopLocalPermission::shared().approvals(),
                                           [] { return LocalToolSettings().effective(); }});
    return hands;
}

void DesktopLocalHands::start(const std::shared_ptr<Gateway>& gateway)
{
    if (m_loop && gateway.get() == m_gatewayIdentity && !m_gateway.expired())
        return;
    cancel();
    m_gateway = gateway;
    m_gatewayIdentity = gateway.get();
    logLocalExec(u"[tarn-local-exec-daemon] started (pid " % QString::number(QCoreApplication::applicationPid()) %
                 u"); serving local exec over the gateway");

    LocalHandsConfig config;
    config.gateway = LocalExecGateway::posting(gateway, currentThreadContext());
    config.clock = m_options.clock;
    config.sleeper = m_options.sleeper;
    config.approvals = m_options.approvals;
    config.permission = m_options.permission;

    auto finished = std::make_shared<QPromise<void>>();
    finished->start();
    const CancelToken token;
    auto* thread = new QThread;
    thread->setObjectName(QStringLiteral("pelmar.local-exec"));
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start();
    auto* context = new QObject;
    context->moveToThread(thread);
    QObject::connect(thread, &QThread::finished, context, &QObject::deleteLater);
    postTo(context, [config, token, finished] { serve(config, token, finished); });
    m_loop = Loop{token, finished->future()};
}

void DesktopLocalHands::cancel()
{
    if (m_loop)
        m_loop->token.cancel();
    m_loop.reset();
    m_gateway.reset();
    m_gatewayIdentity = nullptr;
}

QCoro::Task<> DesktopLocalHands::stop()
{
    if (!m_loop) {
        m_gateway.reset();
        m_gatewayIdentity = nullptr;
        co_return;
    }
    const Loop loop = *m_loop;
    cancel();
    SharedTask<void>::Awaiter ended{loop.done};
    co_await ended;
}

bool DesktopLocalHands::stopWithin(QDeadlineTimer deadline)
{
    if (!m_loop) {
        cancel();
        return true;
    }
    const QFuture<void> done = m_loop->done;
    cancel();
    if (done.isFinished())
        return true;
    QEventLoop waiting;
    QFutureWatcher<void> watcher;
    QObject::connect(&watcher, &QFutureWatcherBase::finished, &waiting, &QEventLoop::quit);
    watcher.setFuture(done);
    if (!deadline.isForever())
        QTimer::singleShot(std::max<qint64>(0, deadline.remainingTime()), &waiting, &QEventLoop::quit);
    if (!done.isFinished())
        waiting.exec();
    return done.isFinished();
}

} // namespace pelmar
