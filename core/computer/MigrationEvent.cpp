#include "core/computer/MigrationEvent.h"

namespace pelmar {

namespace {

std::optional<MigrationPhase> phaseOf(const JSON& value)
{
    static const MigrationPhase byNumber[] = {MigrationPhase::backingUp, MigrationPhase::creating,
                                              MigrationPhase::moving,    MigrationPhase::cleaningUp,
                                              MigrationPhase::wiping,    MigrationPhase::done,
                                              MigrationPhase::failed};
    if (auto number = value.numberValue()) {
        for (int i = 1; i <= 7; ++i) {
            if (*number == double(i))
                return byNumber[i - 1];
        }
        return std::nullopt;
    }
    static const char16_t* const byName[] = {u"backing-up", u"creating", u"moving", u"cleaning-up",
                                             u"wiping",     u"done",     u"failed"};
    if (const QString* name = value.stringPtr()) {
        for (int i = 0; i < 7; ++i) {
            if (*name == QStringView(byName[i]))
                return byNumber[i];
        }
    }
    return std::nullopt;
}

} // namespace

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
    if (const JSON* id = value.find(u"operationId"))
        event.operationId = id->nonEmptyString();
    if (const JSON* detail = value.find(u"detail"); detail && detail->stringPtr())
        event.detail = *detail->stringPtr();
    return event;
}

} // namespace pelmar
