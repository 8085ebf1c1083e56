// Sending a 200 MB film (the largest file the limits let through) the way a
// message's upload goes: the gateway call "uploadAttachment" over a real
// loopback connection, its Base64 read and encoded from disk as it is sent.
// The counters give the process's peak resident memory during the send and
// how far it rose; the upload is held to a small, fixed amount whatever the
// film's size. The second benchmark sends it as a message goes, through the
// store, and reads it back the way the chat row's readers do.
#include "core/account/AccountClient.h"
#include "core/backend/BackendEvent.h"
#include "core/backend/LiveBackend.h"
#include "core/base/Clock.h"
#include "core/base/FileSource.h"
#include "core/gateway/Gateway.h"
#include "core/gateway/MemorySavedGateway.h"
#include "core/store/AppStore.h"
#include "core/wire/NetworkHTTPClient.h"

#include <QCoreApplication>
#include <QFile>
#include <QNetworkAccessManager>
#include <QSettings>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <qcorotask.h>

#include <algorithm>

#include <malloc.h>

namespace uploadBench {

using namespace pelmar;

constexpr qint64 filmBytes = 200LL * 1024 * 1024;

// The process's peak resident set, in kilobytes (VmHWM), and its reset: the
// peak of the send alone, not of the benchmarks run before it.
qint64 peakKilobytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

// The heap's free pages go back to the system first: left resident they
// are what a send reuses, and the peak would never rise above the start.
void resetPeak()
{
    malloc_trim(0);
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        refs.write("5");
}

// A film of varied bytes, written in pieces: it never sits in memory.
void writeFilm(const QString& path)
{
    QFile out(path);
    out.open(QIODevice::WriteOnly);
    QByteArray piece(1 << 20, '\0');
    for (qsizetype i = 0; i < piece.size(); ++i)
        piece[i] = char((i * 2654435761u) >> 24);
    for (qint64 written = 0; written < filmBytes; written += piece.size())
        out.write(piece);
}

// A gateway that takes every request, drops the bodies as they arrive and
// answers each call with a path (a health check with an empty object).
class SinkGateway final : public QTcpServer {
public:
    SinkGateway() { listen(QHostAddress::LocalHost); }
    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(serverPort()); }
    qint64 received = 0;

protected:
    void incomingConnection(qintptr handle) override
    {
        auto* socket = new QTcpSocket(this);
        socket->setSocketDescriptor(handle);
        auto state = std::make_shared<Request>();
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket, state] { take(*socket, *state); });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }

private:
    struct Request {
        QByteArray head;
        qint64 left = -1;
        bool post = false;
    };

    void take(QTcpSocket& socket, Request& request)
    {
        while (socket.bytesAvailable() > 0) {
            if (request.left < 0) {
                request.head += socket.read(4096);
                const qsizetype end = request.head.indexOf("\r\n\r\n");
                if (end < 0)
                    continue;
                const QByteArray rest = request.head.mid(end + 4);
                const QByteArray head = request.head.left(end).toLower();
                request.post = head.startsWith("post");
                request.left = 0;
                const qsizetype at = head.indexOf("content-length:");
                if (at >= 0)
                    request.left = head.mid(at + 15, head.indexOf("\r\n", at) - at - 15).trimmed().toLongLong();
                request.left -= rest.size();
                received += rest.size();
            } else {
                const QByteArray piece = socket.read(std::min<qint64>(request.left, 1 << 16));
                request.left -= piece.size();
                received += piece.size();
            }
            if (request.left == 0) {
                const QByteArray body =
                    request.post ? QByteArrayLiteral(R"({"path":"/home/box/attachments/film.mp4"})") : "{}";
                socket.write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: "
                             + QByteArray::number(body.size()) + "\r\n\r\n" + body);
                request = Request{};
            }
        }
    }
};

// The account side: the computer service names the sink as the gateway.
class SinkAccount final : public AccountClient {
public:
    explicit SinkAccount(QString base) : m_base(std::move(base)) {}
    std::optional<QString> accountScope() const override { return QStringLiteral("bench"); }
    QCoro::Task<std::optional<SessionTokens>> validTokens() override { co_return std::nullopt; }
    HTTPHeaders defaultHeaders() const override { return {}; }
    QCoro::Task<JSON> callComputerService(QString, JSON, QString) override
    {
        co_return JSON::object({{QStringLiteral("gatewayUrl"), QString(m_base + u'/')},
                                {QStringLiteral("gatewayToken"), QStringLiteral("bench")}});
    }
    QCoro::Task<JSON> callJSON(QString, std::optional<QString>, std::optional<JSON>, std::optional<double>) override
    {
        co_return JSON();
    }
    QCoro::Task<QString> transcribeAudio(QByteArray, QString) override { co_return QString(); }
    QUrl base() const override { return QUrl(m_base); }

private:
    QString m_base;
};

QCoro::Task<> sendFilm(std::shared_ptr<Gateway> gateway, JSON params, GatewayUpload upload, bool* done, bool* failed)
{
    try {
        auto call = gateway->callRPC(QStringLiteral("uploadAttachment"), std::move(params), true, {}, std::move(upload));
        co_await std::move(call);
    } catch (...) {
        *failed = true;
    }
    *done = true;
}

void UploadFilm200MB(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("film.mp4"));
    writeFilm(path);
    SinkGateway sink;
    QNetworkAccessManager manager;
    auto http = std::make_shared<NetworkHTTPClient>(&manager);
    auto gateway = Gateway::create(std::make_shared<SinkAccount>(sink.base()), http, http,
                                   std::make_shared<MemorySavedGateway>(), Clock::system(), Sleeper::system());
    const JSON params = JSON::object({{QStringLiteral("filename"), QStringLiteral("film.mp4")},
                                      {QStringLiteral("agentId"), QStringLiteral("bench")}});
    const GatewayUpload upload{QStringLiteral("bytesBase64"), FileSource::onDisk(path, filmBytes)};

    qint64 peak = 0, rise = 0;
    for (auto _ : state) {
        resetPeak();
        const qint64 before = peakKilobytes();
        sink.received = 0;
        bool done = false, failed = false;
        auto task = sendFilm(gateway, params, upload, &done, &failed);
        while (!done)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        const qint64 after = peakKilobytes();
        peak = std::max(peak, after);
        rise = std::max(rise, after - before);
        if (failed) {
            state.SkipWithError("the upload failed");
            break;
        }
    }
    state.counters["sentMB"] = double(sink.received) / (1024 * 1024);
    state.counters["peakRSS_MB"] = double(peak) / 1024;
    state.counters["riseMB"] = double(rise) / 1024;
    state.SetBytesProcessed(state.iterations() * filmBytes);
}
BENCHMARK(UploadFilm200MB)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

template<typename T>
QCoro::Task<> awaitInto(QCoro::Task<T> task, bool* done)
{
    co_await std::move(task);
    *done = true;
}

// Waits for a store call on the event loop.
template<typename T>
void wait(QCoro::Task<T> task)
{
    bool done = false;
    auto waiting = awaitInto(std::move(task), &done);
    while (!done)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
}

// The film sent as a message: the store's outbox, its upload through a live
// backend, and then what the chat's row asks of the store's own copy (its
// size line and text test, its picture as the pictures ask, which a film
// over their budget never reads, a preview).
void SendFilm200MBThroughTheStore(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("film.mp4"));
    writeFilm(path);
    QSettings settings(dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
    SinkGateway sink;
    QNetworkAccessManager manager;
    auto http = std::make_shared<NetworkHTTPClient>(&manager);
    auto account = std::make_shared<SinkAccount>(sink.base());
    auto gateway = Gateway::create(account, http, http, std::make_shared<MemorySavedGateway>(), Clock::system(),
                                   Sleeper::system());
    auto backend = std::make_shared<LiveBackend>(gateway, account, http, Clock::system(), Sleeper::system());
    auto store = std::make_unique<AppStore>(AppStore::Setup{&settings, &Clock::system(), &Sleeper::system()});
    auto connecting = store->connect(backend);

    qint64 peak = 0, rise = 0;
    int sent = 0;
    for (auto _ : state) {
        const QString nonce = QStringLiteral("bench-%1").arg(sent++);
        resetPeak();
        const qint64 before = peakKilobytes();
        sink.received = 0;
        // The sink serves no event stream, so the listener never finds the
        // service up: it is said to be, so the message goes at once.
        store->apply(BackendEvent::Connection{true});
        store->sendMessage(QStringLiteral("the film"), QStringLiteral("bench"),
                           {OutgoingFile{QStringLiteral("film.mp4"), FileSource::onDisk(path, filmBytes)}}, {}, false,
                           {}, nonce);
        const auto going = [&] {
            const QList<Outgoing> outbox = store->outbox(QStringLiteral("bench"));
            return std::any_of(outbox.begin(), outbox.end(), [&](const Outgoing& message) {
                return message.id == nonce
                    && (message.state == Outgoing::State::queued || message.state == Outgoing::State::sending);
            });
        };
        while (going())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        const QString key = AppStore::outboxFileKey(nonce, 0);
        wait(store->readAttachmentText(key, false));
        // The chat's picture of it: a sent file over the pictures' budget is
        // known by its size and not read.
        if (store->sentFileSize(key).value_or(0) <= 62914560)
            wait(store->readAttachmentImage(key, QStringLiteral("bench"), 62914560 + 1, false));
        wait(store->readPreview(key, QStringLiteral("bench")));
        const qint64 after = peakKilobytes();
        peak = std::max(peak, after);
        rise = std::max(rise, after - before);
        const QList<Outgoing> outbox = store->outbox(QStringLiteral("bench"));
        if (sink.received < filmBytes || std::any_of(outbox.begin(), outbox.end(), [&](const Outgoing& message) {
                return message.id == nonce && message.state == Outgoing::State::failed;
            })) {
            state.SkipWithError("the film did not go out");
            break;
        }
    }
    state.counters["sentMB"] = double(sink.received) / (1024 * 1024);
    state.counters["peakRSS_MB"] = double(peak) / 1024;
    state.counters["riseMB"] = double(rise) / 1024;
    store.reset();
    QCoreApplication::processEvents();
}
BENCHMARK(SendFilm200MBThroughTheStore)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

} // namespace uploadBench
