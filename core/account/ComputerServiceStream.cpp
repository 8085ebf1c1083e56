/*
 * Runs a server-streaming call in a coroutine that feeds a JSONStream. streamComputerService
 * frames the body, starts pump and returns the stream; pump authorises and opens the request,
 * splits the answer's bytes into envelopes and yields each message. Each way out of pump ends the
 * stream through finish or fail, so a reader is not left waiting. Cancellation comes back through
 * the writer's token, which opening and reading also receive.
 */
#include "core/account/ComputerServiceStream.h"

#include "core/account/AccountClient.h"
#include "core/account/PelmarAPIError.h"
#include "core/account/PelmarConfig.h"
#include "core/wire/ConnectEnvelopes.h"
#include "core/wire/HTTPStream.h"
#include "core/common/L10n.h"

namespace pelmar {

namespace {

const QString service = QStringLiteral("pelmar.v1.ComputerService");

// The call's own task: feeds `writer` until the answer ends, fails or the
// reader goes away.
QCoro::Task<> pump(AccountClient* api, HTTPStreamOpener* opener, QString method, QByteArray envelope,
                   JSONStream::Writer writer)
{
    const CancelToken token = writer.cancelled();
    try {
        // Inside the try, so that a throw while the request is being built ends the stream as a
        // failure too.
        const QUrl url = PelmarConfig::address(api->base(), u'/' + service + u'/' + method);
        HTTPRequest request(url, QByteArrayLiteral("POST"), 60); // 60 s: the limit on a silent connection
        request.body = envelope;
        request.setHeader(QStringLiteral("content-type"), QStringLiteral("application/connect+json"));
        request.setHeader(QStringLiteral("connect-protocol-version"), QStringLiteral("1"));

        const std::optional<SessionTokens> tokens = co_await api->validTokens();
        // validTokens takes no cancel token, so a reader who left during that wait is noticed
        // here, before the request is opened.
        token.throwIfCancelled();
        if (!tokens) {
            writer.fail(std::make_exception_ptr(PelmarAPIError::signInFirst()));
            co_return;
        }
        request.setHeader(QStringLiteral("authorization"), QStringLiteral("Bearer ") + tokens->accessToken);
        const HTTPHeaders headers = api->defaultHeaders();
        for (auto it = headers.cbegin(); it != headers.cend(); ++it)
            request.setHeader(it.key(), it.value());

        const std::unique_ptr<HTTPStream> answer = co_await opener->open(request, token);
        if (!answer->isSuccess()) {
            writer.fail(std::make_exception_ptr(PelmarAPIError(
                L10n::string("Pelmar's cloud computer answered %1 with %2.").arg(method).arg(answer->status()),
                answer->status())));
            co_return;
        }
        // Lives across reads, because an envelope can begin in one chunk of bytes and end in a
        // later one.
        ConnectEnvelopes envelopes;
        for (;;) {
            const std::optional<QByteArray> bytes = co_await answer->read(token);
            // An end envelope returns from the loop below, so a body that runs out here was cut
            // short, even if messages have already been yielded.
            if (!bytes) {
                writer.fail(std::make_exception_ptr(ConnectStreamCut()));
                co_return;
            }
            for (ConnectEnvelopes::Frame& frame : envelopes.feed(*bytes)) {
                if (frame.kind == ConnectEnvelopes::Frame::Kind::Message) {
                    writer.yield(std::move(frame.message));
                    continue;
                }
                if (frame.kind == ConnectEnvelopes::Frame::Kind::TooLarge) {
                    writer.fail(std::make_exception_ptr(ConnectFrameTooLarge(frame.announced)));
                    co_return;
                }
                // The first end envelope ends the call; what follows is not read.
                if (frame.error)
                    writer.fail(std::make_exception_ptr(PelmarAPIError(*frame.error, 0)));
                else
                    writer.finish();
                co_return;
            }
        }
    } catch (const CancelledError&) {
        writer.finish(); // nobody is reading any more
    } catch (...) {
        writer.fail(std::current_exception());
    }
}

} // namespace

JSONStream streamComputerService(AccountClient& api, HTTPStreamOpener& opener, const QString& method,
                                 const JSON& body)
{
    JSONStream stream;
    // The task is dropped on purpose of the design: QCoro starts it at once and it runs on without
    // its handle. The method and the framed body go in by value and live in the coroutine, whereas
    // `api` and `opener` are plain pointers used after suspensions.
    pump(&api, &opener, method, ConnectEnvelopes::frame(body), stream.writer());
    return stream;
}

} // namespace pelmar
