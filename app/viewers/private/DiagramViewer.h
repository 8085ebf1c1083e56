#pragma once

#include "app/ui/Look.h"

#include <QStringList>
#include <QWidget>

#include <memory>

class QLabel;

namespace pelmar {

class DrawingWeb;
class Theme;
class ToolButton;
class ViewerKeys;
class Viewers;
struct ViewerLocks;

// One Mermaid diagram over the whole window, large and pannable: the page
// (served by the application's own scheme, never inlined) does the
// drawing, zooming and panning; this side sends it "zoomBy(…)" and
// "fit()" and hears "close" back. Without the web module the source shows
// as text.
class DiagramViewer final : public QWidget {
    Q_OBJECT

public:
    DiagramViewer(Theme& theme, Viewers& viewers, const ViewerLocks& locks, QString source, QWidget* parent = nullptr);
    ~DiagramViewer() override;

    const QString& source() const { return m_source; }
    // The page for a source in an appearance.
    static QString pageHTML(const QString& source, const Look& look);
    // The shortest text that reads back as the same double.
    static QString number(double value);

    void close();
    void zoomBy(double factor);
    void fit();
    bool handleKey(QKeyEvent& key);
    // The commands sent to the page so far (for tests).
    const QStringList& sent() const { return m_sent; }
    QWidget* page() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void load();
    void send(const QString& script);

    Viewers& m_viewers;
    QString m_source;
    Look m_look;
    std::unique_ptr<DrawingWeb> m_web;
    QLabel* m_fallback = nullptr;
    QWidget* m_closeButton = nullptr;
    QWidget* m_bar = nullptr;
    ViewerKeys* m_keys = nullptr;
    QStringList m_sent;
    bool m_loaded = false;
};

} // namespace pelmar
