#include "core/gateway/SavedGateway.h"

namespace pelmar::SavedGateway {

namespace {

// The member names the computer service uses, so a saved box reads back
// with the same reader as a fresh answer.
JSON boxJSON(const GatewayConnection& connection)
{
    JSON::Object box{{"gatewayUrl", connection.baseURL}};
    if (connection.token)
        box.insert(QStringLiteral("gatewayToken"), *connection.token);
    if (connection.networkToken)
        box.insert(QStringLiteral("networkToken"), *connection.networkToken);
    if (connection.screenURL)
        box.insert(QStringLiteral("vncUrl"), *connection.screenURL);
    if (connection.forkScreenBase)
        box.insert(QStringLiteral("forkVncBaseUrl"), *connection.forkScreenBase);
    if (connection.letsSleep)
        box.insert(QStringLiteral("letsSleep"), true);
    return JSON(std::move(box));
}

} // namespace

std::optional<QByteArray> encode(const GatewayConnection& connection, const QString& accountScope,
                                 const QDateTime& now)
{
    const JSON record = JSON::object({{"version", version},
                                      {"accountScope", accountScope},
                                      {"savedAtMs", double(now.toMSecsSinceEpoch())},
                                      {"box", boxJSON(connection)}});
    return record.tryEncodedData();
}

std::optional<GatewayConnection> decode(const std::optional<QByteArray>& data, const QString& accountScope,
                                        const QDateTime& now)
{
    const std::optional<JSON> parsed = data ? JSON::tryParse(*data) : std::nullopt;
    if (!parsed)
        return std::nullopt;
    const JSON& record = *parsed;
    if (record.value(u"version").value_or(JSON()).numberValue() != std::optional<double>(version))
        return std::nullopt;
    const JSON* scope = record.find(u"accountScope");
    if (!scope || !scope->stringPtr() || *scope->stringPtr() != accountScope)
        return std::nullopt;
    const JSON* savedAt = record.find(u"savedAtMs");
    const auto savedAtMs = savedAt ? savedAt->numberValue() : std::nullopt;
    if (!savedAtMs || double(now.toMSecsSinceEpoch()) - *savedAtMs > maxAgeMs)
        return std::nullopt;
    const JSON* box = record.find(u"box");
    if (!box)
        return std::nullopt;
    try {
        return GatewayConnection::fromJSON(*box);
    } catch (const Error&) {
        return std::nullopt;
    }
}

} // namespace pelmar::SavedGateway
