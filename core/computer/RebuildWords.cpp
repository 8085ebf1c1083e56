/*
 * Supplies the texts shown around a rebuild and the small decisions that pick among them. Texts
 * that depend on the kind go through wordsByKind, while fixed ones are functions made by a macro
 * that translate once. The remaining functions turn flags or agent names into a reason, an
 * availability or the contents of a confirmation. Apart from the cached texts nothing is stored,
 * so results follow from the arguments and the translations.
 */
#include "core/computer/RebuildWords.h"

#include "core/common/L10n.h"

#include <array>

namespace pelmar::RebuildWords {

namespace {

// Columns: update, reset, recover (and reconnecting).
int wordsColumn(Kind kind)
{
    // Reconnecting shares the words of recover here, whereas the step list groups it with update.
    // The two column functions are not interchangeable.
    switch (kind) {
    case Kind::update:
        return 0;
    case Kind::reset:
        return 1;
    case Kind::recover:
    case Kind::reconnecting:
        break;
    }
    return 2;
}

QString wordsByKind(Kind kind, const char* update, const char* reset, const char* recover)
{
    // The order must match the columns of wordsColumn. Only the text picked is passed on for
    // translation.
    const char* texts[] = {update, reset, recover};
    return L10n::string(texts[wordsColumn(kind)]);
}

// The order must be that of the Availability enumerators, because both conversions below go by
// position. A name inserted in the middle would shift the ones after it.
constexpr std::array<const char16_t*, 5> availabilityNames{u"unavailable", u"queued", u"up-to-date", u"ready",
                                                           u"busy-override"};

} // namespace

QString rawValue(Availability availability)
{
    return QString::fromUtf16(availabilityNames[size_t(availability)]);
}

std::optional<Availability> availabilityFromRaw(QStringView raw)
{
    for (size_t i = 0; i < availabilityNames.size(); ++i) {
        if (raw == QStringView(availabilityNames[i]))
            return Availability(i);
    }
    // An unknown name gives an empty result rather than a default, and the comparison is exact,
    // including case.
    return std::nullopt;
}

QString title(Kind kind)
{
    return wordsByKind(kind, "Updating Pelmar's Computer", "Resetting Pelmar's Computer", "Recovering Pelmar's Computer");
}

QString stillRunning(Kind kind)
{
    return wordsByKind(kind,
                  "The update is still running \u2014 a large image download can take a few minutes. You can keep "
                  "waiting, or continue in the background.",
                  "The reset is still running \u2014 rebuilding Pelmar's computer can take a few minutes. You can "
                  "keep waiting, or continue in the background.",
                  "The recovery is still running \u2014 recreating Pelmar's computer can take a few minutes. You can "
                  "keep waiting, or continue in the background.");
}

QString failedTitle(Kind kind)
{
    return wordsByKind(kind, "Update failed", "Reset failed", "Recover failed");
}

QString failedMessage(Kind kind)
{
    return wordsByKind(kind,
                  "The update couldn't finish, so Pelmar's computer is still on its previous image. Your agents, "
                  "files, and logins are safe.",
                  "The reset couldn't finish. Pelmar's computer may be in a partial state \u2014 retry to run the "
                  "reset again.",
                  "The recovery couldn't finish, so Pelmar's computer may still be unreachable. Your agents, files, "
                  "and logins are safe.");
}

QString retryAction(Kind kind)
{
    return wordsByKind(kind, "Retry Update", "Retry Reset", "Retry Recovery");
}

// Each use defines one function whose text is translated on its first call and then kept, so
// callers may hold the reference. Long messages are adjacent literals, which the compiler joins
// into a single argument.
#define PELMAR_FIXED_TEXT(name, english)                                                                            \
    const QString& name()                                                                                          \
    {                                                                                                              \
        static const QString text = L10n::string(english);                                                         \
        return text;                                                                                               \
    }

PELMAR_FIXED_TEXT(continueInBackground, "Continue in Background")
PELMAR_FIXED_TEXT(viewProgress, "View Pelmar's Computer progress")
PELMAR_FIXED_TEXT(takingLongerTitle, "Taking longer than expected")
PELMAR_FIXED_TEXT(keepWaiting, "Keep waiting")
PELMAR_FIXED_TEXT(unreachableTitle, "Couldn't Reach Pelmar's Computer")
PELMAR_FIXED_TEXT(unreachableMessage, "Your agents, files, and logins are safe. If it doesn't reconnect on its own, "
                                      "recover Pelmar's computer to keep the data.")
PELMAR_FIXED_TEXT(recoverAction, "Recover Pelmar's Computer")
PELMAR_FIXED_TEXT(recoverConfirmTitle, "Recover Pelmar's Computer?")
PELMAR_FIXED_TEXT(recoverConfirmMessage,
                  "This recreates Pelmar's computer and reconnects. Your agents, files, and logins are kept.")
PELMAR_FIXED_TEXT(goToDiskSaver, "Go to Disk Saver")
PELMAR_FIXED_TEXT(openingDiskSaver, "Opening Disk Saver\u2026")
PELMAR_FIXED_TEXT(diskSaverBusy, "Disk Saver is auditing usage and will propose safe cleanup. Nothing is deleted "
                                 "without confirmation.")

#undef PELMAR_FIXED_TEXT

// The Disk Saver's own name and summary are not translated.
const QString& diskSaverName()
{
    // Static because the function returns a reference, which must outlive the call.
    static const QString text = QStringLiteral("Disk Saver");
    return text;
}

const QString& diskSaverSummary()
{
    static const QString text =
        QStringLiteral("Audits disk usage on Pelmar's computer and proposes safe cleanup for approval.");
    return text;
}

QString diskTitle(bool critical)
{
    return critical ? L10n::string("Computer is critically low on disk space")
                    : L10n::string("Computer is low on disk space");
}

// The first line is the headline and the second an optional detail. The stage is tested before
// `live`, so a computer that is downloading or starting shows as restarting even when `live` is
// true. Other stages, and no stage, depend on `live` alone.
std::pair<QString, std::optional<QString>> reconnectLines(std::optional<RebuildLock::Stage> stage, bool live)
{
    if (stage == RebuildLock::Stage::downloading || stage == RebuildLock::Stage::starting)
        return {L10n::string("Pelmar's computer restarting"), L10n::string("Starting Pelmar's computer")};
    if (live)
        return {L10n::string("Checking connection"), L10n::string("Reconnecting")};
    return {L10n::string("Reconnecting"), std::nullopt};
}

// An empty result means that nothing blocks the action. The tests run from the broadest reason to
// the narrowest, so a session block hides a rebuild in progress, and that hides a missing agent or
// computer.
std::optional<QString> blockedReason(bool isUpdate, bool blocked, std::optional<Kind> pendingKind, bool agentOpen,
                                     bool hasBox)
{
    if (blocked)
        return L10n::string("Further computer updates and resets are disabled for this session. Restart Pelmar "
                            "after the computer is available again.");
    if (pendingKind)
        return L10n::string("The computer is already being rebuilt.");
    // An update depends on `hasBox` and ignores `agentOpen`; a reset does the reverse.
    if (isUpdate)
        return hasBox ? std::nullopt : std::optional(L10n::string("Open an agent to update the shared computer."));
    return agentOpen ? std::nullopt : std::optional(L10n::string("Open an agent to reset the shared computer."));
}

// The first matching test wins, so the order is the priority. With `canOffer`, `queued` and
// `upToDate` all true the answer is queued, and whether agents are working matters only when none
// of the earlier tests matched.
Availability availability(bool canOffer, bool noneWorking, bool upToDate, bool queued)
{
    if (!canOffer)
        return Availability::unavailable;
    if (queued)
        return Availability::queued;
    if (upToDate)
        return Availability::upToDate;
    return noneWorking ? Availability::ready : Availability::busyOverride;
}

Confirmation updateConfirmation()
{
    // The values are matched by position, so their order must follow Confirmation. The fifth is
    // empty here; busyConfirmation puts its "Update anyway" label there.
    return {L10n::string("Update Pelmar's Computer?"),
            L10n::string("This updates the shared computer all your agents run on to the latest version. Their "
                         "files and logins are kept."),
            L10n::string("Update Pelmar's Computer"),
            L10n::string("Not now"),
            std::nullopt,
            std::nullopt,
            false};
}

Confirmation busyConfirmation(const QStringList& names)
{
    // This is the same threshold as in busyMessage, so title, button and message agree on one
    // agent or several. It counts the entries as given, blank names included, and an empty list
    // takes the singular wording.
    const bool several = names.size() >= 2;
    return {several ? L10n::string("Update while agents are working?") : L10n::string("An agent is working"),
            busyMessage(names),
            several ? L10n::string("Update when agents are done") : L10n::string("Update when done"),
            L10n::string("Cancel"),
            L10n::string("Update anyway"),
            std::nullopt,
            false};
}

QString busyMessage(const QStringList& names)
{
    // Two or more entries leave the wording of the names to agentList, which copes with blank
    // ones.
    if (names.size() >= 2)
        return L10n::string("%1 are working on Pelmar's computer right now. Updating recreates the computer and "
                            "interrupts their current turns. Files and logins are kept.")
            .arg(agentList(names));
    // The empty list is tested first because first() requires an element. A list holding only "  "
    // trims to nothing and gets the message without a name.
    const QString name = names.isEmpty() ? QString() : names.first().trimmed();
    if (!name.isEmpty())
        return L10n::string("%1 is working right now. Waiting lets its current turn finish. Updating now recreates "
                            "the computer and interrupts it. Files and logins are kept either way.")
            .arg(name);
    return L10n::string("An agent is working right now. Waiting lets its current turn finish. Updating now recreates "
                        "the computer and interrupts it. Files and logins are kept either way.");
}

// Names at most two agents and counts the rest. Blank names are not shown but still count: "Ada",
// "" and "Bo" give "Ada, Bo, and 1 other agent".
QString agentList(const QStringList& names)
{
    // Taken from the full list, not from the names kept below, so that agents without a usable
    // name are still counted among the others.
    const qsizetype n = names.size();
    QStringList shown;
    for (const QString& name : names) {
        const QString trimmed = name.trimmed();
        if (!trimmed.isEmpty())
            shown.append(trimmed);
    }
    // With no usable name only the number is left: two blank names give "2 agents".
    if (shown.isEmpty())
        return L10n::string("%1 agents").arg(n);
    // Names and counts go in with one multi-argument `arg`, so a name that
    // holds "%2" is never filled in itself.
    if (shown.size() == 1) {
        // A lone name is just the name, never "A and 0 other agents".
        if (n == 1)
            return shown.first();
        if (n == 2)
            return L10n::string("%1 and 1 other agent").arg(shown.first());
        // Here n is at least 3, so the number is 2 or more and the plural fits. "Ada" with two
        // blank names gives "Ada and 2 other agents".
        return L10n::string("%1 and %2 other agents").arg(shown.first(), QString::number(n - 1));
    }
    // At least two names are shown from here on, so n == 2 means that both entries had a usable
    // name and nobody is left to count.
    if (n == 2)
        return L10n::string("%1 and %2").arg(shown.at(0), shown.at(1));
    if (n == 3)
        return L10n::string("%1, %2, and 1 other agent").arg(shown.at(0), shown.at(1));
    // Here n is at least 4, so two or more agents remain. Five names give the first two and "3
    // other agents".
    return L10n::string("%1, %2, and %3 other agents").arg(shown.at(0), shown.at(1), QString::number(n - 2));
}

} // namespace pelmar::RebuildWords
