/*
 * Supplies the texts of the permission prompt and converts its four answers to and from their raw
 * strings. The labels are fetched through L10n at each call and nothing is stored here. The line
 * for an answered ask comes from LocalAsk, so its wording is kept there.
 */
#include "core/localexec/LocalToolAsk.h"

#include "core/common/L10n.h"
#include "core/localexec/LocalAsk.h"

namespace pelmar::LocalToolAsk {

QString rawValue(Resolution resolution)
{
    switch (resolution) {
    case Resolution::AllowOnce:
        return QStringLiteral("allow-once");
    case Resolution::Deny:
        return QStringLiteral("deny");
    case Resolution::Always:
        return QStringLiteral("always");
    case Resolution::Never:
        break;
    }
    // Stands after the switch so that every path returns a value; Never arrives here through its
    // break.
    return QStringLiteral("never");
}

// Searches the output of rawValue, so both directions share one set of strings. The match is
// exact, so "Deny" gives none. A new answer must also join this list.
std::optional<Resolution> fromRaw(const QString& raw)
{
    for (Resolution r : {Resolution::AllowOnce, Resolution::Deny, Resolution::Always, Resolution::Never})
        if (rawValue(r) == raw)
            return r;
    return std::nullopt;
}

QString question()
{
    return L10n::string("Allow Pelmar and all agents to run commands on your local computer?");
}

QString scopeNote()
{
    return L10n::string("This applies to Pelmar and every agent. It can always be changed in Settings.");
}

QString denyOnceLabel()
{
    return L10n::string("Deny once");
}

QString denyOnceHelp()
{
    return L10n::string("Deny once (Esc)");
}

QString failureText()
{
    return L10n::string("Your answer didn't go through. Check your connection and try again.");
}

QString alwaysLoading()
{
    return L10n::string("Always allow is disabled while team policy loads");
}

QString alwaysBlocked()
{
    return L10n::string("Always allow is disabled by team policy");
}

QString alwaysAllowTitle()
{
    return L10n::string("Always allow");
}

QString allowOnceTitle()
{
    return L10n::string("Allow once");
}

QString neverTitle()
{
    return L10n::string("Never");
}

QString accessibleName()
{
    return L10n::string("Local tool permission");
}

QString resultLine(const QString& status)
{
    return LocalAsk::statusText(status);
}

} // namespace pelmar::LocalToolAsk
