#pragma once

#include "core/wire/JSON.h"

#include <QList>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>
#include <variant>

#include <qcorotask.h>

namespace pelmar {

class ConnectorStore;

// One agent's chat channels on outside chat platforms, exactly as one
// gateway answer gave them: the platforms offered and the agent's
// connections. Every comparison of platform ids and words is exact.
struct ChannelsView {
    struct Manifest {
        QString platform;
        QString displayName;
        QString blurb;
        QString credentialLabel;
        QString availability; // "coming-soon", "available" or as sent

        // "Servers and DMs" for Discord, "Channels and DMs" for Slack, else
        // the blurb.
        QString summary() const;
        // What the credential field is titled.
        QString credentialTitle() const;

        bool operator==(const Manifest&) const = default;
    };

    struct Connection {
        QString platform;
        QString label;
        QString status; // "connected", "error" or another word while it is set up
        std::optional<QString> detail;

        bool operator==(const Connection&) const = default;
    };

    // The state of one platform's row.
    struct RowState {
        struct Error {
            std::optional<QString> detail;
            bool operator==(const Error&) const = default;
        };
        struct ComingSoon {
            bool operator==(const ComingSoon&) const = default;
        };
        struct Available {
            bool operator==(const Available&) const = default;
        };
        struct Connected {
            bool operator==(const Connected&) const = default;
        };
        struct Connecting {
            bool operator==(const Connecting&) const = default;
        };

        std::variant<Error, ComingSoon, Available, Connected, Connecting> value;

        // "Needs attention", "Coming soon", "Connected", "Connecting"; none
        // for an available platform.
        std::optional<QString> statusText() const;

        bool operator==(const RowState&) const = default;
    };

    QList<Manifest> manifests;
    QList<Connection> connections;

    static const ChannelsView& empty();
    // The time limit of every channel call.
    static constexpr std::chrono::seconds timeout{15};
    // "No connectors available."
    static const QString& noConnectorsText();

    // None unless an object with both a "manifests" and a "connections"
    // array; elements without a string "platform" are skipped.
    static std::optional<ChannelsView> decode(const JSON& value);

    std::optional<Connection> connection(const Manifest& manifest) const;
    RowState rowState(const Manifest& manifest) const;
    // The second line of the manifest's row.
    QString detailLine(const Manifest& manifest) const;
    // Whether a platform can be connected or the agent has a connection.
    bool hasContent() const;

    // The gateway calls. Each is raced against `timeout`; a late answer is
    // dropped. A failure, a slow answer or an unreadable one gives none,
    // and nothing is logged. Without a backend nothing is called.
    //
    // With `wake` clear the call fails at once while the agent's computer
    // rests instead of waking it.
    static QCoro::Task<std::optional<ChannelsView>> fetch(std::shared_ptr<ConnectorStore> store, QString agentId, bool wake);
    // A change whose answer did not come leaves the channels unknown, not
    // unchanged, so these read them again with `fetch` and give that.
    static QCoro::Task<std::optional<ChannelsView>> connect(std::shared_ptr<ConnectorStore> store, QString agentId,
                                                            QString platform, QString token);
    static QCoro::Task<std::optional<ChannelsView>> refresh(std::shared_ptr<ConnectorStore> store, QString agentId,
                                                            QString platform);
    static QCoro::Task<std::optional<ChannelsView>> disconnect(std::shared_ptr<ConnectorStore> store, QString agentId,
                                                               QString platform);
    // The step the four share: one gateway call raced against `timeout`.
    static QCoro::Task<std::optional<ChannelsView>> call(std::shared_ptr<ConnectorStore> store, QString method,
                                                         JSON params, bool wake);

    bool operator==(const ChannelsView&) const = default;
};

} // namespace pelmar
