/*
 * Words the short notices that follow plugin, skill, sign-in and agent actions, and marks those
 * that report a failure, which also makes them stay longer. The builders don't depend on each
 * other or on a call order; the single notice without parameters is kept as a constant. Where a
 * failure reason may be blank, a general wording takes its place before the template is filled.
 */
#include "core/plugins/PluginNotices.h"

#include "core/agents/PlainWords.h"
#include "core/common/L10n.h"

namespace pelmar::Plugins {

namespace {

bool isMissingOrBlank(const std::optional<QString>& text)
{
    return !text || text->trimmed().isEmpty();
}

// A failure is never worded with an empty reason.
QString reasonOrUnavailable(const QString& reason)
{
    return reason.trimmed().isEmpty() ? PlainWords::serviceUnavailable() : reason;
}

QString signInFailed()
{
    return L10n::string("Couldn't start sign-in");
}

} // namespace

Notice addedNotice(const QString& name, qint64 skillCount, const QStringList& failedSkills,
                   const std::optional<QString>& syncError)
{
    const char* partly = "Added %1, but not all of its skills: %2.";
    // A sync error takes precedence: when some skills failed as well, their names are not listed.
    if (syncError) {
        QString reason = *syncError;
        if (reason.trimmed().isEmpty()) {
            // The template ends the sentence itself.
            reason = PlainWords::serviceUnavailable();
            if (reason.endsWith(u'.'))
                reason.chop(1);
        }
        return {true, L10n::string(partly).arg(name, reason)};
    }
    if (!failedSkills.isEmpty()) {
        // For "Git" with failed skills a and b the result reads "Added Git, but not all of its
        // skills: couldn't add a, b."
        const QString reason = L10n::string("couldn't add %1").arg(failedSkills.join(QStringLiteral(", ")));
        return {true, L10n::string(partly).arg(name, reason)};
    }
    if (skillCount < 1)
        return {false, L10n::string("Added %1").arg(name)};
    if (skillCount == 1)
        return {false, L10n::string("Added %1 and 1 skill").arg(name)};
    // The count is turned into a string so that one arg call fills both places at once. Chained
    // calls would also replace a "%2" that happens to stand in the name.
    return {false, L10n::string("Added %1 and %2 skills").arg(name, QString::number(skillCount))};
}

Notice skillsAddedNotice(const QString& name, qint64 count)
{
    if (count == 1)
        return {false, L10n::string("Added 1 skill from %1").arg(name)};
    if (count == 0)
        return {false, L10n::string("Added %1").arg(name)};
    return {false, L10n::string("Added %1 skills from %2").arg(QString::number(count), name)};
}

Notice skillsSyncFailedNotice(const QString& name, const QString& reason)
{
    // The reason ends this text, so it keeps its own full stop, unlike the fallback in
    // addedNotice.
    return {true, L10n::string("Added %1, but its skills didn't sync: %2").arg(name, reasonOrUnavailable(reason))};
}

Notice authNotice(const QString& outcome, const std::optional<QString>& detail)
{
    // The first three outcomes have fixed texts and ignore `detail`.
    if (outcome == u"already-authenticated")
        return {false, L10n::string("Already authenticated")};
    if (outcome == u"started")
        return {false, L10n::string("Opened the OAuth flow in your browser. Return here once it completes.")};
    if (outcome == u"not-configured")
        return {true, L10n::string("Server is not configured")};
    // From here on a failure; a blank message counts as none, so no notice
    // is ever empty or ends on a dangling colon.
    const bool hasDetail = !isMissingOrBlank(detail);
    if (outcome == u"not-supported")
        return {true, hasDetail ? *detail : L10n::string("This server doesn't support sign-in")};
    // The detail gets a prefix here, whereas for the other failures it stands alone as the whole
    // text.
    if (outcome == u"unreachable")
        return {true, hasDetail ? L10n::string("Couldn't start sign-in: %1").arg(*detail) : signInFailed()};
    if (hasDetail)
        return {true, *detail};
    // An unknown outcome without a detail is shown as it came: "denied" reads "denied", and a
    // blank one gives the general sign-in text.
    return {true, outcome.trimmed().isEmpty() ? signInFailed() : outcome};
}

Notice removalNotice(const QString& name, bool removed, const std::optional<QString>& reason)
{
    if (removed)
        return {false, L10n::string("Removed %1").arg(name)};
    // A missing reason compares unequal and gets the general text below. Other reasons get it too
    // and are not shown to the user.
    if (reason == u"team-server")
        return {true, L10n::string("%1 is provided by your team and can't be removed here").arg(name)};
    return {true, L10n::string("Couldn't remove %1. It may be managed elsewhere. Reopen settings and try again.")
                      .arg(name)};
}

Notice setupSavedNotice(const QString& name)
{
    return {false, L10n::string("Saved %1's setup values").arg(name)};
}

Notice skillSavedNotice(const QString& name)
{
    return {false, L10n::string("Saved %1").arg(name)};
}

Notice skillDeletedNotice(const QString& name)
{
    return {false, L10n::string("Deleted %1").arg(name)};
}

Notice agentStartFailedNotice(const QString& reason)
{
    return {true, L10n::string("Couldn't start the agent: %1").arg(reasonOrUnavailable(reason))};
}

const Notice& noAgentNotice()
{
    // Built on the first call, so the text is looked up once and the returned reference stays
    // valid between calls.
    static const Notice notice{true, L10n::string("Open an agent to add skills")};
    return notice;
}

} // namespace pelmar::Plugins
