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

// A worker thread that runs the work given to it one item at a time, in the
// order it was given. Owners keep their state on it instead of behind a
// lock: `post` hands work over without waiting, `sync` waits for its result
// (and so for everything posted before it). The destructor finishes what
// was posted, then ends the thread.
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
        std::packaged_task<R()> task(std::forward<Fn>(work));
        std::future<R> result = task.get_future();
        post([&task] { task(); });
        return result.get();
    }

    // True on the queue's own thread.
    bool isCurrent() const;

private:
    void loop();

    QString m_label;
    std::mutex m_mutex;
    std::condition_variable m_ready;
    std::deque<std::function<void()>> m_work;
    bool m_stopping = false;
    std::thread m_thread;
};

} // namespace pelmar
