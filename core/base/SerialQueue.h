#pragma once

#include <QString>

#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <type_traits>

namespace pelmar {

// Runs the work given to it one item at a time, in the order it was given,
// so owners keep their state on it instead of behind a lock of their own.
// `post` hands work to a worker thread without waiting; `sync` waits for
// its result, and so for everything posted before it. When nothing is
// queued or running, `sync` runs its work on the calling thread, still
// alone, sparing a hop to the worker and back. The destructor finishes
// what was posted, then ends the thread.
class SerialQueue {
public:
    explicit SerialQueue(const QString& label);
    ~SerialQueue();
    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    QString label() const { return m_label; }

    void post(std::function<void()> work);

    // Runs `work` on the queue and returns its result. Never call it from
    // the queue itself: it would wait for itself.
    template <typename Fn>
    std::invoke_result_t<Fn> sync(Fn&& work)
    {
        using R = std::invoke_result_t<Fn>;
        Q_ASSERT(!isCurrent());
        if (claimIdle()) {
            struct Release {
                SerialQueue* queue;
                ~Release() { queue->releaseIdle(); }
            } release{this};
            return std::forward<Fn>(work)();
        }
        std::packaged_task<R()> task(std::forward<Fn>(work));
        std::future<R> result = task.get_future();
        post([&task] { task(); });
        return result.get();
    }

    // True on the queue's own thread.
    bool isCurrent() const;

private:
    void loop();
    // Marks the queue busy when it is empty and idle; false otherwise.
    bool claimIdle();
    void releaseIdle();

    QString m_label;
    std::mutex m_mutex;
    std::condition_variable m_ready;
    std::deque<std::function<void()>> m_work;
    bool m_stopping = false;
    bool m_busy = false; // an item runs, on the worker or inline
    std::thread m_thread;
};

} // namespace pelmar
