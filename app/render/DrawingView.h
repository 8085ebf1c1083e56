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

namespace pelmar {

class DrawingWeb;
class Viewers;

// A click on a diagram: the full-window diagram viewer shows its source.
void openDiagramFullScreen(Viewers& viewers, const QString& source);
// The accessibility label and help of a diagram.
QString openDiagramLabel();

// One web view that draws a diagram or maths for a hole in a painted
// message. The page comes from the application's own "pelmar-drawing"
// scheme (Mermaid and KaTeX from the files installed beside the binary);
// the drawing itself goes in as escaped data. The page may not navigate,
// open windows or reach anything outside its scheme; wheel events go on
// to the widget under it (the transcript). The web engine itself lives in
// the web module and loads with the first drawing; without the module a
// drawing fails at once, and its text shows instead.
//
// The transcript keeps a `DrawingPool` of four and hands one to each
// drawing in or near view; a drawing out of view paints its last `grab`.
class DrawingView final : public QWidget {
    Q_OBJECT

public:
    explicit DrawingView(QWidget* parent = nullptr);
    ~DrawingView() override;

    // Loads the drawing's page unless it shows it already.
    void showDrawing(const Drawing& drawing, bool dark);
    const Drawing& drawing() const { return m_drawing; }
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

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::unique_ptr<DrawingWeb> m_web;
    Drawing m_drawing;
    bool m_dark = false;
    bool m_loadedOnce = false;
    qreal m_height = 20;
    bool m_failed = false;
};

// Up to four drawing views reused across the transcript's drawings.
class DrawingPool final : public QObject {
    Q_OBJECT

public:
    static constexpr int capacity = 4;

    explicit DrawingPool(QWidget* host);
    // A view for the drawing: the one that shows it already, else a free
    // one, else the least recently used. Never null.
    DrawingView* take(const Drawing& drawing, bool dark);
    // Gives a view back (it stays loaded and may be taken again).
    void give(DrawingView* view);
    int size() const { return int(m_views.size()); }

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
