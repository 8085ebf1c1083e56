#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

namespace pelmar {

// Shows a dialog as a sheet of its window instead of a window of its own,
// which the task bar and the window switcher would list beside the main
// one. The dialog becomes a child of a layer over its parent window's
// content (below the menu bar), which shows while the dialog shows, places
// it across the window's middle a third of the way down, draws its shadow,
// and takes every press, wheel turn and key outside it: a left or right
// press there runs `pressed` (most sheets close on it, some only when
// nothing would be lost). Tab stays among the sheet's own controls.
//
// Made by the dialog for itself, once its parent is set; the layer goes
// with the dialog.
class WindowSheet final : public QWidget {
    Q_OBJECT

public:
    WindowSheet(QWidget* sheet, std::function<void()> pressed);
    ~WindowSheet() override;

    QWidget* sheet() const { return m_sheet; }
    // Whether the window under the sheet is held now.
    bool isBlocking() const { return isVisible(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void place();

    QPointer<QWidget> m_sheet;
    QPointer<QWidget> m_content;
    // What had the keys before the sheet showed.
    QPointer<QWidget> m_before;
    // Whether the keys had taken the keyboard to `m_before`.
    bool m_beforeByKeys = false;
    // What had the keys when a control of the sheet took them before it
    // showed.
    QPointer<QWidget> m_beforeShow;
    // The keys were in the sheet as it hid.
    bool m_heldOnHide = false;
    std::function<void()> m_pressed;
};

} // namespace pelmar
