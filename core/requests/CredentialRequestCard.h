#pragma once

#include <QMap>
#include <QString>

#include <optional>

namespace pelmar {

class JSON;
struct Entry;

// The card in which an agent asks to have one of the user's logins filled
// into a form on a site; 1Password fills it, so the agent never reads the
// secret.
struct CredentialRequestCard {
    enum class State { Open, Filling, Filled, Failed, Declined };
    enum class Outcome { Filled, FillFailed, NotFound };

    QString title; // the login's name, never empty
    QString site;  // never empty
    QString purpose;
    State state = State::Open;
    // The fill's result per form field ("username", "password", "otp"…).
    QMap<QString, Outcome> outcomes;
    std::optional<QString> note;

    // The card of an entry's message: none without a credential object with
    // a title and a site.
    static std::optional<CredentialRequestCard> fromJSON(const JSON& message, const Entry& entry);

    // "Fill your Bank login on bank.com": the owner check's reason too.
    QString heading() const;
    // "Filling in…", "Filled", "Not filled", "Declined"; none while open.
    std::optional<QString> stateLabel() const;
    // Which of username, password and code were filled, once filled.
    std::optional<QString> filledLine() const;

    bool operator==(const CredentialRequestCard&) const;

    // Defined in CredentialRequestCard.cpp, not inline: each file that copies or
    // destroys one would otherwise compile all of it again (build size).
    CredentialRequestCard();
    CredentialRequestCard(const CredentialRequestCard& other);
    CredentialRequestCard(CredentialRequestCard&& other) noexcept;
    CredentialRequestCard& operator=(const CredentialRequestCard& other);
    CredentialRequestCard& operator=(CredentialRequestCard&& other) noexcept;
    ~CredentialRequestCard();
};

size_t qHash(const CredentialRequestCard& card, size_t seed = 0);

} // namespace pelmar
