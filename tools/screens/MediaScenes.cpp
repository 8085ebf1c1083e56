/*
 * Builds two demo scenes for pictures: a media viewer holding three painted landscapes, and a link
 * card whose preview comes from a cache file seeded on disk. The images are painted in code, so no
 * picture files are needed. Each scene puts its data in place first, then brings up the widget,
 * and then waits with a time limit until the pictures or the preview have arrived.
 */
#include "Scenes.h"

#include "app/render/BubbleParts.h"
#include "app/shell/MainWindow.h"
#include "app/shell/AppContext.h"
#include "app/state/DesktopSession.h"
#include "app/state/Viewers.h"
#include "app/ui/Theme.h"
#include "app/viewers/private/MediaViewer.h"
#include "core/base/Detach.h"
#include "core/requests/LinkMetadataReader.h"
#include "core/store/ChatBook.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QStandardPaths>
#include <QThread>
#include <QWidget>

namespace pelmar::screens {

namespace {

using namespace std::chrono_literals;

// Polls the condition until it holds or the limit has passed. The limit counts real time, not
// stage time, and running out of it is silent: the scene goes on with what is there. A condition
// that already holds skips the loop.
void mediaScenesWait(Stage& s, const std::function<bool()>& done, int ms = 8000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < ms) {
        // Three things move per round: stage time, queued Qt events, and, through the sleep, other
        // threads. Without the sleep the loop would spin whenever the event queue is empty.
        s.advance(20ms);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    s.settle();
}

// A painted landscape: sky, sun, hills, in one of three moods.
QByteArray mediaScenesPicture(int mood, QSize size, const char* format = "PNG")
{
    // A new QImage holds undefined pixels; the sky fill below covers them all. The mood indexes
    // the colour arrays unchecked, so it must be 0, 1 or 2.
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor skies[][2] = {{QColor(255, 196, 140), QColor(120, 150, 220)},
                               {QColor(40, 60, 120), QColor(230, 140, 120)},
                               {QColor(170, 220, 240), QColor(240, 250, 255)}};
    QLinearGradient sky(0, 0, 0, size.height());
    // The second colour of a pair is the top of the sky, the first the bottom: mood 0 runs from
    // blue down to orange.
    sky.setColorAt(0, skies[mood][1]);
    sky.setColorAt(1, skies[mood][0]);
    painter.fillRect(image.rect(), sky);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 236, 170));
    // The sun moves right with the mood: its centre is at 30, 50 or 70 percent of the width.
    painter.drawEllipse(QPointF(size.width() * (0.3 + 0.2 * mood), size.height() * 0.35), size.height() * 0.09,
                        size.height() * 0.09);
    const QColor hills[] = {QColor(70, 110, 90), QColor(40, 70, 60), QColor(90, 140, 100)};
    for (int layer = 0; layer < 2; ++layer) {
        QPainterPath hill;
        hill.moveTo(0, size.height());
        // The step is an integer division, so the width must be at least 12 or x would never grow.
        // A width of 64 gives steps of 5, with the last point at 60; the line to the bottom corner
        // covers the rest.
        for (int x = 0; x <= size.width(); x += size.width() / 12)
            hill.lineTo(x, size.height() * (0.62 + 0.1 * layer) + std::sin(x * 0.01 + mood + layer) * size.height() * 0.06);
        hill.lineTo(size.width(), size.height());
        painter.setBrush(layer == 0 ? hills[mood].lighter(130) : hills[mood]);
        painter.drawPath(hill);
    }
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    image.save(&buffer, format);
    return bytes;
}

// A chat-like ground with a link card, its preview read from a cache file.
class MediaScenesCard final : public QWidget {
public:
    MediaScenesCard(AppContext& context, QUrl link, QWidget* parent) : QWidget(parent), m_context(context), m_link(link)
    {
        // A preview may arrive after the first paint, so each change asks for a repaint. With this
        // widget as the receiver, the connection ends when the widget is destroyed.
        connect(&LinkCardView::Previews::shared(), &LinkCardView::Previews::changed, this, [this] { update(); });
    }

    // Makes the same lookup as paintEvent, so once this is true the next paint takes the branch
    // with the preview.
    bool ready() const { return LinkCardView::Previews::shared().preview(m_link).has_value(); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const Look look = m_context.theme().look();
        painter.fillRect(rect(), look.ground(1));
        const auto preview = LinkCardView::Previews::shared().preview(m_link);
        const QRectF box(look.pt(24), look.pt(24), look.pt(360), look.pt(LinkCardView::height));
        if (preview)
            LinkCardView::paint(painter, box, m_link, preview->title, preview->icon, look, preview->picture);
        else
            LinkCardView::paint(painter, box, m_link, std::nullopt, std::nullopt, look);
        // The second card gets neither title nor icon, so the bare look stands below the filled
        // one.
        const QRectF plain(look.pt(24), box.bottom() + look.pt(16), look.pt(360), look.pt(LinkCardView::height));
        LinkCardView::paint(painter, plain, QUrl(QStringLiteral("https://unread.example/notes")), std::nullopt,
                            std::nullopt, look);
    }

private:
    AppContext& m_context;
    QUrl m_link;
};

} // namespace

QList<Scene> mediaScenes()
{
    return {
        {"media-viewer", [](Stage& s) {
             // The session start runs detached; the stage time after it lets it get going before
             // the chats are used.
             runDetached(s.context().session().start());
             s.advance(500ms);
             QList<MediaItem> items;
             const QSize sizes[] = {QSize(1600, 1000), QSize(900, 1200), QSize(1400, 800)};
             const char* captions[] = {"Harbour at dawn", "Lighthouse", "Dunes"};
             // The index picks mood, size and caption alike, so the three lists must keep the same
             // length.
             for (int i = 0; i < 3; ++i) {
                 const QString url = QStringLiteral("file:///home/agent/photos/%1.png").arg(i + 1);
                 s.context().chats().keepSentFile({url}, mediaScenesPicture(i, sizes[i]));
                 items.append(MediaItem{url, QStringLiteral("demo"), QString::fromLatin1(captions[i]), std::nullopt});
             }
             // The pictures are handed to the chat store first, under the same URLs that the items
             // carry.
             s.context().viewers().setShown(Viewers::Shown::mediaFrom(items, 0));
             s.settle();
             // Looked up only after the settle, once the shown state has had time to take effect.
             // Without a viewer the scene ends here with no wait.
             auto* viewer = s.window().findChild<MediaViewer*>();
             if (viewer)
                 mediaScenesWait(s, [viewer, items] {
                     for (const MediaItem& item : items)
                         if (!viewer->hasPicture(item.url))
                             return false;
                     return true;
                 });
         }, {}},
        {"media-link-card", [](Stage& s) {
             // The shared reader reads its disk cache: one fresh entry is
             // seeded there, so the card shows without any network.
             static const QString folder =
                 QDir::tempPath() + QStringLiteral("/pelmar-screens-link-cache-") + QString::number(QCoreApplication::applicationPid());
             // A static initialiser runs once per process, so showing the scene again doesn't
             // configure the shared reader twice. It comes before the card, which is the first
             // here to ask for a preview.
             static const bool configured = [] {
                 LinkMetadataReader::Options options;
                 options.cacheDir = folder;
                 LinkMetadataReader::configureShared(options);
                 return true;
             }();
             Q_UNUSED(configured);
             const QString address = QStringLiteral("https://tides.example/harbour-at-dawn");
             LinkMetadata metadata;
             metadata.url = address;
             metadata.canonicalUrl = address;
             metadata.title = QStringLiteral("The harbour at dawn: boats, gulls and fog");
             metadata.description = QStringLiteral("A morning on the quay.");
             metadata.siteName = QStringLiteral("Tides");
             metadata.hostname = QStringLiteral("tides.example");
             metadata.image = mediaScenesPicture(0, QSize(480, 300), "JPEG");
             metadata.favicon = mediaScenesPicture(2, QSize(64, 64));
             // Stamped with the real clock, not the stage's, so the entry is new at each run.
             metadata.fetchedAt = double(QDateTime::currentMSecsSinceEpoch());
             // QFile doesn't create missing folders, so the folder has to exist before the open.
             QDir().mkpath(folder);
             QFile file(QDir(folder).filePath(LinkMetadataReader::cacheFileName(address)));
             if (file.open(QIODevice::WriteOnly))
                 file.write(QJsonDocument(QJsonObject{{QStringLiteral("metadata"), metadata.toJson()},
                                                      {QStringLiteral("cacheVersion"), LinkMetadataReader::cacheVersion}})
                                .toJson(QJsonDocument::Compact));
             // Closing flushes the entry to disk before the card asks for it.
             file.close();
             auto* card = new MediaScenesCard(s.context(), QUrl(address), &s.window());
             card->setObjectName(QStringLiteral("mediaScenesCard"));
             card->resize(420, 190);
             card->show();
             // The preview arrives on its own time; the update and settle after the wait make sure
             // that it's also painted.
             mediaScenesWait(s, [card] { return card->ready(); });
             card->update();
             s.settle();
         }, [](Stage& s) -> QWidget* { return s.window().findChild<QWidget*>(QStringLiteral("mediaScenesCard")); }},
    };
}

} // namespace pelmar::screens
