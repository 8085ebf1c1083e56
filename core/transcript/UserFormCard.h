#pragma once

#include "core/wire/JSON.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QString>

#include <optional>

namespace pelmar {

struct Entry;

// A form on a web page of the agent's cloud computer that the user fills in
// through the chat. The values the user types are never kept here: the card
// view holds them until `answers` turns them into the one object sent, so no
// value, secret or not, reaches the card, a log or a saved chat.
struct UserFormCard {
    enum class Kind { Text, Email, Tel, Password, Otp, Number, Date, Select, Textarea, Checkbox };
    enum class State { Open, Filling, Filled, Failed, Dismissed };
    enum class Outcome { Filled, FillFailed, NotFilled };

    struct Option {
        QString label;
        QString value;
        bool operator==(const Option&) const = default;
    };

    struct Field {
        QString id;
        QString label;
        Kind kind = Kind::Text;
        // Always true for passwords and one-time codes.
        bool secret = false;
        // Always false for check boxes.
        bool required = true;
        std::optional<QString> placeholder;
        QList<Option> options;

        Field(QString id, QString label, Kind kind, bool secret, bool required, std::optional<QString> placeholder,
              QList<Option> options);

        static std::optional<Field> decode(const JSON& value);

        bool operator==(const Field&) const = default;
    };

    QString title;
    QString instruction;
    QString domain;
    bool submitsAfterFill = false;
    QList<Field> fields;
    State state = State::Open;
    // Sorted by field id, so equal cards compare and hash alike.
    QMap<QString, Outcome> outcomes;
    std::optional<QString> note;

    static std::optional<UserFormCard> decode(const JSON& message, const Entry& entry);

    // Whether every required field has a value beyond spaces and tabs.
    bool canSubmit(const QHash<QString, QString>& values) const;
    // The object sent: one string member per field.
    JSON answers(const QHash<QString, QString>& values) const;
    std::optional<QString> statusText() const;
    std::optional<QString> outcomeText(const QString& fieldId) const;

    static std::optional<Kind> kindFromRaw(QStringView raw);
    static QString rawKind(Kind kind);
    static std::optional<State> stateFromRaw(QStringView raw);
    static QString rawState(State state);
    static std::optional<Outcome> outcomeFromRaw(QStringView raw);
    static QString rawOutcome(Outcome outcome);

    bool operator==(const UserFormCard&) const;

    // Defined in UserFormCard.cpp, not inline: each file that copies or
    // destroys one would otherwise compile all of it again (build size).
    UserFormCard();
    UserFormCard(const UserFormCard& other);
    UserFormCard(UserFormCard&& other) noexcept;
    UserFormCard& operator=(const UserFormCard& other);
    UserFormCard& operator=(UserFormCard&& other) noexcept;
    ~UserFormCard();
};

size_t qHash(const UserFormCard& card, size_t seed = 0);

} // namespace pelmar
