#pragma once

#include <QObject>
#include <QPointer>
#include <QRect>

#include <functional>
#include <optional>

class QWidget;

namespace pelmar {

// Closes a floating piece of the window (a popover laid over the page) on
// a left or right press elsewhere in the same window. Presses on the
// floating widget itself, inside `excluded` (window coordinates, the empty
// rectangle excluding nothing), in other windows, of other buttons, and
// every other event pass untouched. An outside press runs `onOutside` and
// is swallowed when `swallows` is set, else delivered as well. Title-bar
// presses belong to the window manager and never reach the application, so
// they always go through.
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
    void setOnOutside(std::function<void()> onOutside) { m_onOutside = std::move(onOutside); }
    void setSwallows(bool swallows) { m_swallows = swallows; }
    bool isWatching() const { return m_watching; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void follow();

    struct PressKey {
        quint64 time = 0;
        Qt::MouseButton button = Qt::NoButton;
        QPoint at;
        bool operator==(const PressKey&) const = default;
    };

    QPointer<QWidget> m_floating;
    std::optional<PressKey> m_last;
    bool m_lastSwallowed = false;
    std::function<void()> m_onOutside;
    std::function<QRect()> m_excluded;
    bool m_swallows = false;
    bool m_watching = false;
};

} // namespace pelmar
