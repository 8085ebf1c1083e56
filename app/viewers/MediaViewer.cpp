#include "app/viewers/private/MediaViewer.h"

#include "app/state/Pictures.h"
#include "app/state/ViewHooks.h"
#include "app/state/ViewerKeys.h"
#include "app/ui/Controls.h"
#include "app/ui/Icons.h"
#include "app/ui/Palettes.h"
#include "app/ui/Shadows.h"
#include "app/ui/Theme.h"
#include "app/viewers/FileViewer.h"
#include "app/viewers/private/FilmPlayer.h"
#include "app/viewers/private/FilmStream.h"
#include "app/viewers/private/PointerZoom.h"
#include "core/base/Detach.h"
#include "core/common/L10n.h"
#include "core/store/AppStore.h"
#include "core/viewers/FilePreview.h"

#include <QApplication>
#include <QBuffer>
#include <QEasingCurve>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPromise>
#include <QScrollArea>
#include <QThreadPool>
#include <QVariantAnimation>

#include <QCoroFuture>

#include <cmath>

namespace pelmar {

namespace {

// The round symbol buttons: previous and next (white at 0.92 on a circle of
// white at 0.14), and the close button (white at 0.85, no ground).
class MediaViewerButton final : public HandButton {
public:
    MediaViewerButton(QString symbol, const QString& label, bool round, QWidget* parent)
        : HandButton(parent), m_symbol(std::move(symbol)), m_round(round)
    {
        setToolTip(label);
        setAccessibleName(label);
        setFocusPolicy(Qt::NoFocus);
    }
    Look look;

    QSize sizeHint() const override { return QSize(look.px(m_round ? 28 : 24), look.px(m_round ? 28 : 24)); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (m_round) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(ViewerPalette::buttonDisc());
            painter.drawEllipse(QRectF(rect()));
        }
        const qreal side = look.pt(12);
        const QRectF box(QRectF(rect()).center() - QPointF(side / 2, side / 2), QSizeF(side, side));
        Icons::paint(painter, box, m_symbol, ViewerPalette::buttonSymbol(m_round));
    }

private:
    QString m_symbol;
    bool m_round;
};

// One cell of the thumbnail strip: the picture cropped to a 48-point
// square, or a symbol while it loads and for films; the current one is
// ringed. Asks for its picture when it first paints, so only cells that
// come into view load.
class MediaViewerThumb final : public HandButton {
public:
    MediaViewerThumb(MediaViewer& viewer, qsizetype position, QWidget* parent)
        : HandButton(parent), m_viewer(viewer), m_position(position)
    {
        setFocusPolicy(Qt::NoFocus);
        setAccessibleName(L10n::string("View media %1 of %2").arg(position + 1).arg(viewer.items().size()));
        connect(this, &QAbstractButton::clicked, this, [this] { m_viewer.select(m_position); });
    }
    Look look;

    QSize sizeHint() const override { return QSize(look.px(48), look.px(48)); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const MediaItem& item = m_viewer.items().at(m_position);
        const bool film = MediaViewer::isFilm(item);
        const QImage* picture = film ? nullptr : m_viewer.picture(item.url);
        if (!film && !picture && !m_asked) {
            m_asked = true;
            QTimer::singleShot(0, &m_viewer, [viewer = &m_viewer, item] { viewer->load(item, false); });
        }
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath clip;
        const qreal radius = look.pt(8);
        clip.addRoundedRect(QRectF(rect()), radius, radius);
        painter.fillPath(clip, ViewerPalette::thumbFill());
        if (picture) {
            painter.save();
            painter.setClipPath(clip);
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            const QSizeF cover = QSizeF(picture->size()).scaled(QSizeF(this->size()), Qt::KeepAspectRatioByExpanding);
            painter.drawImage(QRectF(QPointF((width() - cover.width()) / 2, (height() - cover.height()) / 2), cover),
                              *picture);
            painter.restore();
        } else {
            const qreal side = look.pt(14);
            const QRectF box(QRectF(rect()).center() - QPointF(side / 2, side / 2), QSizeF(side, side));
            Icons::paint(painter, box, film ? QStringLiteral("play.fill") : QStringLiteral("photo"),
                         ViewerPalette::thumbSymbol());
        }
        if (m_position == m_viewer.index()) {
            const qreal line = look.pt(2);
            painter.setPen(QPen(ViewerPalette::thumbChosen(), line));
            painter.setBrush(Qt::NoBrush);
            painter.drawRoundedRect(QRectF(rect()).adjusted(line / 2, line / 2, -line / 2, -line / 2), radius - line / 2,
                                    radius - line / 2);
        }
    }

private:
    MediaViewer& m_viewer;
    qsizetype m_position;
    bool m_asked = false;
};

// A soft shadow under a rounded box: black at 0.55, spread 40 and 32 below.
void mediaViewerShadow(QPainter& painter, const QRectF& box, qreal radius, const Look& look)
{
    const int steps = 10;
    Shadows::paintRings(painter, box, radius,
                        RingShadow{steps, look.pt(40), QPointF(0, look.pt(32)), ViewerPalette::shadowRing(steps), true});
}

QCursor mediaViewerZoomOutCursor()
{
    static const QCursor cursor = [] {
        const QPixmap glass = Icons::pixmap(u"minus.magnifyingglass", 20, ViewerPalette::cursorGlass()
, 2.0);
        if (glass.isNull())
            return QCursor(Qt::ArrowCursor);
        // A dark halo keeps the white glass readable on light pictures.
        QPixmap framed(glass.size());
        framed.setDevicePixelRatio(glass.devicePixelRatio());
        framed.fill(Qt::transparent);
        QPainter painter(&framed);
        const QPixmap shade = Icons::pixmap(u"minus.magnifyingglass", 20, ViewerPalette::cursorHalo(), 2.0);
        for (const QPointF shift : {QPointF(-1, 0), QPointF(1, 0), QPointF(0, -1), QPointF(0, 1)})
            painter.drawPixmap(shift, shade);
        painter.drawPixmap(QPointF(0, 0), glass);
        painter.end();
        return QCursor(framed);
    }();
    return cursor;
}

} // namespace

// The stage: the current item, its placeholder, and the pointer's clicks
// and drags.
class MediaStage final : public QWidget {
public:
    explicit MediaStage(MediaViewer& viewer) : QWidget(&viewer), m_viewer(viewer)
    {
        setObjectName(QStringLiteral("mediaStage"));
        setMouseTracking(true);
        m_click.setSingleShot(true);
        connect(&m_click, &QTimer::timeout, this, [this] { m_viewer.singleClick(m_clickAt); });
        m_animation.setDuration(200);
        QEasingCurve curve(QEasingCurve::BezierSpline);
        curve.addCubicBezierSegment(QPointF(0.23, 1), QPointF(0.32, 1), QPointF(1, 1));
        m_animation.setEasingCurve(curve);
        m_animation.setStartValue(0.0);
        m_animation.setEndValue(1.0);
        connect(&m_animation, &QVariantAnimation::valueChanged, this, [this] { update(); });
    }

    // Eases the drawing from the zoom before a double click to the new one.
    void animateFrom(qreal scale, QPointF offset)
    {
        m_fromScale = scale;
        m_fromOffset = offset;
        m_animation.stop();
        m_animation.start();
    }

    void cancelClick() { m_click.stop(); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const Look& look = m_viewer.m_look;
        const MediaItem& item = m_viewer.currentItem();
        const QSizeF stage = size();
        const QSizeF box = m_viewer.fittedSize(stage);
        const qreal radius = look.pt(12);
        if (m_viewer.currentIsFilm() && m_viewer.m_films.contains(item.url)) {
            const QRectF at((stage.width() - box.width()) / 2, (stage.height() - box.height()) / 2, box.width(),
                            box.height());
            mediaViewerShadow(painter, at, radius, look);
            return;
        }
        if (!m_viewer.currentIsFilm() && m_viewer.m_pictures.contains(item.url)) {
            qreal scale = m_viewer.m_scale;
            QPointF offset = m_viewer.m_offset;
            if (m_animation.state() == QAbstractAnimation::Running) {
                const qreal t = m_animation.currentValue().toReal();
                scale = m_fromScale + (scale - m_fromScale) * t;
                offset = m_fromOffset + (offset - m_fromOffset) * t;
            }
            painter.translate(QPointF(stage.width() / 2, stage.height() / 2) + offset);
            painter.scale(scale, scale);
            const QRectF at(-box.width() / 2, -box.height() / 2, box.width(), box.height());
            mediaViewerShadow(painter, at, radius, look);
            QPainterPath clip;
            clip.addRoundedRect(at, radius, radius);
            painter.setClipPath(clip);
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            auto pixmap = m_viewer.m_pixmaps.find(item.url);
            if (pixmap == m_viewer.m_pixmaps.end())
                pixmap = m_viewer.m_pixmaps.insert(item.url, QPixmap::fromImage(m_viewer.m_pictures.value(item.url)));
            painter.drawPixmap(at, *pixmap, QRectF(pixmap->rect()));
            return;
        }
        const QString text = m_viewer.placeholderText();
        const QFont font = look.font(13);
        const QFontMetricsF metrics(font);
        const QSizeF pill(metrics.horizontalAdvance(text) + look.pt(28), metrics.height() + look.pt(20));
        const QRectF at(QPointF((stage.width() - pill.width()) / 2, (stage.height() - pill.height()) / 2), pill);
        painter.setPen(Qt::NoPen);
        painter.setBrush(ViewerPalette::noteFill());
        painter.drawRoundedRect(at, look.pt(10), look.pt(10));
        painter.setFont(font);
        painter.setPen(ViewerPalette::noteText());
        painter.drawText(at, Qt::AlignCenter, text);
    }

    void resizeEvent(QResizeEvent*) override { m_viewer.stageResized(size()); }

    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() != Qt::LeftButton)
            return;
        m_pressAt = event->position();
        m_dragging = false;
    }

    void mouseMoveEvent(QMouseEvent* event) override
    {
        if (event->buttons() & Qt::LeftButton && !m_swallowRelease) {
            const QPointF moved = event->position() - m_pressAt;
            if (!m_dragging && std::hypot(moved.x(), moved.y()) >= m_viewer.m_look.pt(4))
                m_dragging = true;
            if (m_dragging && m_viewer.m_scale > 1) {
                if (!m_viewer.m_dragOrigin)
                    m_viewer.m_dragOrigin = m_viewer.m_offset;
                m_viewer.m_offset = *m_viewer.m_dragOrigin + moved;
                m_viewer.clampOffset(m_viewer.fittedSize(size()), size());
                update();
            }
        }
        updateCursor(event->position());
    }

    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (event->button() != Qt::LeftButton)
            return;
        if (m_swallowRelease) {
            m_swallowRelease = false;
            return;
        }
        if (m_dragging) {
            m_dragging = false;
            m_viewer.m_dragOrigin.reset();
            updateCursor(event->position());
            return;
        }
        // A single click waits to see whether a double click follows.
        m_clickAt = event->position();
        m_click.start(QApplication::doubleClickInterval());
    }

    void mouseDoubleClickEvent(QMouseEvent* event) override
    {
        if (event->button() != Qt::LeftButton)
            return;
        m_click.stop();
        m_swallowRelease = true;
        m_viewer.toggleZoom(event->position(), size());
        updateCursor(event->position());
    }

private:
    void updateCursor(QPointF at)
    {
        const bool onPicture = !m_viewer.currentIsFilm() && m_viewer.m_pictures.contains(m_viewer.currentItem().url)
                               && m_viewer.mediaContains(at, m_viewer.fittedSize(size()), size());
        if (!onPicture)
            unsetCursor();
        else if (m_viewer.m_scale > 1)
            setCursor(m_dragging ? Qt::ClosedHandCursor : Qt::OpenHandCursor);
        else
            setCursor(mediaViewerZoomOutCursor());
    }

    MediaViewer& m_viewer;
    QTimer m_click;
    QPointF m_clickAt;
    QPointF m_pressAt;
    bool m_dragging = false;
    bool m_swallowRelease = false;
    QVariantAnimation m_animation;
    qreal m_fromScale = 1;
    QPointF m_fromOffset;
};

// The loads: pictures through the window's pictures (kept ones at once),
// films from the agent's computer through the store, web films streamed;
// what arrives goes back to the viewer if it is still there.
class MediaViewerLoad {
public:
    static QCoro::Task<> run(QPointer<MediaViewer> viewer, Pictures* pictures, AppStore* store, MediaItem item,
                             bool film, CancelToken token)
    {
        std::optional<QByteArray> bytes;
        const QUrl parsed(item.url, QUrl::StrictMode);
        if (film && item.url.startsWith(u"https://") && parsed.isValid()) {
            co_await stream(viewer, pictures, item, parsed, token);
            co_return;
        }
        if (film) {
            if (!item.url.startsWith(u"https://")) {
                auto reading = store->readPreview(item.url, item.agentId);
                const AppStore::PreviewRead read = co_await std::move(reading);
                if (read.kind == AppStore::PreviewRead::Kind::ready && read.data.size() <= MediaViewer::filmCap)
                    bytes = read.data;
            }
        } else if (const std::optional<QByteArray> kept = pictures->bytes(Pictures::keyOf(item.url, item.agentId))) {
            bytes = kept;
        } else {
            auto fetching = pictures->fetch(
                Pictures::Ask{item.url, item.agentId, Pictures::chatBudget, Pictures::From::webOrAgent, true}, token);
            bytes = co_await std::move(fetching);
        }
        if (!viewer)
            co_return;
        if (!bytes) {
            viewer->fail(item.url);
            co_return;
        }
        if (film) {
            viewer->filmArrived(item.url, *bytes, item.name.value_or(FilePreview::fileName(item.url)));
            co_return;
        }
        auto promise = std::make_shared<QPromise<QImage>>();
        promise->start();
        QFuture<QImage> future = promise->future();
        QThreadPool::globalInstance()->start([promise, data = *bytes] {
            promise->addResult(Pictures::decode(data).value_or(QImage()));
            promise->finish();
        });
        co_await future;
        if (!viewer)
            co_return;
        const QImage image = future.resultCount() > 0 ? future.result() : QImage();
        if (image.isNull())
            viewer->fail(item.url);
        else
            viewer->picturesArrived(item.url, image);
    }

    // A web film: the vetted fetch feeds its stream piece by piece, and the
    // player starts once the server answered 2xx; a failure before that is
    // "Couldn't load media", one after it ends the film where it got to.
    static QCoro::Task<> stream(QPointer<MediaViewer> viewer, Pictures* pictures, MediaItem item, QUrl url,
                                CancelToken token)
    {
        const QPointer<FilmStream> film = viewer->startStream(item.url, item.name.value_or(FilePreview::fileName(item.url)));
        bool playing = false;
        LinkMetadataReader::Stream stream;
        stream.cap = MediaViewer::filmStreamCap;
        stream.whole = MediaViewer::filmStreamTime;
        stream.silence = MediaViewer::filmStreamSilence;
        stream.head = [&](const LinkMetadataReader::Page& head, qint64 length) {
            if (head.status < 200 || head.status > 299 || !film || !viewer)
                return false;
            film->setLength(length);
            playing = true;
            viewer->filmStreaming(item.url);
            return true;
        };
        stream.piece = [&](const QByteArray& piece) {
            if (film)
                film->append(piece);
        };
        try {
            auto fetching = pictures->stream(url, QStringLiteral("video/*"), std::move(stream), token);
            co_await std::move(fetching);
        } catch (...) {
        }
        if (film)
            film->finish();
        if (viewer && (!playing || !film || film->received() == 0)) {
            // Nothing came: no player waits on an empty stream.
            viewer->m_films.remove(item.url);
            viewer->fail(item.url);
        }
    }
};

MediaViewer::MediaViewer(const ViewerModels& models, QList<MediaItem> items, qsizetype start, QWidget* parent)
    : QWidget(parent), m_models(models), m_items(std::move(items))
{
    setObjectName(QStringLiteral("mediaViewer"));
    const qsizetype n = m_items.size();
    m_index = n > 0 ? ((start % n) + n) % n : 0;
    m_look = models.theme.look();

    m_stage = new MediaStage(*this);
    m_header = new QLabel(this);
    m_header->setObjectName(QStringLiteral("mediaHeader"));
    m_header->setAlignment(Qt::AlignCenter);
    m_header->setTextFormat(Qt::PlainText);
    m_header->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* close = new MediaViewerButton(QStringLiteral("xmark"), L10n::string("Close media preview"), false, this);
    connect(close, &QAbstractButton::clicked, this, &MediaViewer::close);
    m_close = close;
    if (n >= 2) {
        auto* previous = new MediaViewerButton(QStringLiteral("chevron.left"), L10n::string("Previous media"), true,
                                               m_stage);
        auto* next = new MediaViewerButton(QStringLiteral("chevron.right"), L10n::string("Next media"), true, m_stage);
        connect(previous, &QAbstractButton::clicked, this, [this] { step(-1); });
        connect(next, &QAbstractButton::clicked, this, [this] { step(1); });
        m_previous = previous;
        m_next = next;
        m_strip = new QScrollArea(this);
        m_strip->setObjectName(QStringLiteral("mediaStrip"));
        m_strip->setFrameShape(QFrame::NoFrame);
        m_strip->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_strip->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_strip->setAlignment(Qt::AlignCenter);
        m_strip->viewport()->setAutoFillBackground(false);
        m_strip->setStyleSheet(QStringLiteral("background: transparent;"));
        m_stripRow = new QWidget;
        auto* row = new QHBoxLayout(m_stripRow);
        for (qsizetype i = 0; i < n; ++i) {
            auto* thumb = new MediaViewerThumb(*this, i, m_stripRow);
            m_thumbs.append(thumb);
            row->addWidget(thumb);
        }
        m_strip->setWidget(m_stripRow);
    }

    m_keys = new ViewerKeys(models.locks, this, false, [this](QKeyEvent& key) { return handleKey(key); });
    m_zoom = new PointerZoom(models.flags, this,
                             [this](qreal factor, std::optional<QPointF> point) { return zoomBy(factor, point); });
    followLook(models.theme, this, [this](const Look& look) {
        m_look = look;
        m_header->setFont(look.font(13));
        QPalette palette = m_header->palette();
        palette.setColor(QPalette::WindowText, ViewerPalette::caption());
        m_header->setPalette(palette);
        // (The buttons share HandButton's meta-object: found by hand, not by
        // findChildren.)
        for (QWidget* widget : {m_close, m_previous, m_next}) {
            if (auto* button = static_cast<MediaViewerButton*>(widget)) {
                button->look = look;
                button->setFixedSize(button->sizeHint());
            }
        }
        if (m_stripRow) {
            for (QWidget* cell : std::as_const(m_thumbs)) {
                auto* thumb = static_cast<MediaViewerThumb*>(cell);
                thumb->look = look;
                thumb->setFixedSize(thumb->sizeHint());
            }
            auto* row = static_cast<QHBoxLayout*>(m_stripRow->layout());
            row->setSpacing(look.px(8));
            row->setContentsMargins(look.px(8), look.px(8), look.px(8), look.px(8));
            m_stripRow->adjustSize();
        }
        layoutChildren();
        update();
    });
    refresh();
    if (n > 0)
        load(currentItem(), true);
}

MediaViewer::~MediaViewer()
{
    m_closing.cancel();
    // The player lets go of its file before the folders go.
    delete m_film;
    m_film = nullptr;
    m_copies.clear();
}

const MediaItem& MediaViewer::currentItem() const
{
    static const MediaItem none;
    if (m_items.isEmpty())
        return none;
    return m_items.at(std::min(m_index, m_items.size() - 1));
}

bool MediaViewer::isFilm(const MediaItem& item)
{
    const QString name = item.name ? *item.name : FilePreview::fileName(item.url);
    return FilePreview::kind(name) == FilePreview::Kind::video;
}

bool MediaViewer::currentIsFilm() const
{
    return !m_items.isEmpty() && isFilm(currentItem());
}

const QImage* MediaViewer::picture(const QString& url) const
{
    const auto found = m_pictures.constFind(url);
    return found == m_pictures.cend() ? nullptr : &*found;
}

void MediaViewer::step(qsizetype delta)
{
    const qsizetype n = m_items.size();
    if (n == 0)
        return;
    const qsizetype next = (((m_index + delta) % n) + n) % n;
    if (next == m_index)
        return;
    m_scale = 1;
    m_offset = QPointF();
    m_index = next;
    m_stage->cancelClick();
    // A load of the item left runs on: its bytes are kept for when it shows
    // again.
    load(currentItem(), true);
    refresh();
}

void MediaViewer::select(qsizetype position)
{
    step(position - m_index);
}

void MediaViewer::close()
{
    m_models.viewers.setShown(std::nullopt);
}

bool MediaViewer::handleKey(QKeyEvent& key)
{
    // The keys come first as the window's shortcut check, where the answer
    // is decided for the press that follows: a key used there is the
    // viewer's alone.
    if (key.type() != QEvent::KeyPress && key.type() != QEvent::ShortcutOverride)
        return false;
    switch (key.key()) {
    case Qt::Key_Right:
        if (m_items.size() < 2)
            return false;
        step(1);
        return true;
    case Qt::Key_Left:
        if (m_items.size() < 2)
            return false;
        step(-1);
        return true;
    case Qt::Key_Escape:
        close();
        return true;
    default:
        return false;
    }
}

QSizeF MediaViewer::fittedSize(QSizeF stage) const
{
    QSizeF natural(16, 9);
    const bool film = currentIsFilm();
    if (!film) {
        if (const QImage* image = picture(currentItem().url)) {
            natural = image->size();
            if (natural.width() <= 0 || natural.height() <= 0)
                return QSizeF(0, 0);
        }
    }
    const qreal width = stage.width();
    const qreal maxWidth = std::min({width, m_look.pt(1400), 0.95 * (width + m_look.pt(64))});
    qreal s = std::min(stage.height() / natural.height(), maxWidth / natural.width());
    if (!film)
        s = std::min<qreal>(s, 1);
    // Halves away from zero.
    return QSizeF(std::round(natural.width() * s), std::round(natural.height() * s));
}

bool MediaViewer::zoomBy(qreal factor, std::optional<QPointF> point)
{
    if (m_items.isEmpty() || currentIsFilm() || !m_pictures.contains(currentItem().url))
        return false;
    const QPointF anchor = point ? *point - QPointF(m_stage->pos())
                                 : QPointF(m_cell.width() / 2, m_cell.height() / 2);
    zoomTo(factor * m_scale, anchor, m_cell);
    return true;
}

void MediaViewer::zoomTo(qreal target, QPointF anchor, QSizeF stage)
{
    const qreal next = std::min(std::max(target, qreal(1)), maxScale);
    if (next == m_scale)
        return;
    m_offset.rx() += (anchor.x() - stage.width() / 2 - m_offset.x()) / m_scale * (m_scale - next);
    m_offset.ry() += (anchor.y() - stage.height() / 2 - m_offset.y()) / m_scale * (m_scale - next);
    m_scale = next;
    if (m_scale <= 1)
        m_offset = QPointF();
    clampOffset(fittedSize(stage), stage);
    m_stage->update();
}

void MediaViewer::clampOffset(QSizeF box, QSizeF stage)
{
    const qreal limitX = std::max((box.width() * m_scale - stage.width()) / 2, qreal(0));
    const qreal limitY = std::max((box.height() * m_scale - stage.height()) / 2, qreal(0));
    m_offset.setX(std::min(std::max(m_offset.x(), -limitX), limitX));
    m_offset.setY(std::min(std::max(m_offset.y(), -limitY), limitY));
}

QRectF MediaViewer::mediaRect(QSizeF stage) const
{
    const QSizeF box = fittedSize(stage);
    return QRectF((stage.width() - box.width() * m_scale) / 2 + m_offset.x(),
                  (stage.height() - box.height() * m_scale) / 2 + m_offset.y(), box.width() * m_scale,
                  box.height() * m_scale);
}

bool MediaViewer::mediaContains(QPointF point, QSizeF box, QSizeF stage) const
{
    const qreal left = (stage.width() - box.width() * m_scale) / 2 + m_offset.x();
    const qreal top = (stage.height() - box.height() * m_scale) / 2 + m_offset.y();
    return point.x() >= left && point.y() >= top && point.x() < left + box.width() * m_scale
           && point.y() < top + box.height() * m_scale;
}

void MediaViewer::toggleZoom(QPointF point, QSizeF stage)
{
    if (m_items.isEmpty() || currentIsFilm() || !mediaContains(point, fittedSize(stage), stage))
        return;
    const qreal fromScale = m_scale;
    const QPointF fromOffset = m_offset;
    if (m_scale > 1) {
        m_scale = 1;
        m_offset = QPointF();
    } else {
        zoomTo(2.5, point, stage);
    }
    if (!m_models.theme.reduceMotion())
        m_stage->animateFrom(fromScale, fromOffset);
    m_stage->update();
}

void MediaViewer::singleClick(QPointF point)
{
    if (m_items.isEmpty()) {
        close();
        return;
    }
    const QSizeF stage = m_stage->size();
    if (mediaContains(point, fittedSize(stage), stage) && (currentIsFilm() || m_scale > 1))
        return;
    close();
}

QString MediaViewer::headerText() const
{
    if (m_items.isEmpty())
        return {};
    const MediaItem& item = currentItem();
    return FilePreview::mediaTitle(item.caption, item.name, item.url, m_index, m_items.size());
}

QString MediaViewer::placeholderText() const
{
    if (m_items.isEmpty())
        return {};
    const MediaItem& item = currentItem();
    if (currentIsFilm() ? m_films.contains(item.url) : m_pictures.contains(item.url))
        return {};
    return m_failed.contains(item.url) ? L10n::string("Couldn't load media") : L10n::string("Loading media…");
}

QStringList MediaViewer::temporaryFolders() const
{
    QStringList folders;
    for (const auto& copy : m_copies)
        folders.append(copy->folder());
    return folders;
}

QWidget* MediaViewer::stage() const
{
    return m_stage;
}

QWidget* MediaViewer::strip() const
{
    return m_strip;
}

void MediaViewer::load(const MediaItem& item, bool current)
{
    const bool film = isFilm(item);
    if (film ? m_films.contains(item.url) : m_pictures.contains(item.url))
        return;
    if (m_loading.contains(item.url))
        return;
    m_loading.insert(item.url);
    Q_UNUSED(current);
    runDetached(MediaViewerLoad::run(QPointer<MediaViewer>(this), &m_models.pictures, &m_models.store, item,
                                     film, m_closing));
}

void MediaViewer::fail(const QString& url)
{
    m_loading.remove(url);
    m_failed.insert(url);
    refresh();
    Q_EMIT loaded(url);
}

void MediaViewer::picturesArrived(const QString& url, const QImage& image)
{
    m_loading.remove(url);
    m_pictures.insert(url, image);
    m_pixmaps.remove(url);
    refresh();
    Q_EMIT loaded(url);
}

void MediaViewer::filmArrived(const QString& url, const QByteArray& bytes, const QString& name)
{
    m_loading.remove(url);
    auto copy = std::make_unique<TemporaryCopy>();
    const QString path = copy->write(bytes, name);
    if (path.isEmpty()) {
        fail(url);
        return;
    }
    m_copies.push_back(std::move(copy));
    m_films.insert(url, QUrl::fromLocalFile(path));
    refresh();
    Q_EMIT loaded(url);
}

FilmStream* MediaViewer::startStream(const QString& url, const QString& name)
{
    delete m_streams.take(url);
    auto* stream = new FilmStream(name, this);
    m_streams.insert(url, stream);
    return stream;
}

void MediaViewer::filmStreaming(const QString& url)
{
    FilmStream* stream = m_streams.value(url);
    if (!stream || stream->url().isEmpty()) {
        fail(url);
        return;
    }
    m_loading.remove(url);
    m_films.insert(url, stream->url());
    refresh();
    Q_EMIT loaded(url);
}

void MediaViewer::showCurrentFilm()
{
    const bool showsFilm = currentIsFilm() && m_films.contains(currentItem().url);
    if (!showsFilm) {
        if (m_film) {
            m_film->pause();
            m_film->hide();
        }
        return;
    }
    const QUrl location = m_films.value(currentItem().url);
    if (!m_film)
        m_film = new FilmPlayer(location, m_models.hooks.filmPlayers, m_stage);
    else
        m_film->setUrl(location);
    const QSizeF stage = m_stage->size();
    const QSizeF box = fittedSize(stage);
    m_film->setGeometry(QRectF((stage.width() - box.width()) / 2, (stage.height() - box.height()) / 2, box.width(),
                               box.height())
                            .toRect());
    m_film->show();
    m_film->lower();
}

void MediaViewer::refresh()
{
    const qsizetype n = m_items.size();
    m_header->setText(headerText());
    setAccessibleName(n < 2 ? L10n::string("Media preview")
                            : L10n::string("Media %1 of %2").arg(m_index + 1).arg(n));
    showCurrentFilm();
    if (m_stripRow)
        m_stripRow->update();
    m_stage->update();
}

void MediaViewer::stageResized(QSizeF size)
{
    m_cell = size;
    clampOffset(fittedSize(size), size);
    showCurrentFilm();
    if (m_previous && m_next) {
        const int side = m_previous->width();
        const int y = qRound((size.height() - side) / 2);
        m_previous->move(m_look.px(24), y);
        m_next->move(qRound(size.width()) - m_look.px(24) - side, y);
        m_previous->raise();
        m_next->raise();
    }
}

void MediaViewer::layoutChildren()
{
    const int pad = m_look.px(32);
    const int spacing = m_look.px(12);
    const int headerHeight = m_look.px(18);
    const int stripHeight = m_stripRow ? m_stripRow->sizeHint().height() : 0;
    const int width = std::max(0, this->width() - 2 * pad);
    const int stageHeight =
        std::max(0, height() - 2 * pad - headerHeight - spacing - (m_strip ? spacing + stripHeight : 0));
    m_stage->setGeometry(pad, pad, width, stageHeight);
    m_header->setGeometry(pad, pad + stageHeight + spacing, width, headerHeight);
    if (m_strip)
        m_strip->setGeometry(pad, m_header->geometry().bottom() + 1 + spacing, width, stripHeight);
    m_close->move(this->width() - m_look.px(8) - m_close->width(), m_look.px(10));
    m_close->raise();
}

void MediaViewer::paintEvent(QPaintEvent*)
{
    QPainter(this).fillRect(rect(), ViewerPalette::backdrop());
}

void MediaViewer::resizeEvent(QResizeEvent*)
{
    layoutChildren();
}

void MediaViewer::mousePressEvent(QMouseEvent* event)
{
    // The backdrop: a click beside everything closes.
    if (event->button() == Qt::LeftButton)
        close();
}

} // namespace pelmar

#include "private/moc_MediaViewer.cpp"
