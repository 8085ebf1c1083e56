#include "app/ui/FrameTicks.h"

#include <QAbstractAnimation>

namespace pelmar {

class FrameTicks::Driver final : public QAbstractAnimation {
public:
    explicit Driver(FrameTicks& ticks) : m_ticks(ticks) {}

    int duration() const override { return -1; }
    // Qt sets the time once as the animation starts, inside `start`: that
    // is no frame, and a caller starting frames from its own frame would
    // otherwise run into itself.
    bool starting = false;

protected:
    void updateCurrentTime(int) override
    {
        if (!starting)
            Q_EMIT m_ticks.frame();
    }

private:
    FrameTicks& m_ticks;
};

FrameTicks::FrameTicks(QObject* parent) : QObject(parent), m_driver(std::make_unique<Driver>(*this)) {}

FrameTicks::~FrameTicks() = default;

void FrameTicks::start()
{
    if (isActive())
        return;
    m_driver->starting = true;
    m_driver->start();
    m_driver->starting = false;
}

void FrameTicks::stop()
{
    m_driver->stop();
}

bool FrameTicks::isActive() const
{
    return m_driver->state() == QAbstractAnimation::Running;
}

} // namespace pelmar

#include "moc_FrameTicks.cpp"
