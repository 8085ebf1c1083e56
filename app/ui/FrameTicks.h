#pragma once

#include <QObject>

#include <memory>

namespace pelmar {

// The frames of a view's own animation, on the one clock that every Qt
// animation of the application ticks on: the frames of animations running
// at once (the transcript's glide, the activity line's fade, a shimmer)
// come in one pass of the event loop, so what each asks to be painted is
// painted together. Separate timers of the same period tick apart, and the
// window is painted once for each.
class FrameTicks final : public QObject {
    Q_OBJECT

public:
    explicit FrameTicks(QObject* parent = nullptr);
    ~FrameTicks() override;

    // Frames follow from the clock's next tick on; starting while running
    // does nothing.
    void start();
    void stop();
    bool isActive() const;

Q_SIGNALS:
    void frame();

private:
    class Driver;
    std::unique_ptr<Driver> m_driver;
};

} // namespace pelmar
