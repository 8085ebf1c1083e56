#include "core/localexec/LocalToolRules.h"

#include "core/localexec/LocalExec.h"
#include "core/localexec/SensitivePaths.h"
#include "core/wire/JSONRead.h"

namespace pelmar {

std::optional<LocalToolRequest> LocalToolRequest::fromServerMessage(const QString& kind, const JSON& arguments,
                                                                    const QString& terminalsFolder)
{
    using namespace JSONRead;
    if (kind == u"shellStreamArgs")
        return LocalToolRequest{QStringLiteral("run-command"), stringOr(arguments, u"command"), terminalsFolder,
                                std::nullopt, flag(arguments, u"isBackground")};
    if (kind == u"backgroundShellSpawnArgs")
        return LocalToolRequest{QStringLiteral("run-command"), stringOr(arguments, u"command"), terminalsFolder,
                                std::nullopt, true};
    if (kind == u"forceBackgroundShellArgs")
        return LocalToolRequest{QStringLiteral("run-command"), QStringLiteral("a command already running"),
                                std::nullopt, terminalsFolder, true};
    if (kind == u"writeShellStdinArgs")
        return LocalToolRequest{QStringLiteral("send-input"), stringOr(arguments, u"chars"), std::nullopt,
                                std::nullopt, false};
    if (kind == u"readArgs" || kind == u"redactedReadArgs") {
        const QString path = stringOr(arguments, u"path");
        return LocalToolRequest{QStringLiteral("read-file"), path, std::nullopt,
                                LocalExec::isTerminalFile(path, terminalsFolder) ? std::optional(terminalsFolder)
                                                                                  : std::nullopt,
                                false};
    }
    if (kind == u"lsArgs")
        return LocalToolRequest{QStringLiteral("list-directory"), stringOr(arguments, u"path"), std::nullopt,
                                std::nullopt, false};
    return std::nullopt;
}

namespace LocalToolRules {

bool approvalMatches(const QString& storedAction, const QString& storedTarget,
                     const std::optional<QString>& resource, const LocalToolRequest& request)
{
    if (storedAction == request.action && storedTarget == request.target)
        return true;
    if (!resource || resource->isEmpty() || !request.attachToResourcePath || request.attachToResourcePath->isEmpty())
        return false;
    return QString(*resource).replace(u'\\', u'/') == QString(*request.attachToResourcePath).replace(u'\\', u'/');
}

std::optional<QString> check(const Inputs& in)
{
    if (in.request) {
        const LocalToolRequest& request = *in.request;
        if (auto refusal = SensitivePaths::refusal(request.action, request.target, in.home, in.candidates))
            return refusal;
        if (request.action == u"run-command") {
            for (const QString& candidate : in.candidates) {
                if (candidate.trimmed().isEmpty())
                    continue;
                if (auto entry = SensitivePaths::pathEntry(candidate, in.home))
                    return SensitivePaths::refusalText(*entry);
            }
        }
    }
    switch (in.permission) {
    case LocalToolPermission::Always:
        return std::nullopt;
    case LocalToolPermission::Never:
        return LocalExec::neverText();
    case LocalToolPermission::Ask:
        break;
    }
    if (in.approvalId && !in.approvalId->isEmpty() && in.request) {
        const auto found = in.approvals.constFind(*in.approvalId);
        if (found != in.approvals.cend()) {
            const LocalToolApproval& approval = *found;
            const std::optional<QString> resource =
                approval.action == u"run-command" ? std::optional(in.terminalsFolder) : approval.resourcePath;
            if (approvalMatches(approval.action, approval.target, resource, *in.request))
                return std::nullopt;
        }
    }
    return LocalExec::notApprovedText();
}

} // namespace LocalToolRules

} // namespace pelmar
