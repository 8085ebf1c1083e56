#pragma once

#include "app/render/Drawing.h"

#include <QImage>
#include <QJsonValue>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <memory>

class QTimer;

namespace pelmar {

class DrawingWeb;
class Viewers;

// A click on a diagram: the full-window diagram viewer shows its source.
void openDiagramFullScreen(Viewers& viewers, const QString& source);
// The accessibility label and help of a diagram.
QString openDiagramLabel();
// Whether a picture shows anything (a page still loading is transparent).
bool drawingInked(const QImage& image);

// One web view that draws a diagram or maths for a hole in a painted
// message. The page comes from the application's own "pelmar-drawing"
// scheme (Mermaid and KaTeX from the files installed beside the binary);
// the drawing itself goes in as escaped data. The page may not navigate,
// open windows or reach anything outside its scheme; wheel events go on
// to the widget under it (the transcript). The web engine itself lives in
// the web module and loads with the first drawing; without the module a
// drawing fails at once, and its text shows instead.
//
// The transcript (and the exchange view and the Markdown page) keeps a
// `DrawingPool` of four through its `DrawingSlots`, which hand a view to
// each drawing in view that has no picture yet; once the page has drawn
// and held still, its picture paints in the message and the view moves on.
class DrawingView final : public QWidget {
    Q_OBJECT

public:
    explicit DrawingView(QWidget* parent = nullptr);
    ~DrawingView() override;

    // Loads the drawing's page unless it shows it already.
    void showDrawing(const Drawing& drawing, bool dark);
    const Drawing& drawing() const { return m_drawing; }
    bool dark() const { return m_dark; }
    // CSS pixels per pixel (the look's zoom), so the page's pixels are
    // points.
    void setZoom(qreal zoom);
    qreal zoom() const { return m_zoom; }
    // The height last reported (points), 20 until the first report.
    qreal reportedHeight() const { return m_height; }
    bool failed() const { return m_failed; }
    // The page as drawn now.
    QImage grabImage();

    // Runs a script in the shown page (tests read the page this way).
    void runScript(const QString& script, std::function<void(const QVariant&)> done);

Q_SIGNALS:
    void heightChanged(qreal height);
    void drawingFailed();
    void loaded(bool ok);
    // The page has drawn and held still: its picture at the view's size.
    void drawn(const QImage& picture);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void watchSettling();
    void checkSettled();
    void fail();

    std::unique_ptr<DrawingWeb> m_web;
    Drawing m_drawing;
    bool m_dark = false;
    bool m_loadedOnce = false;
    bool m_pageLoaded = false;
    bool m_reported = false;
    qreal m_height = 20;
    qreal m_zoom = 1;
    bool m_failed = false;
    QTimer* m_settle = nullptr;
    QTimer* m_silence = nullptr;
    QImage m_lastLook;
    int m_looks = 0;
};

// Up to four drawing views, made as first needed and reused across the
// drawings of one view.
class DrawingPool final : public QObject {
    Q_OBJECT

public:
    static constexpr int capacity = 4;

    explicit DrawingPool(QWidget* host);
    // A view for the drawing: a free one that shows it already, else a new
    // one while fewer than `capacity` exist, else the free one used least
    // recently; none when every view is taken.
    DrawingView* take(const Drawing& drawing, bool dark);
    // Gives a view back (hidden; it stays loaded and may be taken again).
    void give(DrawingView* view);
    // Views made so far (never more than `capacity`), and taken now.
    int size() const { return int(m_views.size()); }
    int taken() const;
    const std::vector<DrawingView*>& views() const { return m_views; }

Q_SIGNALS:
    // A view was made (its signals can be followed from here on).
    void made(DrawingView* view);

private:
    QPointer<QWidget> m_host;
    std::vector<DrawingView*> m_views;
    std::vector<bool> m_busy;
    std::vector<quint64> m_used;
    quint64 m_clock = 0;
};

// The folder the page's scripts and fonts are served from.
QString drawingAssetsDir();

} // namespace pelmar
