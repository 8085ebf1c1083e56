/*
 * Finds a website's small icon on a thread of its own, looking in memory first, then in the disk
 * cache, then on the network. A request is reduced to a bare host and posted to the worker, and
 * the caller awaits a future that the worker fulfils. Requests for a host that is already being
 * fetched join the list of waiting promises, and the one fetch answers them all. Once the thread
 * runs, the worker's state is touched only there and needs no lock; a mutex guards just the
 * process-wide instance. Shutdown cancels the fetches, lets each one end, and only then stops the
 * thread.
 */
#include "core/requests/SiteIcons.h"

#include "core/base/Bytes.h"
#include "core/base/CancelToken.h"
#include "core/base/Clock.h"
#include "core/requests/CredentialSite.h"
#include "core/requests/LinkMetadataReader.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QNetworkAccessManager>
#include <QPromise>
#include <QSaveFile>

#include <QCoroFuture>

#include <mutex>

namespace pelmar {

namespace {

using IconAnswer = std::optional<QByteArray>;
using Promise = std::shared_ptr<QPromise<IconAnswer>>;

// The result goes in before finish(), because a finished promise takes no more results.
void deliver(const Promise& promise, const IconAnswer& answer)
{
    promise->addResult(answer);
    promise->finish();
}

// fetch() tries these before the plain icon links, so a touch icon wins when a page offers both.
const QStringList& touchIconRels()
{
    static const QStringList rels{QStringLiteral("apple-touch-icon"), QStringLiteral("apple-touch-icon-precomposed")};
    return rels;
}

const QStringList& iconRels()
{
    static const QStringList rels{QStringLiteral("icon"), QStringLiteral("shortcut")};
    return rels;
}

} // namespace

// The icons' state and work, confined to the icons' thread.
class SiteIcons::Worker : public QObject {
public:
    explicit Worker(Options options) : m_options(std::move(options))
    {
        // fromDisk() uses the clock without a check, so it must be set from here on.
        if (!m_options.clock)
            m_options.clock = &Clock::system();
    }

    // On the icons' thread, before any lookup.
    void start()
    {
        // A network manager belongs to the thread that creates it, so it is made here and not in
        // the constructor, which runs on the caller's thread.
        m_manager = std::make_unique<QNetworkAccessManager>();
        m_reader = m_options.makeReader ? m_options.makeReader(m_manager.get())
                                        : std::make_unique<LinkMetadataReader>(m_manager.get());
    }

    // Answers at once, joins a running fetch or starts one. Three requests for one host during its
    // first fetch give one run() and three promises in its list.
    void lookup(const QString& host, const Promise& promise)
    {
        if (m_stopping)
            return deliver(promise, std::nullopt);
        // A remembered "no icon" is a hit too: the entry exists and holds none.
        if (const auto known = m_answered.constFind(host); known != m_answered.cend())
            return deliver(promise, *known);
        auto waiting = m_reading.find(host);
        if (waiting != m_reading.end()) {
            waiting->append(promise);
            return;
        }
        // The list and the count must be in place before run(): a coroutine task starts at once,
        // and a disk hit can carry it to its end before the call returns.
        m_reading.insert(host, {promise});
        ++m_running;
        run(host);
    }

    // Ends the work in flight and then the thread.
    void stop()
    {
        // Set before the cancel, so that a fetch woken by it sees the flag and gives up.
        m_stopping = true;
        m_stop.cancel();
        finishIfIdle();
    }

private:
    // The host is taken by value because a reference could dangle once the coroutine is suspended.
    QCoro::Task<> run(QString host)
    {
        auto fetching = fetch(host);
        const IconAnswer answer = co_await std::move(fetching);
        // An answer cut short by the stop says nothing about the site, so it isn't remembered.
        if (!m_stopping)
            m_answered.insert(host, answer);
        for (const Promise& promise : m_reading.take(host))
            deliver(promise, answer);
        --m_running;
        finishIfIdle();
    }

    // Called by stop() and at the end of each run(), so whichever comes last ends the thread.
    // While a run is still counted the reader stays alive, as a suspended fetch() holds references
    // into it.
    void finishIfIdle()
    {
        if (!m_stopping || m_running > 0)
            return;
        for (const QList<Promise>& promises : std::as_const(m_reading))
            for (const Promise& promise : promises)
                deliver(promise, std::nullopt);
        m_reading.clear();
        // The reader was made over the manager, so it goes first, and both go on the thread that
        // made them.
        m_reader.reset();
        m_manager.reset();
        QThread::currentThread()->quit();
    }

    // Needs a cache folder; callers check for one first.
    QString cachePath(const QString& host) const
    {
        return QDir(*m_options.cacheDir).filePath(cacheFileName(host));
    }

    // The outer optional says whether the disk had a usable answer, the inner one whether that
    // answer is an icon. A fresh empty file gives a present outer value holding none, which spares
    // the network; a missing or stale file gives no outer value.
    std::optional<IconAnswer> fromDisk(const QString& host) const
    {
        if (!m_options.cacheDir)
            return std::nullopt;
        const QFileInfo info(cachePath(host));
        const QDateTime modified = info.exists() ? info.lastModified() : QDateTime();
        // A file exactly seven days old is already stale.
        if (!modified.isValid() || modified.secsTo(m_options.clock->now()) >= freshSeconds)
            return std::nullopt;
        QFile file(info.filePath());
        if (!file.open(QIODevice::ReadOnly))
            return std::nullopt;
        const QByteArray data = file.readAll();
        // Without this check a failed read could pass for the empty file that means "no icon".
        if (file.error() != QFileDevice::NoError)
            return std::nullopt;
        return data.isEmpty() ? IconAnswer() : IconAnswer(data);
    }

    // Writes the icon, or an empty file for "no icon". A failure is dropped quietly, since the
    // answer is still delivered and kept in memory.
    void toDisk(const QString& host, const IconAnswer& icon) const
    {
        const QString& folder = *m_options.cacheDir;
        if (!QDir().mkpath(folder))
            return;
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        // The data goes to a temporary file that replaces the old one at commit(), so a
        // half-written icon never stands under the final name.
        QSaveFile file(cachePath(host));
        if (!file.open(QIODevice::WriteOnly))
            return;
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        if (icon)
            file.write(*icon);
        file.commit();
    }

    QCoro::Task<IconAnswer> fetch(QString host)
    {
        if (auto cached = fromDisk(host))
            co_return *cached;
        const auto& vetting = m_reader->vetting();
        const auto home = vetting.allowedURL(QStringLiteral("https://") + host + u'/');
        if (!home)
            co_return std::nullopt;

        // "No icon" is remembered on disk only when the site answered (or
        // sent a picture that isn't one): a network that is down says
        // nothing about the site.
        bool siteAnswered = false;
        std::optional<LinkMetadataReader::Page> page;
        try {
            auto fetching = m_reader->fetchPage(*home, pageCap, QStringLiteral("text/html,application/xhtml+xml"),
                                                true, m_stop);
            // Any status counts as an answer from the site, a 404 too, but only a 2xx page is
            // searched for links below. A page that throws still leaves the host's own favicon.ico
            // to try.
            page = co_await std::move(fetching);
            siteAnswered = true;
        } catch (const std::exception&) {
        }
        if (m_stopping)
            co_return std::nullopt;

        QStringList candidates;
        // Keeps the order of preference and drops repeats: without a redirect both favicon.ico
        // addresses are the same, and it is fetched once.
        auto add = [&candidates](const QString& address) {
            if (!candidates.contains(address))
                candidates.append(address);
        };
        if (page && page->status >= 200 && page->status <= 299) {
            const QString html = QString::fromUtf8(page->body);
            for (const QStringList* rels : {&touchIconRels(), &iconRels()}) {
                const auto href = LinkPreviewPolicy::linkHref(html, *rels);
                if (!href)
                    continue;
                // Relative links count from where the redirects ended: "img/a.png" on a page at
                // "/en/" becomes "/en/img/a.png".
                const QUrl resolved = page->finalURL.resolved(QUrl(*href));
                if (!resolved.isValid())
                    continue;
                // A page can link to any host, so its links pass the same vetting as the home
                // address.
                if (const auto vetted = vetting.allowedURL(resolved.toString(QUrl::FullyEncoded)))
                    add(vetted->toString(QUrl::FullyEncoded));
            }
            if (const QString finalHost = page->finalURL.host(); !finalHost.isEmpty())
                add(QStringLiteral("https://") + finalHost + QStringLiteral("/favicon.ico"));
        }
        add(QStringLiteral("https://") + host + QStringLiteral("/favicon.ico"));

        IconAnswer icon;
        for (const QString& candidate : std::as_const(candidates)) {
            auto fetching = m_reader->fetchImage(candidate, m_stop);
            const IconAnswer image = co_await std::move(fetching);
            if (m_stopping)
                co_return std::nullopt;
            if (!image)
                continue;
            // A picture that can't be converted leaves the icon empty and the loop goes on, but
            // the site did answer, so "no icon" may then be written to disk.
            icon = m_options.downscale ? m_options.downscale(*image, iconEdge) : std::nullopt;
            siteAnswered = true;
            if (icon)
                break;
        }
        if (m_options.cacheDir && (icon || siteAnswered))
            toDisk(host, icon);
        co_return icon;
    }

    Options m_options;
    std::unique_ptr<QNetworkAccessManager> m_manager;
    std::unique_ptr<LinkMetadataReader> m_reader;
    QHash<QString, IconAnswer> m_answered;
    // The hosts being fetched, each with the promises waiting for it; run() takes the host out
    // when its answer is there.
    QHash<QString, QList<Promise>> m_reading;
    CancelToken m_stop;
    // The runs started and not yet ended; the thread may quit only at zero.
    int m_running = 0;
    bool m_stopping = false;
};

SiteIcons::SiteIcons(Options options) : m_worker(new Worker(std::move(options)))
{
    m_thread.setObjectName(QStringLiteral("site-icons"));
    m_worker->moveToThread(&m_thread);
    m_thread.start();
    // Queued first, so it runs ahead of every lookup, which can be posted only after construction.
    QMetaObject::invokeMethod(m_worker, [worker = m_worker] { worker->start(); }, Qt::QueuedConnection);
}

SiteIcons::~SiteIcons()
{
    QMetaObject::invokeMethod(m_worker, [worker = m_worker] { worker->stop(); }, Qt::QueuedConnection);
    // Blocks until the last fetch has ended and the event loop has quit; only then can the worker
    // be deleted from this thread.
    m_thread.wait();
    delete m_worker;
}

QCoro::Task<std::optional<QByteArray>> SiteIcons::icon(QString website)
{
    const QString host = CredentialSite::host(website);
    if (host.isEmpty())
        co_return std::nullopt;
    auto promise = std::make_shared<QPromise<IconAnswer>>();
    promise->start();
    QFuture<IconAnswer> future = promise->future();
    // The posted call shares ownership of the promise, so the worker can still fulfil it if the
    // awaiting coroutine is gone.
    QMetaObject::invokeMethod(
        m_worker, [worker = m_worker, host, promise] { worker->lookup(host, promise); }, Qt::QueuedConnection);
    auto answer = co_await future;
    co_return answer;
}

QString SiteIcons::cacheFileName(const QString& host)
{
    // The hash gives a name of fixed length, fit for a file whatever the host contains.
    return sha256Hex(host) + QStringLiteral(".png");
}

namespace {

std::mutex sharedMutex;
SiteIcons::Options sharedOptions;
std::unique_ptr<SiteIcons> sharedInstance;

} // namespace

// Takes effect only before the first shared(), which copies the options into the instance.
void SiteIcons::configureShared(Options options)
{
    std::lock_guard lock(sharedMutex);
    sharedOptions = std::move(options);
}

SiteIcons& SiteIcons::shared()
{
    std::lock_guard lock(sharedMutex);
    if (!sharedInstance) {
        sharedInstance = std::make_unique<SiteIcons>(sharedOptions);
        // The icons' thread and network manager end with the application
        // object, not after it.
        qAddPostRoutine([] {
            std::lock_guard lock(sharedMutex);
            // Runs the destructor, so the application's teardown waits here for the icons' thread.
            sharedInstance.reset();
        });
    }
    return *sharedInstance;
}

} // namespace pelmar
