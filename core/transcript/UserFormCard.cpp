#include "core/transcript/UserFormCard.h"

#include "core/agents/Entry.h"
#include "core/common/L10n.h"

#include <QHashFunctions>

#include <array>

namespace pelmar {

namespace {

constexpr std::array<QStringView, 10> kKinds = {u"text",   u"email", u"tel",    u"password", u"otp",
                                                u"number", u"date",  u"select", u"textarea", u"checkbox"};
constexpr std::array<QStringView, 5> kStates = {u"open", u"filling", u"filled", u"failed", u"dismissed"};
constexpr std::array<QStringView, 3> kOutcomes = {u"filled", u"fillFailed", u"notFilled"};

template <typename E, size_t N>
std::optional<E> fromRaw(const std::array<QStringView, N>& table, QStringView raw)
{
    for (size_t i = 0; i < N; ++i)
        if (table[i] == raw)
            return E(i);
    return std::nullopt;
}

// A non-empty string, trimmed; none for anything else.
std::optional<QString> trimmedString(const JSON& object, QStringView key)
{
    const JSON* value = object.find(key);
    const QString* s = value ? value->stringPtr() : nullptr;
    if (!s || s->isEmpty())
        return std::nullopt;
    return s->trimmed();
}

QString trimmedOrEmpty(const JSON& object, QStringView key)
{
    return trimmedString(object, key).value_or(QString());
}

std::optional<QString> nonBlank(const JSON& object, QStringView key)
{
    auto s = trimmedString(object, key);
    return s && !s->isEmpty() ? s : std::nullopt;
}

std::optional<bool> boolean(const JSON& object, QStringView key)
{
    const JSON* value = object.find(key);
    return value ? value->boolValue() : std::nullopt;
}

QStringView trimSpacesAndTabs(QStringView text)
{
    while (!text.isEmpty() && (text.front() == u' ' || text.front() == u'\t'))
        text = text.mid(1);
    while (!text.isEmpty() && (text.back() == u' ' || text.back() == u'\t'))
        text.chop(1);
    return text;
}

} // namespace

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
    const auto kind = kindFromRaw(trimmedOrEmpty(value, u"type"));
    if (!kind)
        return std::nullopt;
    QList<Option> options;
    if (const JSON* list = value.find(u"options"); list && list->arrayPtr()) {
        for (const JSON& element : *list->arrayPtr()) {
            if (!element.objectPtr())
                continue;
            const auto optionLabel = nonBlank(element, u"label");
            if (!optionLabel)
                continue;
            options.append({*optionLabel, nonBlank(element, u"value").value_or(*optionLabel)});
        }
    }
    return Field(id, label, *kind, boolean(value, u"secret").value_or(false),
                 boolean(value, u"required").value_or(true), nonBlank(value, u"placeholder"), std::move(options));
}

std::optional<UserFormCard> UserFormCard::decode(const JSON& message, const Entry& entry)
{
    const JSON* form = message.objectPtr() ? message.find(u"form") : nullptr;
    if (!form || !form->objectPtr())
        return std::nullopt;
    UserFormCard card;
    card.title = trimmedOrEmpty(*form, u"title");
    card.domain = trimmedOrEmpty(*form, u"domain");
    if (const JSON* list = form->find(u"fields"); list && list->arrayPtr())
        for (const JSON& element : *list->arrayPtr())
            if (auto field = Field::decode(element))
                card.fields.append(std::move(*field));
    if (card.title.isEmpty() || card.domain.isEmpty() || card.fields.isEmpty())
        return std::nullopt;
    card.instruction = trimmedOrEmpty(*form, u"instruction");
    card.submitsAfterFill = boolean(*form, u"submitAfterFill").value_or(false);
    card.state = stateFromRaw(trimmedOrEmpty(entry.raw, u"formState")).value_or(State::Open);
    if (const JSON* outcomes = entry.raw.find(u"formOutcomes"); outcomes && outcomes->objectPtr()) {
        for (const auto& member : *outcomes->objectPtr()) {
            const QString* raw = member.value.stringPtr();
            if (!raw || raw->isEmpty())
                continue;
            if (const auto outcome = outcomeFromRaw(*raw))
                card.outcomes.insert(member.key, *outcome);
        }
    }
    card.note = nonBlank(entry.raw, u"formNote");
    return card;
}

bool UserFormCard::canSubmit(const QHash<QString, QString>& values) const
{
    for (const Field& field : fields)
        if (field.required && trimSpacesAndTabs(values.value(field.id)).isEmpty())
            return false;
    return true;
}

JSON UserFormCard::answers(const QHash<QString, QString>& values) const
{
    JSON::Object object;
    for (const Field& field : fields) {
        QString value = values.value(field.id);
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
    return qHashMulti(seed, card.title, card.domain, card.fields.size(), int(card.state), card.outcomes.size());
}

} // namespace pelmar
