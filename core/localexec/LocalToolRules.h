#pragma once

#include "core/localexec/LocalToolApprovals.h"
#include "core/localexec/LocalToolPermission.h"
#include "core/localexec/LocalToolRequest.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

namespace pelmar {

// The one decision before anything runs on this computer for an agent:
// sensitive places first (under every setting, with or without an
// approval), then the access setting, and under "ask" a matching approval
// the person gave. Answers the refusal text for the agent, or none.
namespace LocalToolRules {

struct Inputs {
    std::optional<LocalToolRequest> request;
    std::optional<QString> approvalId;
    LocalToolPermission permission = LocalToolPermission::Ask;
    QHash<QString, LocalToolApproval> approvals;
    QString terminalsFolder;
    QString home;
    // The folders a command may start in.
    QStringList candidates;
};

std::optional<QString> check(const Inputs& inputs);

bool approvalMatches(const QString& storedAction, const QString& storedTarget,
                     const std::optional<QString>& resource, const LocalToolRequest& request);

} // namespace LocalToolRules

} // namespace pelmar
