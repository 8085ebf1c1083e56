#include "core/computer/MigrationEvent.h"

#include "core/wire/JSONRead.h"

#include <QHashFunctions>

#include <array>

namespace pelmar {

namespace {

constexpr std::array<const char16_t*, 7> migrationPhaseNames{u"backing-up", u"creating", u"moving", u"cleaning-up",
                                                    u"wiping",     u"done",     u"failed"};

std::optional<MigrationPhase> phaseOf(const JSON& value)
{
    if (value.numberValue()) {
        // Finite, rounded halves away from zero, within 64 bits.
        auto whole = value.intValue();
        return whole ? migrationPhaseFromWire(*whole) : std::nullopt;
    }
    if (const QString* name = value.stringPtr())
        return migrationPhaseFromRaw(*name);
    return std::nullopt;
}

} // namespace

QString rawValue(MigrationPhase phase)
{
    return QString::fromUtf16(migrationPhaseNames[size_t(phase)]);
}

std::optional<MigrationPhase> migrationPhaseFromRaw(QStringView raw)
{
    for (size_t i = 0; i < migrationPhaseNames.size(); ++i) {
        if (raw == QStringView(migrationPhaseNames[i]))
            return MigrationPhase(i);
    }
    return std::nullopt;
}

size_t qHash(MigrationPhase phase, size_t seed)
{
    return ::qHash(int(phase), seed);
}

int wireNumber(MigrationPhase phase)
{
    return int(phase) + 1;
}

std::optional<MigrationPhase> migrationPhaseFromWire(qint64 number)
{
    if (number < 1 || number > qint64(migrationPhaseNames.size()))
        return std::nullopt;
    return MigrationPhase(number - 1);
}

std::optional<MigrationEvent> MigrationEvent::decode(const JSON& value)
{
    const JSON* phase = value.objectPtr() ? value.find(u"phase") : nullptr;
    if (!phase)
        return std::nullopt;
    auto known = phaseOf(*phase);
    if (!known)
        return std::nullopt;
    MigrationEvent event;
    event.phase = *known;
    event.operationId = JSONRead::text(value, u"operationId");
    event.detail = JSONRead::stringOr(value, u"detail");
    return event;
}

void MigrationRecord::record(const std::optional<MigrationEvent>& event)
{
    if (!event) {
        last.reset();
        return;
    }
    if (last && last->phase == event->phase && last->detail == event->detail && last->operationId
        && event->operationId && *last->operationId == *event->operationId)
        return;
    const bool begins = operationId
        ? (!event->operationId || *event->operationId != *operationId)
        : (event->operationId || !last || isTerminal(last->phase));
    if (begins) {
        operationId = event->operationId;
        phases.clear();
    }
    if (!isTerminal(event->phase) && (phases.isEmpty() || phases.last() != event->phase))
        phases.append(event->phase);
    last = event;
}

std::optional<MigrationPhase> MigrationRecord::currentPhase(const std::optional<QString>& id) const
{
    if (operationId && id && *operationId == *id && last && !isTerminal(last->phase))
        return last->phase;
    return std::nullopt;
}

QList<MigrationPhase> MigrationRecord::phasesFor(const std::optional<QString>& id) const
{
    if (operationId && id && *operationId == *id)
        return phases;
    return {};
}

} // namespace pelmar
