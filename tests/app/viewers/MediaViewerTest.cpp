#include "app/shell/ViewParts.h"
#include "app/state/OverlayFlags.h"
#include "app/state/Pictures.h"
#include "app/state/Viewers.h"
#include "app/viewers/private/FilmPlayer.h"
#include "app/modules/PlayerModule.h"
#include "app/viewers/private/MediaViewer.h"
#include "app/viewers/private/PointerZoom.h"
#include "app/viewers/ViewerLayer.h"

#include "app/AppHarness.h"
#include "app/viewers/private/FilmStream.h"
#include "core/store/ChatBook.h"
#include "support/LoopbackServer.h"
#include "support/LoopbackVetting.h"
#include "support/Needs.h"
#include "support/SoundServer.h"
#include "support/TempDir.h"

#include <httplib.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include <QAbstractButton>
#include <QElapsedTimer>
#include <QProcess>
#include <QSslConfiguration>

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QNativeGestureEvent>
#include <QPointingDevice>
#include <QTest>
#include <QWheelEvent>

#include <cmath>

#include <gtest/gtest.h>

namespace MediaViewerTests {

using namespace pelmar;

class MediaViewerOverDemo : public ::testing::Test {
protected:
    void SetUp() override
    {
        app.start();
        // The multimedia module's video window outlives the test process's
        // leak check; the player's own behaviour is not what is tested here.
        app.context->viewHooks().filmPlayers = [] { return static_cast<PlayerModule*>(nullptr); };
    }

    // A picture the user sent, of a size.
    MediaItem picture(int width, int height, std::optional<QString> caption = std::nullopt)
    {
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        image.save(&buffer, "PNG");
        return sent(QStringLiteral("p%1.png").arg(++files), bytes, std::move(caption));
    }

    MediaItem sent(const QString& name, const QByteArray& bytes, std::optional<QString> caption = std::nullopt)
    {
        const QString url = QStringLiteral("file:///sent/%1/%2").arg(++files).arg(name);
        app.chats().keepSentFile({url}, bytes);
        return MediaItem{url, QStringLiteral("agent"), std::move(caption), name};
    }

    // A viewer shown through the window's viewers, its stage `stage` big.
    std::unique_ptr<MediaViewer> open(QList<MediaItem> items, qsizetype start = 0, QSize stage = QSize(800, 600))
    {
        app.context->viewers().setShown(Viewers::Shown::mediaFrom(items, start));
        auto viewer = std::make_unique<MediaViewer>(viewerModels(*app.context), items, start);
        const int strip = items.size() >= 2 ? 12 + 64 : 0;
        viewer->resize(stage.width() + 64, stage.height() + 64 + 18 + 12 + strip);
        viewer->show();
        test::drainEvents();
        return viewer;
    }

    bool loaded(MediaViewer& viewer)
    {
        return until([&] { return viewer.placeholderText().isEmpty() || viewer.hasFailed(viewer.currentItem().url); });
    }

    // Waits in real time (decoding off the GUI thread) and virtual time (the
    // demo's replies) together.
    bool until(const std::function<bool()>& done)
    {
        for (int i = 0; i < 200; ++i) {
            if (done())
                return true;
            app.advance(std::chrono::milliseconds(50));
            test::waitUntil(done, 20);
        }
        return done();
    }

    bool wheel(MediaViewer& viewer, QPoint angle, QPointF at)
    {
        QWidget* target = viewer.stage();
        const QPointF global = target->mapToGlobal(at);
        QWheelEvent event(at, global, QPoint(), angle, Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        event.setAccepted(false);
        QApplication::sendEvent(target, &event);
        return event.isAccepted();
    }

    test::AppHarness app;
    int files = 0;
};

TEST_F(MediaViewerOverDemo, StartsWrapsAndNamesItsItems)
{
    QList<MediaItem> five;
    for (int i = 0; i < 5; ++i)
        five.append(picture(40, 30));
    EXPECT_EQ(open(five, -1)->index(), 4);
    EXPECT_EQ(open(five, 7)->index(), 2);
    auto viewer = open(five, 4);
    viewer->step(1);
    EXPECT_EQ(viewer->index(), 0);
    viewer->step(-1);
    EXPECT_EQ(viewer->index(), 4);
    QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
    EXPECT_TRUE(viewer->handleKey(right));
    EXPECT_EQ(viewer->index(), 0);
    EXPECT_EQ(viewer->accessibleName(), "Media 1 of 5");

    const QList<MediaItem> three{picture(40, 30), picture(40, 30, QStringLiteral("Harbour")), picture(40, 30)};
    auto captioned = open(three, 1);
    EXPECT_EQ(captioned->headerText(), QString::fromUtf8("Harbour \u00b7 2 / 3"));
    ASSERT_TRUE(captioned->strip());

    // One item: no strip, no buttons, the arrows travel on.
    auto single = open({picture(40, 30, QStringLiteral("Alone"))});
    EXPECT_FALSE(single->strip());
    EXPECT_FALSE(single->nextButton());
    QKeyEvent left(QEvent::KeyPress, Qt::Key_Left, Qt::NoModifier);
    EXPECT_FALSE(single->handleKey(left));
    EXPECT_EQ(single->headerText(), "Alone");
    EXPECT_EQ(single->accessibleName(), "Media preview");
    // Escape is used where the window first asks for it, its shortcut
    // check, so the press after it reaches nothing else.
    QKeyEvent escape(QEvent::ShortcutOverride, Qt::Key_Escape, Qt::NoModifier);
    EXPECT_TRUE(single->handleKey(escape));
    EXPECT_FALSE(app.context->viewers().shown());
}

TEST_F(MediaViewerOverDemo, FitsPicturesNeverLargerAndFilmsToTheStage)
{
    auto wide = open({picture(4000, 2000)}, 0, QSize(2000, 1000));
    ASSERT_TRUE(loaded(*wide));
    EXPECT_EQ(wide->fittedSize(QSizeF(2000, 1000)), QSizeF(1400, 700));
    auto small = open({picture(600, 400)}, 0, QSize(2000, 1000));
    ASSERT_TRUE(loaded(*small));
    EXPECT_EQ(small->fittedSize(QSizeF(2000, 1000)), QSizeF(600, 400));
    auto film = open({MediaItem{"file:///c/clip.mp4", "agent", std::nullopt, std::nullopt}});
    EXPECT_TRUE(film->currentIsFilm());
    EXPECT_EQ(film->fittedSize(QSizeF(800, 900)), QSizeF(800, 450));
}

TEST_F(MediaViewerOverDemo, ZoomsAboutThePointerWithinLimits)
{
    // Films do not zoom: the wheel travels on.
    auto film = open({MediaItem{"file:///c/clip.mp4", "agent", std::nullopt, std::nullopt}});
    EXPECT_FALSE(film->zoomBy(2, std::nullopt));
    film.reset();
    auto viewer = open({picture(600, 400)});
    ASSERT_TRUE(loaded(*viewer));
    ASSERT_EQ(viewer->cell(), QSizeF(800, 600));
    const QSizeF stage(800, 600);
    const QPointF centre(400, 300);

    // Three notches of a wheel: e^0.06 each.
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(wheel(*viewer, QPoint(0, 120), centre));
    EXPECT_NEAR(viewer->scale(), std::exp(0.18), 1e-9);
    EXPECT_EQ(viewer->offset(), QPointF(0, 0));
    // A horizontal scroll travels on.
    EXPECT_FALSE(wheel(*viewer, QPoint(120, 0), centre));

    // Out to 1 recentres; a pinch of 0.5 gives 1.5; past 4 it stops.
    viewer->zoomTo(1, centre, stage);
    QNativeGestureEvent pinch(Qt::ZoomNativeGesture, QPointingDevice::primaryPointingDevice(), 2, centre,
                              centre, viewer->stage()->mapToGlobal(centre), 0.5, QPointF(), 0);
    QApplication::sendEvent(viewer->stage(), &pinch);
    EXPECT_DOUBLE_EQ(viewer->scale(), 1.5);
    viewer->zoomTo(6, centre, stage);
    EXPECT_DOUBLE_EQ(viewer->scale(), 4);
    viewer->zoomTo(0.2, QPointF(700, 100), stage);
    EXPECT_DOUBLE_EQ(viewer->scale(), 1);
    EXPECT_EQ(viewer->offset(), QPointF(0, 0));

    // 100 points right of the centre, 1 to 2 moves the picture 100 left;
    // at 2 it pans at most 200 across and 100 up and down.
    viewer->zoomTo(2, QPointF(500, 300), stage);
    EXPECT_EQ(viewer->offset(), QPointF(-100, 0));
    const auto drag = [&](QPoint by) {
        QTest::mousePress(viewer->stage(), Qt::LeftButton, {}, QPoint(400, 300));
        QTest::mouseMove(viewer->stage(), QPoint(400, 300) + by);
        QTest::mouseRelease(viewer->stage(), Qt::LeftButton, {}, QPoint(400, 300) + by);
    };
    drag(QPoint(1000, 1000));
    EXPECT_EQ(viewer->offset(), QPointF(200, 100));
    drag(QPoint(-2000, -2000));
    EXPECT_EQ(viewer->offset(), QPointF(-200, -100));

    // While settings are open the wheel is left alone; the palette does not
    // stop it.
    const qreal before = viewer->scale();
    app.context->flags().settingsOverlayIsOpen = true;
    EXPECT_FALSE(wheel(*viewer, QPoint(0, -120), centre));
    EXPECT_EQ(viewer->scale(), before);
    app.context->flags().settingsOverlayIsOpen = false;
    app.context->flags().paletteShown = true;
    EXPECT_TRUE(wheel(*viewer, QPoint(0, -120), centre));
    EXPECT_LT(viewer->scale(), before);
    app.context->flags().paletteShown = false;
}

TEST_F(MediaViewerOverDemo, ClicksZoomAndClose)
{
    auto viewer = open({picture(600, 400)});
    ASSERT_TRUE(loaded(*viewer));
    const QSizeF stage(800, 600);
    // Double click: 2.5 at the point, then back to rest; beside the picture
    // nothing.
    viewer->toggleZoom(QPointF(400, 300), stage);
    EXPECT_DOUBLE_EQ(viewer->scale(), 2.5);
    viewer->singleClick(QPointF(400, 300));
    EXPECT_TRUE(app.context->viewers().shown()) << "a click on a zoomed picture keeps it";
    viewer->toggleZoom(QPointF(400, 300), stage);
    EXPECT_DOUBLE_EQ(viewer->scale(), 1);
    viewer->toggleZoom(QPointF(20, 20), stage);
    EXPECT_DOUBLE_EQ(viewer->scale(), 1);
    // A drag at rest moves nothing.
    QTest::mousePress(viewer->stage(), Qt::LeftButton, {}, QPoint(400, 300));
    QTest::mouseMove(viewer->stage(), QPoint(450, 320));
    QTest::mouseRelease(viewer->stage(), Qt::LeftButton, {}, QPoint(450, 320));
    EXPECT_EQ(viewer->offset(), QPointF(0, 0));
    // A real single click on the picture at rest closes, once the double
    // click's time has passed.
    QTest::mouseClick(viewer->stage(), Qt::LeftButton, {}, QPoint(400, 300));
    EXPECT_TRUE(app.context->viewers().shown());
    EXPECT_TRUE(test::waitUntil([&] { return !app.context->viewers().shown(); }, 2000));
}

TEST_F(MediaViewerOverDemo, FilmsPlayFromAPrivateCopyThatGoesWithTheViewer)
{
    const MediaItem clip = sent(QStringLiteral("clip.mp4"), QByteArray(2048, 'm'));
    auto viewer = open({clip, picture(40, 30)});
    ASSERT_TRUE(until([&] { return !viewer->filmPath(clip.url).isEmpty(); }));
    const QStringList folders = viewer->temporaryFolders();
    ASSERT_EQ(folders.size(), 1);
    EXPECT_TRUE(QDir(folders[0]).exists());
    EXPECT_TRUE(QDir(folders[0]).dirName().startsWith("Preview-"));
    EXPECT_EQ(QFileInfo(viewer->filmPath(clip.url)).fileName(), "clip.mp4");
    EXPECT_EQ(QFile::permissions(viewer->filmPath(clip.url)) & (QFile::ReadOther | QFile::ReadGroup), 0);
    ASSERT_TRUE(viewer->filmPlayer());
    EXPECT_TRUE(viewer->filmPlayer()->isVisible());
    EXPECT_EQ(viewer->filmPlayer()->url(), QUrl::fromLocalFile(viewer->filmPath(clip.url)));
    // A click on a film changes nothing.
    viewer->singleClick(QPointF(400, 300));
    EXPECT_TRUE(app.context->viewers().shown());
    viewer.reset();
    EXPECT_FALSE(QDir(folders[0]).exists());

    const MediaItem huge = sent(QStringLiteral("huge.mov"), QByteArray(MediaViewer::filmCap + 1, 'm'));
    auto tooLarge = open({huge});
    ASSERT_TRUE(until([&] { return tooLarge->hasFailed(huge.url); }));
    EXPECT_EQ(tooLarge->placeholderText(), "Couldn't load media");
    EXPECT_TRUE(tooLarge->temporaryFolders().isEmpty());
}

TEST_F(MediaViewerOverDemo, WebMediaOnlyThroughTheVettedFetch)
{
    // A private host is never asked: the item fails at once.
    auto inside = open({MediaItem{"https://10.0.0.1/cat.png", "agent", std::nullopt, std::nullopt},
                        MediaItem{"https://printer.local/clip.mp4", "agent", std::nullopt, std::nullopt}});
    ASSERT_TRUE(until([&] { return inside->hasFailed("https://10.0.0.1/cat.png"); }));
    EXPECT_EQ(inside->placeholderText(), "Couldn't load media");
    inside->step(1);
    ASSERT_TRUE(until([&] { return inside->hasFailed("https://printer.local/clip.mp4"); }));
    EXPECT_TRUE(inside->temporaryFolders().isEmpty());
}

TEST_F(MediaViewerOverDemo, TheViewerLayerShowsMediaRuns)
{
    ViewerLayer layer(viewerModels(*app.context));
    layer.resize(900, 700);
    const QList<MediaItem> two{picture(40, 30), picture(40, 30)};
    app.context->viewers().setShown(Viewers::Shown::mediaFrom(two, 1));
    auto* viewer = qobject_cast<MediaViewer*>(layer.viewer());
    ASSERT_TRUE(viewer);
    EXPECT_EQ(viewer->index(), 1);
    viewer->close();
    EXPECT_FALSE(layer.viewer());
}

// A web film longer than the old whole-file cap, made here with GStreamer's
// test sources (VP8 snow in WebM, about 31 MB for 20 s), served by a real
// https server on loopback in slow pieces that stop a third of the way in
// until the test lets them go on: the film plays before it has loaded.
TEST(MediaViewerWebFilm, PlaysWhileItLoads)
{
    if (const QString why = test::useOwnSoundServer(); !why.isEmpty())
        PELMAR_NEEDS("a sound server of the tests' own") << why.toStdString();
    test::TempDir dir;
    const QString filmPath = dir.filePath("long.webm");
    QProcess make;
    make.start("gst-launch-1.0",
               {"-q", "videotestsrc", "num-buffers=500", "pattern=snow", "!",
                "video/x-raw,width=320,height=240,framerate=25/1", "!", "vp8enc", "deadline=1", "cpu-used=16",
                "target-bitrate=9000000", "min-quantizer=0", "max-quantizer=2", "keyframe-max-dist=25", "!", "webmmux",
                "!", "filesink", "location=" + filmPath});
    ASSERT_TRUE(make.waitForFinished(120000) && make.exitCode() == 0)
        << "gst-launch-1.0 (gstreamer1.0-tools) could not make the film: " << make.readAllStandardError().toStdString();
    QFile file(filmPath);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const std::string film = file.readAll().toStdString();
    ASSERT_GT(qint64(film.size()), MediaViewer::filmCap);

    QProcess openssl;
    openssl.start("openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1", "-subj", "/CN=127.0.0.1",
                              "-addext", "subjectAltName=IP:127.0.0.1", "-keyout", dir.filePath("key.pem"), "-out",
                              dir.filePath("cert.pem")});
    ASSERT_TRUE(openssl.waitForFinished(30000) && openssl.exitCode() == 0);
    const QSslConfiguration savedTLS = QSslConfiguration::defaultConfiguration();
    QSslConfiguration tls = savedTLS;
    tls.addCaCertificates(dir.filePath("cert.pem"));
    QSslConfiguration::setDefaultConfiguration(tls);

    test::LoopbackServer server(dir.filePath("cert.pem"), dir.filePath("key.pem"));
    const size_t held = film.size() / 3;
    bool letGo = false;
    size_t sent = 0;
    server.http().Get("/long.webm", [&](const httplib::Request&, httplib::Response& r) {
        r.set_content_provider(film.size(), "video/webm", [&](size_t offset, size_t length, httplib::DataSink& sink) {
            if (offset >= held) {
                std::unique_lock lock(server.mutex());
                if (!server.holdUntilReleased(lock, [&] { return letGo; }))
                    return false;
            } else {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            const size_t n = std::min<size_t>({length, 256 * 1024, offset < held ? held - offset : length});
            if (!sink.write(film.data() + offset, n))
                return false;
            std::lock_guard lock(server.mutex());
            sent = offset + n;
            return true;
        });
    });
    server.start();

    test::AppHarness app;
    app.start();
    const LinkPreviewPolicy::Vetting vetting = test::loopbackVetting(server.port());
    const QString address = QStringLiteral("https://127.0.0.1:%1/long.webm").arg(server.port());
    const QList<MediaItem> items{MediaItem{address, "agent", std::nullopt, std::nullopt}};
    app.context->viewers().setShown(Viewers::Shown::mediaFrom(items, 0));
    app.context->pictures().setVetting(vetting);
    auto viewer = std::make_unique<MediaViewer>(viewerModels(*app.context), items, 0, nullptr);
    viewer->resize(900, 700);
    viewer->show();

    ASSERT_TRUE(test::waitUntil([&] { return viewer->filmPlayer() && viewer->filmPlayer()->view(); }, 30000))
        << "no player (the player module, or the stream: " << viewer->placeholderText().toStdString() << ")";
    EXPECT_EQ(viewer->filmLocation(address).host(), "127.0.0.1");
    EXPECT_NE(viewer->filmLocation(address).scheme(), "file") << "nothing of a web film goes to disk";
    EXPECT_TRUE(viewer->temporaryFolders().isEmpty());
    FilmStream* stream = viewer->filmStream(address);
    ASSERT_TRUE(stream);
    QAbstractButton* play = viewer->filmPlayer()->view()->widget()->findChild<QAbstractButton*>();
    ASSERT_TRUE(play);
#if defined(__SANITIZE_ADDRESS__)
    // QtMultimedia 6.4 never frees the raster backing store of the video
    // window it paints frames into once a film plays (Qt's own, reachable
    // from nothing): what the GUI thread allocates while the film plays is
    // left out of the leak check.
    __lsan_disable();
#endif
    play->click();
    const bool playing = test::waitUntil([&] { return viewer->filmPlayer()->view()->position() > 500; }, 60000);
    size_t sentWhilePlaying = 0;
    {
        std::lock_guard lock(server.mutex());
        sentWhilePlaying = sent;
        letGo = true;
    }
    server.wake();
    EXPECT_TRUE(playing) << "the film did not play (" << stream->received() << " of " << film.size() << " bytes in)";
    EXPECT_TRUE(viewer->filmPlayer()->playing());
    EXPECT_LT(sentWhilePlaying, film.size()) << "it played only once it had all loaded";
    EXPECT_LT(stream->received(), qint64(film.size()));
    EXPECT_TRUE(test::waitUntil([&] { return stream->finished(); }, 60000));
    EXPECT_EQ(stream->received(), qint64(film.size()));
    EXPECT_FALSE(viewer->hasFailed(address));
    viewer->filmPlayer()->pause();
    test::drainEvents();
#if defined(__SANITIZE_ADDRESS__)
    __lsan_enable();
#endif

    viewer.reset();
    // The player's window goes on the next turn of the loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    test::drainEvents();
    server.release();
    server.stop();
    QSslConfiguration::setDefaultConfiguration(savedTLS);
    // GStreamer's streaming threads wind down after the player goes: the
    // leak check at exit must not meet one on its way out (it crashes).
    const auto threads = [] { return QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(); };
    qsizetype count = threads();
    QElapsedTimer steady;
    steady.start();
    test::waitUntil(
        [&] {
            if (const qsizetype now = threads(); now != count) {
                count = now;
                steady.restart();
            }
            return steady.elapsed() > 1000;
        },
        8000);
}

} // namespace MediaViewerTests
