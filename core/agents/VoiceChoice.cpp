#include "core/agents/VoiceChoice.h"

namespace pelmar {

std::optional<VoiceChoice> VoiceChoice::fromJSON(const JSON& value)
{
    const JSON* id = value.find(u"id");
    const JSON* name = value.find(u"name");
    if (!id || !id->stringPtr() || id->stringPtr()->isEmpty() || !name || !name->stringPtr()
        || name->stringPtr()->isEmpty())
        return std::nullopt;
    VoiceChoice choice{*id->stringPtr(), *name->stringPtr(), std::nullopt, std::nullopt};
    if (const JSON* gender = value.find(u"gender"); gender && gender->stringPtr()) {
        const QString lowered = gender->stringPtr()->toLower();
        if (lowered == u"male" || lowered == u"female")
            choice.gender = lowered;
    }
    if (const JSON* preview = value.find(u"preview_url"); preview && preview->stringPtr() && !preview->stringPtr()->isEmpty()) {
        const QUrl url(*preview->stringPtr(), QUrl::StrictMode);
        if (url.isValid())
            choice.sample = url;
    }
    return choice;
}

} // namespace pelmar
