/*
 * Turns a trigger row into the sentence shown for it and supplies the option tables its pickers
 * use. TriggerRow::summary sends a schedule to RoutineWords::headline and any other row to the
 * sentence function of its type, then cuts the result at the first space. Parts that are not
 * filled in become either an ellipsis or a general phrase such as "all projects". The Git tables
 * work as a set: gitEventIds gives the order, gitEventGroups the labels and gitEventPhrases the
 * clauses, all joined by event id, so a new event needs an entry in each.
 */
#include "core/common/L10n.h"
#include "core/routines/RoutineStrings.h"
#include "core/routines/TriggerRow.h"

namespace pelmar {

using RoutineStrings::keyed;

namespace {

// A missing part of a sentence; never looked up.
const QString missing = QStringLiteral("…");

// A text without a space becomes the lead alone with an empty rest. Otherwise the space itself is
// dropped: "Reaction added in ops" gives "Reaction" and "added in ops".
RoutineWords::LeadAndRest cutSentence(const QString& sentence)
{
    const qsizetype space = sentence.indexOf(u' ');
    if (space < 0)
        return {sentence, {}};
    return {sentence.left(space), sentence.mid(space + 1)};
}

// The fallback is looked up only when no id is left after splitting, so a text of just commas and
// spaces counts as empty. "a, b, a" gives "a or b" because idList drops the repeat.
QString idsOr(const QString& ids, const char* none)
{
    const QString list = TriggerRow::orList(TriggerRow::idList(ids));
    return list.isEmpty() ? L10n::string(none) : list;
}

// A match other than "keyword", "mention" or "reaction" reads as plain new messages, which covers
// "message" and the unknown values a row may carry.
QString slackSentence(const TriggerRow::Slack& row)
{
    const QString place = TriggerRow::slackPlace(row.channel, missing);
    if (row.match == u"keyword") {
        const QString keyword = row.keyword.trimmed();
        // Both values go into one arg call, so a "%2" typed in the keyword stays as text. Chained
        // calls would replace it with the place.
        return L10n::string("New messages containing %1 %2")
            .arg(keyword.isEmpty() ? missing : TriggerRow::quoted(keyword), place);
    }
    if (row.match == u"mention")
        return L10n::string("When @mentioned %1").arg(place);
    if (row.match == u"reaction") {
        // emojiNames returns names without colons, so they are put back here: eyes and tada read
        // ":eyes: or :tada:". With no names left, the sentences below leave the emoji out instead
        // of showing an ellipsis.
        QStringList names;
        for (const QString& name : TriggerRow::emojiNames(row.emoji))
            names.append(u':' + name + u':');
        if (!names.isEmpty()) {
            const QString emoji = TriggerRow::orList(names);
            return row.bySelf ? L10n::string("Reaction %1 added by me %2").arg(emoji, place)
                              : L10n::string("Reaction %1 added %2").arg(emoji, place);
        }
        return row.bySelf ? L10n::string("Reaction added by me %1").arg(place)
                          : L10n::string("Reaction added %1").arg(place);
    }
    return L10n::string("New messages %1").arg(place);
}

// Events keep the order of the row. With pr-opened and ci-failed, branch "main" and repo "o/r" the
// result is "When a PR opens or CI fails on main in o/r". The branch is trimmed here because
// gitEventPhrase only tests it for being empty.
QString gitHubSentence(const TriggerRow::GitHub& row)
{
    QStringList phrases;
    const QString branch = row.ciBranch.trimmed();
    for (const QString& event : row.events)
        phrases.append(TriggerRow::gitEventPhrase(event, branch));
    const QString repo = row.repo.trimmed();
    return L10n::string("When %1 in %2")
        .arg(phrases.isEmpty() ? missing : TriggerRow::orList(phrases), repo.isEmpty() ? missing : repo);
}

// A missing team or tenant shows as an ellipsis, while missing channels are simply left out. Team
// "t1", channels "c1, c2" and a blank tenant give "New messages in t1 (in c1 or c2) (tenant …)". A
// tenant that is filled in is not mentioned.
QString teamsSentence(const TriggerRow::Teams& row)
{
    const QString teams = TriggerRow::orList(TriggerRow::idList(row.teamIds));
    const QString where = teams.isEmpty() ? missing : teams;
    const QString text = row.messageContains.trimmed();
    QString sentence = text.isEmpty()
                           ? L10n::string("New messages in %1").arg(where)
                           : L10n::string("New messages containing %1 in %2").arg(TriggerRow::quoted(text), where);
    // The suffix is appended without a separator, so its leading space is part of the text to
    // translate and has to survive there.
    if (const QString channels = TriggerRow::orList(TriggerRow::idList(row.channelIds)); !channels.isEmpty())
        sentence += L10n::string(" (in %1)").arg(channels);
    if (row.tenantId.trimmed().isEmpty())
        sentence += L10n::string(" (tenant %1)").arg(missing);
    return sentence;
}

QString linearSentence(const TriggerRow::Linear& row)
{
    const QString projects = idsOr(row.projectIds, "all projects");
    const QString teams = TriggerRow::orList(TriggerRow::idList(row.teamIds));
    // Stays empty when no team is named, so it can be appended without a test. It carries its own
    // leading space.
    const QString forTeams = teams.isEmpty() ? QString() : L10n::string(" for %1").arg(teams);
    if (row.event == u"statusChanged")
        return L10n::string("Issue status → %1 in %2").arg(idsOr(row.statusIds, "any status"), projects) + forTeams;
    // This sentence names teams only and spells out "all teams" when there are none, unlike the
    // others, which then drop the team part. An event that is neither this nor "statusChanged"
    // reads as issue created.
    if (row.event == u"endOfCycle")
        return L10n::string("At end of cycle for %1").arg(teams.isEmpty() ? L10n::string("all teams") : teams);
    return L10n::string("Issue created in %1").arg(projects) + forTeams;
}

QString sentrySentence(const TriggerRow::Sentry& row)
{
    const QString projects = idsOr(row.projectIds, "all projects");
    if (row.event == u"issueCreated")
        return L10n::string("Issue created in %1").arg(projects);
    if (row.event == u"issueResolved")
        return L10n::string("Issue resolved in %1").arg(projects);
    if (row.event == u"issueAssigned")
        return L10n::string("Issue assigned in %1").arg(projects);
    if (row.event == u"issueArchived")
        return L10n::string("Issue archived in %1").arg(projects);
    if (row.event == u"issueUnresolved")
        return L10n::string("Issue unresolved in %1").arg(projects);
    if (row.event == u"issueAny")
        return L10n::string("Issue any event in %1").arg(projects);
    // An event without its own sentence is shown by its raw id, so the row still says something.
    return L10n::string("Issue %1 in %2").arg(row.event, projects);
}

QString pagerDutySentence(const TriggerRow::PagerDuty& row)
{
    const QString services = idsOr(row.serviceIds, "all services");
    if (row.event == u"incidentTriggered")
        return L10n::string("Incident triggered on %1").arg(services);
    if (row.event == u"incidentAcknowledged")
        return L10n::string("Incident acknowledged on %1").arg(services);
    if (row.event == u"incidentResolved")
        return L10n::string("Incident resolved on %1").arg(services);
    if (row.event == u"incidentEscalated")
        return L10n::string("Incident escalated on %1").arg(services);
    if (row.event == u"incidentAny")
        return L10n::string("Incident any event on %1").arg(services);
    return L10n::string("Incident %1 on %2").arg(row.event, services);
}

// Returns what L10n::string gives for the English text, not the English itself.
QString englishText(const char* english)
{
    return L10n::string(english);
}

// These two events are the ones whose phrase can carry the branch.
bool isCIResult(const QString& event)
{
    return event == u"ci-passed" || event == u"ci-failed";
}

} // namespace

RoutineWords::LeadAndRest TriggerRow::summary() const
{
    // headline already returns a lead and a rest, so a schedule must not go through cutSentence.
    if (const auto* schedule = std::get_if<Schedule>(&value))
        return RoutineWords::headline(schedule->expression);
    const QString sentence = std::visit(
        [](const auto& row) -> QString {
            using T = std::decay_t<decltype(row)>;
            // The choice has to be made at compile time, as each function takes just its own row
            // type. The last branch exists for Schedule, which has returned above. A type newly
            // added to the variant would land there too and give an empty summary without a
            // compile error.
            if constexpr (std::is_same_v<T, Slack>)
                return slackSentence(row);
            else if constexpr (std::is_same_v<T, GitHub>)
                return gitHubSentence(row);
            else if constexpr (std::is_same_v<T, Teams>)
                return teamsSentence(row);
            else if constexpr (std::is_same_v<T, Linear>)
                return linearSentence(row);
            else if constexpr (std::is_same_v<T, Sentry>)
                return sentrySentence(row);
            else if constexpr (std::is_same_v<T, PagerDuty>)
                return pagerDutySentence(row);
            else
                return {};
        },
        value);
    return cutSentence(sentence);
}

// An empty list gives an empty text, which callers test to choose their own fallback.
QString TriggerRow::orList(const QStringList& items)
{
    if (items.isEmpty())
        return {};
    if (items.size() == 1)
        return items.first();
    if (items.size() == 2)
        return L10n::string("%1 or %2").arg(items.at(0), items.at(1));
    // The items before the last are joined by commas first: a, b, c becomes "a, b" and then "a, b,
    // or c".
    return L10n::string("%1, or %2").arg(items.mid(0, items.size() - 1).join(u", "), items.last());
}

// The fallback stands inside "in %1", so it must be a bare name or mark and not a whole phrase. "
// ops " gives "in ops".
QString TriggerRow::slackPlace(const QString& channel, const QString& fallback)
{
    const QString trimmed = channel.trimmed();
    if (trimmed == u"*")
        return L10n::string("anywhere on Slack");
    return L10n::string("in %1").arg(trimmed.isEmpty() ? fallback : trimmed);
}

QString TriggerRow::quoted(const QString& text)
{
    return u'"' + text + u'"';
}

// An id without a phrase stands for itself. The branch is ignored for events other than CI results
// and must come trimmed, since one made of spaces would count as given.
QString TriggerRow::gitEventPhrase(const QString& eventId, const QString& branch)
{
    const QString phrase = gitEventPhrases().value(eventId, eventId);
    if (isCIResult(eventId) && !branch.isEmpty())
        return keyed("git.onBranch", "%1 on %2").arg(phrase, branch);
    return phrase;
}

QString TriggerRow::gitEventsLabel(const QStringList& events)
{
    if (events.isEmpty())
        return L10n::string("Pick events");
    // The raw id remains the label when no group lists the first event.
    QString label = events.first();
    bool found = false;
    for (const GitEventGroup& group : gitEventGroups()) {
        for (const auto& [id, optionLabel] : group.options) {
            if (id == events.first()) {
                label = optionLabel;
                found = true;
                break;
            }
        }
        // The inner break leaves just the options loop, so the flag is needed to end the search
        // over groups.
        if (found)
            break;
    }
    if (events.size() == 1)
        return label;
    // The number counts the other list entries, so three events starting with ci-failed give "CI
    // failed +2".
    return label + u" +" + QString::number(events.size() - 1);
}

QStringList TriggerRow::toggleGitEvent(const QStringList& events, const QString& eventId)
{
    // Removal leaves the order of the other ids alone, and also keeps ids that gitEventIds does
    // not list.
    if (events.contains(eventId)) {
        QStringList without = events;
        without.removeAll(eventId);
        return without;
    }
    // Adding rebuilds the list from gitEventIds, so the result holds only ids listed there, each
    // once. Adding pr-opened to a list of ci-failed gives pr-opened, ci-failed.
    QStringList toggled;
    for (const QString& id : gitEventIds()) {
        if (id == eventId || events.contains(id))
            toggled.append(id);
    }
    return toggled;
}

// The values must match the ids that blank knows, since an unknown one gives a PagerDuty row.
// "schedule" is a source id too but has no entry here.
const TriggerRow::Options& TriggerRow::sources()
{
    static const Options table{
        {QStringLiteral("slack"), englishText("Slack message")},
        {QStringLiteral("github"), englishText("Git event")},
        {QStringLiteral("microsoftTeams"), englishText("Teams message")},
        {QStringLiteral("linear"), englishText("Linear issue")},
        {QStringLiteral("sentry"), englishText("Sentry alert")},
        {QStringLiteral("pagerduty"), englishText("PagerDuty incident")},
    };
    return table;
}

// "keyword" has no entry because slackMatch derives it from "message" and the keyword text.
const TriggerRow::Options& TriggerRow::slackEventOptions()
{
    static const Options table{
        {QStringLiteral("message"), englishText("New message in channel")},
        {QStringLiteral("reaction"), englishText("Reaction added to message")},
        {QStringLiteral("mention"), englishText("Agent is mentioned")},
    };
    return table;
}

// Holds the same ids in the same order as slackEventOptions; a change to one table belongs in
// both.
const TriggerRow::Options& TriggerRow::slackEventShortLabels()
{
    static const Options table{
        {QStringLiteral("message"), englishText("New messages")},
        {QStringLiteral("reaction"), englishText("Reaction added")},
        {QStringLiteral("mention"), englishText("Agent is mentioned")},
    };
    return table;
}

// The flag is the value of Slack::bySelf.
const TriggerRow::Choices& TriggerRow::reactorOptions()
{
    static const Choices table{{false, englishText("Anyone")}, {true, englishText("Only me")}};
    return table;
}

const TriggerRow::Choices& TriggerRow::teamsMatchOptions()
{
    static const Choices table{{false, englishText("Text")}, {true, englishText("Regex")}};
    return table;
}

const TriggerRow::Choices& TriggerRow::teamsAudienceOptions()
{
    static const Choices table{{false, englishText("Anyone")}, {true, englishText("Only linked users")}};
    return table;
}

const TriggerRow::Options& TriggerRow::linearEventOptions()
{
    static const Options table{
        {QStringLiteral("issueCreated"), englishText("Issue created")},
        {QStringLiteral("statusChanged"), englishText("Issue status changed")},
        {QStringLiteral("endOfCycle"), englishText("End of cycle")},
    };
    return table;
}

// sentrySentence tests for these same ids, so an entry added here without a sentence there would
// show its raw id in the summary.
const TriggerRow::Options& TriggerRow::sentryEventOptions()
{
    static const Options table{
        {QStringLiteral("issueCreated"), keyed("issue.created", "Created")},
        {QStringLiteral("issueResolved"), keyed("issue.resolved", "Resolved")},
        {QStringLiteral("issueAssigned"), keyed("issue.assigned", "Assigned")},
        {QStringLiteral("issueArchived"), keyed("issue.archived", "Archived")},
        {QStringLiteral("issueUnresolved"), keyed("issue.unresolved", "Unresolved")},
        {QStringLiteral("issueAny"), englishText("Any issue event")},
    };
    return table;
}

const TriggerRow::Options& TriggerRow::pagerDutyEventOptions()
{
    static const Options table{
        {QStringLiteral("incidentTriggered"), keyed("incident.triggered", "Triggered")},
        {QStringLiteral("incidentAcknowledged"), keyed("incident.acknowledged", "Acknowledged")},
        {QStringLiteral("incidentResolved"), keyed("incident.resolved", "Resolved")},
        {QStringLiteral("incidentEscalated"), keyed("incident.escalated", "Escalated")},
        {QStringLiteral("incidentAny"), englishText("Any incident event")},
    };
    return table;
}

// This order is the one toggleGitEvent writes, and it differs from the order in gitEventGroups. An
// id left out here cannot be added by toggling.
const QStringList& TriggerRow::gitEventIds()
{
    static const QStringList ids{"pr-opened", "pr-pushed", "pr-merged", "review-requested", "review-approved",
        "review-changes-requested", "review-commented", "pr-comment", "inline-review-comment",
        "review-thread-resolved", "review-thread-unresolved", "issue-assigned", "ci-passed", "ci-failed"};
    return ids;
}

const QList<TriggerRow::GitEventGroup>& TriggerRow::gitEventGroups()
{
    static const QList<GitEventGroup> groups{
        {englishText("Pull request"),
            {{"pr-opened", keyed("pr.opened", "Opened")}, {"pr-pushed", keyed("pr.updated", "Updated")},
                {"pr-merged", keyed("pr.merged", "Merged")}}},
        {englishText("Review"),
            {{"review-requested", keyed("review.requested", "Requested")},
                {"review-approved", keyed("review.approved", "Approved")},
                {"review-changes-requested", englishText("Changes requested")},
                {"review-commented", keyed("review.commented", "Commented")},
                {"review-thread-resolved", englishText("Thread resolved")},
                {"review-thread-unresolved", englishText("Thread reopened")}}},
        {englishText("Comment"),
            {{"pr-comment", englishText("PR comment")}, {"inline-review-comment", englishText("Inline review comment")}}},
        {englishText("Checks"), {{"ci-passed", englishText("CI passed")}, {"ci-failed", englishText("CI failed")}}},
        {englishText("Issue"), {{"issue-assigned", keyed("issue.assigned", "Assigned")}}},
    };
    return groups;
}

// Each phrase is a clause that follows "When" and can be joined with "or", hence the lower-case
// start.
const QHash<QString, QString>& TriggerRow::gitEventPhrases()
{
    static const QHash<QString, QString> phrases{
        {"pr-opened", englishText("a PR opens")},
        {"pr-pushed", englishText("a PR is updated")},
        {"pr-merged", englishText("a PR merges")},
        {"review-requested", englishText("a review is requested")},
        {"review-approved", englishText("a review approves a PR")},
        {"review-changes-requested", englishText("a review requests changes")},
        {"review-commented", englishText("a review comments on a PR")},
        {"review-thread-resolved", englishText("a review thread is resolved")},
        {"review-thread-unresolved", englishText("a review thread is reopened")},
        {"pr-comment", englishText("a PR comment lands")},
        {"inline-review-comment", englishText("an inline review comment lands")},
        {"ci-passed", englishText("CI passes")},
        {"ci-failed", englishText("CI fails")},
        {"issue-assigned", englishText("an issue is assigned")},
    };
    return phrases;
}

} // namespace pelmar
