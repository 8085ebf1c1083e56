#pragma once

#include "app/state/Viewers.h"
#include "app/ui/Look.h"
#include "app/viewers/ViewerModels.h"
#include "core/base/CancelToken.h"

#include <QHash>
#include <QImage>
#include <QPixmap>
#include <QPointF>
#include <QSet>
#include <QSizeF>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QScrollArea;

namespace pelmar {

class FilmPlayer;
class FilmStream;
class PointerZoom;
class TemporaryCopy;
class ViewerKeys;
class MediaStage;

// A run of pictures and films over the whole window, one at a time: the
// item large on a stage, a header line, previous and next buttons and a
// strip of thumbnails when there are several, and a close button. Web
// addresses are fetched through the vetted fetch (public https sites only,
// 2xx, capped); every other address is read through the store. Pictures
// zoom about the pointer (wheel, pinch, double click) and pan by dragging;
// films from the agent's computer play from a private temporary copy that
// goes with the viewer, web films as they stream in (a loopback address
// only the player knows; nothing of them is written to disk).
class MediaViewer final : public QWidget {
    Q_OBJECT

public:
    // A film read whole from the agent's computer, at most.
    static constexpr qint64 filmCap = 26214400;
    // A web film streams as it loads, held in memory at most this large,
    // for at most this long, and ends after this much silence.
    static constexpr qint64 filmStreamCap = 512LL * 1024 * 1024;
    static constexpr std::chrono::milliseconds filmStreamTime{30 * 60 * 1000};
    static constexpr std::chrono::milliseconds filmStreamSilence{30000};
    static constexpr qreal maxScale = 4;

    MediaViewer(const ViewerModels& models, QList<MediaItem> items, qsizetype start, QWidget* parent = nullptr);
    ~MediaViewer() override;

    const QList<MediaItem>& items() const { return m_items; }
    qsizetype index() const { return m_index; }
    const MediaItem& currentItem() const;
    static bool isFilm(const MediaItem& item);
    bool currentIsFilm() const;

    void step(qsizetype delta);
    void select(qsizetype position);
    void close();
    bool handleKey(QKeyEvent& key);

    // The box the current item is drawn in, on a stage of `stage`.
    QSizeF fittedSize(QSizeF stage) const;
    // Zoom from the wheel or a pinch, about a point in the viewer's
    // coordinates (the stage's centre without one); false when the current
    // item is a film or not loaded.
    bool zoomBy(qreal factor, std::optional<QPointF> point);
    void zoomTo(qreal target, QPointF anchor, QSizeF stage);
    void clampOffset(QSizeF box, QSizeF stage);
    bool mediaContains(QPointF point, QSizeF box, QSizeF stage) const;
    // The double click: back to rest when zoomed, else 2.5 × at the point.
    void toggleZoom(QPointF point, QSizeF stage);
    // A single click on the stage at a point in its coordinates.
    void singleClick(QPointF point);

    qreal scale() const { return m_scale; }
    QPointF offset() const { return m_offset; }
    QSizeF cell() const { return m_cell; }
    QString headerText() const;
    // "Loading media…", "Couldn't load media", or empty when the item shows.
    QString placeholderText() const;
    bool hasPicture(const QString& url) const { return m_pictures.contains(url); }
    bool hasFailed(const QString& url) const { return m_failed.contains(url); }
    // Where the player reads a film: its private copy's path, or its stream.
    QString filmPath(const QString& url) const { return m_films.value(url).toLocalFile(); }
    QUrl filmLocation(const QString& url) const { return m_films.value(url); }
    // The stream of a web film, while the viewer is open.
    FilmStream* filmStream(const QString& url) const { return m_streams.value(url); }
    // The private folders of the films written so far.
    QStringList temporaryFolders() const;

    QWidget* stage() const;
    QWidget* strip() const;
    QWidget* closeButton() const { return m_close; }
    QWidget* previousButton() const { return m_previous; }
    QWidget* nextButton() const { return m_next; }
    FilmPlayer* filmPlayer() const { return m_film; }
    QLabel* header() const { return m_header; }
    const QImage* picture(const QString& url) const;

    // The stage's rectangle of the current item, zoom and pan applied.
    QRectF mediaRect(QSizeF stage) const;
    // Loads an item unless it is loaded or on its way (the thumbnails ask
    // for theirs as they come into view).
    void load(const MediaItem& item, bool current);

Q_SIGNALS:
    // A load ended (a picture, a film or a failure).
    void loaded(const QString& url);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    friend class MediaStage;
    friend class MediaViewerLoad;

    void stageResized(QSizeF size);
    void refresh();
    void layoutChildren();
    void picturesArrived(const QString& url, const QImage& image);
    void filmArrived(const QString& url, const QByteArray& bytes, const QString& name);
    FilmStream* startStream(const QString& url, const QString& name);
    void filmStreaming(const QString& url);
    void fail(const QString& url);
    void showCurrentFilm();

    ViewerModels m_models;
    QList<MediaItem> m_items;
    qsizetype m_index = 0;
    qreal m_scale = 1;
    QPointF m_offset;
    std::optional<QPointF> m_dragOrigin;
    QHash<QString, QImage> m_pictures;
    QHash<QString, QPixmap> m_pixmaps;
    QHash<QString, QUrl> m_films;
    QHash<QString, FilmStream*> m_streams;
    QSet<QString> m_failed;
    QSet<QString> m_loading;
    QSizeF m_cell;
    Look m_look;
    CancelToken m_closing;
    std::vector<std::unique_ptr<TemporaryCopy>> m_copies;

    MediaStage* m_stage = nullptr;
    QLabel* m_header = nullptr;
    QScrollArea* m_strip = nullptr;
    QWidget* m_stripRow = nullptr;
    QList<QWidget*> m_thumbs;
    QWidget* m_close = nullptr;
    QWidget* m_previous = nullptr;
    QWidget* m_next = nullptr;
    FilmPlayer* m_film = nullptr;
    ViewerKeys* m_keys = nullptr;
    PointerZoom* m_zoom = nullptr;
};

} // namespace pelmar
