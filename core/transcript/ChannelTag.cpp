#include "core/transcript/ChannelTag.h"

#include "core/common/L10n.h"

#include <QHashFunctions>

namespace pelmar {

std::optional<ChannelTag> ChannelTag::fromChannel(const std::optional<QString>& channel, bool inbound,
                                                  const std::optional<QString>& sender)
{
    if (!channel)
        return std::nullopt;
    const QStringView trimmed = QStringView(*channel).trimmed();
    const qsizetype colon = trimmed.indexOf(u':');
    if (colon <= 0)
        return std::nullopt;
    const QStringView platform = trimmed.left(colon).trimmed();
    const QStringView rest = trimmed.mid(colon + 1).trimmed();
    if (platform.isEmpty() || rest.isEmpty())
        return std::nullopt;
    QString name = platform.toString();
    if (platform == u"discord")
        name = QStringLiteral("Discord");
    else if (platform == u"slack")
        name = QStringLiteral("Slack");
    return ChannelTag{name, inbound, sender};
}

QString ChannelTag::text() const
{
    if (!inbound)
        return L10n::string("Sent to %1").arg(platform);
    if (sender && !sender->isEmpty())
        return L10n::string("From %1 on %2").arg(*sender, platform);
    return L10n::string("From %1").arg(platform);
}

size_t qHash(const ChannelTag& tag, size_t seed)
{
    return qHashMulti(seed, tag.platform, tag.inbound, tag.sender.value_or(QString()));
}

} // namespace pelmar
