#pragma once

#include <QString>
#include <QUrl>

#include <optional>
#include <variant>

namespace pelmar {

// The address a connect attempt opens in the browser, and the plugin the
// attempt installed on the way there, if any.
struct ConnectStart {
    QUrl url;
    std::optional<QString> addedPlugin;

    bool operator==(const ConnectStart&) const = default;
};

// What the store's connect operation yields.
struct ConnectOutcome {
    // The service began a sign-in: the presenter opens `start.url`.
    struct Started {
        ConnectStart start;
        bool operator==(const Started&) const = default;
    };
    // Connected already: no browser needed.
    struct Connected {
        bool operator==(const Connected&) const = default;
    };
    // Not started; the store has put the reason into its problem text.
    struct Refused {
        bool operator==(const Refused&) const = default;
    };

    std::variant<Started, Connected, Refused> value;

    bool operator==(const ConnectOutcome&) const = default;
};

namespace Connecting {

// "<name> didn't connect: <reason>", or "… didn't connect. Try again."
// without a reason. The reason is already in plain words.
QString failureText(const QString& name, const std::optional<QString>& reason);

} // namespace Connecting

} // namespace pelmar
