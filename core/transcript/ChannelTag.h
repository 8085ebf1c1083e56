#pragma once

#include <QString>

#include <optional>

namespace pelmar {

// The outside channel a message came in through or went out to.
struct ChannelTag {
    QString platform;
    bool inbound = false;
    std::optional<QString> sender;

    // From a "platform:channel" string; none unless both parts are present.
    static std::optional<ChannelTag> fromChannel(const std::optional<QString>& channel, bool inbound,
                                                 const std::optional<QString>& sender);

    // "From Ana on Slack", "From Slack" or "Sent to Slack".
    QString text() const;

    bool operator==(const ChannelTag&) const = default;
};

size_t qHash(const ChannelTag& tag, size_t seed = 0);

} // namespace pelmar
