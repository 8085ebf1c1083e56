/*
 * Checks how migration events are decoded and how a record gathers the phases of one operation.
 * Decoding accepts a phase as a number or as text and refuses the rest. The record then depends on
 * the order of events, since each one either continues the current operation or starts a new list.
 */
#include "core/computer/MigrationEvent.h"

#include <gtest/gtest.h>

namespace MigrationEventTests {

using namespace pelmar;

namespace {

std::optional<MigrationPhase> phaseOf(const JSON& phase)
{
    // The phase is wrapped in an otherwise empty event, so a missing result can come from the
    // phase alone.
    auto event = MigrationEvent::decode(JSON::object({{"phase", phase}}));
    return event ? std::optional(event->phase) : std::nullopt;
}

// A null id stands for an event without an operation, which differs from one with an empty id.
MigrationEvent event(MigrationPhase phase, const char* operationId = nullptr, const char* detail = "")
{
    return {operationId ? std::optional<QString>(operationId) : std::nullopt, phase, detail};
}

} // namespace

TEST(MigrationEvent, NumbersAreRoundedBeforeTheWireCheck)
{
    EXPECT_EQ(phaseOf(2.4), MigrationPhase::creating);
    // Halves round up: 2.5 becomes 3 and 6.5 becomes 7, the highest phase, while 0.4 becomes 0 and
    // is refused.
    EXPECT_EQ(phaseOf(2.5), MigrationPhase::moving);
    EXPECT_EQ(phaseOf(6.5), MigrationPhase::failed);
    EXPECT_EQ(phaseOf(0.5), MigrationPhase::backingUp);
    EXPECT_FALSE(phaseOf(0.4));
    EXPECT_FALSE(phaseOf(0));
    EXPECT_FALSE(phaseOf(8));
    EXPECT_FALSE(phaseOf(-1));
    // The range has to be checked before converting to an integer, because converting a double
    // this large is undefined behavior in C++.
    EXPECT_FALSE(phaseOf(1e300));
    EXPECT_FALSE(phaseOf("Done"));
    // A JSON boolean is not taken for the number 1.
    EXPECT_FALSE(phaseOf(true));
    EXPECT_EQ(MigrationEvent::decode(JSON::object({{"phase", 6}, {"operationId", "op1"}})),
              event(MigrationPhase::done, "op1"));
}

TEST(MigrationEvent, RawValuesAndWireNumbers)
{
    EXPECT_EQ(migrationPhaseFromRaw(u"cleaning-up"), MigrationPhase::cleaningUp);
    // The raw text uses hyphens and differs from the enumerator's name.
    EXPECT_FALSE(migrationPhaseFromRaw(u"cleaningUp"));
    EXPECT_EQ(rawValue(MigrationPhase::backingUp), "backing-up");
    EXPECT_EQ(migrationPhaseFromWire(7), MigrationPhase::failed);
    EXPECT_FALSE(migrationPhaseFromWire(0));
    EXPECT_EQ(wireNumber(MigrationPhase::wiping), 5);
}

TEST(MigrationRecord, CollectsThePhasesOfOneOperation)
{
    MigrationRecord record;
    for (auto phase : {MigrationPhase::backingUp, MigrationPhase::backingUp, MigrationPhase::creating,
                       MigrationPhase::creating, MigrationPhase::done})
        record.record(event(phase, "op1", phase == MigrationPhase::creating ? "half" : ""));
    // Repeats collapse into one entry, and the closing done is kept as the last event but not
    // listed as a phase.
    EXPECT_EQ(record.phases, (QList<MigrationPhase>{MigrationPhase::backingUp, MigrationPhase::creating}));
    EXPECT_EQ(record.last, event(MigrationPhase::done, "op1"));
    // A finished operation has no current phase, though its collected phases stay readable under
    // its own id.
    EXPECT_FALSE(record.currentPhase(QStringLiteral("op1")));
    EXPECT_EQ(record.phasesFor(QStringLiteral("op1")).size(), 2);
    EXPECT_TRUE(record.phasesFor(QStringLiteral("op2")).isEmpty());

    // None after a finished operation lets the last event go and nothing else.
    MigrationRecord cleared = record;
    cleared.record(std::nullopt);
    EXPECT_FALSE(cleared.last);
    EXPECT_EQ(cleared.phases, record.phases);
    EXPECT_EQ(cleared.operationId, "op1");

    // A different operation id discards the phases of op1 and starts the list again.
    record.record(event(MigrationPhase::wiping, "op2"));
    EXPECT_EQ(record.phases, QList<MigrationPhase>{MigrationPhase::wiping});
    EXPECT_EQ(record.currentPhase(QStringLiteral("op2")), MigrationPhase::wiping);
    EXPECT_FALSE(record.currentPhase(QStringLiteral("op1")));

    // An event without an id does not continue op2; it starts a nameless operation and clears the
    // stored id.
    record.record(event(MigrationPhase::moving));
    EXPECT_FALSE(record.operationId);
    EXPECT_EQ(record.phases, QList<MigrationPhase>{MigrationPhase::moving});

    // Without ids, an unfinished operation goes on.
    record.record(event(MigrationPhase::cleaningUp));
    EXPECT_EQ(record.phases, (QList<MigrationPhase>{MigrationPhase::moving, MigrationPhase::cleaningUp}));
}

TEST(MigrationRecord, TheSameEventTwiceChangesNothing)
{
    MigrationRecord record;
    record.record(event(MigrationPhase::creating, "op1", "x"));
    const MigrationRecord once = record;
    record.record(event(MigrationPhase::creating, "op1", "x"));
    // Comparing whole records shows that a repeated event, as after a reconnect, leaves no trace.
    EXPECT_EQ(record, once);
}

} // namespace MigrationEventTests
