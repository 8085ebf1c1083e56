#pragma once

#include <QObject>
#include <QPointer>
#include <QRect>

#include <functional>
#include <optional>

class QWidget;
class QWindow;

namespace pelmar {

// The one way a floating piece of the window closes on a press elsewhere:
// a popover laid over the page, an in-window sheet, a card on a dimmed
// layer, or a sheet that is a window of its own over its parent's.
//
// A left or right press (`setButtons` widens or narrows that) in the same
// window, outside the floating widget, runs `onOutside`, and is swallowed
// when `swallows` is set (no widget sees it, no context menu follows), else
// delivered as well. Presses on the floating widget itself, inside
// `excluded` (window coordinates, the empty rectangle excluding nothing), in
// other windows, of other buttons, and every other event pass untouched.
// Title-bar presses belong to the window manager and never reach the
// application, so they always go through.
//
// With a backdrop (a layer over the window that holds the floating card),
// only presses that would land on that layer count: whatever lies above it,
// another layer's card included, keeps its own presses.
//
// Blocking the window below is for a sheet that is a window of its own:
// while it shows, its parent's window takes no presses, releases, keys or
// wheel turns, and each press there counts as outside. (Qt's window
// modality would drop those presses unseen.)
//
// One application event filter while the floating widget is in a shown
// window; it looks at presses as its window receives them, once each.
class OutsideClickCatcher final : public QObject {
    Q_OBJECT

public:
    OutsideClickCatcher(QWidget* floating, std::function<void()> onOutside, bool swallows = false,
                        QObject* parent = nullptr);
    ~OutsideClickCatcher() override;

    void setExcluded(std::function<QRect()> excluded) { m_excluded = std::move(excluded); }
    // The latest action runs.
    void setOnOutside(std::function<void()> onOutside) { m_onOutside = std::move(onOutside); }
    void setSwallows(bool swallows) { m_swallows = swallows; }
    void setButtons(Qt::MouseButtons buttons) { m_buttons = buttons; }
    void setBackdrop(QWidget* backdrop);
    void setBlocksWindowBelow(bool blocks);

    QWidget* floating() const;
    bool isWatching() const { return m_watching; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void follow();
    QWindow* windowBelow() const;
    bool blockBelow(QObject* watched, QEvent* event);
    bool onBackdrop(QWidget* window, QObject* watched, QPoint at) const;

    struct PressKey {
        quint64 time = 0;
        Qt::MouseButton button = Qt::NoButton;
        QPoint at;
        bool operator==(const PressKey&) const = default;
    };

    QPointer<QWidget> m_floating;
    QPointer<QWidget> m_backdrop;
    std::optional<PressKey> m_last;
    bool m_lastSwallowed = false;
    std::function<void()> m_onOutside;
    std::function<QRect()> m_excluded;
    Qt::MouseButtons m_buttons = Qt::LeftButton | Qt::RightButton;
    bool m_swallows = false;
    bool m_blocksBelow = false;
    bool m_watching = false;
};

} // namespace pelmar
