/*
 * Plays a scripted gateway: plain calls take an answer from a queue or a fallback, while the two
 * stream routes take a session and write its chunks from a provider that can stay open for later
 * pushes. Each stream has a Live queue, shared between its provider and the push method, which
 * reaches the latest one. All of this state is guarded by the mutex of LoopbackServer, which is
 * let go around writes to the client. Sessions and answers have to be queued before the connection
 * or call they are meant for.
 */
#include "support/StandInGateway.h"

#include <httplib.h>

namespace pelmar::test {

// The pushes waiting for one open event stream.
struct StandInGateway::Live {
    // Front first; read and changed under `m_mutex`.
    std::deque<QByteArray> pending;
    // Set when the provider finishes the body; pushes are ignored from then on.
    bool ended = false;
};

namespace {

StandInGateway::Request recorded(const httplib::Request& request)
{
    StandInGateway::Request result;
    result.path = QString::fromStdString(request.path);
    result.method = QString::fromStdString(request.method);
    // Names keep the case the server delivers, so a lookup has to allow for that.
    for (const auto& [name, value] : request.headers)
        result.headers.insert(QString::fromStdString(name), QString::fromStdString(value));
    result.body = QByteArray::fromStdString(request.body);
    return result;
}

void setHeaders(httplib::Response& response, const HTTPHeaders& headers)
{
    for (auto it = headers.cbegin(); it != headers.cend(); ++it)
        response.set_header(it.key().toStdString(), it.value().toStdString());
}

} // namespace

StandInGateway::StandInGateway() : m_mutex(m_server.mutex())
{
    // Must be called without `m_mutex` held, as a stall locks it here.
    auto respond = [this](const StandInGateway::Response& scripted, httplib::Response& response) {
        response.status = scripted.status;
        setHeaders(response, scripted.headers);
        const std::string body = scripted.body.toStdString();
        // Nothing has been sent yet, so the client sees no status line until the release; after it
        // the answer goes out as scripted.
        if (scripted.fault == Fault::Stall) {
            std::unique_lock lock(m_mutex);
            m_server.holdUntilReleased(lock);
        }
        if (scripted.fault == Fault::Drop) {
            // Promise more than is sent, then stop: the client sees the
            // connection close in the middle of the body.
            response.set_content_provider(body.size() + 64, "application/json",
                                          [body](size_t offset, size_t, httplib::DataSink& sink) {
                                              if (offset == 0)
                                                  sink.write(body.data(), body.size());
                                              return false;
                                          });
            return;
        }
        response.set_content(body, "application/json");
    };

    // The captured part is the method name and may contain slashes: "/api/chat/send" takes the
    // answers queued for "chat/send".
    m_server.http().Post(R"(/api/(.+))", [this, respond](const httplib::Request& request, httplib::Response& response) {
        Response scripted;
        {
            std::lock_guard lock(m_mutex);
            m_requests.append(recorded(request));
            scripted = nextAnswer(QString::fromStdString(request.matches[1]));
        }
        respond(scripted, response);
    });

    m_server.http().Get("/health", [this, respond](const httplib::Request& request, httplib::Response& response) {
        Response scripted;
        {
            std::lock_guard lock(m_mutex);
            m_requests.append(recorded(request));
            // Copied, not used up: the same health answer is given until setHealth replaces it.
            scripted = m_health;
        }
        respond(scripted, response);
    });

    m_server.http().Get("/events", [this](const httplib::Request& request, httplib::Response& response) {
        // Stands as it is when no session is queued, which makes the connection a 503.
        EventSession session{503, {}, EventSession::End::Close};
        // Shared because the provider runs after this handler has returned, while push() reaches
        // the same queue through `m_live`.
        auto live = std::make_shared<Live>();
        {
            std::lock_guard lock(m_mutex);
            m_requests.append(recorded(request));
            if (!m_sessions.empty()) {
                session = std::move(m_sessions.front());
                m_sessions.pop_front();
            }
            // Only a 2xx session becomes the target of push(). A refused connection leaves
            // `m_live` on the earlier stream.
            if (session.status >= 200 && session.status < 300) {
                for (const QByteArray& chunk : session.chunks)
                    live->pending.push_back(chunk);
                // Set in the same locked step that records the request, so once a test sees the
                // request, a push is queued behind the scripted chunks even if the body has not
                // begun. An older stream keeps its own queue but gets no more pushes.
                m_live = live;
            }
        }
        response.status = session.status;
        if (session.status < 200 || session.status >= 300) {
            response.set_content(R"({"error":"no stream"})", "application/json");
            return;
        }
        // Copied out, since `session` is gone by the time the provider runs.
        const auto end = session.end;
        response.set_chunked_content_provider(
            "text/event-stream",
            [this, live, end](size_t, httplib::DataSink& sink) {
                std::unique_lock lock(m_mutex);
                // The whole stream plays within one provider call, so it is counted once here, and
                // each way out below takes it off again.
                ++m_openStreams;
                for (;;) {
                    while (!live->pending.empty()) {
                        // The chunk leaves the queue before the lock is dropped. Writing unlocked
                        // means a client that reads slowly cannot block push() or the other
                        // handlers.
                        const QByteArray chunk = std::move(live->pending.front());
                        live->pending.pop_front();
                        lock.unlock();
                        const bool written = sink.write(chunk.constData(), size_t(chunk.size()));
                        lock.lock();
                        // The client has gone. The lock is held again by now, as the counter
                        // requires.
                        if (!written) {
                            --m_openStreams;
                            return false;
                        }
                    }
                    // Close and Drop sessions end as soon as the queue is empty; only Hold waits
                    // for more.
                    if (end != EventSession::End::Hold)
                        break;
                    // Sleeps until a chunk is queued or the streams are released. The loop goes
                    // round again only when the wait returns true and there is something to send.
                    if (!m_server.holdUntilReleased(lock, [&] { return !live->pending.empty(); }) ||
                        live->pending.empty())
                        break;
                }
                // Set under the same lock as the last look at the queue, so no push can land in
                // between and be accepted by a stream that is ending.
                live->ended = true;
                --m_openStreams;
                // Returning false cuts the chunked body off without its closing chunk, which the
                // client sees as a broken transfer; done() sends that chunk and ends the body
                // properly.
                if (end == EventSession::End::Drop)
                    return false;
                sink.done();
                return true;
            });
    });

    // Works like "/events", but with its own sessions, live queue and counter, so pushes to one
    // kind of stream never reach the other.
    m_server.http().Get("/local-exec/requests", [this](const httplib::Request& request, httplib::Response& response) {
        LocalExecSession session{503, {}, LocalExecSession::Delivery::Whole, EventSession::End::Close};
        auto live = std::make_shared<Live>();
        {
            std::lock_guard lock(m_mutex);
            m_requests.append(recorded(request));
            if (!m_localSessions.empty()) {
                session = std::move(m_localSessions.front());
                m_localSessions.pop_front();
            }
            if (session.status >= 200 && session.status < 300) {
                for (const QByteArray& chunk : session.chunks)
                    live->pending.push_back(chunk);
                m_localLive = live;
            }
        }
        response.status = session.status;
        if (session.status < 200 || session.status >= 300) {
            response.set_content(R"({"error":"no stream"})", "application/json");
            return;
        }
        // Both values are copied for the provider, which outlives `session`.
        const auto end = session.end;
        const bool byteByByte = session.delivery == LocalExecSession::Delivery::ByteByByte;
        response.set_chunked_content_provider(
            "text/event-stream", [this, live, end, byteByByte](size_t, httplib::DataSink& sink) {
                std::unique_lock lock(m_mutex);
                ++m_openLocalStreams;
                for (;;) {
                    while (!live->pending.empty()) {
                        const QByteArray chunk = std::move(live->pending.front());
                        live->pending.pop_front();
                        lock.unlock();
                        bool written = true;
                        if (byteByByte) {
                            // Each byte is a write of its own, so "data: x" goes out in seven, and
                            // a multi-byte character is split. The loop stops at the first failed
                            // write.
                            for (qsizetype i = 0; i < chunk.size() && written; ++i)
                                written = sink.write(chunk.constData() + i, 1);
                        } else {
                            written = sink.write(chunk.constData(), size_t(chunk.size()));
                        }
                        lock.lock();
                        if (!written) {
                            --m_openLocalStreams;
                            return false;
                        }
                    }
                    if (end != EventSession::End::Hold)
                        break;
                    if (!m_server.holdUntilReleased(lock, [&] { return !live->pending.empty(); }) ||
                        live->pending.empty())
                        break;
                }
                live->ended = true;
                // The counter drops before the body's end is sent, so a test may see the stream as
                // closed slightly before the client does.
                --m_openLocalStreams;
                if (end == EventSession::End::Drop)
                    return false;
                sink.done();
                return true;
            });
    });

    m_server.http().Post("/local-exec/responses", [this](const httplib::Request& request, httplib::Response& response) {
        // The default, 200 with "{}", stands when no answer is queued.
        Response scripted;
        {
            std::lock_guard lock(m_mutex);
            m_requests.append(recorded(request));
            // The body is kept here as well as in `m_requests`, under one lock, so both lists have
            // the same order.
            m_localBatches.append(QByteArray::fromStdString(request.body));
            if (!m_localAnswers.empty()) {
                scripted = std::move(m_localAnswers.front());
                m_localAnswers.pop_front();
            }
        }
        // Status, headers and body are what this route uses of a scripted answer; it does not go
        // through `respond`.
        response.status = scripted.status;
        setHeaders(response, scripted.headers);
        response.set_content(scripted.body.toStdString(), "application/json");
    });

    // The routes are registered before the server starts to take connections.
    m_server.start();
}

StandInGateway::~StandInGateway()
{
    // Must come before the members go: providers and handlers use the queues and counters, which
    // are destroyed before `m_server`.
    m_server.stop();
}

// Called with `m_mutex` held. Queued answers are used once, in order; the fallback is copied and
// stays.
StandInGateway::Response StandInGateway::nextAnswer(const QString& method)
{
    if (auto queue = m_answers.find(method); queue != m_answers.end() && !queue->empty()) {
        Response response = std::move(queue->front());
        queue->pop_front();
        return response;
    }
    return m_fallbacks.value(method, Response{});
}

void StandInGateway::answer(const QString& method, Response response)
{
    std::lock_guard lock(m_mutex);
    m_answers[method].push_back(std::move(response));
}

void StandInGateway::setFallback(const QString& method, Response response)
{
    std::lock_guard lock(m_mutex);
    m_fallbacks.insert(method, std::move(response));
}

void StandInGateway::setHealth(Response response)
{
    std::lock_guard lock(m_mutex);
    m_health = std::move(response);
}

void StandInGateway::addEventSession(EventSession session)
{
    std::lock_guard lock(m_mutex);
    m_sessions.push_back(std::move(session));
}

void StandInGateway::push(const QByteArray& chunk)
{
    {
        std::lock_guard lock(m_mutex);
        // Without a stream, or after its end, the chunk is dropped silently, so a test should
        // first wait until its connection has been recorded.
        if (m_live && !m_live->ended)
            m_live->pending.push_back(chunk);
    }
    // Called after the lock is released, so a woken provider can take it at once and find the
    // chunk.
    m_server.wake();
}

QList<StandInGateway::Request> StandInGateway::requests() const
{
    std::lock_guard lock(m_mutex);
    return m_requests;
}

int StandInGateway::count(const QString& path) const
{
    std::lock_guard lock(m_mutex);
    int n = 0;
    // Compares the whole path, so calls of a method "x" are counted as "/api/x", although answer()
    // takes just "x".
    for (const Request& request : m_requests)
        n += request.path == path ? 1 : 0;
    return n;
}

void StandInGateway::addLocalExecSession(LocalExecSession session)
{
    std::lock_guard lock(m_mutex);
    m_localSessions.push_back(std::move(session));
}

void StandInGateway::pushLocalExec(const QByteArray& chunk)
{
    {
        std::lock_guard lock(m_mutex);
        // As in push(), only the latest stream that has not ended takes the chunk.
        if (m_localLive && !m_localLive->ended)
            m_localLive->pending.push_back(chunk);
    }
    m_server.wake();
}

void StandInGateway::answerLocalExecResponses(Response response)
{
    std::lock_guard lock(m_mutex);
    m_localAnswers.push_back(std::move(response));
}

QList<QByteArray> StandInGateway::localExecBatches() const
{
    std::lock_guard lock(m_mutex);
    return m_localBatches;
}

int StandInGateway::openLocalExecStreams() const
{
    std::lock_guard lock(m_mutex);
    return m_openLocalStreams;
}

int StandInGateway::openEventStreams() const
{
    // Counts providers that are running, so two held connections give 2 even though push() reaches
    // just the later one.
    std::lock_guard lock(m_mutex);
    return m_openStreams;
}

} // namespace pelmar::test
