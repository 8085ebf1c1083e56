#pragma once

#include <QPointF>
#include <QTimer>
#include <QVariantAnimation>
#include <QWidget>

class QMouseEvent;
class QPaintEvent;
class QResizeEvent;

namespace pelmar {

class MediaViewer;

// The stage: the current item, its placeholder, and the pointer's clicks
// and drags.
class MediaStage final : public QWidget {
public:
    explicit MediaStage(MediaViewer& viewer);

    // Eases the drawing from the zoom before a double click to the new one.
    void animateFrom(qreal scale, QPointF offset);

    void cancelClick() { m_click.stop(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void updateCursor(QPointF at);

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

} // namespace pelmar
