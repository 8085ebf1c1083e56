/*
 * Tests fetching, cropping, darkening and caching of logos, and which SVGs may be drawn at all.
 * The fixture tests run a real download: a loopback https server answers on its own threads and
 * counts requests in an atomic, while the test thread drives the event loop until the coroutine
 * ends. Comparing that count before and after an ask shows whether memory, disk or the network
 * answered. The pixel tests need no server: they mostly call static functions with small inputs
 * and compare exact sizes and colours. Some process-wide state is changed on the way (the default
 * TLS configuration, the working folder) and has to be put back for the tests that follow.
 */
#include "app/state/Pictures.h"
#include "app/state/RemoteLogos.h"
#include "core/diagnostics/Trace.h"

#include "support/EventLoop.h"
#include "support/LoopbackServer.h"
#include "support/LoopbackVetting.h"
#include "support/Needs.h"
#include "support/TempDir.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QSslConfiguration>

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>

namespace RemoteLogosTests {

using namespace pelmar;
using test::TempDir;

// PNG is lossless and keeps alpha, so the margins and the exact colours compared later survive the
// encoding.
QByteArray logosPng(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// 40 × 30, transparent but for a 10 × 10 red block at (10, 5).
QImage logosWithMargins()
{
    QImage image(40, 30, QImage::Format_ARGB32);
    // A new QImage holds uninitialised pixels, so the margins are transparent only because of this
    // fill.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.fillRect(QRect(10, 5, 10, 10), QColor(200, 0, 0));
    return image;
}

// Black at alpha 12 of 255 over the whole picture: a valid image that decodes, yet one too faint
// to count as a logo.
QImage logosFaint()
{
    QImage image(20, 20, QImage::Format_ARGB32);
    image.fill(QColor(0, 0, 0, 12));
    return image;
}

// A photograph: the margins picture, as a coroutine hands it back.
QCoro::Task<std::optional<QImage>> logosPhotograph()
{
    co_return logosWithMargins();
}

// httplib takes a body as std::string. The conversion goes by length, so the zero bytes inside a
// PNG don't cut it short.
std::string logosString(const QByteArray& bytes)
{
    return bytes.toStdString();
}

// An https site on the loopback address that the fetcher is made to
// trust and allowed to reach, with a cache folder of its own.
class RemoteLogosFixture : public ::testing::Test {
protected:
    // The order matters: the certificate files must exist before they are trusted and served, the
    // routes are registered before the server starts, and the vetting is built from the port of
    // the started server. The fetcher comes last because it is built on the Pictures object.
    void SetUp() override
    {
        if (const std::optional<QString> why = pelmar::test::makeLoopbackCertificate(dir.path()))
            PELMAR_NEEDS("openssl") << why->toStdString();
        // The default configuration is shared by the whole process, so the original is kept for
        // TearDown. The test certificate is added to a copy, which leaves the usual authorities in
        // place.
        m_savedTLS = QSslConfiguration::defaultConfiguration();
        QSslConfiguration tls = m_savedTLS;
        tls.addCaCertificates(dir.filePath("cert.pem"));
        QSslConfiguration::setDefaultConfiguration(tls);

        server = std::make_unique<test::LoopbackServer>(dir.filePath("cert.pem"), dir.filePath("key.pem"));
        auto serve = [this](const char* path, int status, QByteArray body, const char* type) {
            // The handler runs long after this helper has returned, so body and status are
            // captured by value. The type is held as a bare pointer, which works because the
            // callers pass string literals.
            server->http().Get(path, [this, status, body, type](const httplib::Request&, httplib::Response& r) {
                ++hits;
                r.status = status;
                r.set_content(logosString(body), type);
            });
        };
        serve("/margins.png", 200, logosPng(logosWithMargins()), "image/png");
        serve("/faint.png", 200, logosPng(logosFaint()), "image/png");
        serve("/wide.svg", 200,
              R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 100 50"><rect width="100" height="50" fill="navy"/></svg>)",
              "image/svg+xml");
        // A percentage width with no viewBox gives no size in pixels to draw at.
        serve("/percent.svg", 200,
              R"(<svg xmlns="http://www.w3.org/2000/svg" width="50%" height="40"><rect width="10" height="10"/></svg>)",
              "image/svg+xml");
        // The rect is never closed, so this is malformed XML, although its viewBox alone would
        // give a size.
        serve("/unclosed.svg", 200,
              R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 10 10"><rect width="10" height="10"></svg>)",
              "image/svg+xml");
        serve("/page.html", 200, "<html><body>Not found</body></html>", "text/html");
        // A perfectly good picture under a 404: the status alone must make it no logo. The same
        // picture under 399 below is accepted, which pins the limit between the two.
        serve("/missing.png", 404, logosPng(logosWithMargins()), "image/png");
        serve("/odd.png", 399, logosPng(logosWithMargins()), "image/png");
        // The request is counted before the handler blocks, so a test can wait for hits to reach 1
        // and know that the download is under way but unanswered. The reply is sent after
        // server->release().
        server->http().Get("/slow.png", [this](const httplib::Request&, httplib::Response& r) {
            ++hits;
            std::unique_lock lock(server->mutex());
            server->holdUntilReleased(lock);
            r.set_content(logosString(logosPng(logosWithMargins())), "image/png");
        });
        server->start();

        RemoteLogos::Options options;
        // The folder is named here but not created. The test of the old folder relies on it being
        // absent until the first logo is kept, and on "cache/logos" being its sibling.
        options.folder = dir.filePath("cache/airline-logos");
        const LinkPreviewPolicy::Vetting vetting = test::loopbackVetting(server->port());
        pictures = std::make_unique<Pictures>(nullptr, Pictures::Options{vetting});
        logos = std::make_unique<RemoteLogos>(*pictures, options);
    }

    void TearDown() override
    {
        // The server is null when SetUp ended before making it; the TLS default was then left
        // unchanged too. Otherwise a handler still held in /slow.png is let go first, and the
        // events it causes are drained while the fetcher still exists.
        if (server) {
            server->release();
            test::drainEvents();
            QSslConfiguration::setDefaultConfiguration(m_savedTLS);
        }
        // The fetcher was built on a reference to *pictures, so it goes first. The server outlives
        // both of them.
        logos.reset();
        pictures.reset();
        server.reset();
    }

    QUrl url(const QString& path) const { return QUrl(server->base() + path); }
    // Runs the event loop until the ask has ended. Don't use it for /slow.png, whose reply waits
    // for a release() that this blocked caller couldn't make; launch that ask instead.
    std::optional<QImage> get(const QString& path, bool dark = false)
    {
        return test::run(logos->image(url(path), dark));
    }
    // The file is looked up by the address alone, with no regard to plain or dark.
    bool hasFile(const QString& path) const { return QFile::exists(logos->filePath(url(path).toString())); }

    TempDir dir;
    std::unique_ptr<test::LoopbackServer> server;
    std::unique_ptr<Pictures> pictures;
    std::unique_ptr<RemoteLogos> logos;
    // Raised on the server's threads and read on the test's, hence atomic. It counts requests that
    // reached a handler, whatever status they got.
    std::atomic<int> hits{0};

private:
    QSslConfiguration m_savedTLS;
};

// The 40 × 30 picture is cut to its 10 × 10 block, so pixel (0, 0) of the result is the block's
// corner, at (10, 5) in the original. The file must hold the cropped picture, not the download.
TEST_F(RemoteLogosFixture, CropsAndKeepsTheCroppedPictureOnDisk)
{
    const std::optional<QImage> picture = get("/margins.png");
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->size(), QSize(10, 10));
    EXPECT_EQ(picture->pixelColor(0, 0).rgb(), QColor(200, 0, 0).rgb());
    const QString path = logos->filePath(url("/margins.png").toString());
    ASSERT_TRUE(QFile::exists(path));
    EXPECT_EQ(QImage(path).size(), QSize(10, 10));
    // Private to the user: 0600 files in a 0700 folder.
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
        | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    // ExeOwner is added to the mask for the file alone. The folder needs that bit, since without
    // it the owner couldn't enter it.
    EXPECT_EQ(QFileInfo(path).permissions() & (others | QFileDevice::ExeOwner), QFileDevice::Permissions());
    EXPECT_EQ(QFileInfo(logos->folder()).permissions() & others, QFileDevice::Permissions());

    // The memory serves the next ask; a new fetcher (the next launch) reads
    // the file without a download.
    EXPECT_EQ(get("/margins.png"), picture);
    EXPECT_EQ(hits, 1);
    RemoteLogos::Options options{logos->folder()};
    // Built on the same folder but with an empty memory of its own, so an unchanged hit count
    // means that the file supplied the picture.
    RemoteLogos later(*pictures, options);
    const std::optional<QImage> again = test::run(later.image(url("/margins.png"), false));
    ASSERT_TRUE(again);
    EXPECT_EQ(again->size(), QSize(10, 10));
    EXPECT_EQ(hits, 1);
}

TEST_F(RemoteLogosFixture, WhatGivesNoLogoIsNotAskedAgain)
{
    struct Case {
        const char* path;
        bool logo;
    };
    // No photographer is set here, so /percent.svg ends without a logo. The order matters for the
    // trace checked below: /page.html must be the last case that leaves a label.
    const Case cases[] = {{"/faint.png", false}, {"/percent.svg", false}, {"/page.html", false},
                          {"/missing.png", false}, {"/odd.png", true}};
    for (const Case& c : cases) {
        EXPECT_EQ(get(c.path).has_value(), c.logo) << c.path;
        EXPECT_EQ(hasFile(c.path), c.logo) << c.path;
    }
    // The page said why; the 404 after it marked nothing.
    EXPECT_EQ(Trace::current().label, "an airline's logo drew nothing: page.html");
    const int before = hits;
    const int downloads = logos->downloads();
    // A failure is remembered as well as a success. The second ask is for the dark variant of an
    // address that was asked for plain, so one failure answers both variants.
    EXPECT_FALSE(get("/faint.png"));
    EXPECT_FALSE(get("/missing.png", true));
    EXPECT_EQ(hits, before);
    EXPECT_EQ(logos->downloads(), downloads);
}

// An SVG QtSvg can't draw (sized only in percent, or that it can't read)
// is photographed instead, and the photograph is cropped and kept like
// any logo; without a photographer it gives none.
TEST_F(RemoteLogosFixture, AnSvgQtSvgCantDrawIsPhotographed)
{
    QList<QByteArray> photographed;
    logos->setPhotographer([&photographed](QByteArray svg) -> QCoro::Task<std::optional<QImage>> {
        photographed.append(svg);
        // The task is returned, not awaited, so the lambda is no coroutine itself, and its
        // reference to the list is used during the call alone. The returned coroutine captures
        // nothing that could go out of scope.
        return logosPhotograph();
    });
    for (const char* path : {"/percent.svg", "/unclosed.svg"}) {
        SCOPED_TRACE(path);
        const std::optional<QImage> picture = get(path);
        ASSERT_TRUE(picture);
        EXPECT_EQ(picture->size(), QSize(10, 10)) << "cropped to what the photograph shows";
        EXPECT_TRUE(hasFile(path));
    }
    // One photograph for each of the two addresses. The photographer is handed the SVG as
    // downloaded, so the percentage is still in the first.
    ASSERT_EQ(photographed.size(), 2);
    EXPECT_TRUE(photographed.first().contains("50%"));
    EXPECT_EQ(Trace::current().label, "an airline's logo didn't paint; photographing it");
    // What QtSvg draws is never photographed.
    EXPECT_TRUE(get("/wide.svg"));
    EXPECT_EQ(photographed.size(), 2);
}

// Made for the first time, the cache folder takes the place of the folder
// an older version kept its logos in.
TEST_F(RemoteLogosFixture, TheOldLogosFolderGoesWhenTheCacheFolderIsMade)
{
    const QString old = dir.filePath("cache/logos");
    ASSERT_TRUE(QDir().mkpath(old));
    QFile stale(old + "/delta.png");
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.close();
    // Building the fetcher must not create the folder, or the replacement of the old one would
    // already have been missed.
    ASSERT_FALSE(QFileInfo::exists(logos->folder()));
    EXPECT_TRUE(get("/margins.png"));
    EXPECT_TRUE(QFileInfo(logos->folder()).isDir());
    EXPECT_FALSE(QFileInfo::exists(old));

    // Once it is there, a "logos" folder made later is left alone.
    ASSERT_TRUE(QDir().mkpath(old));
    // A different address from the one before, so a new logo has to be stored and the cache folder
    // is used again, not just the memory.
    EXPECT_TRUE(get("/wide.svg"));
    EXPECT_TRUE(QFileInfo::exists(old));
}

// The 100 × 50 viewBox is scaled until its longer side is 240, which gives 240 × 120. Pixel (120,
// 60) is the centre, well away from any smoothed edge.
TEST_F(RemoteLogosFixture, SvgDrawsAtTheLongSide)
{
    const std::optional<QImage> picture = get("/wide.svg");
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->size(), QSize(240, 120));
    EXPECT_EQ(picture->pixelColor(120, 60).rgb(), QColor(0, 0, 128).rgb());
    // Dark: navy lightened, kept under its own key.
    const std::optional<QImage> dark = get("/wide.svg", true);
    ASSERT_TRUE(dark);
    EXPECT_EQ(dark->pixelColor(120, 60).rgb(), qRgb(119, 119, 248));
    // The dark variant is made from the picture already held, so it costs no second request.
    EXPECT_EQ(hits, 1);
}

TEST_F(RemoteLogosFixture, MarksAskingAtOnceShareOneDownload)
{
    // One ask is plain and the other dark, so the sharing must go by address and not by variant.
    auto first = test::launch(logos->image(url("/slow.png"), false));
    auto second = test::launch(logos->image(url("/slow.png"), true));
    ASSERT_TRUE(test::waitUntil([&] { return hits == 1; }));
    // Gives an ask that would wrongly end early the chance to do so before both are checked as
    // unfinished.
    test::drainEvents();
    EXPECT_FALSE(first->done);
    EXPECT_FALSE(second->done);
    server->release();
    ASSERT_TRUE(test::waitUntil([&] { return first->done && second->done; }));
    // There are two layers of optional: the outer one says that the task gave a result, the inner
    // one whether that result is a logo. Both must be set before the picture is read.
    ASSERT_TRUE(first->value && *first->value);
    ASSERT_TRUE(second->value && *second->value);
    EXPECT_EQ((*first->value)->size(), QSize(10, 10));
    EXPECT_EQ(hits, 1);
    EXPECT_EQ(logos->downloads(), 1);
}

// A window's fetcher goes with the window: an ask still loading, plain or
// dark, ends with no logo and touches nothing of it.
TEST_F(RemoteLogosFixture, AFetcherGoneWhileALogoLoadsGivesNone)
{
    auto plain = test::launch(logos->image(url("/slow.png"), false));
    auto dark = test::launch(logos->image(url("/slow.png"), true));
    ASSERT_TRUE(test::waitUntil([&] { return hits == 1; }));
    // Destroys the fetcher while both asks are suspended on the held download. Pictures and the
    // server live on, so the reply still arrives and resumes coroutines whose owner is gone.
    logos.reset();
    server->release();
    ASSERT_TRUE(test::waitUntil([&] { return plain->done && dark->done; }));
    ASSERT_TRUE(dark->value);
    EXPECT_FALSE(*dark->value);
}

// Black becomes a light grey and navy a lighter blue that keeps its hue, while the red and the
// white are already visible on a dark background and must come back unchanged.
TEST(RemoteLogosPixelsTest, DarkVariantLightensOnlyWhatWouldVanish)
{
    struct Case {
        QColor in;
        QRgb out;
    };
    const Case cases[] = {
        {QColor(0, 0, 0), qRgb(230, 230, 230)},   {QColor(0, 0, 128), qRgb(119, 119, 248)},
        {QColor(200, 0, 0), qRgb(200, 0, 0)},     {QColor(255, 255, 255), qRgb(255, 255, 255)},
    };
    for (const Case& c : cases) {
        QImage image(1, 1, QImage::Format_ARGB32);
        image.fill(c.in);
        EXPECT_EQ(RemoteLogos::darkVariant(image).pixelColor(0, 0).rgb(), c.out) << qPrintable(c.in.name());
    }
    // Black at alpha 7 is nearly invisible and must not be lightened. With all colours zero, the
    // value is the same premultiplied or not, so the comparison doesn't depend on rounding.
    QImage faint(1, 1, QImage::Format_ARGB32_Premultiplied);
    faint.setPixel(0, 0, qRgba(0, 0, 0, 7));
    EXPECT_EQ(RemoteLogos::darkVariant(faint).convertToFormat(QImage::Format_ARGB32_Premultiplied).pixel(0, 0),
              qRgba(0, 0, 0, 7));
}

TEST(RemoteLogosPixelsTest, SvgSizesAndFileNames)
{
    struct Case {
        const char* svg;
        std::optional<QSize> size;
    };
    // The viewBox wins over width and height: 30 × 90 gives 80 × 240 despite the 10 × 10 beside
    // it. Without one, plain or px lengths are used, so 50 × 200 gives 60 × 240. A zero width, a
    // root other than svg and an unclosed root give no size. For 1000 × 1 the short side would be
    // 0.24, and is raised to 1 so that the picture isn't empty.
    const Case cases[] = {
        {R"(<svg viewBox="0 0 100 50"/>)", QSize(240, 120)},
        {R"(<svg viewBox="0,0,30,90" width="10" height="10"/>)", QSize(80, 240)},
        {R"(<svg width="50px" height="200"/>)", QSize(60, 240)},
        {R"(<svg width="50%" height="40"/>)", std::nullopt},
        {R"(<svg viewBox="0 0 0 50"/>)", std::nullopt},
        {R"(<html><svg viewBox="0 0 1 1"/></html>)", std::nullopt},
        {R"(<svg viewBox="0 0 10 10">)", std::nullopt},
        {R"(<svg viewBox="0 0 1000 1"/>)", QSize(240, 1)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RemoteLogos::svgSize(c.svg), c.size) << c.svg;

    // Addresses alike in their last 120 characters, or only in characters
    // that are no letter or digit, get files of their own.
    const QString tail(130, u'x');
    const QStringList addresses = {"https://a.example/" + tail, "https://b.example/" + tail,
                                   "https://logos.example/a-b.png", "https://logos.example/a_b.png"};
    QSet<QString> names;
    for (const QString& address : addresses) {
        const QString name = RemoteLogos::fileName(address);
        EXPECT_TRUE(name.endsWith(".png"));
        // At most 120 readable characters, a dash, 16 characters that tell similar addresses
        // apart, and ".png".
        EXPECT_LE(name.size(), 120 + 1 + 16 + 4);
        EXPECT_FALSE(name.contains(u'/'));
        names.insert(name);
    }
    EXPECT_EQ(names.size(), addresses.size());
    // Each character that is no letter or digit becomes an underscore, so "://" turns into three.
    // The readable part is thus the same for a-b and a_b, and what follows the dash has to differ.
    EXPECT_TRUE(RemoteLogos::fileName("https://logos.example/a-b.png").startsWith("https___logos_example_a_b_png-"));
}

// A logo is drawn from its own bytes alone: an <image> naming a file of this
// computer (or an SVG inside raster clothing that would name one) draws
// nothing, whatever spelling it finds.
TEST(RemoteLogosPixelsTest, AnSvgLogoDrawsNoFileOfThisComputer)
{
    // The file really exists and is a readable picture, so a refused case can't pass merely
    // because there was nothing to load.
    TempDir dir;
    QImage red(8, 8, QImage::Format_ARGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(dir.filePath("secret.png")));
    const QByteArray path = QFile::encodeName(dir.filePath("secret.png"));
    const QByteArray redData = "data:image/png;base64," + logosPng(red).toBase64();
    // An SVG that names the file, to be wrapped in base64 below, once labelled as PNG and once as
    // SVG.
    const QByteArray inner = "<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' "
                             "viewBox='0 0 8 8'><image width='8' height='8' xlink:href='" + path + "'/></svg>";
    const auto svg = [](const QByteArray& body) -> QByteArray {
        return "<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' viewBox='0 0 8 8'>" +
               body + "</svg>";
    };
    struct Case {
        QByteArray svg;
        bool drawn;
    };
    // A doctype is refused even when it declares no entity and the drawing is a plain rect,
    // whereas an XML declaration and a comment are accepted. References within the document and an
    // ordinary link, which draws nothing, are accepted too.
    const Case cases[] = {
        {svg("<image width='8' height='8' xlink:href='" + path + "'/>"), false},
        {svg("<image width='8' height='8' href='file://" + path + "'/>"), false},
        {svg("<image width='8' height='8' xlink:href=' secret.png'/>"), false},
        {svg("<image width='8' height='8' xlink:href='data:image/png;base64," + inner.toBase64() + "'/>"), false},
        {svg("<image width='8' height='8' xlink:href='data:image/svg+xml;base64," + inner.toBase64() + "'/>"), false},
        {svg("<use xlink:href='other.svg#a'/>"), false},
        {"<!DOCTYPE svg [<!ENTITY e \"<image width='8' height='8' href='" + path + "'/>\">]>" + svg("&e;"), false},
        {svg("<image width='8' height='8' xlink:href='" + redData + "'/>"), true},
        {svg("<rect id='a' width='8' height='8' fill='red'/><use xlink:href='#a'/><a href='https://x.example/'/>"), true},
        {"<!DOCTYPE svg PUBLIC \"-//W3C//DTD SVG 1.1//EN\" \"http://www.w3.org/Graphics/SVG/1.1/DTD/svg11.dtd\">" +
             svg("<rect width='8' height='8' fill='red'/>"),
         false},
        {"<?xml version='1.0' encoding='UTF-8'?><!-- made by hand -->" +
             svg("<rect width='8' height='8' fill='red'/>"),
         true},
    };
    for (const Case& c : cases) {
        // The check and the drawing are tested separately: drawSVG must refuse by itself whatever
        // drawsOnlyItself refuses, so a caller needn't ask first.
        EXPECT_EQ(RemoteLogos::drawsOnlyItself(c.svg), c.drawn) << c.svg.constData();
        const std::optional<QImage> drawn = RemoteLogos::drawSVG(c.svg);
        EXPECT_EQ(drawn.has_value(), c.drawn) << c.svg.constData();
        if (drawn) {
            // The square viewBox is drawn at 240 × 240, so (120, 120) is its centre.
            EXPECT_EQ(drawn->pixelColor(120, 120), QColor(Qt::red)) << c.svg.constData();
        }
    }
}

// What QtSvg would open on its own: a style sheet named by a processing
// instruction (absolute or beside the working folder, or a device that never
// ends), and a reference that only looks inline ("Data:" is a relative path to
// QtSvg). None of it is drawn, so no file of this computer colours a logo.
TEST(RemoteLogosPixelsTest, AnSvgLogoOpensNoStyleSheetAndNoLookAlikeData)
{
    TempDir dir;
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    // Puts the working folder back even when an ASSERT returns early. It is declared after dir and
    // so destroyed before it, which means the process has left the temporary folder by the time
    // that goes.
    struct Restore {
        QString path;
        ~Restore() { QDir::setCurrent(path); }
    } restore{previous};

    QFile css(dir.filePath("blue.css"));
    ASSERT_TRUE(css.open(QIODevice::WriteOnly));
    css.write("rect { fill: blue }");
    css.close();
    QImage green(8, 8, QImage::Format_ARGB32);
    green.fill(Qt::green);
    const QByteArray greenData = logosPng(green).toBase64();
    // The file a capitalised "Data:" address names, relative to the working
    // folder, holds a blue picture.
    const QString lookAlike = "Data:image/png;base64," + QString::fromLatin1(greenData);
    // Base64 may contain slashes and "image/png" has one, so the address read as a path runs
    // through several folders, which must exist before the file can be saved.
    ASSERT_TRUE(QDir(dir.path()).mkpath(QFileInfo(lookAlike).path()));
    QImage blue(8, 8, QImage::Format_ARGB32);
    blue.fill(Qt::blue);
    // The format is given explicitly because this name has no suffix to tell it from.
    ASSERT_TRUE(blue.save(dir.filePath(lookAlike), "PNG"));

    const QByteArray cssPath = QFile::encodeName(dir.filePath("blue.css"));
    const QByteArray body = "<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' "
                            "viewBox='0 0 8 8'><rect width='8' height='8' fill='red'/></svg>";
    const auto image = [](const QByteArray& href) -> QByteArray {
        return "<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' viewBox='0 0 8 8'>"
               "<image width='8' height='8' xlink:href='" + href + "'/></svg>";
    };
    // A BMP that will be labelled image/png below: the bytes must be what the label says.
    QImage bitmap(8, 8, QImage::Format_ARGB32);
    bitmap.fill(Qt::blue);
    QByteArray bmpBytes;
    QBuffer bmpBuffer(&bmpBytes);
    bmpBuffer.open(QIODevice::WriteOnly);
    const bool bmpWritten = bitmap.save(&bmpBuffer, "BMP");
    ASSERT_TRUE(bmpWritten);
    struct Case {
        QByteArray svg;
        std::optional<QColor> centre;
    };
    // The colours tell where a drawing came from: red is the SVG's own rect, green the inline PNG,
    // blue something that should have stayed out. Processing instructions other than the XML
    // declaration are refused wherever they stand, even after the root. For inline data the prefix
    // must match exactly, so capitals, a leading space or a second "base64," are refused.
    const Case cases[] = {
        {"<?xml-stylesheet type=\"text/css\" href=\"" + cssPath + "\"?>" + body, std::nullopt},
        {"<?xml-stylesheet type=\"text/css\" href=\"blue.css\"?>" + body, std::nullopt},
        {"<?xml version='1.0'?><?xml-stylesheet type=\"text/css\" href=\"/dev/zero\"?>" + body, std::nullopt},
        {"<?other data?>" + body, std::nullopt},
        {body + "<?xml-stylesheet href=\"blue.css\"?>", std::nullopt},
        {image(lookAlike.toLatin1()), std::nullopt},
        {image("DATA:image/png;base64," + greenData), std::nullopt},
        {image(" data:image/png;base64," + greenData), std::nullopt},
        {image("data:image/png;base64,AAAA,base64," + greenData), std::nullopt},
        {image("data:image/png;base64," + bmpBytes.toBase64()), std::nullopt},
        {image("data:image/png;base64," + greenData), QColor(Qt::green)},
        {body, QColor(Qt::red)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RemoteLogos::drawsOnlyItself(c.svg), c.centre.has_value()) << c.svg.constData();
        const std::optional<QImage> drawn = RemoteLogos::drawSVG(c.svg);
        // An ASSERT, because the colour check below reads c.centre, which is empty for the refused
        // cases.
        ASSERT_EQ(drawn.has_value(), c.centre.has_value()) << c.svg.constData();
        if (drawn) {
            EXPECT_EQ(drawn->pixelColor(120, 120), *c.centre) << c.svg.constData();
        }
    }
}

// There is no server here: the picture comes out of the address itself and is cropped from 40 × 30
// to 10 × 10 like a downloaded one. The http and file addresses end as an empty result, not as an
// error.
TEST(RemoteLogosPixelsTest, InlineAddressesAreDecodedWithoutTheNetwork)
{
    TempDir dir;
    Pictures pictures(nullptr);
    RemoteLogos logos(pictures, RemoteLogos::Options{dir.filePath("logos")});
    const QString png = "data:image/png;base64," + QString::fromLatin1(logosPng(logosWithMargins()).toBase64());
    const std::optional<QImage> picture = test::run(logos.image(QUrl(png), false));
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->size(), QSize(10, 10));
    // Only web and inline pictures are loaded, whoever asks.
    EXPECT_FALSE(test::run(logos.image(QUrl("http://logos.example/dl.png"), false)));
    EXPECT_FALSE(test::run(logos.image(QUrl("file:///etc/passwd"), false)));
}

} // namespace RemoteLogosTests
