#include "Journey.h"

#include "app/chat/ChatPane.h"
#include "app/chat/TranscriptView.h"
#include "app/composer/MessageField.h"
#include "app/shell/MainScreen.h"
#include "app/state/ChatControl.h"
#include "app/state/Viewers.h"
#include "app/viewers/FileViewer.h"
#include "app/viewers/private/FilmPlayer.h"
#include "app/viewers/private/MediaViewer.h"
#include "app/modules/PlayerModule.h"
#include "app/viewers/ViewerLayer.h"
#include "core/store/ChatBook.h"
#include "core/wire/JSON.h"

#include "support/Needs.h"
#include "support/QtMessageCheck.h"
#include "support/SoundServer.h"
#include "support/TempDir.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QDir>
#include <QKeyEvent>
#include <QImage>
#include <QProcess>
#include <QPushButton>
#include <QSlider>
#include <QStandardPaths>
#include <QThread>

#include <algorithm>

namespace MediaJourneys {

using namespace pelmar;
using namespace pelmar::journey;
using namespace std::chrono_literals;

// Makes a short sound or film with GStreamer's test sources.
bool makeWithGStreamer(const QStringList& pipeline)
{
    QProcess make;
    make.start(QStringLiteral("gst-launch-1.0"), QStringList{QStringLiteral("-q")} + pipeline);
    return make.waitForFinished(60000) && make.exitStatus() == QProcess::NormalExit && make.exitCode() == 0;
}

// A silent VP8 film of the test source's colour bars, `frames` long.
bool makeTestFilm(const QString& path, int frames)
{
    return makeWithGStreamer({"videotestsrc", "num-buffers=" + QString::number(frames), "!", "vp8enc", "deadline=1",
                              "!", "webmmux", "!", "filesink", "location=" + path});
}

// Counts the Escape presses (and their shortcut checks) a widget hears.
class EscapeCounter final : public QObject {
public:
    int escapes = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if ((event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride)
            && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape)
            ++escapes;
        return false;
    }
};

class MediaJourney : public Journey {
protected:
    void SetUp() override
    {
        // Sounds and films play through a sound server of the journey's own
        // (PulseAudio with a sink that plays to nowhere), whatever the
        // machine has: started before the first sound, which connects.
        if (const QString why = test::useOwnSoundServer(); !why.isEmpty())
            PELMAR_NEEDS("a sound server of the tests' own") << why.toStdString();
        Journey::SetUp();
    }

    // Sends a file from the home folder to the chat on its own and answers
    // the id of its entry.
    QString send(const QString& chat, const QString& path)
    {
        ChatControl& control = chatPane()->control();
        control.stage({IncomingFile::fromUrl(QUrl::fromLocalFile(path))});
        if (!waitFor([&] { return control.staged().size() == 1; }, "the file staged"))
            return {};
        const QString name = QFileInfo(path).fileName();
        const auto find = [&]() -> QString {
            for (const Entry& entry : chatBook().transcript(chat)) {
                if (entry.kind == u"user-attachment" && entry.raw.value(u"file_name")
                    && entry.raw.value(u"file_name")->stringValue() == name)
                    return entry.id;
            }
            return {};
        };
        // A file goes with a message; the composer sends what is staged.
        input.click(*composerField());
        input.type(QStringLiteral("Here it is\n"));
        advanceUntil([&] { return !find().isEmpty(); }, "the file in the chat", 10s, 50ms);
        return find();
    }

    // Clicks the card of a sent file in the transcript.
    bool clickCard(const QString& entryId)
    {
        TranscriptView* view = transcript();
        if (!view)
            return false;
        view->scrollToEnd();
        test::drainEvents();
        const std::optional<QRectF> row = view->rowRect(entryId);
        if (!row)
            return false;
        // The user's cards sit at the trailing side of the row; the end of
        // the transcript runs on under the composer, so the card is clicked
        // near its top.
        const int y = int(row->top() + std::min<qreal>(24, row->height() / 2));
        if (!QRect(view->viewport()->rect()).contains(QPoint(int(row->right()) - 80, y)))
            return false;
        input.click(*view->viewport(), QPoint(int(row->right()) - 80, y));
        return true;
    }

    // Opens a film's card and waits for its player's Play to show.
    void openFilm(const QString& entryId, QPushButton*& play)
    {
        ASSERT_TRUE(clickCard(entryId)) << "the film's card in view";
        ASSERT_TRUE(waitFor(
            [&] { return mediaViewer() && mediaViewer()->filmPlayer() && mediaViewer()->filmPlayer()->view(); },
            "the film's player"));
        play = mediaViewer()->filmPlayer()->findChild<QPushButton*>();
        ASSERT_TRUE(play);
        ASSERT_TRUE(waitFor([&] { return play->isVisible(); }, "the play button shown"));
    }

    ViewerLayer& layer() const { return *static_cast<ViewerLayer*>(screen().layer(MainScreen::Layer::viewer)); }
    MediaViewer* mediaViewer() const { return qobject_cast<MediaViewer*>(layer().viewer()); }
    FileViewer* fileViewer() const { return layer().fileViewer(); }
};

// A sound file's viewer and a film's, closed again and again right after
// the film starts playing, with no sound device on the machine: the window
// stays up, and every player's pipeline has let go before its widget went.
TEST_F(MediaJourney, ClosingSoundAndFilmViewersRoundAfterRoundKeepsTheWindowUp)
{
    const QDir home = QDir::home();
    const QString sound = home.filePath(QStringLiteral("chime.wav"));
    const QString film = home.filePath(QStringLiteral("clip.webm"));
    ASSERT_TRUE(makeWithGStreamer({"audiotestsrc", "num-buffers=40", "!", "wavenc", "!", "filesink",
                                   "location=" + sound}))
        << "gst-launch-1.0 (gstreamer1.0-tools) could not make the sound";
    // A film with a sound track, as films are.
    ASSERT_TRUE(makeWithGStreamer({"webmmux", "name=mux", "!", "filesink", "location=" + film, "videotestsrc",
                                   "num-buffers=75", "!", "video/x-raw,width=320,height=240,framerate=25/1", "!",
                                   "vp8enc", "deadline=1", "!", "mux.", "audiotestsrc", "num-buffers=150", "!",
                                   "audioconvert", "!", "vorbisenc", "!", "mux."}))
        << "gst-launch-1.0 (gstreamer1.0-tools) could not make the film";

    const QString chat = QStringLiteral("bookkeeper");
    openChat(chat);
    const QString soundEntry = send(chat, sound);
    const QString filmEntry = send(chat, film);
    ASSERT_FALSE(soundEntry.isEmpty());
    ASSERT_FALSE(filmEntry.isEmpty());
    const Viewers& viewers = context().viewers();

    for (int round = 0; round < 50; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(clickCard(soundEntry)) << "the sound's card in view";
        ASSERT_TRUE(waitFor([&] { return fileViewer() && fileViewer()->audioPlayer(); }, "the sound's player"));
        // As long as a person takes to see it.
        test::waitUntil([] { return false; }, 300);
        input.chord({"Escape"});
        ASSERT_TRUE(waitFor([&] { return !viewers.shown(); }, "the sound's viewer closed"));

        QPushButton* play = nullptr;
        ASSERT_NO_FATAL_FAILURE(openFilm(filmEntry, play));
        input.click(*play);
        // Closed with × within a second of Play, once the film runs.
        FilmPlayer* player = mediaViewer()->filmPlayer();
        test::waitUntil([&] { return player->view() && player->view()->position() > 0; }, 900);
        ASSERT_TRUE(mediaViewer());
        input.click(*mediaViewer()->closeButton());
        ASSERT_TRUE(waitFor([&] { return !viewers.shown() && !mediaViewer(); }, "the film's viewer closed"));
        test::drainEvents();
    }
    EXPECT_TRUE(window().isVisible());
}

// A sound file plays in the file viewer: Play, and its place moves on.
TEST_F(MediaJourney, AnOggPlaysInTheViewer)
{
    const QString sound = QDir::home().filePath(QStringLiteral("voice note.ogg"));
    ASSERT_TRUE(makeWithGStreamer({"audiotestsrc", "num-buffers=200", "!", "audioconvert", "!", "vorbisenc", "!",
                                   "oggmux", "!", "filesink", "location=" + sound}));
    const QString chat = QStringLiteral("bookkeeper");
    openChat(chat);
    const QString entry = send(chat, sound);
    ASSERT_FALSE(entry.isEmpty());
    ASSERT_TRUE(clickCard(entry));
    ASSERT_TRUE(waitFor([&] { return fileViewer() && fileViewer()->audioPlayer(); }, "the sound's player"));
    QWidget* player = fileViewer()->audioPlayer()->widget();
    QPushButton* play = player->findChild<QPushButton*>();
    QSlider* place = player->findChild<QSlider*>();
    ASSERT_TRUE(play && place);
    ASSERT_TRUE(waitFor([&] { return place->maximum() > 0; }, "the sound's length known"));
    input.click(*play);
    EXPECT_TRUE(waitFor([&] { return fileViewer()->audioPlayer()->playing() && place->value() > 300; }, "the sound playing"));
    input.chord({"Escape"});
    EXPECT_TRUE(waitFor([&] { return !context().viewers().shown(); }, "the viewer closed"));
}

// Holds the window's thread, once, when Qt's video sink first calls on it to
// set up a film's surface, for longer than the sink waits: what a busy
// machine does to a film opened at the wrong moment.
class HoldsTheSinksFirstCall final : public QObject {
public:
    bool held = false;

protected:
    bool eventFilter(QObject* watched, QEvent*) override
    {
        if (!held && qstrcmp(watched->metaObject()->className(), "QGstVideoRenderer") == 0) {
            held = true;
            QThread::msleep(1500);
        }
        return false;
    }
};

// Qt's video sink gives the window's thread a fixed time to set up a film's
// surface when the film's format arrives, and on a busy machine it gives up
// and says so. The film is not lost: the surface starts at the next frame.
// Here the window's thread is held at that moment, as the film opens and as
// it is played, and the film's picture still comes to the screen.
class AFilmRefusedByABusyWindow : public MediaJourney, public ::testing::WithParamInterface<bool> {};

TEST_P(AFilmRefusedByABusyWindow, StillShowsItsPictureWhenPlayed)
{
    const bool heldAtPlay = GetParam();
    const QString film = QDir::home().filePath(QStringLiteral("busy.webm"));
    ASSERT_TRUE(makeTestFilm(film, 100));
    const QString chat = QStringLiteral("bookkeeper");
    openChat(chat);
    const QString entry = send(chat, film);
    ASSERT_FALSE(entry.isEmpty());

    test::ExpectedQtMessage refused(QStringLiteral("^Failed to start video surface due to main thread blocked\\.$"));
    HoldsTheSinksFirstCall hold;
    if (!heldAtPlay)
        qApp->installEventFilter(&hold);
    QPushButton* play = nullptr;
    ASSERT_NO_FATAL_FAILURE(openFilm(entry, play));
    if (heldAtPlay) {
        // The film is open and still; the sink calls again once it plays.
        test::waitUntil([] { return false; }, 1000);
        qApp->installEventFilter(&hold);
    }
    input.click(*play);
    ASSERT_TRUE(waitFor([&] { return refused.seen() > 0; }, "the sink refusing the film while the window was held"));
    qApp->removeEventFilter(&hold);

    FilmPlayerView* view = mediaViewer()->filmPlayer()->view();
    EXPECT_TRUE(waitFor([&] { return view->playing() && view->position() > 1000; }, "the film playing"));
    // The test film's colour bars on the screen, not a black surface.
    QWidget* picture = view->widget();
    const QPoint at = picture->mapToGlobal(QPoint());
    const QImage shown =
        QGuiApplication::primaryScreen()->grabWindow(0, at.x(), at.y(), picture->width(), picture->height() - 40).toImage();
    int coloured = 0;
    for (int y = 0; y < shown.height(); y += 4) {
        for (int x = 0; x < shown.width(); x += 4) {
            const QColor c = shown.pixelColor(x, y);
            coloured += std::max({c.red(), c.green(), c.blue()}) - std::min({c.red(), c.green(), c.blue()}) > 100;
        }
    }
    EXPECT_GT(coloured, shown.width() * shown.height() / 16 / 10) << "the film's picture on the screen";
    input.chord({"Escape"});
    EXPECT_TRUE(waitFor([&] { return !context().viewers().shown(); }, "the viewer closed"));
}

INSTANTIATE_TEST_SUITE_P(OpenedOrPlayed, AFilmRefusedByABusyWindow, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "HeldAtPlay" : "HeldAsItOpens");
                         });

// Escape closes a picture's viewer and a film's, and goes no further: the
// chat under them keeps its state.
class EscapeOverMedia : public MediaJourney, public ::testing::WithParamInterface<const char*> {};

TEST_P(EscapeOverMedia, ClosesTheViewerAndIsConsumed)
{
    const QDir home = QDir::home();
    const QString name = QString::fromLatin1(GetParam());
    const QString path = home.filePath(name);
    if (name.endsWith(u".png")) {
        QImage picture(320, 200, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        ASSERT_TRUE(picture.save(path));
    } else {
        ASSERT_TRUE(makeTestFilm(path, 50));
    }
    const QString chat = QStringLiteral("bookkeeper");
    openChat(chat);
    const QString entry = send(chat, path);
    ASSERT_FALSE(entry.isEmpty());
    ASSERT_TRUE(clickCard(entry));
    const Viewers& viewers = context().viewers();
    ASSERT_TRUE(waitFor([&] { return mediaViewer() && mediaViewer()->placeholderText().isEmpty(); }, "the item shown"));
    if (name.endsWith(u".webm")) {
        // The film's own controls hold the keyboard after a click on Play.
        QPushButton* play = mediaViewer()->filmPlayer()->findChild<QPushButton*>();
        ASSERT_TRUE(play);
        input.click(*play);
    }
    // The key is the viewer's alone: the widget holding the keyboard never
    // hears it.
    QWidget* focus = QApplication::focusWidget();
    ASSERT_TRUE(focus);
    EscapeCounter heard;
    focus->installEventFilter(&heard);
    input.chord({"Escape"});
    EXPECT_TRUE(waitFor([&] { return !viewers.shown() && !mediaViewer(); }, "the viewer closed"));
    EXPECT_EQ(heard.escapes, 0);
    EXPECT_EQ(shownChat(), chat);
}

INSTANTIATE_TEST_SUITE_P(PictureAndFilm, EscapeOverMedia, ::testing::Values("picture.png", "film.webm"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return QString::fromLatin1(info.param).section(u'.', 1).toStdString();
                         });

} // namespace MediaJourneys
