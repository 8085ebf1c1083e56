#pragma once

#include "core/agents/Party.h"
#include "core/wire/JSON.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace pelmar {

// One reaction on an entry: the emoji and who gave it ("me" or "user" for
// the user, else a participant id; empty when the payload names no one).
struct Reaction {
    QString emoji;
    QString by;

    bool operator==(const Reaction&) const = default;
};

// The shared vocabulary for reading an entry's raw object, built on the
// generic readers of JSONRead. Each reader takes the raw value (or a nested
// object, for card decoders); a value that is not an object gives the empty
// result.
namespace Payload {

// The member under `key`, any kind.
std::optional<JSON> field(const JSON& raw, QStringView key);
// The participant under `key`.
std::optional<Party> party(const JSON& raw, QStringView key);
// Whether there is one: an object with a non-empty string "id".
bool hasParty(const JSON& raw, QStringView key);
std::optional<Party> author(const JSON& raw);
std::optional<Party> fromAgent(const JSON& raw);
std::optional<Party> toAgent(const JSON& raw);
// The agent a message went to, else the one it came from.
std::optional<Party> counterpart(const JSON& raw);
// "content" when it is a string, the empty string included.
std::optional<QString> content(const JSON& raw);
std::optional<double> timestampMs(const JSON& raw);
std::optional<JSON> message(const JSON& raw);
std::optional<JSON> event(const JSON& raw);
// "role" when it is a non-empty string.
std::optional<QString> role(const JSON& raw);
// The reactions with a non-empty emoji, in order, duplicates kept.
QList<Reaction> reactions(const JSON& raw);
// The emojis of the user's own reactions (by "me" or "user").
QStringList ownReactions(const JSON& raw);

} // namespace Payload

} // namespace pelmar
