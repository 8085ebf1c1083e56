/*
 * Covers how chat pictures are measured, named, fetched, decoded and opened in the viewer. The
 * rule cases are plain calls on fixed values. The loading cases go through Pictures: request()
 * starts a load, settle() turns the event loop until it ends, bytes() gives what was kept, and
 * decoded() waits for an image of the wanted size. Web addresses are answered by a loopback https
 * server, files on an agent's computer by a fake backend behind the store. Such files are kept
 * under Pictures::keyOf(), which joins address and agent, so waiting and reading need that key and
 * not the bare address.
 */
#include "app/render/BubbleParts.h"
#include "app/render/PictureStrip.h"
#include "app/state/Pictures.h"
#include "app/state/Viewers.h"

#include "app/AppHarness.h"
#include "core/base/FileSource.h"
#include "core/store/ChatBook.h"
#include "core/store/FileReads.h"
#include "core/store/ServiceLink.h"
#include "core/wire/JSONRead.h"
#include "support/EventLoop.h"
#include "support/FakeBackend.h"
#include "support/LoopbackServer.h"
#include "support/LoopbackVetting.h"
#include "support/Needs.h"
#include "support/TempDir.h"

#include <QBuffer>
#include <QFile>
#include <QImageWriter>
#include <QSignalSpy>
#include <QSslConfiguration>
#include <QThread>
#include <QtEndian>

#include <httplib.h>

#include <gtest/gtest.h>

#include <limits>

#include <chrono>

namespace ChatPicturesTests {

using namespace pelmar;
using namespace pelmar::test;
using namespace std::chrono_literals;

QByteArray picturesPng(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    // A new QImage holds undefined pixels, so it is filled before it is saved.
    image.fill(Qt::blue);
    QByteArray bytes;
    // The buffer writes straight into bytes, which therefore has to be declared before it and
    // outlive it.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A PNG whose header announces width × height pixels (with a valid CRC),
// followed by nothing a decoder could use.
QByteArray picturesHugeHeader(quint32 width, quint32 height)
{
    // The checksum PNG uses for its chunks, worked out bit by bit. 0u - (crc & 1u) is all ones
    // when the low bit is set and zero otherwise, so it applies the polynomial without a branch.
    auto crc32 = [](const QByteArray& data) {
        quint32 crc = 0xFFFFFFFFu;
        for (const char byte : data) {
            crc ^= quint8(byte);
            for (int k = 0; k < 8; ++k)
                crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
        return crc ^ 0xFFFFFFFFu;
    };
    // A chunk's CRC covers its type and its data but not its length, so those two are gathered
    // first and the length is written apart.
    QByteArray ihdr("IHDR");
    char numbers[8];
    // PNG stores its numbers with the highest byte first, whatever the machine does.
    qToBigEndian(width, numbers);
    qToBigEndian(height, numbers + 4);
    ihdr.append(numbers, 8);
    // The length is given because the text contains zero bytes and would otherwise end at the
    // first of them.
    ihdr.append("\x08\x02\x00\x00\x00", 5);
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    char length[4];
    // The length counts the data alone, without the four letters of the type: 4 + 4 + 5 = 13.
    qToBigEndian(quint32(13), length);
    png.append(length, 4);
    png.append(ihdr);
    char crc[4];
    qToBigEndian(crc32(ihdr), crc);
    png.append(crc, 4);
    return png;
}

// An SVG that draws a picture file of this computer into itself.
QByteArray picturesSvg()
{
    // The rectangle could be drawn without the linked file, so a refused decode means the SVG as
    // such was turned down and not merely that its picture was missing.
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\"40\" "
           "height=\"40\"><image width=\"40\" height=\"40\" xlink:href=\"file:///usr/share/pixmaps/debian-logo.png\"/>"
           "<rect width=\"10\" height=\"10\" fill=\"red\"/></svg>";
}

TEST(PictureStripRules, SizesOfALonePictureAndARow)
{
    // A known size is scaled down, never up, to fit 320 × 200. 4000 × 3000 is held by its height:
    // 4000 · 200 / 3000 = 266.7, rounded to 267. 1000 × 500 is held by its width and becomes 320 ×
    // 160. 333 × 1000 gives 66.6, so 67.
    const struct {
        std::optional<double> width, height;
        double limit;
        QSizeF size;
    } lone[] = {
        {4000, 3000, 500, {267, 200}},
        {100, 50, 500, {100, 50}},
        {std::nullopt, std::nullopt, 500, {320, 200}},
        {std::nullopt, std::nullopt, 150, {150, 150}},
        {0, 50, 500, {320, 200}},
        {300, 100, -10, {0, 0}},
        {1000, 500, 500, {320, 160}},
        {300, 600, 500, {100, 200}},
        {333, 1000, 500, {67, 200}},
        {std::nullopt, 100, 250, {250, 200}},
        {100, std::nullopt, 250.5, {250.5, 200}},
        {-5, 100, 500, {320, 200}},
        {100, 50, std::numeric_limits<double>::quiet_NaN(), {100, 50}},
        {std::nullopt, std::nullopt, std::numeric_limits<double>::quiet_NaN(), {320, 200}},
        // A dimension that is not a number is as good as missing.
        {std::numeric_limits<double>::quiet_NaN(), 100, 500, {320, 200}},
        {100, std::numeric_limits<double>::quiet_NaN(), 250, {250, 200}},
    };
    // When a side is missing, zero, negative or not a number, the slot is 320 × 200 with each side
    // cut to the limit: 150 gives 150 × 150, and 250.5 keeps its fraction. A negative limit gives
    // an empty size, while a limit that is not a number holds nothing back.
    for (const auto& c : lone)
        EXPECT_EQ(PictureStrip::singleSize(c.width, c.height, c.limit), c.size) << c.limit;

    const ChatImage square{"https://a/x.png", "", 100, 100};
    // Pictures in a row are square with gaps of 6 between them: (400 - 2 · 6) / 3 = 129.3, which
    // becomes 129.
    const QList<QSizeF> three = PictureStrip::rowSizes({square, square, square}, 400);
    ASSERT_EQ(three.size(), 3);
    for (const QSizeF& size : three)
        EXPECT_EQ(size, QSizeF(129, 129));
    // An even share would be (120 - 9 · 6) / 10 = 6.6. The side never drops below 48, so this row
    // runs wider than the 120 it was given.
    const QList<QSizeF> ten = PictureStrip::rowSizes(QList<ChatImage>(10, square), 120);
    EXPECT_EQ(ten.first(), QSizeF(48, 48));
    EXPECT_TRUE(PictureStrip::rowSizes({}, 400).isEmpty());
    // In a row the picture's own size does not matter, so a missing width changes nothing. The
    // share of (500 - 6) / 2 = 247 is cut to the largest side, 192.
    const ChatImage unsized{"https://a/y.png", "", std::numeric_limits<double>::quiet_NaN(), 100};
    EXPECT_EQ(PictureStrip::rowSizes({unsized, square}, 500), (QList<QSizeF>{{192, 192}, {192, 192}}));
    // Two pictures alone still make a row; one picture with text too.
    EXPECT_EQ(PictureStrip::layout({square, square}, 500, true).first().size(), QSizeF(192, 192));
    EXPECT_EQ(PictureStrip::layout({square}, 500, false).first().size(), QSizeF(192, 192));
    // Only a single picture with nothing beside it keeps its own proportions and size.
    EXPECT_EQ(PictureStrip::layout({square}, 500, true).first().size(), QSizeF(100, 100));
    // The second picture starts after the first and one gap: 192 + 6.
    EXPECT_EQ(PictureStrip::layout({square, square}, 500, true)[1].left(), 198);
}

TEST(PictureStripRules, NamesLabelsAndMarks)
{
    // The name is always "image"; only the ending comes from the address, in small letters and
    // with JPEG shortened to jpg. An address with a query behind the ending, or with no ending,
    // gets png.
    EXPECT_EQ(PictureStrip::saveName("https://a.com/p/Photo.JPEG"), "image.jpg");
    EXPECT_EQ(PictureStrip::saveName("https://a.com/photo.jpg?size=large"), "image.png");
    EXPECT_EQ(PictureStrip::saveName("/home/agent/shot.webp"), "image.webp");
    EXPECT_EQ(PictureStrip::saveName("file:///tmp/noextension"), "image.png");
    EXPECT_EQ(PictureStrip::buttonLabel("https://a.com/clip.mp4"), "Open video full screen");
    EXPECT_EQ(PictureStrip::buttonLabel("https://a.com/clip.MOV"), "Open video full screen");
    EXPECT_EQ(PictureStrip::buttonLabel("https://a.com/p.png"), "Open image full screen");
    EXPECT_EQ(PictureStrip::spokenName(ChatImage{"x", "", {}, {}}), "Picture");
    EXPECT_EQ(PictureStrip::spokenName(ChatImage{"x", "Chart", {}, {}}), "Chart");

    // A title of nothing but white space counts as none and gives way to the host. A mailto
    // address has no host, so it is shown whole.
    EXPECT_EQ(LinkCardView::title(QUrl("https://example.com/a"), QString(" \n\t \n")), "example.com");
    EXPECT_EQ(LinkCardView::title(QUrl("https://example.com/a"), QString("  Hello  ")), "Hello");
    EXPECT_EQ(LinkCardView::title(QUrl("mailto:ann@example.com"), std::nullopt), "mailto:ann@example.com");
    // The bytes decide: an icon exists only when they decode as a picture.
    EXPECT_EQ(LinkCardView::icon(QByteArray("<html>not a picture")), std::nullopt);
    EXPECT_TRUE(LinkCardView::icon(picturesPng(16, 16)));

    // The sender is named only on an incoming message and only when the name is not empty; an
    // outgoing one ignores it.
    EXPECT_EQ((ChannelTag{"Slack", true, QString("Sam")}).text(), "From Sam on Slack");
    EXPECT_EQ((ChannelTag{"Slack", true, QString("")}).text(), "From Slack");
    EXPECT_EQ((ChannelTag{"Slack", true, std::nullopt}).text(), "From Slack");
    EXPECT_EQ((ChannelTag{"Slack", false, QString("Sam")}).text(), "Sent to Slack");
    EXPECT_EQ(ChannelTagView::symbol(ChannelTag{"Slack", true, {}}), "arrow.down");
    EXPECT_EQ(ChannelTagView::symbol(ChannelTag{"Slack", false, {}}), "arrow.up");

    // The person's own bubbles are never records.
    EXPECT_TRUE(CallRecordView::parse("Voice call \u00b7 3:07", false));
    EXPECT_FALSE(CallRecordView::parse("Voice call \u00b7 3:07", true));
    const Look look = Look::make(false);
    const CallRecord plain{"3:07", std::nullopt};
    const CallRecord recap{"1:02:33", "We moved the review."};
    // Without a recap there is nothing to unfold, so the flag leaves the size alone; with one it
    // adds height. The width stays at 340 although 600 is offered.
    EXPECT_EQ(CallRecordView::size(plain, true, look, 600), CallRecordView::size(plain, false, look, 600));
    EXPECT_GT(CallRecordView::size(recap, true, look, 600).height(), CallRecordView::size(recap, false, look, 600).height());
    EXPECT_EQ(CallRecordView::size(recap, false, look, 600).width(), 340);
}

// A loopback https site the loader is made to trust, the store on a fake
// backend, and the loader under test.
class ChatPicturesLoad : public ::testing::Test {
protected:
    // The order matters: the certificate has to be trusted before connections are made, and the
    // vetting needs the server's port, which is asked for once the server has started.
    void SetUp() override
    {
        // A returned text is the reason why no certificate could be made. In that case the server
        // is never built, which TearDown has to allow for.
        if (const std::optional<QString> why = pelmar::test::makeLoopbackCertificate(dir.path()))
            PELMAR_NEEDS("openssl") << why->toStdString();
        m_savedTLS = QSslConfiguration::defaultConfiguration();
        // A copy of the process-wide settings with one more authority. The untouched ones are kept
        // aside because the change would otherwise reach the tests that run later in this process.
        QSslConfiguration tls = m_savedTLS;
        tls.addCaCertificates(dir.filePath("cert.pem"));
        QSslConfiguration::setDefaultConfiguration(tls);
        server = std::make_unique<LoopbackServer>(dir.filePath("cert.pem"), dir.filePath("key.pem"));
        const std::string png = picturesPng(400, 300).toStdString();
        // The handler runs on a thread of the server, so the counter it shares with the test is
        // changed under the server's mutex. The picture is captured by value because the handler
        // outlives this function's locals.
        server->http().Get("/pic.png", [this, png](const httplib::Request&, httplib::Response& r) {
            std::lock_guard lock(server->mutex());
            ++served;
            r.set_content(png, "image/png");
        });
        // A good picture under a failing status, so that the status alone can be the reason to
        // refuse it.
        server->http().Get("/missing.png", [png](const httplib::Request&, httplib::Response& r) {
            r.status = 404;
            r.set_content(png, "image/png");
        });
        server->http().Get("/page.html", [](const httplib::Request&, httplib::Response& r) {
            r.set_content("<html><body>hello</body></html>", "text/html");
        });
        server->http().Get("/drawing.svg", [](const httplib::Request&, httplib::Response& r) {
            r.set_content(picturesSvg().toStdString(), "image/svg+xml");
        });
        // Announces one byte over the cap; the fetch stops at the headers.
        server->http().Get("/big.png", [](const httplib::Request&, httplib::Response& r) {
            // The provider announces the full length but makes the body in pieces of at most 64
            // KiB, so the whole of it never sits in memory here.
            r.set_content_provider(size_t(Pictures::chatBudget.bytes + 1), "image/png",
                                   [](size_t, size_t length, httplib::DataSink& sink) {
                                       const std::string chunk(std::min<size_t>(length, 65536), 'p');
                                       // Once the client has hung up the write fails, and
                                       // returning that ends the sending.
                                       return sink.write(chunk.data(), chunk.size());
                                   });
        });
        // Just 33 bytes that announce 900 million pixels. No limit on bytes would stop them, so
        // the refusal has to come from the announced dimensions.
        const std::string huge = picturesHugeHeader(30000, 30000).toStdString();
        server->http().Get("/huge.png", [huge](const httplib::Request&, httplib::Response& r) {
            r.set_content(huge, "image/png");
        });
        server->start();

        launch(app.service().connect(backend));
        drainEvents();
        const LinkPreviewPolicy::Vetting vetting = test::loopbackVetting(server->port());
        pictures = std::make_unique<Pictures>(&app.files(), Pictures::Options{vetting});
    }

    void TearDown() override
    {
        // The loader goes first, while the server and the app's files it reads through still
        // exist. The last drain then runs what is still queued before the harness itself is
        // destroyed.
        pictures.reset();
        // Without a server, SetUp stopped before it saved or changed the settings, so there is
        // nothing to put back.
        if (server)
            QSslConfiguration::setDefaultConfiguration(m_savedTLS);
        server.reset();
        app.service().resetAll();
        drainEvents();
    }

    // The server gives its base with the http scheme, but it is reached over TLS, so the scheme is
    // exchanged.
    QString address(const char* path) const { return server->base().replace("http://", "https://") + path; }

    // Waits for the load of `url` to end.
    void settle(const QString& url)
    {
        // At most 2000 turns of 5 ms, about ten seconds, so a stuck load ends in a failed check
        // and not in a hang. Draining between the sleeps gives this thread's part of the load its
        // turn. For a file, callers pass the key and not the address, as nothing is loading under
        // the latter.
        for (int i = 0; i < 2000 && pictures->isLoading(url); ++i) {
            QThread::msleep(5);
            drainEvents();
        }
        drainEvents();
    }

    // The picture once its decode ended (none when it failed).
    std::optional<QImage> decoded(const QString& url, QSize size)
    {
        // The spy listens before the first picture() call, which starts the decode, so an early
        // end is not missed. After a signal or five seconds the second call tells the outcome, and
        // a failed decode gives none.
        QSignalSpy ended(pictures.get(), &Pictures::changed);
        if (std::optional<QImage> image = pictures->picture(url, size))
            return image;
        ended.wait(5000);
        return pictures->picture(url, size);
    }

    // The backend uses the app's clock and the loader points into the app, so both are declared
    // after it and destroyed before it. The folder comes first because it holds the server's
    // certificate and key.
    TempDir dir;
    AppHarness app{false};
    std::shared_ptr<FakeBackend> backend = std::make_shared<FakeBackend>(&app.time);
    std::unique_ptr<LoopbackServer> server;
    std::unique_ptr<Pictures> pictures;
    // Written on the server's thread; take the server's mutex to read it.
    int served = 0;

private:
    QSslConfiguration m_savedTLS;
};

TEST_F(ChatPicturesLoad, AWebPictureIsFetchedOnceAndDecodedAtTheSlotSize)
{
    const QString url = address("/pic.png");
    pictures->request(url, "a1");
    settle(url);
    ASSERT_TRUE(pictures->bytes(url));
    // Covering 40 × 40 scales the height from 300 to 40 and the width to 400 · 40 / 300 = 53.3, so
    // 53. Fitting inside the slot would give 40 × 30.
    const std::optional<QImage> image = decoded(url, QSize(40, 40));
    ASSERT_TRUE(image);
    // Scaled to cover the slot, never to the full 400 × 300.
    EXPECT_EQ(image->size(), QSize(53, 40));
    EXPECT_TRUE(pictures->decodes(url));
    // A second showing fetches nothing.
    pictures->request(url, "a1");
    drainEvents();
    // The loader's own count and the server's count below look at the same promise from both ends.
    EXPECT_EQ(pictures->loads(), 1);
    std::lock_guard lock(server->mutex());
    EXPECT_EQ(served, 1);
}

TEST_F(ChatPicturesLoad, RefusedAnswersLeaveThePlaceholder)
{
    for (const char* path : {"/missing.png", "/big.png", "/huge.png", "/page.html", "/drawing.svg"}) {
        const QString url = address(path);
        pictures->request(url, "a1");
        settle(url);
        // An answer may keep its bytes and fail only at the decode, as the huge header can, so an
        // image is asked for wherever bytes exist.
        const std::optional<QImage> image = pictures->bytes(url) ? decoded(url, QSize(40, 40)) : std::nullopt;
        EXPECT_FALSE(image) << path;
        EXPECT_FALSE(pictures->decodes(url)) << path;
    }
    // The oversized and the missing ones kept no bytes at all.
    EXPECT_FALSE(pictures->bytes(address("/big.png")));
    EXPECT_FALSE(pictures->bytes(address("/missing.png")));
    // The same refusals without the network, so they hold whatever content type a server
    // announces.
    EXPECT_EQ(Pictures::decode(picturesHugeHeader(30000, 30000), QSize(40, 40)), std::nullopt);
    EXPECT_EQ(Pictures::decode(picturesSvg(), QSize(40, 40)), std::nullopt);
    // The counterpart: a small sound picture decodes, so the two refusals above are not a decoder
    // that turns everything down.
    EXPECT_TRUE(Pictures::decode(picturesPng(4, 4), QSize(40, 40)));
    const struct {
        const char* type;
        bool picture;
    } types[] = {{"image/png", true}, {"IMAGE/JPEG; q=1", true}, {"image/svg+xml", false},
                 {"image/svg+xml; charset=utf-8", false}, {"text/html", false}, {"", false}};
    // The type is compared without regard to case and without what follows the semicolon. SVG is
    // an image type and still refused, and an empty type is no picture.
    for (const auto& each : types)
        EXPECT_EQ(Pictures::isPictureType(QString::fromLatin1(each.type)), each.picture) << each.type;
}

TEST_F(ChatPicturesLoad, AnAddressOnTheComputerIsAskedOfTheStoreNeverOpenedHere)
{
    // A real file at the very path: it must not be read from this disk.
    const QString path = dir.filePath("local.png");
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(picturesPng(10, 10));
    }
    // 20 × 10 here against 10 × 10 on this disk, so both the bytes and the size show which file
    // was read.
    const QByteArray remote = picturesPng(20, 10);
    // totalSize equals the length of this one piece, so the file is complete after a single call.
    backend->answer("rpc:readAttachmentChunk",
                    JSON::object({{"bytesBase64", QString::fromLatin1(remote.toBase64())}, {"totalSize", remote.size()}}));
    const QString url = "file://" + path;
    const QString key = Pictures::keyOf(url, "a1");
    pictures->request(url, "a1");
    settle(key);
    // Read on the agent's computer (waking it when it sleeps).
    ASSERT_EQ(backend->count("rpcAwake:readAttachmentChunk"), 1);
    EXPECT_EQ(JSONRead::text(backend->lastArgs("rpcAwake:readAttachmentChunk"), u"agentId"), QString("a1"));
    EXPECT_EQ(pictures->bytes(key), remote);
    // An empty size asks for the picture at its own dimensions, with no scaling.
    const std::optional<QImage> image = decoded(key, QSize());
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size(), QSize(20, 10));

    // Sign-out forgets every picture.
    pictures->clear();
    EXPECT_FALSE(pictures->bytes(key));
    EXPECT_EQ(pictures->keptBytes(), 0);
}

// A file longer than the budget is no picture of it, however the store caps
// what it reads: neither a file the person sent (its copy on this disk,
// which the store reads no further than it is asked) nor one on the agent's
// computer (read in 4 MiB pieces, the cap checked between them) comes back
// as its first bytes, and none is kept. One of exactly the budget comes back
// whole; a film is never asked for.
TEST_F(ChatPicturesLoad, AFileLongerThanTheBudgetIsNoPictureHoweverTheReadIsCapped)
{
    // Exactly two pieces, so the cap falls on the edge of a piece, where a read that simply
    // stopped there would look complete.
    constexpr qint64 cap = 2 * FileReads::fileChunkBytes;
    const Pictures::Budget budget{cap, std::chrono::seconds(30)};
    const auto sent = [&](const QString& key, qint64 size) {
        // The part behind the last colon names the file, which keeps the colon out of the file
        // system.
        const QString path = dir.filePath(key.section(u':', -1));
        QFile file(path);
        // resize() gives the file its length without writing any content; only the length matters
        // here.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly) && file.resize(size));
        app.chats().keepSentFile({key}, FileSource::onDisk(path, size));
    };
    sent("outbox:m1-file0", cap + 1);
    sent("outbox:m2-file0", cap);
    const auto fetched = [&](const QString& address) {
        // Calls fetch() directly and runs it to its end, so the result is seen without the keeping
        // that request() adds.
        return run(pictures->fetch(Pictures::Ask{address, "a1", budget, Pictures::From::webOrAgent}));
    };
    // One byte over the budget gives nothing at all, not the first cap bytes.
    EXPECT_EQ(fetched("outbox:m1-file0"), std::nullopt);
    const std::optional<QByteArray> whole = fetched("outbox:m2-file0");
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->size(), cap);

    // On the computer: a file of three pieces, the first two filling the cap.
    const QByteArray piece(FileReads::fileChunkBytes, 'p');
    // The same piece serves each call, and each announces a total of three pieces. Two of them
    // fill the cap exactly, so the announced total or a further piece has to reveal that the file
    // is longer.
    backend->setFallback("rpc:readAttachmentChunk",
                         {JSON::object({{"bytesBase64", QString::fromLatin1(piece.toBase64())},
                                        {"totalSize", 3 * FileReads::fileChunkBytes}}),
                          {}, {}, {}});
    EXPECT_EQ(fetched("/home/agent/long.png"), std::nullopt);
    // A film is no picture: not even its first piece is asked for.
    const int asked = backend->count("rpcAwake:readAttachmentChunk");
    // The ending is in capitals, so films are recognised without regard to case.
    EXPECT_EQ(fetched("/home/agent/clip.MP4"), std::nullopt);
    EXPECT_EQ(backend->count("rpcAwake:readAttachmentChunk"), asked);

    // A film the person sent, in the chat's own budget: nothing of it stays.
    sent("outbox:m3-film", 3 * Pictures::chatBudget.bytes);
    // This key has no film ending to be recognised by, but at three budgets the file is too long.
    // It goes through request(), so the check on keptBytes() covers what the loader holds on to.
    pictures->request("outbox:m3-film", "a1");
    settle(Pictures::keyOf("outbox:m3-film", "a1"));
    EXPECT_FALSE(pictures->bytes(Pictures::keyOf("outbox:m3-film", "a1")));
    EXPECT_EQ(pictures->keptBytes(), 0);
}

TEST_F(ChatPicturesLoad, OneAgentsFileIsNeverShownInAnothersChat)
{
    // The same path on two agents' computers names two files.
    const QByteArray remote = picturesPng(20, 10);
    backend->answer("rpc:readAttachmentChunk",
                    JSON::object({{"bytesBase64", QString::fromLatin1(remote.toBase64())}, {"totalSize", remote.size()}}));
    const QString url = "/home/agent/shot.png";
    pictures->request(url, "a1");
    settle(Pictures::keyOf(url, "a1"));
    ASSERT_EQ(backend->count("rpcAwake:readAttachmentChunk"), 1);
    // The address is the same to the letter and only the agent differs, so the second call to the
    // backend shows that the kept picture was not reused.
    pictures->request(url, "a2");
    settle(Pictures::keyOf(url, "a2"));
    ASSERT_EQ(backend->count("rpcAwake:readAttachmentChunk"), 2) << "the first agent's picture was kept for the second";
    EXPECT_EQ(JSONRead::text(backend->lastArgs("rpcAwake:readAttachmentChunk"), u"agentId"), QString("a2"));
}

TEST(ChatPictureOpen, TheViewerOpensOnThePicture)
{
    Viewers viewers;
    const QList<ChatImage> images{{"https://a.com/1.png", "", {}, {}}, {"https://a.com/2.png", "Two", {}, {}}};
    // The last argument is the place of the clicked picture; the list is handed over whole so the
    // viewer can step through it.
    PictureStrip::open(viewers, images, "a1", 1);
    ASSERT_TRUE(viewers.shown());
    EXPECT_EQ(viewers.shown()->kind, Viewers::Shown::Kind::media);
    // The whole strip, from the one clicked, captioned by its words.
    ASSERT_EQ(viewers.shown()->media.size(), 2);
    EXPECT_EQ(viewers.shown()->start, 1);
    EXPECT_EQ(viewers.shown()->media[1].caption, "Two");
    // Empty words become no caption at all, not an empty one.
    EXPECT_EQ(viewers.shown()->media[0].caption, std::nullopt);
    // The agent travels with each picture, since a path alone does not say whose computer it lies
    // on.
    EXPECT_EQ(viewers.shown()->media[0].agentId, "a1");
    // The query behind the ending does not hide a film, and capitals do not either.
    EXPECT_TRUE(PictureStrip::isVideo("https://a.com/clip.MOV?x=1"));
    // A place past the end is held to the last picture: 5 in a list of two opens the second.
    PictureStrip::open(viewers, images, "a1", 5);
    EXPECT_EQ(viewers.shown()->url, QUrl("https://a.com/2.png"));
}

} // namespace ChatPicturesTests
