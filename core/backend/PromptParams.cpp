/*
 * Builds the JSON parameters for sending one prompt and makes the client nonce that goes with
 * them. The fixed members are laid down first, then each option that is set adds its own, so an
 * unset option is absent from the object, not null.
 */
#include "core/backend/LiveBackend.h"

#include <QUuid>

namespace pelmar {

QString LiveBackend::newNonce()
{
    // "ios-" is the service's word for a client nonce, whatever the platform.
    return QStringLiteral("ios-") + QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
}

JSON LiveBackend::promptParams(const QString& agentId, const QString& prompt, const QList<AttachmentRef>& attachments,
                               const SendOptions& options, const std::optional<QString>& clientNonce)
{
    JSON::Array paths;
    JSON::Array names;
    paths.reserve(attachments.size());
    names.reserve(attachments.size());
    // One pass fills both arrays, so paths[i] and names[i] belong to the same attachment.
    for (const AttachmentRef& attachment : attachments) {
        paths.append(attachment.path);
        names.append(attachment.name);
    }
    JSON::Object params{
        {QStringLiteral("agentId"), agentId},
        {QStringLiteral("prompt"), prompt},
        {QStringLiteral("attachmentPaths"), std::move(paths)},
        {QStringLiteral("attachmentNames"), std::move(names)},
        {QStringLiteral("clientNonce"), clientNonce ? *clientNonce : newNonce()},
        {QStringLiteral("directAddressedAcceptance"), true},
    };
    // The fork flag is looked at only inside this branch: `isFork` without `replyTo` adds neither
    // member.
    if (options.replyTo) {
        params.insert(QStringLiteral("replyToId"), *options.replyTo);
        if (options.isFork)
            params.insert(QStringLiteral("isFork"), true);
    }
    if (options.richText && !options.richText->isEmpty())
        params.insert(QStringLiteral("richText"), *options.richText);
    if (options.composedAtMs)
        params.insert(QStringLiteral("composedAtMs"), *options.composedAtMs);
    return JSON(std::move(params));
}

} // namespace pelmar
