#pragma once

#include "core/wire/JSON.h"

#include <QHashFunctions>
#include <QString>

#include <optional>
#include <type_traits>

namespace pelmar {

struct Entry;

// A card an agent posts whose fields are not read yet: it keeps the message
// it was read from and the id of the entry it came in, so nothing the
// service sent is lost. Each kind of card is a type of its own (by its tag),
// so rows and requests still tell them apart, and each can take fields of
// its own without touching the others.
template <typename Tag>
struct MessageCard {
    QString entryId;
    JSON message;

    // The card of `entry`'s message: none when the message is not an
    // object, unless the tag takes any message (then always a card).
    using Read = std::conditional_t<Tag::takesAnyMessage, MessageCard, std::optional<MessageCard>>;
    static Read fromJSON(const JSON& message, const Entry& entry);

    bool operator==(const MessageCard&) const = default;
};

template <typename Tag>
size_t qHash(const MessageCard<Tag>& card, size_t seed = 0)
{
    return qHashMulti(seed, card.entryId, card.message);
}

struct CredentialRequestTag {
    static constexpr bool takesAnyMessage = false;
};
struct OnePasswordConnectTag {
    static constexpr bool takesAnyMessage = true;
};
struct PurchaseTag {
    static constexpr bool takesAnyMessage = false;
};
struct ProductsTag {
    static constexpr bool takesAnyMessage = false;
};
struct FlightPassengersTag {
    static constexpr bool takesAnyMessage = false;
};

// The card in which an agent asks to use a stored credential.
using CredentialRequestCard = MessageCard<CredentialRequestTag>;
// The card that asks to connect the user's 1Password account.
using OnePasswordConnectCard = MessageCard<OnePasswordConnectTag>;
// The checkout card of an agent's "purchase" message.
using PurchaseCard = MessageCard<PurchaseTag>;
// The product list card of an agent's message.
using ProductsCard = MessageCard<ProductsTag>;
// The traveller-details card of a flight booking.
using FlightPassengersCard = MessageCard<FlightPassengersTag>;

extern template struct MessageCard<CredentialRequestTag>;
extern template struct MessageCard<OnePasswordConnectTag>;
extern template struct MessageCard<PurchaseTag>;
extern template struct MessageCard<ProductsTag>;
extern template struct MessageCard<FlightPassengersTag>;

} // namespace pelmar
