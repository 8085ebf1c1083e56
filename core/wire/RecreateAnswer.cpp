#include "core/wire/RecreateAnswer.h"

#include "core/common/L10n.h"

namespace pelmar {

RecreateAnswer RecreateAnswer::fromJSON(const JSON& answer, bool update)
{
    const JSON* started = answer.find(u"started");
    if (started && started->boolValue() == std::optional<bool>(true)) {
        const JSON* id = answer.find(u"operationId");
        if (auto operationId = id ? id->nonEmptyString() : std::nullopt)
            return RecreateAnswer::started(*operationId);
        return untrackable();
    }
    const JSON* reasonMember = answer.find(u"reason");
    const QString reason = reasonMember && reasonMember->stringPtr() ? *reasonMember->stringPtr() : QString();
    // The reason is the service's word, inserted untranslated.
    if (update) {
        return rejected(reason.isEmpty() ? L10n::string("Couldn't update the computer. It is unchanged.")
                                         : L10n::string("Couldn't update the computer (%1). It is unchanged.").arg(reason));
    }
    return rejected(reason.isEmpty() ? L10n::string("Couldn't reset the computer. It is unchanged.")
                                     : L10n::string("Couldn't reset the computer (%1). It is unchanged.").arg(reason));
}

} // namespace pelmar
