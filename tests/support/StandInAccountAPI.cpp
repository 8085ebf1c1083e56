/*
 * Serves GET, POST, PUT and DELETE on every path through one handler, which records the request,
 * picks the scripted answer for its path and plays it out with its fault. Handlers run on the
 * server's threads while the test calls the public methods, so the request list, queues and
 * fallbacks are shared under the mutex that LoopbackServer owns. An answer has to be queued before
 * the request meant to get it arrives.
 */
#include "support/StandInAccountAPI.h"

#include <httplib.h>

#include <thread>

namespace pelmar::test {

std::optional<QString> StandInAccountAPI::Request::header(const QString& name) const
{
    return headerValue(headers, name);
}

StandInAccountAPI::StandInAccountAPI() : m_mutex(m_server.mutex())
{
    auto handler = [this](const httplib::Request& request, httplib::Response& response) {
        Request recorded;
        recorded.method = QString::fromStdString(request.method);
        const QString target = QString::fromStdString(request.target);
        // For the target "/a?b=1" `mark` is 2 and the query "b=1"; for "/a" it is -1 and the query
        // stays empty.
        const qsizetype mark = target.indexOf(u'?');
        recorded.path = QString::fromStdString(request.path);
        recorded.query = mark < 0 ? QString() : target.mid(mark + 1);
        for (const auto& [name, value] : request.headers)
            recorded.headers.insert(QString::fromStdString(name).toLower(), QString::fromStdString(value));
        recorded.body = QByteArray::fromStdString(request.body);

        Response scripted;
        {
            // Recording and picking share one lock, so the recorded order is the order in which
            // answers were handed out. A request is thus visible to the test before its answer
            // goes out, even if it stalls.
            std::lock_guard lock(m_mutex);
            m_requests.append(recorded);
            scripted = nextAnswer(recorded.path);
        }
        // Once released, a stalled request goes on to get its scripted answer in full.
        if (scripted.fault == Fault::Stall) {
            std::unique_lock lock(m_mutex);
            m_server.holdUntilReleased(lock);
        }
        // Called without the lock, so the hook may itself call answer() or requests(), which take
        // it.
        if (scripted.whileAnswering)
            scripted.whileAnswering();

        response.status = scripted.status;
        for (auto it = scripted.headers.cbegin(); it != scripted.headers.cend(); ++it)
            response.set_header(it.key().toStdString(), it.value().toStdString());
        const std::string body = scripted.body.toStdString();
        switch (scripted.fault) {
        case Fault::Drop:
            // Promise more than is sent, then stop.
            response.set_content_provider(body.size() + 64, scripted.contentType,
                                          [body](size_t offset, size_t, httplib::DataSink& sink) {
                                              // With the body "{}" the length promised is 66: two
                                              // bytes are written, then false makes httplib give
                                              // up and close the connection.
                                              if (offset == 0)
                                                  sink.write(body.data(), body.size());
                                              return false;
                                          });
            return;
        case Fault::Slow:
            // httplib calls the provider after the handler has returned, so it holds its own copy
            // of the body. At 2 ms or more a byte, 500 bytes take at least a second.
            response.set_content_provider(body.size(), scripted.contentType,
                                          [body](size_t offset, size_t, httplib::DataSink& sink) {
                                              std::this_thread::sleep_for(std::chrono::milliseconds(2));
                                              sink.write(body.data() + offset, 1);
                                              return true;
                                          });
            return;
        case Fault::None:
        case Fault::Stall:
            break;
        }
        response.set_content(body, scripted.contentType);
    };
    const std::string any = "/.*";
    m_server.http().Get(any, handler);
    m_server.http().Post(any, handler);
    m_server.http().Delete(any, handler);
    m_server.http().Put(any, handler);
    // Started last, once the routes are in place.
    m_server.start();
}

StandInAccountAPI::~StandInAccountAPI()
{
    // Stopped while the queues and the request list still exist: they are destroyed before
    // `m_server`, and a running handler uses them.
    m_server.stop();
}

// The caller holds `m_mutex`; locking it again here would deadlock.
StandInAccountAPI::Response StandInAccountAPI::nextAnswer(const QString& path)
{
    // A used-up queue stays in the hash, so being found is not enough. With two answers queued,
    // the third request gets the fallback, which is copied and never used up.
    if (auto queue = m_answers.find(path); queue != m_answers.end() && !queue->empty()) {
        Response response = std::move(queue->front());
        queue->pop_front();
        return response;
    }
    if (auto fallback = m_fallbacks.find(path); fallback != m_fallbacks.end())
        return *fallback;
    return Response{404, R"({"message":"no stand-in answer"})"};
}

void StandInAccountAPI::answer(const QString& path, Response response)
{
    std::lock_guard lock(m_mutex);
    m_answers[path].push_back(std::move(response));
}

void StandInAccountAPI::setFallback(const QString& path, Response response)
{
    std::lock_guard lock(m_mutex);
    m_fallbacks.insert(path, std::move(response));
}

QList<StandInAccountAPI::Request> StandInAccountAPI::requests() const
{
    std::lock_guard lock(m_mutex);
    return m_requests;
}

QList<StandInAccountAPI::Request> StandInAccountAPI::requests(const QString& path) const
{
    QList<Request> matching;
    // Filters a snapshot: the lock is held only while the list is copied.
    for (const Request& request : requests()) {
        if (request.path == path)
            matching.append(request);
    }
    return matching;
}

int StandInAccountAPI::count(const QString& path) const
{
    return int(requests(path).size());
}

} // namespace pelmar::test
