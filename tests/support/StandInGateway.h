#pragma once

#include "core/wire/HTTPHeaders.h"
#include "support/LoopbackServer.h"

#include <QByteArray>
#include <QHash>
#include <QList>

#include <deque>
#include <memory>

namespace pelmar::test {

// A stand-in for a computer's gateway on a loopback port: it answers
// "/api/<method>" and "/health" from scripts, streams "/events" session by
// session, records every request, and can misbehave on cue.
class StandInGateway {
public:
    enum class Fault {
        None,
        Drop,  // send part of the answer, then close the connection
        Stall, // hold the request open until released
    };
    struct Response {
        int status = 200;
        QByteArray body = "{}";
        HTTPHeaders headers{};
        Fault fault = Fault::None;
    };
    struct Request {
        QString path;
        QString method;
        HTTPHeaders headers;
        QByteArray body;
    };
    // One connection to "/events": a status, the chunks to send, and how the
    // body ends. A held session stays open for `push` until released.
    struct EventSession {
        enum class End { Close, Drop, Hold };
        int status = 200;
        QList<QByteArray> chunks{};
        End end = End::Hold;
    };

    // One connection to "/local-exec/requests": a status, the chunks to
    // send (whole, or one byte per write), and how the body ends: closed,
    // cut off mid-body, or held open (a stalled stream) for
    // `pushLocalExec` until released.
    struct LocalExecSession {
        enum class Delivery { Whole, ByteByByte };
        int status = 200;
        QList<QByteArray> chunks{};
        Delivery delivery = Delivery::Whole;
        EventSession::End end = EventSession::End::Hold;
    };

    StandInGateway();
    ~StandInGateway();

    QString base() const { return m_server.base(); }
    LoopbackServer& server() { return m_server; }

    // Queues the answer of the next call of `method`; without one, a call is
    // answered by the method's fallback, else 200 "{}".
    void answer(const QString& method, Response response);
    void setFallback(const QString& method, Response response);
    void setHealth(Response response);
    // Queues the next "/events" connection; without one, the connection is
    // answered 503.
    void addEventSession(EventSession session);
    // Sends `chunk` on the open event stream (the latest one).
    void push(const QByteArray& chunk);
    // Ends held sessions and stalled requests.
    void release() { m_server.release(); }

    QList<Request> requests() const;
    int count(const QString& path) const;
    int openEventStreams() const;

    // Local execution. Without a queued session a request-stream connection
    // is answered 503; without a queued answer a response batch gets 200.
    void addLocalExecSession(LocalExecSession session);
    void pushLocalExec(const QByteArray& chunk);
    void answerLocalExecResponses(Response response);
    // The bodies of the response batches received, in order.
    QList<QByteArray> localExecBatches() const;
    int openLocalExecStreams() const;

private:
    struct Live;
    Response nextAnswer(const QString& method);

    LoopbackServer m_server;
    std::mutex& m_mutex;
    QHash<QString, std::deque<Response>> m_answers;
    QHash<QString, Response> m_fallbacks;
    Response m_health{200, R"({"ok":true})"};
    std::deque<EventSession> m_sessions;
    std::shared_ptr<Live> m_live;
    QList<Request> m_requests;
    int m_openStreams = 0;
    std::deque<LocalExecSession> m_localSessions;
    std::shared_ptr<Live> m_localLive;
    int m_openLocalStreams = 0;
    std::deque<Response> m_localAnswers;
    QList<QByteArray> m_localBatches;
};

} // namespace pelmar::test
