#include "core/agents/AgentFace.h"

#include "core/common/CoreBundle.h"
#include "core/wire/JSON.h"

#include <QHashFunctions>

namespace pelmar {

std::optional<AgentFace> AgentFace::fromDictionary(const JSON& entry)
{
    const QString* id = nullptr;
    const QString* gender = nullptr;
    const QString* file = nullptr;
    const QString* version = nullptr;
    for (auto [key, slot] : {std::pair{u"id", &id}, {u"gender", &gender}, {u"file", &file}, {u"version", &version}}) {
        const JSON* member = entry.find(key);
        *slot = member ? member->stringPtr() : nullptr;
        if (!*slot)
            return std::nullopt;
    }
    AgentFace face{*id, *gender, *file, *version, std::nullopt};
    if (const JSON* backdrop = entry.find(u"backdrop"); backdrop && backdrop->stringPtr())
        face.backdrop = RGB::fromHex(*backdrop->stringPtr());
    return face;
}

std::optional<QByteArray> AgentFace::imageData() const
{
    return CoreBundle::shared().data(QStringLiteral("Faces/") + file);
}

std::optional<QByteArray> AgentFace::standingImageData() const
{
    return CoreBundle::shared().data(QStringLiteral("Faces/Standing/") + id + QStringLiteral(".webp"));
}

size_t qHash(const AgentFace& face, size_t seed)
{
    QtPrivate::QHashCombine combine;
    seed = combine(seed, face.id);
    seed = combine(seed, face.gender);
    seed = combine(seed, face.file);
    seed = combine(seed, face.version);
    seed = combine(seed, face.backdrop.has_value());
    if (face.backdrop)
        seed = combine(seed, qHash(*face.backdrop));
    return seed;
}

} // namespace pelmar
