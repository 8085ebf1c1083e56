#pragma once

#include <QString>

#include <optional>

namespace pelmar {

// The words of the ask dock, through which the person answers an agent's
// request to act on this computer, and the answers it sends.
namespace LocalToolAsk {

enum class Resolution { AllowOnce, Deny, Always, Never };

// "allow-once", "deny", "always", "never".
QString rawValue(Resolution resolution);
std::optional<Resolution> fromRaw(const QString& raw);

QString question();
QString scopeNote();
QString denyOnceLabel();
QString denyOnceHelp();
QString failureText();
QString alwaysLoading();
QString alwaysBlocked();
QString alwaysAllowTitle();
QString allowOnceTitle();
QString neverTitle();
QString accessibleName();
// The line an answered ask leaves in the chat.
QString resultLine(const QString& status);

} // namespace LocalToolAsk

} // namespace pelmar
