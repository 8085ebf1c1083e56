#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace pelmar {

class JSON;

// One account of a connected app that holds several of the same kind.
struct AppAccount {
    QString id; // never empty
    std::optional<QString> name;     // given by the user
    std::optional<QString> identity; // who it is at the vendor
    QString label;                   // the service's label; the id without one

    // None unless an object with a non-empty "id".
    static std::optional<AppAccount> decode(const JSON& value);

    // The name, else the identity, else "Account <number>" (counted from 1).
    QString title(qint64 number) const;
    // The identity beside a name; none when the identity is the title.
    std::optional<QString> detail() const;

    bool operator==(const AppAccount&) const = default;
};

// The accounts of one app and how many it allows.
struct AppAccounts {
    QList<AppAccount> accounts;
    qint64 max = defaultMax;

    static constexpr qint64 defaultMax = 5;

    // None unless an object with an "accounts" array; elements without an
    // id are left out; "max" rounded half away from zero, 5 when unusable.
    static std::optional<AppAccounts> decode(const JSON& value);
    // The app's slug in an MCP server address ".../desktop/api/apps/mcp/<slug>...":
    // 1 to 64 of a-z, 0-9 and "_".
    static std::optional<QString> slug(const std::optional<QString>& serverURL);
    // Whether `text` is a slug by that rule, so it may go into a path as it is.
    static bool isSlug(const QString& text);

    // Adding is for an app that has its first account and room for more.
    bool canAddAnother() const { return !accounts.isEmpty() && accounts.size() < max; }

    bool operator==(const AppAccounts&) const = default;
};

} // namespace pelmar
