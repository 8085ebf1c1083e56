#pragma once

#include "core/common/RGB.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace pelmar {

class JSON;

// A stock face of the catalogue, worn by agents without a picture of their
// own. An agent names it by `id` (its avatar shape) or by `version`.
struct AgentFace {
    QString id;
    QString gender;
    QString file;
    QString version;
    std::optional<RGB> backdrop;

    bool operator==(const AgentFace&) const = default;

    // One catalogue entry: "id", "gender", "file" and "version" must be
    // strings; "backdrop" is a hex colour when it is a string.
    static std::optional<AgentFace> fromDictionary(const JSON& entry);

    // The portrait ("Faces/<file>") and the standing picture
    // ("Faces/Standing/<id>.webp"), read afresh on every call.
    std::optional<QByteArray> imageData() const;
    std::optional<QByteArray> standingImageData() const;
};

size_t qHash(const AgentFace& face, size_t seed = 0);

} // namespace pelmar
