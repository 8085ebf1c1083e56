#include "desktop/Keychain.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QThread>

#include <qt6keychain/keychain.h>

#include <chrono>
#include <future>
#include <memory>

namespace pelmar {

namespace {

Q_LOGGING_CATEGORY(keychainLog, "pelmar.keychain")

// A keychain request that never answers (a hung Secret Service) must not
// hang its caller for good. Long enough for the user to answer an unlock
// prompt.
constexpr auto answerLimit = std::chrono::seconds(60);

// The thread every keychain job runs on. QtKeychain's jobs are
// asynchronous and need an event loop; giving them one thread of their own
// lets callers on any thread wait without spinning a nested loop.
QObject* keychainContext()
{
    static QObject* context = [] {
        auto* thread = new QThread;
        thread->setObjectName(QStringLiteral("pelmar.keychain"));
        auto* object = new QObject;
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
    return context;
}

// Runs one job on the keychain thread and waits for its end.
template <typename Job, typename Setup, typename Finish>
auto runJob(const QString& service, const QString& account, Setup setup, Finish finish)
    -> std::optional<std::invoke_result_t<Finish, Job&>>
{
    using Result = std::invoke_result_t<Finish, Job&>;
    auto promise = std::make_shared<std::promise<Result>>();
    std::future<Result> answer = promise->get_future();
    QMetaObject::invokeMethod(keychainContext(), [=] {
        auto* job = new Job(service);
        job->setAutoDelete(true);
        job->setInsecureFallback(false);
        job->setKey(account);
        setup(*job);
        QObject::connect(job, &QKeychain::Job::finished, job,
                         [promise, finish, job] { promise->set_value(finish(*job)); });
        job->start();
    });
    if (answer.wait_for(answerLimit) != std::future_status::ready) {
        qCWarning(keychainLog) << "the keychain did not answer";
        return std::nullopt;
    }
    return answer.get();
}

} // namespace

std::optional<QByteArray> keychainRead(const QString& service, const QString& account)
{
    auto read = runJob<QKeychain::ReadPasswordJob>(
        service, account, [](QKeychain::ReadPasswordJob&) {},
        [](QKeychain::ReadPasswordJob& job) -> std::optional<QByteArray> {
            if (job.error() != QKeychain::NoError) {
                if (job.error() != QKeychain::EntryNotFound)
                    qCWarning(keychainLog) << "reading failed:" << job.error();
                return std::nullopt;
            }
            return job.binaryData();
        });
    return read ? *read : std::nullopt;
}

void keychainWrite(const std::optional<QByteArray>& data, const QString& service, const QString& account)
{
    runJob<QKeychain::DeletePasswordJob>(
        service, account, [](QKeychain::DeletePasswordJob&) {},
        [](QKeychain::DeletePasswordJob&) { return true; }); // no item is no failure
    if (!data)
        return;
    runJob<QKeychain::WritePasswordJob>(
        service, account, [bytes = *data](QKeychain::WritePasswordJob& job) { job.setBinaryData(bytes); },
        [](QKeychain::WritePasswordJob& job) {
            if (job.error() != QKeychain::NoError)
                qCWarning(keychainLog) << "writing failed:" << job.error();
            return true;
        });
}

} // namespace pelmar
