#pragma once

#include <QObject>
#include <QPointer>
#include <QWindow>

#include <functional>

class QWidget;

namespace pelmar {

// Closes an in-window sheet the way a popover closes: a left or right
// button press anywhere in the window that shows the sheet, outside the
// sheet itself, runs `close` and is swallowed, so the control under the
// pointer does not react (nor opens its context menu). Presses inside the
// sheet, in other windows (menus and popups included) and of other buttons
// pass untouched.
//
// Made as a child of the sheet (the panel, not its backdrop); it watches the
// sheet's window only while the sheet is visible and stops when the sheet
// hides or goes, so after closing, clicks reach the window again.
class SheetOutsideClicks final : public QObject {
    Q_OBJECT

public:
    SheetOutsideClicks(QWidget* sheet, std::function<void()> close);
    ~SheetOutsideClicks() override;

    // The latest closing action runs.
    void setClose(std::function<void()> close) { m_close = std::move(close); }
    // Whether the window is being watched now.
    bool isWatching() const { return m_window != nullptr; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void watch();
    void unwatch();

    QWidget* m_sheet;
    std::function<void()> m_close;
    QPointer<QWindow> m_window;
};

} // namespace pelmar
