#include "core/agents/VoiceChoice.h"

#include "core/wire/JSONRead.h"

namespace pelmar {

std::optional<VoiceChoice> VoiceChoice::fromJSON(const JSON& value)
{
    const QString* id = JSONRead::textPtr(value, u"id");
    const QString* name = JSONRead::textPtr(value, u"name");
    if (!id || !name)
        return std::nullopt;
    VoiceChoice choice{*id, *name, std::nullopt, std::nullopt};
    if (const QString* gender = JSONRead::string(value, u"gender")) {
        const QString lowered = gender->toLower();
        if (lowered == u"male" || lowered == u"female")
            choice.gender = lowered;
    }
    if (const QString* preview = JSONRead::textPtr(value, u"preview_url")) {
        const QUrl url(*preview, QUrl::StrictMode);
        if (url.isValid())
            choice.sample = url;
    }
    return choice;
}

} // namespace pelmar
