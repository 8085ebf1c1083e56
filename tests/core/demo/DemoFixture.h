#pragma once

#include "core/base/Clock.h"
#include "core/demo/DemoBackend.h"

#include "support/EventLoop.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>

namespace pelmar::test {

// A demo world on virtual time with one event stream open. At pace 0 every
// scripted step is due at once and `settle` runs them all.
class DemoFixture : public ::testing::Test {
protected:
    // When the world starts: 14 November 2023, 22:13:20 UTC.
    static constexpr double start = 1'700'000'000'000;

    VirtualTime time{QDateTime::fromMSecsSinceEpoch(qint64(start), Qt::UTC)};
    std::shared_ptr<DemoBackend> demo;
    std::optional<BackendEventStream> stream;

    void make(double pace = 0, bool gallery = false)
    {
        demo = DemoBackend::create(DemoData::seed(gallery, time.nowMs()), pace, {}, &time, &time);
        stream.emplace(demo->events());
        // The stream's greeting.
        stream->tryNext();
    }

    void SetUp() override { make(); }

    // Waiting steps end while the virtual time they sleep on still exists.
    void TearDown() override
    {
        stream.reset();
        demo.reset();
        drainEvents();
        while (time.advanceToNext())
            drainEvents();
    }

    // Runs every step that is due now, including the ones those start.
    void settle()
    {
        drainEvents();
        time.advance(std::chrono::milliseconds(0));
        drainEvents();
    }

    QList<BackendEvent> events()
    {
        QList<BackendEvent> taken;
        while (auto event = stream->tryNext())
            taken.append(*event);
        return taken;
    }

    // An event with the virtual time it arrived at, in ms since the start
    // of the play.
    struct Timed {
        qint64 at;
        BackendEvent event;
    };

    // Runs every scripted step, in time order, recording when each event
    // came; events already queued count as arriving at 0.
    QList<Timed> play()
    {
        const qint64 from = time.now().toMSecsSinceEpoch();
        QList<Timed> timed;
        auto take = [&] {
            for (const BackendEvent& event : events())
                timed.append({time.now().toMSecsSinceEpoch() - from, event});
        };
        take();
        drainEvents();
        while (time.advanceToNext()) {
            take();
            drainEvents();
        }
        take();
        return timed;
    }

    JSON rpc(const QString& method, const JSON& args = JSON(JSON::Object()))
    {
        return test::run(demo->rpc(method, args));
    }

    std::optional<Entry> entry(const QString& agentId, const QString& entryId)
    {
        for (const Entry& entry : demo->transcript(agentId)) {
            if (entry.id == entryId)
                return entry;
        }
        return std::nullopt;
    }

    std::optional<Agent> agent(const QString& id)
    {
        for (const Agent& agent : demo->agents()) {
            if (agent.id == id)
                return agent;
        }
        return std::nullopt;
    }

    // The entries of the transcript upserts among `events`, in order.
    static QList<Entry> upserts(const QList<BackendEvent>& events)
    {
        QList<Entry> entries;
        for (const BackendEvent& event : events) {
            if (const auto* transcript = event.as<BackendEvent::Transcript>()) {
                if (const auto* upsert = std::get_if<TranscriptChange::Upsert>(&transcript->change.value))
                    entries.append(upsert->entry);
            }
        }
        return entries;
    }
};

} // namespace pelmar::test
