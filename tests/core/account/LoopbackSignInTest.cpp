/*
 * Checks a sign-in that returns to a loopback port: recognising authorization addresses, parsing
 * the browser's raw request, catching it on a listening port and handing the code to a store. The
 * catcher tests use real sockets on a port probed for each test, while virtual time stands in for
 * the pauses between attempts to listen. Catcher and client share one event loop, so a test must
 * keep that loop turning while it waits. launch() leaves a coroutine pending while the test acts,
 * and run() waits for its result.
 */
#include "core/account/LoopbackCatcher.h"
#include "core/account/LoopbackSignIn.h"
#include "core/account/McpOAuthStore.h"
#include "core/account/PelmarAPIError.h"

#include "support/EventLoop.h"
#include "support/GatewayFixture.h"

#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace LoopbackSignInTests {

using namespace pelmar;
using namespace pelmar::test;
using namespace std::chrono_literals;
using LoopbackSignIn::Answer;

namespace {

const QString finish = QStringLiteral("pelmar://connected");

// A port free on both loopback addresses at the time of asking.
quint16 freePort()
{
    // The system picks an IPv4 port and the same number is then tried on IPv6, up to twenty times.
    // Both probes close on return, so the port is free again but not reserved. Zero means no pair
    // was found, which the catcher tests assert against first.
    for (int i = 0; i < 20; ++i) {
        QTcpServer probe;
        if (!probe.listen(QHostAddress::LocalHost, 0))
            continue;
        const quint16 port = probe.serverPort();
        QTcpServer ipv6;
        if (ipv6.listen(QHostAddress::LocalHostIPv6, port))
            return port;
    }
    return 0;
}

// Sends `pieces` one after another over a fresh connection and answers what
// came back once the catcher closed it.
QByteArray exchange(const QHostAddress& host, quint16 port, const QList<QByteArray>& pieces)
{
    QTcpSocket socket;
    socket.connectToHost(host, port);
    if (!waitUntil([&] { return socket.state() == QAbstractSocket::ConnectedState; }))
        return "no connection";
    for (const QByteArray& piece : pieces) {
        socket.write(piece);
        // Flushing and turning the event loop after each piece lets the catcher read it before the
        // next is written. Otherwise the pieces could arrive as one.
        socket.flush();
        drainEvents();
    }
    QByteArray reply;
    // Reads while waiting for the catcher to close. The last readAll below picks up bytes that
    // arrived together with the close.
    waitUntil([&] {
        reply += socket.readAll();
        return socket.state() == QAbstractSocket::UnconnectedState;
    });
    return reply + socket.readAll();
}

// The Host header names port 8787 whatever port the request is sent to, so the catcher tests also
// rely on that header not being compared with the real port.
QByteArray get(const QString& target)
{
    return "GET " + target.toUtf8() + " HTTP/1.1\r\nHost: localhost:8787\r\nAccept: */*\r\n\r\n";
}

// Records what the sign-in does to its store. Setting backend or rpcFailure before the call
// selects the failing paths.
class FakeStore : public McpOAuthStore {
public:
    bool backend = true;
    std::exception_ptr rpcFailure;
    QStringList problems;
    QList<std::pair<QString, JSON>> calls;
    QList<bool> loads;

    void setProblem(const QString& text) override { problems.append(text); }
    bool hasBackend() const override { return backend; }
    QCoro::Task<JSON> rpc(QString method, JSON params) override
    {
        // Recorded before the possible throw, so a failed call is still counted.
        calls.append({method, params});
        if (rpcFailure)
            std::rethrow_exception(rpcFailure);
        co_return JSON::object({{"ok", true}});
    }
    QCoro::Task<> loadApps(bool force) override
    {
        // Keeps the force flag of each load, so a test can tell a forced reload from a plain one
        // and from none.
        loads.append(force);
        co_return;
    }
};

} // namespace

TEST(LoopbackSignIn, RecognisesAuthorizationAddressesThatComeBackToTheLoopbackPort)
{
    // The redirect is percent-encoded because it is a whole address nested inside the query of
    // another.
    const auto address = [](const QString& redirect, const QString& state) {
        return QUrl("https://auth.example/authorize?client_id=c&redirect_uri=" +
                    QString::fromLatin1(QUrl::toPercentEncoding(redirect)) + "&state=" + state);
    };
    // A state comes back only for plain http, a loopback host, port 8787 and exactly the path
    // /callback. One difference is enough to fail, be it port 8788, a trailing slash, https or no
    // port. An empty state counts as none.
    const std::tuple<QString, QString, std::optional<QString>> cases[] = {
        {"http://127.0.0.1:8787/callback", "S1", "S1"},
        {"http://localhost:8787/callback", "S2", "S2"},
        {"http://localhost:8788/callback", "S", std::nullopt},
        {"http://localhost:8787/callback/", "S", std::nullopt},
        {"https://localhost:8787/callback", "S", std::nullopt},
        {"http://localhost/callback", "S", std::nullopt},
        {"http://example.com:8787/callback", "S", std::nullopt},
        {"http://localhost:8787/callback", "", std::nullopt},
    };
    for (const auto& [redirect, state, expected] : cases)
        EXPECT_EQ(LoopbackSignIn::loopbackState(address(redirect, state)), expected) << redirect.toStdString();
    EXPECT_FALSE(LoopbackSignIn::loopbackState(QUrl("https://auth.example/authorize?state=S")));
    EXPECT_EQ(LoopbackSignIn::redirectURI.size(), 30);
    EXPECT_TRUE(LoopbackSignIn::isLoopbackRedirect(LoopbackSignIn::redirectURI));
}

TEST(LoopbackSignIn, ReadsOnlyAGetOfTheCallbackWithAState)
{
    // The first of a repeated parameter wins, so the later state=T and the empty code change
    // nothing. Percent escapes are decoded before plus signs become spaces, which is why %2B ends
    // up as a space too. Blank lines before the request and extra spaces after GET are accepted,
    // and the bytes e2 80 a8 (U+2028) end the line, leaving the state "S". A state alone is enough
    // for an answer; without one, or with another path or method, there is none. The method is
    // case-sensitive.
    const std::pair<QByteArray, std::optional<Answer>> cases[] = {
        {get("/callback?state=S&code=C"), Answer{"S", "C", std::nullopt, std::nullopt}},
        {get("/callback?code=C&state=S&state=T&code="), Answer{"S", "C", std::nullopt, std::nullopt}},
        {get("/callback?state=S&error=access_denied&error_description=User+denied%2Bagain"),
         Answer{"S", std::nullopt, "access_denied", "User denied again"}},
        {"GET /callback?state=S%20x HTTP/1.1\n", Answer{"S x", std::nullopt, std::nullopt, std::nullopt}},
        {"\r\n\r\nGET   /callback?state=S\xe2\x80\xa8rest", Answer{"S", std::nullopt, std::nullopt, std::nullopt}},
        {get("/callback?state="), std::nullopt},
        {get("/callback?code=C"), std::nullopt},
        {get("/favicon.ico"), std::nullopt},
        {get("/callback/?state=S"), std::nullopt},
        {"POST /callback?state=S&code=C HTTP/1.1\r\n\r\n", std::nullopt},
        {"get /callback?state=S HTTP/1.1\r\n", std::nullopt},
        {"GET\r\n", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [request, answer] : cases)
        EXPECT_EQ(LoopbackSignIn::parseRequest(QString::fromUtf8(request)), answer) << request.toStdString();

    EXPECT_EQ(LoopbackSignIn::notFoundReply().size(), 64);
    EXPECT_EQ(LoopbackSignIn::redirectReply(finish),
              "HTTP/1.1 302 Found\r\nLocation: pelmar://connected\r\nCache-Control: no-store\r\nContent-Length: "
              "0\r\nConnection: close\r\n\r\n");
    EXPECT_EQ(LoopbackSignIn::portBusyMessage("Linear"),
              u"Linear's sign-in comes back to localhost:8787, and another app is using it. Quit the other Pelmar "
              u"app and try again.");
}

class LoopbackCatcherTest : public ::testing::Test {
protected:
    VirtualTime time;
    // Picked once per test, so every catcher started within a test uses the same port.
    const quint16 port = freePort();

    // Gives a null pointer when the catcher could not listen on both addresses, so tests assert
    // the result before using it.
    std::shared_ptr<LoopbackCatcher> start(const QString& state = QStringLiteral("S"))
    {
        return run(LoopbackCatcher::start(state, finish, time, port));
    }
};

TEST_F(LoopbackCatcherTest, RedirectsTheMatchingReturnOverEitherAddressAndKeepsTheFirst)
{
    ASSERT_NE(port, 0);
    const QByteArray redirect = LoopbackSignIn::redirectReply(finish);
    {
        auto catcher = start();
        ASSERT_TRUE(catcher);
        // Waiting starts before any request is sent, which shows that a wrong state or another
        // path leaves the answer pending.
        auto answer = launch(catcher->answer());
        EXPECT_EQ(exchange(QHostAddress::LocalHostIPv6, port, {get("/callback?state=T&code=C")}),
                  LoopbackSignIn::notFoundReply());
        EXPECT_EQ(exchange(QHostAddress::LocalHost, port, {get("/favicon.ico")}), LoopbackSignIn::notFoundReply());
        // Gives a wrongly finished answer the chance to show up before the check that it is still
        // pending.
        drainEvents();
        EXPECT_FALSE(answer->done);

        EXPECT_EQ(exchange(QHostAddress::LocalHost, port, {get("/callback?state=S&code=C")}), redirect);
        ASSERT_TRUE(waitUntil([&] { return answer->done; }));
        EXPECT_EQ(answer->value, (std::optional<Answer>(Answer{"S", "C", std::nullopt, std::nullopt})));

        // A second matching return gets the 404; the first answer stands,
        // also after a stop.
        EXPECT_EQ(exchange(QHostAddress::LocalHost, port, {get("/callback?state=S&code=D")}),
                  LoopbackSignIn::notFoundReply());
        catcher->stop();
        EXPECT_EQ(run(catcher->answer())->code, u"C");
    }
    {
        // The first catcher went out of scope with its block, so the same port can be listened on
        // again.
        auto catcher = start();
        ASSERT_TRUE(catcher);
        // The request line may come in pieces.
        EXPECT_EQ(exchange(QHostAddress::LocalHostIPv6, port, {"GET /callb", "ack?state=S&code=E HTT", "P/1.1\r\n"}),
                  redirect);
        EXPECT_EQ(run(catcher->answer())->code, u"E");
    }
}

TEST_F(LoopbackCatcherTest, AnswersALongRequestWithoutALineEndOnceEnoughHasArrived)
{
    ASSERT_NE(port, 0);
    auto catcher = start();
    ASSERT_TRUE(catcher);
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    ASSERT_TRUE(waitUntil([&] { return socket.state() == QAbstractSocket::ConnectedState; }));
    // These 20000 bytes hold no line end, so the catcher has to decide by the amount received.
    socket.write(QByteArray(20000, 'a'));
    QByteArray reply;
    // The client never ends its side: the catcher answers and closes.
    ASSERT_TRUE(waitUntil([&] {
        reply += socket.readAll();
        return socket.state() == QAbstractSocket::UnconnectedState;
    }));
    EXPECT_EQ(reply + socket.readAll(), LoopbackSignIn::notFoundReply());
    // A request that is turned away does not use up the catcher.
    EXPECT_TRUE(catcher->isListening());
}

TEST_F(LoopbackCatcherTest, AnswersABrowserThatHalfClosesAfterItsRequest)
{
    ASSERT_NE(port, 0);
    auto catcher = start("S1");
    ASSERT_TRUE(catcher);
    // A plain socket, so its sending side can be shut while it still reads.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The connection completes in the kernel's backlog, before the catcher
    // accepts it.
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // No line end follows the request, so closing the sending side is what tells the catcher that
    // the request is complete.
    const QByteArray request = "GET /callback?state=S1&code=C HTTP/1.1";
    ASSERT_EQ(::send(fd, request.constData(), size_t(request.size()), 0), request.size());
    // Sends the end of the stream but leaves receiving open, so the reply can still be read.
    ASSERT_EQ(::shutdown(fd, SHUT_WR), 0);
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    QByteArray reply;
    bool ended = false;
    // The socket was made non-blocking because the catcher runs on this thread: a blocking recv
    // would stop the loop that has to produce the reply.
    waitUntil([&] {
        char chunk[1024];
        for (;;) {
            const ssize_t count = ::recv(fd, chunk, sizeof chunk, 0);
            if (count > 0) {
                reply.append(chunk, count);
                continue;
            }
            // Zero means the catcher closed the connection. A negative count means nothing is
            // there yet or the read failed, so the wait goes on until its limit.
            ended = count == 0;
            return ended;
        }
    });
    ::close(fd);
    EXPECT_TRUE(ended);
    EXPECT_EQ(reply, LoopbackSignIn::redirectReply(finish));
    EXPECT_EQ(run(catcher->answer())->code, u"C");
}

TEST_F(LoopbackCatcherTest, StoppingEndsAWaitingAnswerWithNothing)
{
    ASSERT_NE(port, 0);
    auto catcher = start();
    ASSERT_TRUE(catcher);
    auto waiting = launch(catcher->answer());
    catcher->stop();
    ASSERT_TRUE(waitUntil([&] { return waiting->done; }));
    // There are two levels of optional: the outer says the coroutine finished with a result, the
    // inner is the answer itself, which is empty after a stop.
    ASSERT_TRUE(waiting->value);
    EXPECT_FALSE(*waiting->value);
    EXPECT_FALSE(catcher->isListening());
    // A second stop has to be harmless, and asking for the answer afterwards ends with nothing
    // instead of waiting.
    catcher->stop();
    EXPECT_FALSE(run(catcher->answer()));

    // The port is free again for the next attempt.
    EXPECT_TRUE(start());
}

TEST_F(LoopbackCatcherTest, GivesUpAfterFiveTriesWhenEitherAddressIsTaken)
{
    ASSERT_NE(port, 0);
    // Each address is blocked in turn, since a catcher on only one of them would miss browsers
    // that resolve localhost to the other.
    for (const QHostAddress& taken : {QHostAddress(QHostAddress::LocalHost), QHostAddress(QHostAddress::LocalHostIPv6)}) {
        SCOPED_TRACE(taken.toString().toStdString());
        QTcpServer other;
        ASSERT_TRUE(other.listen(taken, port));
        QList<std::chrono::milliseconds> pauses;
        auto outcome = launch(LoopbackCatcher::start("S", finish, time, port));
        ASSERT_TRUE(waitUntil([&] {
            // Each pause is noted and then skipped by moving virtual time forward, so no real time
            // is spent on the retries.
            if (time.sleeperCount() > 0) {
                pauses.append(time.pendingDelays().first());
                time.advanceToNext();
            }
            return outcome->done;
        }));
        // The outer optional is set and holds a null pointer: the start finished without a
        // catcher, as opposed to not finishing.
        EXPECT_EQ(outcome->value, std::optional<std::shared_ptr<LoopbackCatcher>>(nullptr));
        // Five tries have four pauses between them, 250 ms each, or one second of virtual time.
        EXPECT_EQ(pauses, QList<std::chrono::milliseconds>(4, 250ms));
    }
}

TEST(LoopbackSignIn, CompletesAConnectorSignInThroughTheStore)
{
    const auto complete = [](const Answer& answer, const std::shared_ptr<FakeStore>& store) {
        run(LoopbackSignIn::completeMcpOAuth(answer, "Linear", store));
    };

    auto refused = std::make_shared<FakeStore>();
    complete(*LoopbackSignIn::parseRequest(QString::fromUtf8(
                 get("/callback?state=S&error=access_denied&error_description=User+denied"))),
             refused);
    // This answer carries both a code and an error. The error wins, so no call is made, and
    // without a description the text is built from the error code.
    complete(Answer{"S", "C", "access_denied", std::nullopt}, refused);
    EXPECT_EQ(refused->problems, (QStringList{"User denied", "Linear refused the sign-in (access_denied)."}));
    EXPECT_TRUE(refused->calls.isEmpty());

    // A missing backend or a missing code ends the sign-in quietly, with neither a call nor a
    // problem shown.
    auto withoutBackend = std::make_shared<FakeStore>();
    withoutBackend->backend = false;
    complete(Answer{"S", "C", std::nullopt, std::nullopt}, withoutBackend);
    auto withoutCode = std::make_shared<FakeStore>();
    complete(Answer{"S", std::nullopt, std::nullopt, std::nullopt}, withoutCode);
    EXPECT_TRUE(withoutBackend->calls.isEmpty() && withoutCode->calls.isEmpty());
    EXPECT_TRUE(withoutBackend->problems.isEmpty() && withoutCode->problems.isEmpty());

    auto connected = std::make_shared<FakeStore>();
    complete(Answer{"S", "C", std::nullopt, std::nullopt}, connected);
    ASSERT_EQ(connected->calls.size(), 1);
    EXPECT_EQ(connected->calls.first().first, u"completeMcpOAuth");
    EXPECT_EQ(connected->calls.first().second, JSON::object({{"stateId", "S"}, {"code", "C"}}));
    // A successful call is followed by one forced load, so that the new connection shows up.
    EXPECT_EQ(connected->loads, QList<bool>{true});
    EXPECT_TRUE(connected->problems.isEmpty());

    auto failing = std::make_shared<FakeStore>();
    // The exception leaves the fake rpc and has to be caught inside completeMcpOAuth, which turns
    // its message into the problem text and skips the reload.
    failing->rpcFailure = std::make_exception_ptr(PelmarAPIError("The computer is asleep.", 503));
    complete(Answer{"S", "C", std::nullopt, std::nullopt}, failing);
    EXPECT_EQ(failing->problems, QStringList{"Couldn't finish connecting Linear: The computer is asleep."});
    EXPECT_TRUE(failing->loads.isEmpty());
}

} // namespace LoopbackSignInTests
