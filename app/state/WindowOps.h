#pragma once

#include <QRectF>

#include <optional>

class QWidget;

namespace pelmar {

class Theme;

// What the side pane does to its window when it needs room: read and set
// the frame, the visible area of its screen, whether it fills the screen.
// Lengths are points (the window's pixels over the zoom).
class WindowOps {
public:
    virtual ~WindowOps();
    // The window's frame; none without a window.
    virtual std::optional<QRectF> frame() const = 0;
    virtual bool isFullScreen() const = 0;
    // The available geometry of the window's screen; none without a screen.
    virtual std::optional<QRectF> available() const = 0;
    virtual void setFrame(const QRectF& frame) = 0;
};

// The application's active window, else its first visible top-level
// window with a layout of its own (the main window).
class DesktopWindowOps final : public WindowOps {
public:
    explicit DesktopWindowOps(Theme& theme) : m_theme(theme) {}

    std::optional<QRectF> frame() const override;
    bool isFullScreen() const override;
    std::optional<QRectF> available() const override;
    void setFrame(const QRectF& frame) override;

private:
    QWidget* window() const;
    double scale() const;

    Theme& m_theme;
};

} // namespace pelmar
