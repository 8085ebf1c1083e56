#pragma once

#include "core/base/CancelToken.h"
#include "core/base/Clock.h"
#include "core/base/SharedTask.h"
#include "core/gateway/GatewayConnection.h"
#include "core/localexec/LocalExecEventParser.h"
#include "core/localexec/LocalExecWire.h"
#include "core/localexec/LocalToolPermission.h"
#include "core/localexec/LocalToolRequest.h"
#include "core/wire/JSON.h"

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <chrono>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>

#include <qcorotask.h>

namespace pelmar {

class BackgroundShells;
class HTTPClient;
class HTTPStream;
class HTTPStreamOpener;
class LocalExecGateway;
class LocalToolApprovals;
class ZshHost;

// What a provider is built from.
struct LocalHandsConfig {
    std::shared_ptr<LocalExecGateway> gateway;
    // The provider's own HTTP client, on its thread; tokens go only to https
    // or loopback addresses.
    std::shared_ptr<HTTPClient> http;
    std::shared_ptr<HTTPStreamOpener> streams;
    Clock* clock = nullptr;
    Sleeper* sleeper = nullptr;
    // The shared store of one-time approvals.
    std::shared_ptr<LocalToolApprovals> approvals;
    // The permission in effect, read afresh for every request.
    std::function<LocalToolPermission()> permission;
    // The user's home folder; the home directory when empty.
    QString home;
    // What the local-exec root is read from and what shells inherit; the
    // process environment when absent.
    std::optional<std::map<QString, QString>> environment;
    // The host name the hello frame gives; the system's when absent.
    std::optional<QString> hostName;
    std::optional<qint64> firstShellId;
};

// Serves the gateway's local-execution request stream on this computer:
// holds one GET of "/local-exec/requests" open, cuts it into frames, runs
// each request (commands, reads, transfers) as a job of its own after the
// permission gate, and answers through an outbox POSTed in batches to
// "/local-exec/responses". It reconnects with a bounded back-off, pings the
// gateway every 10 s, and drops a stream that is silent for 35 s or whose
// gateway moved.
//
// Confined to the thread that creates it, which needs an event loop;
// nothing it does blocks that thread for long except reading or writing one
// file of at most 100 MiB. Its jobs and flushes keep it alive.
class LocalHandsProvider : public std::enable_shared_from_this<LocalHandsProvider> {
public:
    static std::shared_ptr<LocalHandsProvider> create(LocalHandsConfig config);
    ~LocalHandsProvider();

    // The first of PELMAR_LOCAL_EXEC_ROOT, TARN_LOCAL_EXEC_ROOT,
    // PELMAR_AGENT_PROJECT_DIR and TARN_AGENT_PROJECT_DIR that is not
    // blank, trimmed; else `home`.
    static QString rootFrom(const std::map<QString, QString>& environment, const QString& home);
    static QString localHostName();

    // The stream loop; returns once `token` is cancelled and every running
    // request has ended.
    QCoro::Task<> run(CancelToken token);

    // One event of the request stream.
    void handle(LocalExecEventParser::Event event);
    // Queues a response frame and makes sure a flush runs.
    void enqueue(const JSON& frame);
    // Posts `frames` (three tries); true when they are done with (sent, or
    // dropped for good), false when worth another try later.
    QCoro::Task<bool> post(JSON::Array frames, std::chrono::milliseconds timeout, CancelToken token = {});
    // The refusal for a request, or none when it may run.
    std::optional<QString> permit(const std::optional<LocalToolRequest>& request,
                                  const std::optional<QString>& approvalId, const QStringList& paths) const;
    // (absolute, resolved) for a path inside the root and outside every
    // sensitive place. Throws `LocalHandsError`.
    std::pair<QString, QString> checkPath(const QString& path) const;
    // `path` with symbolic links resolved, also below folders that do not
    // exist yet.
    static QString resolvePath(const QString& path);
    JSON helloFrame() const;
    // The read result for a path `checkPath` passed. The file is opened
    // without following a link at its end and read only when where it
    // really is still passes the checks, so a path swapped since the check
    // is refused (`LocalHandsError`). Reads at most one byte past the cap.
    JSON readFileResult(const QString& absolute, std::optional<qint64> offset, std::optional<qint64> limit,
                        const QString& resolved) const;

    QString root() const { return m_root; }
    QString home() const { return m_home; }
    QString terminalsFolder() const { return m_terminalsFolder; }
    std::optional<QString> providerId() const { return m_providerId; }
    std::shared_ptr<ZshHost> shell() const { return m_shell; }
    std::shared_ptr<BackgroundShells> background() const { return m_background; }
    bool isFlushing() const { return m_flushing; }
    qsizetype outboxSize() const { return m_outbox.size(); }
    QStringList inFlight() const { return m_inFlight.keys(); }
    bool isCancelled(const QString& requestId) const { return m_cancelled.contains(requestId); }
    // When the request stream last handed the parser a chunk.
    QDateTime lastChunk() const { return m_lastChunk; }
    // Waits until no request runs and the outbox is drained.
    QCoro::Task<> settled();

private:
    explicit LocalHandsProvider(LocalHandsConfig config);

    struct Job {
        quint64 id = 0;
        SharedTask<void> task;
    };

    // How one connection of the stream ended: normally (no failure) or with
    // the failure that ended it.
    struct AttemptEnd {
        std::exception_ptr failure;
    };

    // The stream.
    QCoro::Task<AttemptEnd> connectOnce(qint64& attempt, qint64& failures, CancelToken token);
    QCoro::Task<> readFrames(HTTPStream& stream, CancelToken token);
    QCoro::Task<> watch(GatewayConnection connection, CancelToken transfer, CancelToken stop);
    QCoro::Task<> shutdown();
    QCoro::Task<bool> pause(std::chrono::milliseconds delay, CancelToken token);

    // Requests.
    void startJob(LocalExecWire::Request request);
    QCoro::Task<> runJob(LocalExecWire::Request request, quint64 jobId);
    QCoro::Task<> serve(LocalExecWire::Request request);
    QCoro::Task<> exec(QString requestId, JSON raw);
    QCoro::Task<> heartbeat(QString requestId, qint64 execId, CancelToken token);
    void sendResult(const QString& requestId, qint64 execId, const QDateTime& started, const QString& key,
                    const JSON& value);
    void sendThrow(const QString& requestId, qint64 execId, const std::exception_ptr& error);
    QCoro::Task<JSON> spawnBackground(JSON args, QString current);
    JSON read(const JSON& args) const;
    void list(const JSON& args) const;
    QCoro::Task<> download(QString requestId, JSON raw);
    // `data`: the bytes as the reader kept them, for a large upload.
    QCoro::Task<> upload(QString requestId, JSON raw, std::optional<QByteArray> data);
    void writeFileAtomically(const QByteArray& data, const QString& path) const;
    // Opens a checked path for reading, never through a link at its end,
    // and checks where the open file really is. Throws `LocalHandsError`.
    int openChecked(const QString& shownPath, const QString& resolved, int flags) const;
    void checkDescriptor(int fd, const QString& shownPath) const;

    // The outbox.
    QCoro::Task<> flush();

    LocalHandsConfig m_config;
    Clock& m_clock;
    Sleeper& m_sleeper;
    QString m_home;
    QString m_root;
    QString m_terminalsFolder;
    std::optional<QString> m_providerId;
    JSON::Array m_outbox;
    bool m_flushing = false;
    SharedTask<void> m_flushJob;
    qint64 m_execIds = 0;
    quint64 m_jobIds = 0;
    QHash<QString, Job> m_inFlight;
    QSet<QString> m_cancelled;
    QDateTime m_lastChunk;
    std::shared_ptr<ZshHost> m_shell;
    std::shared_ptr<BackgroundShells> m_background;
};

} // namespace pelmar
