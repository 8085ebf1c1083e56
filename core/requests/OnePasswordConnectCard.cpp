#include "core/requests/OnePasswordConnectCard.h"

#include "core/agents/Entry.h"
#include "core/common/L10n.h"
#include "core/requests/CardText.h"

#include <QHashFunctions>

namespace pelmar {

OnePasswordConnectCard OnePasswordConnectCard::fromJSON(const JSON& message, const Entry& entry)
{
    OnePasswordConnectCard card;
    card.reason = CardText::trimmedText(message, u"reason");
    const auto state = CardText::trimmedText(entry.raw, u"connectState");
    if (state == u"connected")
        card.state = State::Connected;
    else if (state == u"dismissed")
        card.state = State::Dismissed;
    card.account = CardText::trimmedText(entry.raw, u"connectAccount");
    return card;
}

std::optional<QString> OnePasswordConnectCard::stateLabel() const
{
    switch (state) {
    case State::Open:
        return std::nullopt;
    case State::Connected:
        return L10n::string("Connected");
    case State::Dismissed:
        return L10n::string("Dismissed");
    }
    return std::nullopt;
}

size_t qHash(const OnePasswordConnectCard& card, size_t seed)
{
    return qHashMulti(seed, card.reason.value_or(QString()), int(card.state), card.account.value_or(QString()));
}

} // namespace pelmar
