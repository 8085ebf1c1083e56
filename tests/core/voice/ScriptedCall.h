#pragma once

// Stand-ins for the voice conversation and the tone player, and a listener
// that records what an engine publishes. Everything is thread-safe: the
// scripted transport reports events from a thread of its own.

#include "core/base/Clock.h"
#include "core/base/Error.h"
#include "core/voice/CallEngine.h"
#include "core/voice/CallTonePlaying.h"
#include "core/voice/VoiceTransport.h"

#include <QStringList>

#include <exception>
#include <mutex>
#include <thread>

namespace pelmar::test {

// One ordered record of what the tones and the transport were asked, so a
// test can check their order against each other.
struct Journal {
    mutable std::mutex mutex;
    QStringList entries;

    void add(const QString& entry)
    {
        std::lock_guard lock(mutex);
        entries.append(entry);
    }
    QStringList all() const
    {
        std::lock_guard lock(mutex);
        return entries;
    }
    // Matches whole entries: "ring" does not count an entry "ring 2".
    int count(const QString& entry) const
    {
        std::lock_guard lock(mutex);
        return int(entries.count(entry));
    }
};

class ScriptedTones final : public CallTonePlaying {
public:
    ScriptedTones(Sleeper& sleeper, Journal& journal) : m_sleeper(sleeper), m_journal(journal) {}

    QCoro::Task<> ring(int count, CancelToken token) override
    {
        // Written before the wait, so the entry is there even if the token cuts the ringing short.
        // A QCoro task runs at once up to its first suspension, so the entry exists as soon as
        // ring has been called.
        m_journal.add(QStringLiteral("ring %1").arg(count));
        // Each ring takes 1200 ms of the sleeper's time, so ring(3) asks for 3600 ms.
        auto wait = m_sleeper.sleep(std::chrono::milliseconds(1200 * count), token);
        co_await std::move(wait);
    }
    void stop() override { m_journal.add(QStringLiteral("stop")); }
    void playEndTone() override { m_journal.add(QStringLiteral("end tone")); }

private:
    Sleeper& m_sleeper;
    Journal& m_journal;
};

class ScriptedTransport final : public VoiceTransport {
public:
    // The arguments of one start call. start fills this by position, so the fields must keep the
    // order of its parameters; swapping two QString fields would still compile.
    struct Start {
        QString token;
        QString instructions;
        QString firstMessage;
        std::optional<QString> voiceId;
        QString language;
    };

    explicit ScriptedTransport(Journal& journal) : m_journal(journal) {}
    // The thread uses this object, and destroying a std::thread that is still joinable ends the
    // program.
    ~ScriptedTransport() override { join(); }

    // Thrown by the next `start`.
    std::exception_ptr startFailure;

    QCoro::Task<> start(QString token, QString instructions, QString firstMessage, std::optional<QString> voiceId,
                        QString language, EventHandler onEvent) override
    {
        m_journal.add(QStringLiteral("start"));
        {
            std::lock_guard lock(m_mutex);
            m_starts.append({token, instructions, firstMessage, voiceId, language});
            m_handler = std::move(onEvent);
        }
        // The exchange clears the failure, so one set value fails one start and the next succeeds.
        // Arguments and handler are stored by then, so a failed start still shows in starts().
        if (auto failure = std::exchange(startFailure, nullptr))
            std::rethrow_exception(failure);
        co_return;
    }
    QCoro::Task<> setMuted(bool muted) override
    {
        m_journal.add(muted ? QStringLiteral("mute") : QStringLiteral("unmute"));
        co_return;
    }
    QCoro::Task<> sendUpdate(QString update, QString message) override
    {
        std::lock_guard lock(m_mutex);
        m_updates.append({update, message});
        co_return;
    }
    QCoro::Task<> sendToolResult(QString toolCallId, QString result) override
    {
        std::lock_guard lock(m_mutex);
        m_toolResults.append({toolCallId, result});
        co_return;
    }
    QCoro::Task<> end() override
    {
        m_journal.add(QStringLiteral("end"));
        co_return;
    }

    // Reports an event on the calling thread.
    void report(const VoiceEvent& event)
    {
        // The handler is copied under the lock and called outside it. An engine may answer an
        // event with sendToolResult, which takes the same mutex and would deadlock. Events
        // reported before the first start are dropped.
        EventHandler handler;
        {
            std::lock_guard lock(m_mutex);
            handler = m_handler;
        }
        if (handler)
            handler(event);
    }
    // Reports events from a thread of the transport's own.
    void reportFromThread(QList<VoiceEvent> events)
    {
        // Batches never overlap: the earlier one is finished first. Assigning to a std::thread
        // that is still joinable would end the program.
        join();
        m_thread = std::thread([this, events = std::move(events)] {
            for (const VoiceEvent& event : events)
                report(event);
        });
    }
    // Returns once every event of the batch has been handled. Does nothing when no batch is
    // running, so it can be called repeatedly.
    void join()
    {
        if (m_thread.joinable())
            m_thread.join();
    }

    QList<Start> starts() const
    {
        std::lock_guard lock(m_mutex);
        return m_starts;
    }
    QList<std::pair<QString, QString>> updates() const
    {
        std::lock_guard lock(m_mutex);
        return m_updates;
    }
    QList<std::pair<QString, QString>> toolResults() const
    {
        std::lock_guard lock(m_mutex);
        return m_toolResults;
    }

private:
    Journal& m_journal;
    mutable std::mutex m_mutex;
    QList<Start> m_starts;
    QList<std::pair<QString, QString>> m_updates;
    QList<std::pair<QString, QString>> m_toolResults;
    EventHandler m_handler;
    std::thread m_thread;
};

// Everything an engine told its listener, in the order it arrived.
struct Published {
    mutable std::mutex mutex;
    QList<std::pair<std::optional<CallState>, quint64>> states;

    CallEngine::Listener listener()
    {
        // The listener captures this object, so Published must outlive the engine's use of it.
        return [this](const std::optional<CallState>& state, quint64 sequence) {
            std::lock_guard lock(mutex);
            states.append({state, sequence});
        };
    }
    int size() const
    {
        std::lock_guard lock(mutex);
        return int(states.size());
    }
    std::optional<CallState> last() const
    {
        std::lock_guard lock(mutex);
        // Empty both when nothing was published and when the last published state was itself
        // empty; size() tells the two apart.
        return states.isEmpty() ? std::nullopt : states.last().first;
    }
    QList<std::pair<std::optional<CallState>, quint64>> all() const
    {
        std::lock_guard lock(mutex);
        return states;
    }
};

} // namespace pelmar::test
