#include "desktop/LocalHandsProvider.h"

#include "core/gateway/GatewayError.h"
#include "core/localexec/LocalExec.h"
#include "core/localexec/LocalHandsError.h"
#include "core/localexec/LocalToolApprovals.h"
#include "core/localexec/LocalToolRules.h"
#include "core/localexec/SensitivePaths.h"
#include "core/wire/HTTPClient.h"
#include "core/wire/HTTPStream.h"
#include "core/wire/JSONRead.h"
#include "desktop/BackgroundShells.h"
#include "desktop/LocalExecGateway.h"
#include "desktop/LocalExecLog.h"
#include "desktop/ZshHost.h"

#include <QDir>
#include <QFile>
#include <QStringBuilder>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace pelmar {

namespace {

using namespace std::chrono_literals;

constexpr qsizetype lineLimit = 65536;

} // namespace

LocalHandsProvider::LocalHandsProvider(LocalHandsConfig config)
    : m_config(std::move(config)), m_clock(*m_config.clock), m_sleeper(*m_config.sleeper)
{
    if (!m_config.environment)
        m_config.environment = ZshHost::processEnvironment();
    m_home = m_config.home.isEmpty() ? QDir::homePath() : m_config.home;
    m_root = rootFrom(*m_config.environment, m_home);
    m_terminalsFolder = m_root % u"/terminals";
    m_lastChunk = m_clock.now();
    m_shell = std::make_shared<ZshHost>(m_root, m_sleeper, m_config.environment, m_home);
    m_background = BackgroundShells::create(m_terminalsFolder, m_clock, m_sleeper, m_config.firstShellId);
}

LocalHandsProvider::~LocalHandsProvider() = default;

std::shared_ptr<LocalHandsProvider> LocalHandsProvider::create(LocalHandsConfig config)
{
    return std::shared_ptr<LocalHandsProvider>(new LocalHandsProvider(std::move(config)));
}

QString LocalHandsProvider::rootFrom(const std::map<QString, QString>& environment, const QString& home)
{
    for (const char* name : {"PELMAR_LOCAL_EXEC_ROOT", "TARN_LOCAL_EXEC_ROOT", "PELMAR_AGENT_PROJECT_DIR",
                             "TARN_AGENT_PROJECT_DIR"}) {
        const auto found = environment.find(QString::fromLatin1(name));
        if (found != environment.end() && !found->second.trimmed().isEmpty())
            return found->second.trimmed();
    }
    return home;
}

QString LocalHandsProvider::localHostName()
{
    char buffer[256] = {};
    if (::gethostname(buffer, sizeof buffer - 1) != 0)
        return {};
    return QString::fromUtf8(buffer, qsizetype(std::strlen(buffer))).trimmed();
}

JSON LocalHandsProvider::helloFrame() const
{
    const QString host = m_config.hostName ? m_config.hostName->trimmed() : localHostName();
    const QString id = host.isEmpty() ? QStringLiteral("this-computer") : host;
    const QString label = host.isEmpty() ? QStringLiteral("this computer") : host;
    return LocalExecWire::hello(m_root, m_terminalsFolder, id, label, true, QStringLiteral("tarn"));
}

// ---------------------------------------------------------------------------
// The stream

QCoro::Task<bool> LocalHandsProvider::pause(std::chrono::milliseconds delay, CancelToken token)
{
    try {
        co_await m_sleeper.sleep(delay, token);
    } catch (const CancelledError&) {
    }
    co_return !token.isCancelled();
}

QCoro::Task<> LocalHandsProvider::run(CancelToken token)
{
    auto self = shared_from_this();
    qint64 attempt = 1;
    qint64 failures = 0;
    while (!token.isCancelled()) {
        try {
            auto wake = m_config.gateway->waitForWake(false, token);
            co_await std::move(wake);
        } catch (...) {
        }
        if (token.isCancelled())
            break;
        auto connect = connectOnce(attempt, failures, token);
        const std::exception_ptr failure = (co_await std::move(connect)).failure;
        if (!failure) {
            m_providerId.reset();
            if (token.isCancelled())
                break;
            auto delay = pause(LocalExec::reconnectDelay(attempt), token);
            co_await std::move(delay);
            ++attempt;
            continue;
        }
        if (token.isCancelled())
            break;
        bool waited = false;
        try {
            auto wake = m_config.gateway->waitForWake(true, token);
            waited = co_await std::move(wake);
        } catch (...) {
        }
        if (waited) {
            // The computer slept and is back: start over at once.
            m_providerId.reset();
            attempt = 1;
            failures = 0;
            continue;
        }
        if (++failures > 2) {
            auto forget = m_config.gateway->forgetConnection();
            try {
                co_await std::move(forget);
            } catch (...) {
            }
            failures = 0;
        }
        m_providerId.reset();
        if (token.isCancelled())
            break;
        auto delay = pause(LocalExec::reconnectDelay(attempt), token);
        co_await std::move(delay);
        ++attempt;
    }
    auto down = shutdown();
    co_await std::move(down);
}

QCoro::Task<> LocalHandsProvider::shutdown()
{
    auto self = shared_from_this();
    QList<Job> jobs;
    for (auto it = m_inFlight.cbegin(); it != m_inFlight.cend(); ++it) {
        m_cancelled.insert(it.key());
        jobs.append(it.value());
    }
    m_background->terminateAll();
    for (const Job& job : jobs)
        co_await job.task;
}

QCoro::Task<LocalHandsProvider::AttemptEnd> LocalHandsProvider::connectOnce(qint64& attempt, qint64& failures, CancelToken token)
{
    auto self = shared_from_this();
    try {
        auto resolving = m_config.gateway->resolveConnection(token);
        const GatewayConnection connection = co_await std::move(resolving);
        HTTPRequest request(QUrl(connection.baseURL + LocalExecWire::requestsPath), QByteArrayLiteral("GET"), 60);
        request.setHeader(QStringLiteral("accept"), QStringLiteral("text/event-stream"));
        request.setHeader(QStringLiteral("accept-encoding"), QStringLiteral("identity"));
        const HTTPHeaders signedHeaders = connection.signHeaders();
        for (auto it = signedHeaders.cbegin(); it != signedHeaders.cend(); ++it)
            request.setHeader(it.key(), it.value());
        // Cancelling the transfer (the watchdog does) ends the reader.
        const CancelToken transfer = token.child();
        auto opening = m_config.streams->open(request, transfer);
        std::unique_ptr<HTTPStream> stream = co_await std::move(opening);
        if (!stream->isSuccess())
            throw GatewayError(u"local-exec requests stream failed: " % QString::number(stream->status()), false);
        attempt = 1;
        failures = 0;
        m_lastChunk = m_clock.now();
        auto hello = post({helloFrame()}, LocalExec::controlPostTimeout, transfer);
        co_await std::move(hello);

        const CancelToken stopWatch = transfer.child();
        auto watchdog = watch(connection, transfer, stopWatch);
        std::exception_ptr failure;
        try {
            auto reading = readFrames(*stream, transfer);
            co_await std::move(reading);
        } catch (...) {
            failure = std::current_exception();
        }
        stopWatch.cancel();
        co_await std::move(watchdog);
        co_return AttemptEnd{failure};
    } catch (...) {
        co_return AttemptEnd{std::current_exception()};
    }
}

QCoro::Task<> LocalHandsProvider::readFrames(HTTPStream& stream, CancelToken token)
{
    auto self = shared_from_this();
    LocalExecEventParser parser;
    QByteArray line;
    line.reserve(lineLimit);
    for (;;) {
        auto reading = stream.read(token);
        const std::optional<QByteArray> chunk = co_await std::move(reading);
        if (!chunk)
            co_return;
        const char* data = chunk->constData();
        const qsizetype size = chunk->size();
        qsizetype i = 0;
        while (i < size) {
            const qsizetype room = lineLimit - line.size();
            const qsizetype span = std::min(room, size - i);
            const void* lineFeed = std::memchr(data + i, '\n', size_t(span));
            const qsizetype take = lineFeed ? static_cast<const char*>(lineFeed) - (data + i) + 1 : span;
            line.append(data + i, take);
            i += take;
            if (!lineFeed && line.size() < lineLimit)
                continue;
            QList<LocalExecEventParser::Event> events = parser.feed(line);
            line.resize(0);
            m_lastChunk = m_clock.now();
            for (auto& event : events)
                handle(std::move(event));
            token.throwIfCancelled();
        }
    }
}

QCoro::Task<> LocalHandsProvider::watch(GatewayConnection connection, CancelToken transfer, CancelToken stop)
{
    auto self = shared_from_this();
    try {
        for (;;) {
            auto ping = post({LocalExecWire::ping(true)}, LocalExec::controlPostTimeout, stop);
            co_await std::move(ping);
            stop.throwIfCancelled();
            if (m_lastChunk.msecsTo(m_clock.now()) > LocalExec::stallLimit.count()) {
                transfer.cancel();
                co_return;
            }
            try {
                auto resolving = m_config.gateway->resolveConnection(stop);
                const GatewayConnection now = co_await std::move(resolving);
                if (now.baseURL != connection.baseURL || now.token != connection.token ||
                    now.networkToken != connection.networkToken) {
                    transfer.cancel();
                    co_return;
                }
            } catch (const CancelledError&) {
                throw;
            } catch (...) {
            }
            co_await m_sleeper.sleep(LocalExec::pingInterval, stop);
        }
    } catch (const CancelledError&) {
    }
}

// ---------------------------------------------------------------------------
// Frames and jobs

void LocalHandsProvider::handle(LocalExecEventParser::Event event)
{
    using Kind = LocalExecEventParser::Event::Kind;
    if (event.kind == Kind::Unreadable) {
        logLocalExec(QStringLiteral("[local-exec-provider] dropping unparseable request frame: SyntaxError"));
        return;
    }
    if (event.kind == Kind::TooLarge) {
        if (event.requestId)
            enqueue(LocalExecWire::fileError(*event.requestId, LocalExec::uploadTooLargeText()));
        return;
    }
    auto request = LocalExecWire::Request::parse(event.value);
    if (!request)
        return;
    // Moved on, so an upload's kept bytes have one holder and are decoded
    // in their own block.
    request->bytesBase64Data = std::move(event.bytesBase64);
    if (request->kind == u"welcome") {
        m_providerId = request->providerId();
    } else if (request->kind == u"exec" || request->kind == u"upload" || request->kind == u"download") {
        startJob(std::move(*request));
    } else if (request->kind == u"cancel") {
        if (m_inFlight.contains(request->requestId))
            m_cancelled.insert(request->requestId);
    } else if (request->kind == u"retire-approval") {
        if (const auto id = request->approvalId(); id && m_config.approvals)
            m_config.approvals->retire(*id);
    }
}

void LocalHandsProvider::startJob(LocalExecWire::Request request)
{
    const quint64 id = ++m_jobIds;
    const QString requestId = request.requestId;
    SharedTask<void> task(runJob(std::move(request), id));
    // A job that ended before its first wait has already left.
    if (!task.isFinished())
        m_inFlight.insert(requestId, Job{id, task});
}

QCoro::Task<> LocalHandsProvider::runJob(LocalExecWire::Request request, quint64 jobId)
{
    auto self = shared_from_this();
    try {
        auto serving = serve(LocalExecWire::Request{request.kind, request.requestId, request.raw,
                                                    std::exchange(request.bytesBase64Data, std::nullopt)});
        co_await std::move(serving);
    } catch (...) {
    }
    // A later job under the same request id owns the entry (and any cancel
    // meant for it); only this job's own entry goes.
    const auto entry = m_inFlight.constFind(request.requestId);
    if (entry != m_inFlight.cend() && entry->id == jobId) {
        m_inFlight.remove(request.requestId);
        m_cancelled.remove(request.requestId);
    }
}

QCoro::Task<> LocalHandsProvider::serve(LocalExecWire::Request request)
{
    if (request.kind == u"exec") {
        auto task = exec(request.requestId, request.raw);
        co_await std::move(task);
    } else if (request.kind == u"download") {
        auto task = download(request.requestId, request.raw);
        co_await std::move(task);
    } else if (request.kind == u"upload") {
        auto task = upload(request.requestId, request.raw, std::move(request.bytesBase64Data));
        co_await std::move(task);
    }
}

QCoro::Task<> LocalHandsProvider::settled()
{
    auto self = shared_from_this();
    for (;;) {
        if (!m_inFlight.isEmpty()) {
            const SharedTask<void> task = m_inFlight.cbegin()->task;
            co_await task;
            continue;
        }
        if (!m_flushing || !m_flushJob.isValid())
            co_return;
        const SharedTask<void> flushing = m_flushJob;
        co_await flushing;
    }
}

// ---------------------------------------------------------------------------
// The gate and the paths

std::optional<QString> LocalHandsProvider::permit(const std::optional<LocalToolRequest>& request,
                                                  const std::optional<QString>& approvalId,
                                                  const QStringList& paths) const
{
    LocalToolRules::Inputs inputs;
    inputs.request = request;
    inputs.approvalId = approvalId;
    // Anything doubtful about the setting means asking.
    inputs.permission = m_config.permission ? m_config.permission() : LocalToolPermission::Ask;
    if (inputs.permission == LocalToolPermission::Ask && m_config.approvals)
        inputs.approvals = m_config.approvals->active();
    inputs.terminalsFolder = m_terminalsFolder;
    inputs.home = m_home;
    inputs.candidates = paths;
    return LocalToolRules::check(inputs);
}

std::pair<QString, QString> LocalHandsProvider::checkPath(const QString& path) const
{
    const QString absolute = LocalExec::absolutePath(path, m_root);
    if (LocalExec::isOutside(m_root, absolute))
        throw LocalHandsError(LocalExec::outsideRootText(path));
    const QString resolvedRoot = resolvePath(m_root);
    const QString resolved = resolvePath(absolute);
    if (LocalExec::isOutside(resolvedRoot, resolved))
        throw LocalHandsError(LocalExec::symlinkEscapeText(path));
    for (const QString& each : {absolute, resolved})
        if (const auto entry = SensitivePaths::pathEntry(each, m_home))
            throw LocalHandsError(*SensitivePaths::refusalText(*entry));
    return {absolute, resolved};
}

QString LocalHandsProvider::resolvePath(const QString& path)
{
    QStringList tail;
    QString current = path;
    while (current.size() > 1 && current.endsWith(u'/'))
        current.chop(1);
    for (;;) {
        char buffer[PATH_MAX];
        if (::realpath(QFile::encodeName(current).constData(), buffer)) {
            QString real = QFile::decodeName(buffer);
            if (tail.isEmpty())
                return real;
            if (real == u"/")
                real.clear();
            QStringList reversed(tail.rbegin(), tail.rend());
            return real % u'/' % reversed.join(u'/');
        }
        const qsizetype slash = current.lastIndexOf(u'/');
        const QString parent = slash <= 0 ? (slash == 0 ? QStringLiteral("/") : QString()) : current.left(slash);
        if (parent == current || parent.isEmpty())
            return path;
        tail.append(current.mid(slash + 1));
        current = parent;
    }
}

} // namespace pelmar
