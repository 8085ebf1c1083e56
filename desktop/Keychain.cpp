#include "desktop/Keychain.h"

#include <QCoreApplication>
#include <QFutureWatcher>
#include <QLoggingCategory>
#include <QPromise>
#include <QThread>
#include <QTimer>

#include <qt6keychain/keychain.h>

#include <chrono>
#include <coroutine>
#include <deque>
#include <functional>
#include <memory>

namespace pelmar {

namespace {

Q_LOGGING_CATEGORY(keychainLog, "pelmar.keychain")

// A keychain request that never answers (a hung Secret Service) must not
// hold up its caller for good. Long enough for the user to answer an unlock
// prompt.
constexpr auto answerLimit = std::chrono::seconds(60);

// The thread every keychain job runs on, and the queue of its requests.
// QtKeychain's jobs are asynchronous and need an event loop; giving them one
// thread of their own keeps every caller's thread free. Requests run one at
// a time, in order; each ends when its job answers or after `answerLimit`.
class KeychainQueue : public QObject {
public:
    // A request: starts its work and calls `done` exactly once when it ends.
    using Request = std::function<void(std::function<void()> done)>;

    static KeychainQueue* instance()
    {
        static KeychainQueue* queue = [] {
            auto* thread = new QThread;
            thread->setObjectName(QStringLiteral("pelmar.keychain"));
            auto* object = new KeychainQueue;
            object->moveToThread(thread);
            QObject::connect(thread, &QThread::finished, object, &QObject::deleteLater);
            thread->start();
            if (auto* app = QCoreApplication::instance()) {
                QObject::connect(app, &QObject::destroyed, [thread] {
                    thread->quit();
                    thread->wait();
                });
            }
            return object;
        }();
        return queue;
    }

    // Queues `request` from any thread.
    void add(Request request)
    {
        QMetaObject::invokeMethod(this, [this, request = std::move(request)]() mutable {
            m_waiting.push_back(std::move(request));
            if (!m_running)
                runNext();
        });
    }

private:
    void runNext()
    {
        if (m_waiting.empty()) {
            m_running = false;
            return;
        }
        m_running = true;
        Request request = std::move(m_waiting.front());
        m_waiting.pop_front();
        request([this] { QMetaObject::invokeMethod(this, [this] { runNext(); }, Qt::QueuedConnection); });
    }

    std::deque<Request> m_waiting;
    bool m_running = false;
};

// What one job found.
template <typename Result>
struct Answer {
    bool answered = false; // false: the keychain did not answer in time
    Result result{};
};

// Queues one job; the future holds its answer. `finish` reads the finished
// job on the keychain thread.
template <typename Job, typename Result, typename Setup, typename Finish>
QFuture<Answer<Result>> queueJob(const QString& service, const QString& account, Setup setup, Finish finish)
{
    auto promise = std::make_shared<QPromise<Answer<Result>>>();
    promise->start();
    QFuture<Answer<Result>> future = promise->future();
    KeychainQueue::instance()->add([=](std::function<void()> done) {
        // The job's answer and the time limit race; the first one settles.
        auto settled = std::make_shared<bool>(false);
        auto settle = [promise, settled, done](Answer<Result> answer) {
            if (std::exchange(*settled, true))
                return;
            promise->addResult(std::move(answer));
            promise->finish();
            done();
        };
        auto* job = new Job(service);
        job->setAutoDelete(true);
        job->setInsecureFallback(false);
        job->setKey(account);
        setup(*job);
        QObject::connect(job, &QKeychain::Job::finished, job,
                         [settle, finish, job] { settle(Answer<Result>{true, finish(*job)}); });
        QTimer::singleShot(answerLimit, KeychainQueue::instance(), [settle, settled] {
            // The limit runs out after every job; only one still waiting
            // went unanswered.
            if (*settled)
                return;
            qCWarning(keychainLog) << "the keychain did not answer";
            settle(Answer<Result>{});
        });
        job->start();
    });
    return future;
}

// A read's result: the bytes, none for no item, or a failure.
struct Found {
    std::optional<QByteArray> data;
    std::optional<QString> failure;
};

QFuture<Answer<Found>> queueRead(const QString& service, const QString& account)
{
    return queueJob<QKeychain::ReadPasswordJob, Found>(
        service, account, [](QKeychain::ReadPasswordJob&) {},
        [](QKeychain::ReadPasswordJob& job) {
            if (job.error() == QKeychain::NoError)
                return Found{job.binaryData(), std::nullopt};
            if (job.error() == QKeychain::EntryNotFound)
                return Found{};
            qCWarning(keychainLog) << "reading failed:" << job.error();
            return Found{std::nullopt, job.errorString()};
        });
}

// The bytes, or the failure as `KeychainUnavailable`.
std::optional<QByteArray> foundData(const QFuture<Answer<Found>>& future)
{
    if (future.resultCount() == 0)
        throw KeychainUnavailable(QStringLiteral("The keychain went away."));
    const Answer<Found> answer = future.result();
    if (!answer.answered)
        throw KeychainUnavailable(QStringLiteral("The keychain did not answer."));
    if (answer.result.failure)
        throw KeychainUnavailable(QStringLiteral("The keychain could not be read: ") + *answer.result.failure);
    return answer.result.data;
}

// Suspends until a future has finished, on the awaiting thread.
template <typename T>
struct FutureFinished {
    QFuture<T> future;

    bool await_ready() const { return future.isFinished(); }
    void await_suspend(std::coroutine_handle<> handle)
    {
        auto* watcher = new QFutureWatcher<T>();
        QObject::connect(watcher, &QFutureWatcherBase::finished, watcher, [watcher, handle] {
            watcher->deleteLater();
            handle.resume();
        });
        watcher->setFuture(future);
    }
    void await_resume() {}
};

} // namespace

KeychainUnavailable::KeychainUnavailable(QString message) : Error(std::move(message)) {}

QCoro::Task<std::optional<QByteArray>> keychainFind(QString service, QString account)
{
    const QFuture<Answer<Found>> future = queueRead(service, account);
    FutureFinished<Answer<Found>> finished{future};
    co_await finished;
    co_return foundData(future);
}

QFuture<void> keychainStore(const std::optional<QByteArray>& data, const QString& service, const QString& account)
{
    // No item to delete is no failure.
    QFuture<Answer<bool>> deleted = queueJob<QKeychain::DeletePasswordJob, bool>(
        service, account, [](QKeychain::DeletePasswordJob&) {}, [](QKeychain::DeletePasswordJob&) { return true; });
    if (!data)
        return QFuture<void>(deleted);
    QFuture<Answer<bool>> written = queueJob<QKeychain::WritePasswordJob, bool>(
        service, account, [bytes = *data](QKeychain::WritePasswordJob& job) { job.setBinaryData(bytes); },
        [](QKeychain::WritePasswordJob& job) {
            if (job.error() != QKeychain::NoError)
                qCWarning(keychainLog) << "writing failed:" << job.error();
            return true;
        });
    return QFuture<void>(written);
}

std::optional<QByteArray> keychainRead(const QString& service, const QString& account)
{
    QFuture<Answer<Found>> future = queueRead(service, account);
    future.waitForFinished();
    try {
        return foundData(future);
    } catch (const KeychainUnavailable&) {
        return std::nullopt;
    }
}

void keychainWrite(const std::optional<QByteArray>& data, const QString& service, const QString& account)
{
    keychainStore(data, service, account).waitForFinished();
}

} // namespace pelmar
