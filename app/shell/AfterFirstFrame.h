#pragma once

#include <QObject>

#include <functional>

class QWidget;

namespace pelmar {

// Runs a piece of work once, on the turn after a window's first frame
// (at once, on the next turn, when the window is on screen already): what
// the first frame does not show waits until it is out. Owned by the window.
class AfterFirstFrame final : public QObject {
public:
    AfterFirstFrame(QWidget& window, std::function<void()> then);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void run();

    std::function<void()> m_then;
};

} // namespace pelmar
