#include "core/requests/MessageCard.h"

#include "core/agents/Entry.h"

namespace pelmar {

template <typename Tag>
typename MessageCard<Tag>::Read MessageCard<Tag>::fromJSON(const JSON& message, const Entry& entry)
{
    if constexpr (!Tag::takesAnyMessage)
        if (!message.objectPtr())
            return std::nullopt;
    return MessageCard{entry.id, message};
}

template struct MessageCard<CredentialRequestTag>;
template struct MessageCard<OnePasswordConnectTag>;
template struct MessageCard<PurchaseTag>;
template struct MessageCard<ProductsTag>;
template struct MessageCard<FlightPassengersTag>;

} // namespace pelmar
