#pragma once

#include "app/ui/Controls.h"

#include <QWidget>

#include <functional>

class QVariantAnimation;

namespace pelmar {

class Theme;
class WindowDragArea;

// The full view's exit button: two arrows pointing inwards, a faint fill
// under the pointer, a ring while it has the keyboard focus.
class ComputerExitButton final : public HandButton {
    Q_OBJECT

public:
    ComputerExitButton(Theme& theme, QWidget* parent = nullptr);
    bool hovering() const { return m_hovering; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    Theme& m_theme;
    bool m_hovering = false;
    double m_hover = 0;
    QVariantAnimation* m_fade;
};

// The bar over the full computer view: a title-bar strip that moves the
// window, then the exit button; 44 pt high on black at 0.549. Inset 8 pt at
// both ends: the window's own buttons sit in its native title bar, not over
// the content, so nothing needs clearing on the leading side, in full
// screen or not.
class ComputerTopBar final : public QWidget {
    Q_OBJECT

public:
    ComputerTopBar(Theme& theme, std::function<void()> exit, QWidget* parent = nullptr);

    void setFullScreen(bool fullScreen);
    bool fullScreen() const { return m_fullScreen; }
    // The leading inset in points.
    double leadingInset() const { return 8; }
    ComputerExitButton* exitButton() const { return m_exit; }
    WindowDragArea* dragArea() const { return m_drag; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    Theme& m_theme;
    bool m_fullScreen = false;
    WindowDragArea* m_drag;
    ComputerExitButton* m_exit;
};

} // namespace pelmar
