#pragma once

#include "app/ui/Look.h"

#include <QWidget>

class QPainter;
class QVBoxLayout;

namespace pelmar {

// The frame every asking card stands in: a panel with 12 pt of padding on
// every side, radius 16, filled (38, 38, 38) dark and (233, 233, 235)
// light; in the light scheme a faint outline just outside its edge and a
// one-point shadow below it, in the dark one neither. It spans the width
// it is given and keeps its children at the left, one under another with
// `spacing` points between them.
class CardShell : public QWidget {
    Q_OBJECT

public:
    explicit CardShell(QWidget* parent = nullptr, qreal spacing = 10);

    // The column the children go into.
    QVBoxLayout* column() const { return m_column; }
    const Look& look() const { return m_look; }
    void setLook(const Look& look);
    qreal spacing() const { return m_spacing; }

    // The panel's fill by scheme.
    static QColor fill(const Look& look);
    // Where the panel lies in a box (room left for the outline and the
    // shadow), and the panel painted into it: views that draw their own
    // frame use the same one.
    static QRectF panelRect(const QRectF& box, const Look& look);
    static void paintFrame(QPainter& painter, const QRectF& box, const Look& look);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void applyMargins();

    QVBoxLayout* m_column = nullptr;
    Look m_look;
    qreal m_spacing = 10;
};

} // namespace pelmar
