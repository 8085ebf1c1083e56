#pragma once

#include <QString>

#include <optional>

namespace pelmar {

// The signed-in account's name and the line under it, without blanks or
// repeats: an account whose name is its e-mail address shows it once.
struct AccountDisplay {
    // None when missing or blank.
    std::optional<QString> name;
    // None when missing, blank or the same as the name ignoring case.
    std::optional<QString> secondary;

    AccountDisplay(const std::optional<QString>& name, const std::optional<QString>& secondary);

    // The name, or "Pelmar" without one.
    QString title() const;

    bool operator==(const AccountDisplay&) const = default;
};

} // namespace pelmar
