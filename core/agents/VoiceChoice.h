#pragma once

#include "core/wire/JSON.h"

#include <QString>
#include <QUrl>

#include <optional>

namespace pelmar {

// A selectable voice of the voice service, as the store keeps its loaded
// list (in service order). An empty list means the list is not loaded.
struct VoiceChoice {
    QString id;
    QString name;
    // A short audio sample.
    std::optional<QUrl> sample;
    // "male" or "female", or none.
    std::optional<QString> gender;

    bool operator==(const VoiceChoice&) const = default;

    // One object of the voice list: "id" and "name" must be non-empty
    // strings; "gender" is kept when it lower-cases to "male" or "female";
    // "preview_url" becomes the sample when it is a non-empty valid URL.
    static std::optional<VoiceChoice> fromJSON(const JSON& value);
};

} // namespace pelmar
