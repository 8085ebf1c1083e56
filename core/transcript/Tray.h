#pragma once

#include <QList>
#include <QMap>
#include <QString>

#include <optional>
#include <variant>

namespace pelmar {

class JSON;

// One dashboard notice of the account.
struct Tray {
    // A button of a tray.
    struct Action {
        // Opens a web address; only https addresses are kept.
        struct OpenURL {
            QString label;
            QString url;
            bool operator==(const OpenURL&) const = default;
        };
        // Asks the service to run a named dashboard action.
        struct Dashboard {
            QString label;
            QString action;
            QMap<QString, QString> args;
            std::optional<QString> successMessage;
            bool operator==(const Dashboard&) const = default;
        };

        std::variant<OpenURL, Dashboard> value;

        static std::optional<Action> fromJSON(const JSON& value);
        bool operator==(const Action&) const = default;
    };

    QString id;
    QString kind;
    std::optional<QString> agentId;
    QString title;
    QString detail;
    std::optional<QString> requestId;
    std::optional<QString> errorKind;
    std::optional<qint64> count;
    QList<Action> actions;

    static std::optional<Tray> fromJSON(const JSON& value);

    // The title or detail as shown: a raw server error gives way to a plain
    // sentence.
    QString shownTitle() const;
    QString shownDetail() const;
    // No buttons on a tray whose text reads as a raw server error.
    QList<Action> shownActions() const;
    // "×3" for a count of two or more.
    std::optional<QString> countBadge() const;
    std::optional<QString> requestKey() const;

    bool operator==(const Tray&) const = default;
};

size_t qHash(const Tray& tray, size_t seed = 0);

} // namespace pelmar
