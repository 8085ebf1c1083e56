#include "core/base/SerialQueue.h"

#include <pthread.h>

namespace pelmar {

SerialQueue::SerialQueue(const QString& label) : m_label(label)
{
    m_thread = std::thread([this] { loop(); });
}

SerialQueue::~SerialQueue()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_ready.notify_all();
    m_thread.join();
}

void SerialQueue::post(std::function<void()> work)
{
    {
        std::lock_guard lock(m_mutex);
        m_work.push_back(std::move(work));
    }
    m_ready.notify_all();
}

bool SerialQueue::claimIdle()
{
    std::lock_guard lock(m_mutex);
    if (m_busy || !m_work.empty())
        return false;
    m_busy = true;
    return true;
}

void SerialQueue::releaseIdle()
{
    {
        std::lock_guard lock(m_mutex);
        m_busy = false;
    }
    m_ready.notify_all();
}

bool SerialQueue::isCurrent() const
{
    return std::this_thread::get_id() == m_thread.get_id();
}

void SerialQueue::loop()
{
    // Thread names are limited to 15 bytes; the end of the label says most.
    const QByteArray name = m_label.right(15).toUtf8();
    pthread_setname_np(pthread_self(), name.constData());
    for (;;) {
        std::function<void()> work;
        {
            std::unique_lock lock(m_mutex);
            m_ready.wait(lock, [this] { return !m_busy && (m_stopping || !m_work.empty()); });
            if (m_work.empty())
                return; // stopping, and everything posted has run
            work = std::move(m_work.front());
            m_work.pop_front();
            m_busy = true;
        }
        work();
        {
            std::lock_guard lock(m_mutex);
            m_busy = false;
        }
        m_ready.notify_all();
    }
}

} // namespace pelmar
