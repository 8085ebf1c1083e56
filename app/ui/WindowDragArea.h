#pragma once

#include <QWidget>

namespace pelmar {

// A strip by which the user moves the window (its title bar is the
// content's): a drag starts the system move, a double click maximises or
// restores.
class WindowDragArea : public QWidget {
    Q_OBJECT

public:
    explicit WindowDragArea(QWidget* parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
};

} // namespace pelmar
