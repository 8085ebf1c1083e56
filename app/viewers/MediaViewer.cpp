#include "app/viewers/private/MediaViewer.h"

#include "app/state/ViewHooks.h"
#include "app/state/ViewerKeys.h"
#include "app/ui/Controls.h"
#include "app/ui/Icons.h"
#include "app/ui/Palettes.h"
#include "app/ui/Theme.h"
#include "app/viewers/FileViewer.h"
#include "app/viewers/private/FilmPlayer.h"
#include "app/viewers/private/MediaStage.h"
#include "app/viewers/private/PointerZoom.h"
#include "core/common/L10n.h"
#include "core/viewers/FilePreview.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>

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

} // namespace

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
