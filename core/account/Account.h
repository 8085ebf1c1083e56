#pragma once

#include <QString>
#include <QUrl>

#include <optional>

namespace pelmar {

// The signed-in account as the app-state store holds it.
struct Account {
    QString name;
    QString email;
    std::optional<QUrl> pictureURL;
    std::optional<QString> id;

    bool operator==(const Account&) const = default;
};

} // namespace pelmar
