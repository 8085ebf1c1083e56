#pragma once

#include <QPoint>
#include <QPointer>
#include <QWidget>

namespace pelmar {

// A strip by which the user moves the window (its title bar is the
// content's). The move starts only once the pointer has travelled past the
// platform's drag distance with the button held, so a quick click (a
// touchpad tap) never leaves the window manager moving the window. A click
// that does not travel goes through to what lies beneath the strip (the
// rows a header floats over); a double click maximises or restores.
class WindowDragArea : public QWidget {
    Q_OBJECT

public:
    explicit WindowDragArea(QWidget* parent = nullptr);

    // The widget a click at `global` reaches when this strip lets it
    // through: the deepest visible widget there among those stacked under
    // the strip's branch, none when there is none.
    QWidget* widgetBeneath(QPoint global) const;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    bool m_pressed = false;
    QPoint m_pressedAt;
    // What the press would have reached, had the strip not been there.
    QPointer<QWidget> m_beneath;
};

} // namespace pelmar
