/*
 * Builds the card from two places and words it for display. The title, site and purpose come from
 * the message's credential object, while the state, outcomes and note come from the raw entry
 * around it. The text methods work on the finished card alone: stateLabel words the state, and
 * filledLine adds which fields were filled once the state is Filled.
 */
#include "core/requests/CredentialRequestCard.h"

#include "core/agents/Entry.h"
#include "core/common/L10n.h"
#include "core/requests/CardText.h"
#include "core/wire/JSONRead.h"

#include <QHashFunctions>

namespace pelmar {

namespace {

using CardState = CredentialRequestCard::State;
using Outcome = CredentialRequestCard::Outcome;

// An absent or unknown word counts as Open, so a state this code does not know shows no label. The
// word is trimmed first, but its letter case must match.
CardState credentialStateFrom(const JSON& raw)
{
    const auto word = CardText::trimmedText(raw, u"credentialState");
    if (!word)
        return CardState::Open;
    if (*word == u"filling")
        return CardState::Filling;
    if (*word == u"filled")
        return CardState::Filled;
    if (*word == u"failed")
        return CardState::Failed;
    if (*word == u"declined")
        return CardState::Declined;
    return CardState::Open;
}

// Unlike the state, the word is compared untrimmed, and an unknown one gives none rather than a
// default.
std::optional<Outcome> outcomeFrom(const JSON& value)
{
    const QString* word = value.stringPtr();
    if (!word)
        return std::nullopt;
    if (*word == u"filled")
        return Outcome::Filled;
    if (*word == u"fillFailed")
        return Outcome::FillFailed;
    if (*word == u"notFound")
        return Outcome::NotFound;
    return std::nullopt;
}

} // namespace

std::optional<CredentialRequestCard> CredentialRequestCard::fromJSON(const JSON& message, const Entry& entry)
{
    const JSON* credential = JSONRead::object(message, u"credential");
    if (!credential)
        return std::nullopt;
    CredentialRequestCard card;
    card.title = CardText::trimmedOr(*credential, u"title");
    card.site = CardText::trimmedOr(*credential, u"site");
    // Both texts go into heading(), so a card without either is refused here, before the entry is
    // read.
    if (card.title.isEmpty() || card.site.isEmpty())
        return std::nullopt;
    card.purpose = CardText::trimmedOr(*credential, u"purpose");
    card.state = credentialStateFrom(entry.raw);
    if (const JSON* outcomes = JSONRead::object(entry.raw, u"credentialOutcomes"))
        for (const auto& member : *outcomes->objectPtr())
            if (auto outcome = outcomeFrom(member.value))
                card.outcomes.insert(member.key, *outcome);
    card.note = CardText::trimmedText(entry.raw, u"credentialNote");
    return card;
}

QString CredentialRequestCard::heading() const
{
    // The two-argument arg() fills both places in one pass. With two chained calls, a title that
    // itself holds "%1" would take the site's text.
    return L10n::string("Fill your %1 login on %2").arg(title, site);
}

std::optional<QString> CredentialRequestCard::stateLabel() const
{
    // The switch has no default, so a compiler that checks switches can point out a State added
    // later without a label.
    switch (state) {
    case CardState::Open:
        return std::nullopt;
    case CardState::Filling:
        return L10n::string("Filling in…");
    case CardState::Filled:
        return L10n::string("Filled");
    case CardState::Failed:
        return L10n::string("Not filled");
    case CardState::Declined:
        return L10n::string("Declined");
    }
    return std::nullopt;
}

std::optional<QString> CredentialRequestCard::filledLine() const
{
    if (state != CardState::Filled)
        return std::nullopt;
    auto filled = [this](const char16_t* field) {
        // A field with no recorded outcome reads as NotFound, so it counts as not filled.
        return outcomes.value(QString::fromUtf16(field), Outcome::NotFound) == Outcome::Filled;
    };
    const bool username = filled(u"username");
    const bool password = filled(u"password");
    const bool code = filled(u"otp");
    // The fuller combinations come before their parts: with `username` tested first, the password
    // would never be mentioned. With username Filled and password FillFailed, the tests fall
    // through to "Username filled".
    if (username && password && code)
        return L10n::string("Username, password and code filled");
    if (username && password)
        return L10n::string("Username and password filled");
    if (username)
        return L10n::string("Username filled");
    if (password && code)
        return L10n::string("Password and code filled");
    if (password)
        return L10n::string("Password filled");
    if (code)
        return L10n::string("Code filled");
    return std::nullopt;
}

// Covers the same members that equality compares, so equal cards hash alike. An absent note and an
// empty one share a hash though the cards differ, which costs a collision at most.
size_t qHash(const CredentialRequestCard& card, size_t seed)
{
    seed = qHashMulti(seed, card.title, card.site, card.purpose, int(card.state), card.note.value_or(QString()));
    // The order of the steps changes the result; QMap iterates in key order, so equal maps give
    // the same seed whatever order they were filled in.
    for (auto it = card.outcomes.cbegin(); it != card.outcomes.cend(); ++it)
        seed = qHashMulti(seed, it.key(), int(it.value()));
    return seed;
}

CredentialRequestCard::CredentialRequestCard() = default;
CredentialRequestCard::CredentialRequestCard(const CredentialRequestCard& other) = default;
CredentialRequestCard::CredentialRequestCard(CredentialRequestCard&& other) noexcept = default;
CredentialRequestCard& CredentialRequestCard::operator=(const CredentialRequestCard& other) = default;
CredentialRequestCard& CredentialRequestCard::operator=(CredentialRequestCard&& other) noexcept = default;
CredentialRequestCard::~CredentialRequestCard() = default;
bool CredentialRequestCard::operator==(const CredentialRequestCard& other) const = default;

} // namespace pelmar
