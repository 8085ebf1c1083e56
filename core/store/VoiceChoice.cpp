#include "core/store/VoiceChoice.h"

namespace pelmar {

std::optional<VoiceChoice> VoiceChoice::fromJSON(const JSON& value)
{
    const std::optional<QString> id = value.value(u"id").value_or(JSON()).nonEmptyString();
    const std::optional<QString> name = value.value(u"name").value_or(JSON()).nonEmptyString();
    if (!id || !name)
        return std::nullopt;
    VoiceChoice choice{*id, *name, std::nullopt, std::nullopt};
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
