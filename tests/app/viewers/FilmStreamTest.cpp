#include "app/viewers/private/FilmStream.h"

#include "support/EventLoop.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <gtest/gtest.h>

#include <memory>

namespace FilmStreamTests {

using namespace pelmar;

// A real HTTP client reading the stream's loopback address.
struct FilmStreamRead {
    FilmStreamRead(QNetworkAccessManager& manager, const QUrl& url, const QByteArray& range = {})
    {
        QNetworkRequest request(url);
        if (!range.isEmpty())
            request.setRawHeader("Range", range);
        reply.reset(manager.get(request));
        QObject::connect(reply.get(), &QNetworkReply::readyRead, reply.get(), [this] { body += reply->readAll(); });
    }
    bool finished() const { return reply->isFinished(); }
    int status() const { return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(); }
    std::unique_ptr<QNetworkReply> reply;
    QByteArray body;
};

TEST(FilmStream, ServesWhatArrivedAndWaitsAtTheEdge)
{
    QNetworkAccessManager manager;
    FilmStream stream(QStringLiteral("clip.webm"));
    ASSERT_FALSE(stream.url().isEmpty());
    EXPECT_EQ(stream.url().host(), "127.0.0.1");
    EXPECT_TRUE(stream.url().path().endsWith("/clip.webm"));
    EXPECT_GE(stream.url().path().size(), 32 + 2) << "a random path only the player knows";
    stream.setLength(10);
    stream.append("01234");

    FilmStreamRead whole(manager, stream.url());
    FilmStreamRead tail(manager, stream.url(), "bytes=7-");
    ASSERT_TRUE(test::waitUntil([&] { return whole.body == "01234"; }));
    EXPECT_FALSE(whole.finished());
    EXPECT_EQ(whole.status(), 200);
    EXPECT_EQ(whole.reply->header(QNetworkRequest::ContentTypeHeader).toString(), "video/webm");
    EXPECT_EQ(whole.reply->rawHeader("Accept-Ranges"), "bytes");
    EXPECT_TRUE(tail.body.isEmpty()) << "nothing past what arrived";

    stream.append("56789");
    ASSERT_TRUE(test::waitUntil([&] { return whole.finished() && tail.finished(); }));
    EXPECT_EQ(whole.body, "0123456789");
    EXPECT_EQ(tail.status(), 206);
    EXPECT_EQ(tail.body, "789");
    EXPECT_EQ(tail.reply->rawHeader("Content-Range"), "bytes 7-9/10");
    EXPECT_EQ(stream.served(), 10);

    // Another path, or past the end, is refused.
    QUrl wrong = stream.url();
    wrong.setPath(QStringLiteral("/guess/clip.webm"));
    FilmStreamRead guessed(manager, wrong);
    FilmStreamRead beyond(manager, stream.url(), "bytes=10-");
    ASSERT_TRUE(test::waitUntil([&] { return guessed.finished() && beyond.finished(); }));
    EXPECT_EQ(guessed.status(), 404);
    EXPECT_TRUE(guessed.body.isEmpty());
    EXPECT_EQ(beyond.status(), 416);
}

TEST(FilmStream, OfUnknownLengthItEndsWhenTheLoadEnds)
{
    QNetworkAccessManager manager;
    FilmStream stream(QStringLiteral("a/b.mp4"));
    EXPECT_TRUE(stream.url().path().endsWith("/a-b.mp4"));
    stream.append("abc");
    FilmStreamRead read(manager, stream.url(), "bytes=1-");
    ASSERT_TRUE(test::waitUntil([&] { return read.body == "abc"; })) << "read from the start";
    EXPECT_EQ(read.status(), 200);
    EXPECT_FALSE(read.finished());
    stream.append("def");
    stream.finish();
    ASSERT_TRUE(test::waitUntil([&] { return read.finished(); }));
    EXPECT_EQ(read.body, "abcdef");
    EXPECT_EQ(read.reply->error(), QNetworkReply::NoError);
    // A load that failed ends the film where it got to: later reads see
    // that length.
    FilmStreamRead again(manager, stream.url());
    ASSERT_TRUE(test::waitUntil([&] { return again.finished(); }));
    EXPECT_EQ(again.reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(), 6);
    EXPECT_EQ(again.body, "abcdef");
}

} // namespace FilmStreamTests
