#pragma once

#include <QObject>
#include <QPointer>
#include <QWindow>

#include <functional>

class QWidget;

namespace pelmar {

// Blocks the window under a sheet that is a window of its own (a dialog over
// its parent's window): while the sheet shows, that window takes no presses,
// keys or wheel turns, and a left or right press there runs `pressed` (most
// sheets close on it, some only when nothing would be lost).
//
// Qt's window modality would drop those presses unseen; watching the parent
// window's surface sees them first. Made as a child of the sheet, it watches
// only while the sheet is visible and stops when the sheet hides or goes.
class WindowBlock final : public QObject {
    Q_OBJECT

public:
    WindowBlock(QWidget* sheet, std::function<void()> pressed);
    ~WindowBlock() override;

    // Whether the window under the sheet is blocked now.
    bool isBlocking() const { return m_window != nullptr; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void watch();
    void unwatch();

    QWidget* m_sheet;
    std::function<void()> m_pressed;
    QPointer<QWindow> m_window;
};

} // namespace pelmar
