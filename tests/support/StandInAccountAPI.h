#pragma once

#include "core/wire/HTTPHeaders.h"
#include "support/LoopbackServer.h"

#include <QByteArray>
#include <QHash>
#include <QList>

#include <deque>
#include <functional>
#include <optional>

namespace pelmar::test {

// A stand-in for the account API on a loopback port. Every path (the token
// refresh, the desktop API, Connect unary calls, the sign-in poll) answers
// from a queue of scripted responses, then from its fallback, else 404.
// Every request is recorded. Responses can misbehave: a dropped or stalled
// answer, or a body that trickles in one byte at a time.
class StandInAccountAPI {
public:
    enum class Fault {
        None,
        Drop,  // send part of the body, then close the connection
        Stall, // hold the request open until released
        Slow,  // send the body one byte at a time
    };
    struct Response {
        int status = 200;
        QByteArray body = "{}";
        HTTPHeaders headers{};
        Fault fault = Fault::None;
        // Run on the server's thread before the answer goes out.
        std::function<void()> whileAnswering{};
        std::string contentType = "application/json";
    };
    struct Request {
        QString method;
        QString path; // without the query
        QString query;
        HTTPHeaders headers; // names lower-cased
        QByteArray body;

        std::optional<QString> header(const QString& name) const;
    };

    StandInAccountAPI();
    ~StandInAccountAPI();

    QString base() const { return m_server.base(); }
    QUrl url(const QString& path = {}) const { return m_server.url(path); }
    LoopbackServer& server() { return m_server; }

    // Queues the answer of the next request of `path` (without its query).
    void answer(const QString& path, Response response);
    void setFallback(const QString& path, Response response);
    // Ends stalled requests.
    void release() { m_server.release(); }

    QList<Request> requests() const;
    QList<Request> requests(const QString& path) const;
    int count(const QString& path) const;

private:
    Response nextAnswer(const QString& path);

    LoopbackServer m_server;
    std::mutex& m_mutex;
    QHash<QString, std::deque<Response>> m_answers;
    QHash<QString, Response> m_fallbacks;
    QList<Request> m_requests;
};

} // namespace pelmar::test
