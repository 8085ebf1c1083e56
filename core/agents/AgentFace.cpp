/*
 * Builds a stock face from its catalogue entry, loads its two pictures from the core bundle and
 * hashes it.
 */
#include "core/agents/AgentFace.h"

#include "core/common/CoreBundle.h"
#include "core/wire/JSONRead.h"

#include <QHashFunctions>

namespace pelmar {

std::optional<AgentFace> AgentFace::fromDictionary(const JSON& entry)
{
    using JSONRead::string;
    const QString* id = string(entry, u"id");
    const QString* gender = string(entry, u"gender");
    const QString* file = string(entry, u"file");
    const QString* version = string(entry, u"version");
    // One missing or non-string field rejects the whole entry, while a missing backdrop only
    // leaves that field empty.
    if (!id || !gender || !file || !version)
        return std::nullopt;
    AgentFace face{*id, *gender, *file, *version, std::nullopt};
    if (const QString* backdrop = string(entry, u"backdrop"))
        face.backdrop = RGB::fromHex(*backdrop);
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

// Mixes in the same fields that the defaulted equality compares, so equal faces hash alike.
// Whether a backdrop exists is mixed in before its value, so having none is an input of its own.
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
