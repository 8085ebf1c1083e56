/*
 * Turns a form request in a chat message into a card, checks and packs the values the user typed,
 * and words the card's status. The form itself comes from the message, while its state, outcomes
 * and note come from the raw entry. Typed values are passed to canSubmit and answers as a map from
 * field id to text and are not stored. The enums are tied to their wire names by tables that serve
 * both directions.
 */
#include "core/transcript/UserFormCard.h"

#include "core/agents/Entry.h"
#include "core/common/L10n.h"
#include "core/wire/JSONRead.h"

#include <QHashFunctions>

#include <array>

namespace pelmar {

namespace {

// The position of a name is its enum value, so these tables must keep the order and length of
// Kind, State and Outcome. "email" at index 1 is Kind::Email; inserting a name in one place only
// would shift the ones after it.
constexpr std::array<QStringView, 10> kKinds = {u"text",   u"email", u"tel",    u"password", u"otp",
                                                u"number", u"date",  u"select", u"textarea", u"checkbox"};
constexpr std::array<QStringView, 5> kStates = {u"open", u"filling", u"filled", u"failed", u"dismissed"};
constexpr std::array<QStringView, 3> kOutcomes = {u"filled", u"fillFailed", u"notFilled"};

// The match is exact, including case. No table has an empty name, so a missing value read as ""
// gives none.
template <typename E, size_t N>
std::optional<E> fromRaw(const std::array<QStringView, N>& table, QStringView raw)
{
    for (size_t i = 0; i < N; ++i)
        if (table[i] == raw)
            return E(i);
    return std::nullopt;
}

// Makes a missing string and a blank one look the same, so callers need only test for empty.
QString trimmedOrEmpty(const JSON& object, QStringView key)
{
    return JSONRead::trimmed(object, key).value_or(QString());
}

// A string with words in it, trimmed.
std::optional<QString> nonBlank(const JSON& object, QStringView key)
{
    auto s = JSONRead::trimmed(object, key);
    return s && !s->isEmpty() ? s : std::nullopt;
}

// Narrows the view without copying. Other white space stays, so a text of line breaks alone is not
// empty afterwards.
QStringView trimSpacesAndTabs(QStringView text)
{
    while (!text.isEmpty() && (text.front() == u' ' || text.front() == u'\t'))
        text = text.mid(1);
    while (!text.isEmpty() && (text.back() == u' ' || text.back() == u'\t'))
        text.chop(1);
    return text;
}

} // namespace

// The two forced rules sit in the constructor so that they hold however a field is built through
// it: a password or code is secret even if the form says otherwise, and a check box is never
// required. The initializers read the parameters, not the members of the same names.
UserFormCard::Field::Field(QString id, QString label, Kind kind, bool secret, bool required,
                           std::optional<QString> placeholder, QList<Option> options)
    : id(std::move(id)), label(std::move(label)), kind(kind),
      secret(secret || kind == Kind::Password || kind == Kind::Otp), required(required && kind != Kind::Checkbox),
      placeholder(std::move(placeholder)), options(std::move(options))
{
}

std::optional<UserFormCard::Field> UserFormCard::Field::decode(const JSON& value)
{
    if (!value.objectPtr())
        return std::nullopt;
    const QString id = trimmedOrEmpty(value, u"id");
    const QString label = trimmedOrEmpty(value, u"label");
    if (id.isEmpty() || label.isEmpty())
        return std::nullopt;
    // A field of a missing or unknown type is dropped rather than shown as plain text.
    const auto kind = kindFromRaw(trimmedOrEmpty(value, u"type"));
    if (!kind)
        return std::nullopt;
    QList<Option> options;
    if (const JSON::Array* list = JSONRead::array(value, u"options")) {
        for (const JSON& element : *list) {
            if (!element.objectPtr())
                continue;
            const auto optionLabel = nonBlank(element, u"label");
            if (!optionLabel)
                continue;
            // An option without a value sends its label: one with only the label "Blue" has the
            // value "Blue" too.
            options.append({*optionLabel, nonBlank(element, u"value").value_or(*optionLabel)});
        }
    }
    // A field that says nothing about it is required and not secret, before the constructor
    // applies its own rules.
    return Field(id, label, *kind, JSONRead::boolean(value, u"secret").value_or(false),
                 JSONRead::boolean(value, u"required").value_or(true), nonBlank(value, u"placeholder"), std::move(options));
}

std::optional<UserFormCard> UserFormCard::decode(const JSON& message, const Entry& entry)
{
    const JSON* form = JSONRead::object(message, u"form");
    if (!form)
        return std::nullopt;
    UserFormCard card;
    card.title = trimmedOrEmpty(*form, u"title");
    card.domain = trimmedOrEmpty(*form, u"domain");
    if (const JSON::Array* list = JSONRead::array(*form, u"fields"))
        for (const JSON& element : *list)
            if (auto field = Field::decode(element))
                card.fields.append(std::move(*field));
    // Fields that can't be decoded have been left out by now, so a form with no readable field
    // gives no card.
    if (card.title.isEmpty() || card.domain.isEmpty() || card.fields.isEmpty())
        return std::nullopt;
    card.instruction = trimmedOrEmpty(*form, u"instruction");
    card.submitsAfterFill = JSONRead::flag(*form, u"submitAfterFill");
    // A missing or unknown state reads as open.
    card.state = stateFromRaw(trimmedOrEmpty(entry.raw, u"formState")).value_or(State::Open);
    if (const JSON* outcomes = entry.raw.find(u"formOutcomes"); outcomes && outcomes->objectPtr()) {
        for (const auto& member : *outcomes->objectPtr()) {
            const QString* raw = member.value.stringPtr();
            if (!raw || raw->isEmpty())
                continue;
            // Unknown outcomes are skipped. The ids are not checked against the fields; an outcome
            // without a field has no effect on the status text.
            if (const auto outcome = outcomeFromRaw(*raw))
                card.outcomes.insert(member.key, *outcome);
        }
    }
    card.note = nonBlank(entry.raw, u"formNote");
    return card;
}

bool UserFormCard::canSubmit(const QHash<QString, QString>& values) const
{
    // A value missing from the map counts as empty, and so does one of spaces and tabs only.
    // Optional fields, and with them check boxes, never hold the form back.
    for (const Field& field : fields)
        if (field.required && trimSpacesAndTabs(values.value(field.id)).isEmpty())
            return false;
    return true;
}

JSON UserFormCard::answers(const QHash<QString, QString>& values) const
{
    JSON::Object object;
    for (const Field& field : fields) {
        // Each field gets a member, an empty string if nothing was typed; values under ids the
        // form doesn't have are left out. The text goes out untrimmed, though canSubmit ignores
        // spaces and tabs at its ends.
        QString value = values.value(field.id);
        // Anything but exactly "true" is sent as "false", including a box the user never touched.
        if (field.kind == Kind::Checkbox)
            value = value == u"true" ? QStringLiteral("true") : QStringLiteral("false");
        object.insert(field.id, JSON(std::move(value)));
    }
    return JSON(std::move(object));
}

std::optional<QString> UserFormCard::statusText() const
{
    switch (state) {
    case State::Open:
        return std::nullopt;
    case State::Filling:
        return L10n::string("Filling in…");
    case State::Filled:
        // Only a failed fill makes the form partly filled. A field without an outcome counts as
        // filled, and one left empty doesn't matter here: outcomes of Filled and NotFilled still
        // give "Filled".
        for (const Field& field : fields)
            if (outcomes.value(field.id, Outcome::Filled) == Outcome::FillFailed)
                return L10n::string("Partly filled");
        return L10n::string("Filled");
    case State::Failed:
        return L10n::string("Not filled");
    case State::Dismissed:
        return L10n::string("Dismissed");
    }
    return std::nullopt;
}

std::optional<QString> UserFormCard::outcomeText(const QString& fieldId) const
{
    // No outcome gives no text, unlike in statusText, where it stands for filled.
    const auto it = outcomes.constFind(fieldId);
    if (it == outcomes.cend())
        return std::nullopt;
    switch (*it) {
    case Outcome::Filled:
        return L10n::string("Typed in");
    case Outcome::FillFailed:
        return L10n::string("Couldn't type it in");
    case Outcome::NotFilled:
        return L10n::string("Left empty");
    }
    return std::nullopt;
}

std::optional<UserFormCard::Kind> UserFormCard::kindFromRaw(QStringView raw)
{
    return fromRaw<Kind>(kKinds, raw);
}

QString UserFormCard::rawKind(Kind kind)
{
    // Indexes the table directly, so the value must be one of the enumerators; rawState and
    // rawOutcome work the same way.
    return kKinds[size_t(kind)].toString();
}

std::optional<UserFormCard::State> UserFormCard::stateFromRaw(QStringView raw)
{
    return fromRaw<State>(kStates, raw);
}

QString UserFormCard::rawState(State state)
{
    return kStates[size_t(state)].toString();
}

std::optional<UserFormCard::Outcome> UserFormCard::outcomeFromRaw(QStringView raw)
{
    return fromRaw<Outcome>(kOutcomes, raw);
}

QString UserFormCard::rawOutcome(Outcome outcome)
{
    return kOutcomes[size_t(outcome)].toString();
}

size_t qHash(const UserFormCard& card, size_t seed)
{
    // Takes only the number of fields and outcomes, not their content. Equal cards still hash
    // alike; cards that differ only in a label or the note collide, and equality separates them.
    return qHashMulti(seed, card.title, card.domain, card.fields.size(), int(card.state), card.outcomes.size());
}

UserFormCard::UserFormCard() = default;
UserFormCard::UserFormCard(const UserFormCard& other) = default;
UserFormCard::UserFormCard(UserFormCard&& other) noexcept = default;
UserFormCard& UserFormCard::operator=(const UserFormCard& other) = default;
UserFormCard& UserFormCard::operator=(UserFormCard&& other) noexcept = default;
UserFormCard::~UserFormCard() = default;
bool UserFormCard::operator==(const UserFormCard& other) const = default;

} // namespace pelmar
