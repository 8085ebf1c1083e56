/*
 * Converts between the trigger JSON of a routine and the editable rows that stand for its
 * listeners. Reading goes through rows, which hands each listener to fromListener and turns lists
 * into comma-separated text. Writing goes through triggerJSON, which asks each row for its
 * listener and gives up as a whole if one row is incomplete. The checks are made on writing: the
 * text fields are trimmed, split and tested there, so a row can hold half-typed input in the
 * meantime.
 */
#include "core/routines/TriggerRow.h"

#include "core/routines/RoutineSchedule.h"
#include "core/wire/JSONRead.h"

#include <QRegularExpression>

#include <algorithm>
#include <array>

namespace pelmar {

namespace {

// The separator suits splitIds, which cuts at commas and spaces, so ids without either survive the
// way to a text field and back.
QString joinedStrings(const JSON& object, QStringView key)
{
    return JSONRead::strings(object, key).join(u", ");
}

// The string under "case" of the object under `key`, else `fallback`.
QString eventCase(const JSON& listener, const QString& fallback)
{
    if (const JSON* event = JSONRead::object(listener, u"event"))
        return JSONRead::stringOr(*event, u"case", fallback);
    return fallback;
}

// These events need a branch to watch, so listener() asks for ciBranch when one of them is chosen.
bool isCIEvent(const QString& event)
{
    return event == u"ci-passed" || event == u"ci-failed";
}

// Exactly one slash with text on both sides and no white space: "owner/name" passes, "owner" and
// "a/b/c" do not. \z is used because $ would also match before a final line break.
const QRegularExpression& repoPattern()
{
    static const QRegularExpression re(QStringLiteral(R"(^[^\s/]+/[^\s/]+\z)"),
        QRegularExpression::UseUnicodePropertiesOption);
    return re;
}

// The GitHub logins of an allow list: no leading "@", each login once
// whatever its case (the first spelling wins).
QStringList allowList(const QString& text)
{
    QStringList logins;
    QStringList seen;
    // "@Octo, octo cat" gives "Octo" and "cat". The lower-case form is kept in seen for comparing,
    // while logins keeps the spelling as typed.
    for (const QString& piece : TriggerRow::splitIds(text)) {
        QString login = piece.trimmed();
        while (login.startsWith(u'@'))
            login.remove(0, 1);
        login = login.trimmed();
        // A piece made only of "@" signs is empty by now and is skipped.
        if (login.isEmpty() || seen.contains(login.toLower()))
            continue;
        seen.append(login.toLower());
        logins.append(login);
    }
    return logins;
}

} // namespace

QString TriggerRow::sourceId() const
{
    // Indexed by the variant's position, so the order here must follow the order of the
    // alternatives in value. Reordering one without the other would give rows the wrong source.
    static const std::array<QString, 7> ids{QStringLiteral("schedule"), QStringLiteral("slack"),
        QStringLiteral("github"), QStringLiteral("microsoftTeams"), QStringLiteral("linear"), QStringLiteral("sentry"),
        QStringLiteral("pagerduty")};
    return ids[value.index()];
}

// The starting events and match kinds are the same ones fromListener falls back to, apart from
// GitHub, whose event list starts with one entry because listener() refuses an empty one. New
// Slack, GitHub and Teams rows still give no listener until their required fields are filled in.
TriggerRow TriggerRow::blank(const QString& sourceId)
{
    if (sourceId == u"slack")
        return TriggerRow{Slack{{}, QStringLiteral("message"), {}, {}, false}};
    if (sourceId == u"github")
        return TriggerRow{GitHub{{}, {QStringLiteral("pr-opened")}, {}, {}}};
    if (sourceId == u"microsoftTeams")
        return TriggerRow{Teams{}};
    if (sourceId == u"linear")
        return TriggerRow{Linear{QStringLiteral("issueCreated"), {}, {}, {}, {}}};
    if (sourceId == u"sentry")
        return TriggerRow{Sentry{QStringLiteral("issueCreated"), {}}};
    return TriggerRow{PagerDuty{QStringLiteral("incidentTriggered"), {}}};
}

// The reverse of triggerJSON: no trigger gives no rows, a group gives a row for each listener in
// order, and anything else is read as a single listener. Listeners that fromListener cannot read
// are left out of the result. That includes a group inside a group, as "group" is not a listener
// type there.
QList<TriggerRow> TriggerRow::rows(const std::optional<JSON>& trigger)
{
    QList<TriggerRow> rows;
    if (!trigger)
        return rows;
    if (JSONRead::hasText(*trigger, u"type", u"group")) {
        const JSON* listeners = trigger->find(u"listeners");
        if (const JSON::Array* array = listeners ? listeners->arrayPtr() : nullptr) {
            for (const JSON& listener : *array) {
                if (std::optional<TriggerRow> row = fromListener(listener))
                    rows.append(std::move(*row));
            }
        }
        return rows;
    }
    if (std::optional<TriggerRow> row = fromListener(*trigger))
        rows.append(std::move(*row));
    return rows;
}

// Gives nothing for a value that is not an object, has no type or has a type not handled below.
// Field contents are taken over without checks, which are left to listener().
std::optional<TriggerRow> TriggerRow::fromListener(const JSON& listener)
{
    const QString* type = listener.objectPtr() ? JSONRead::string(listener, u"type") : nullptr;
    if (!type)
        return std::nullopt;
    const auto text = [&](QStringView key) { return JSONRead::stringOr(listener, key); };

    // Schedule here is the row type nested in TriggerRow, which carries the cron text as an
    // expression, and not the parsed schedule struct.
    if (*type == u"cron")
        return TriggerRow{Schedule{text(u"schedule")}};
    if (*type == u"slack") {
        // Starts as a plain message match, which stays in force when the listener has no match
        // object or the match names no kind. The keyword, emoji and bySelf are read only for the
        // kind they belong to.
        Slack slack{text(u"channel"), QStringLiteral("message"), {}, {}, false};
        if (const JSON* match = JSONRead::object(listener, u"match")) {
            if (const QString* kind = JSONRead::string(*match, u"kind"))
                slack.match = *kind;
            if (slack.match == u"keyword")
                slack.keyword = JSONRead::stringOr(*match, u"keyword");
            if (slack.match == u"reaction") {
                slack.emoji = joinedStrings(*match, u"emoji");
                slack.bySelf = JSONRead::flag(*match, u"bySelf");
            }
        }
        return TriggerRow{std::move(slack)};
    }
    if (*type == u"github") {
        return TriggerRow{GitHub{text(u"repo"), JSONRead::strings(listener, u"events"),
            joinedStrings(listener, u"userAllowlist"), text(u"ciBranch")}};
    }
    if (*type == u"microsoftTeams") {
        // The teamIds list is preferred, and the single teamId is read only when that list is
        // empty.
        QStringList teams = JSONRead::strings(listener, u"teamIds");
        if (teams.isEmpty())
            teams.append(text(u"teamId"));
        // Without this, an empty id would leave a stray separator in the joined text, as in ",
        // T1".
        teams.removeAll(QString());
        return TriggerRow{Teams{text(u"tenantId"), teams.join(u", "), joinedStrings(listener, u"channelIds"),
            text(u"messageContains"), JSONRead::flag(listener, u"messageContainsIsRegex"),
            JSONRead::flag(listener, u"blockUnauthenticatedTeamsUsers")}};
    }
    if (*type == u"linear") {
        Linear linear{eventCase(listener, QStringLiteral("issueCreated")), {}, {}, joinedStrings(listener, u"projectIds"),
            joinedStrings(listener, u"teamIds")};
        // Status and cycle ids sit inside the event object and belong to one event each, whereas
        // project and team ids sit on the listener and are read for every event.
        if (const JSON* event = JSONRead::object(listener, u"event")) {
            if (linear.event == u"statusChanged")
                linear.statusIds = joinedStrings(*event, u"statusIds");
            if (linear.event == u"endOfCycle")
                linear.cycleIds = joinedStrings(*event, u"cycleIds");
        }
        return TriggerRow{std::move(linear)};
    }
    if (*type == u"sentry")
        return TriggerRow{Sentry{eventCase(listener, QStringLiteral("issueCreated")), joinedStrings(listener, u"projectIds")}};
    if (*type == u"pagerduty") {
        return TriggerRow{
            PagerDuty{eventCase(listener, QStringLiteral("incidentTriggered")), joinedStrings(listener, u"serviceIds")}};
    }
    return std::nullopt;
}

// Builds the JSON for one row, or nothing when a required field is missing or malformed. Schedule,
// Slack, GitHub and Teams rows can be refused this way. Linear, Sentry and PagerDuty rows always
// give a listener, with empty arrays where no ids were entered.
std::optional<JSON> TriggerRow::listener() const
{
    return std::visit(
        [](const auto& row) -> std::optional<JSON> {
            using T = std::decay_t<decltype(row)>;
            if constexpr (std::is_same_v<T, Schedule>) {
                const QString expression = row.expression.trimmed();
                if (expression.isEmpty() || !RoutineSchedule::isValid(expression))
                    return std::nullopt;
                return JSON::object({{"type", "cron"}, {"schedule", expression}});
            } else if constexpr (std::is_same_v<T, Slack>) {
                const QString channel = row.channel.trimmed();
                if (channel.isEmpty())
                    return std::nullopt;
                JSON match;
                if (row.match == u"keyword") {
                    // A keyword match made of blanks is refused rather than written as an empty
                    // keyword.
                    const QString keyword = row.keyword.trimmed();
                    if (keyword.isEmpty())
                        return std::nullopt;
                    match = JSON::object({{"kind", "keyword"}, {"keyword", keyword}});
                } else if (row.match == u"reaction") {
                    match = JSON::object({{"kind", "reaction"}});
                    // Emoji names are optional: when none is usable, the key is left out and the
                    // row is still accepted.
                    if (const QStringList names = emojiNames(row.emoji); !names.isEmpty())
                        match = match.setting(QStringLiteral("emoji"), JSON::fromStrings(names));
                    if (row.bySelf)
                        match = match.setting(QStringLiteral("bySelf"), true);
                } else {
                    // Any other kind is written as it stands, so a kind that has no branch here
                    // keeps its name when read and saved again.
                    match = JSON::object({{"kind", row.match}});
                }
                return JSON::object({{"type", "slack"}, {"channel", channel}, {"match", match}});
            } else if constexpr (std::is_same_v<T, GitHub>) {
                const QString repo = row.repo.trimmed();
                if (!repoPattern().match(repo).hasMatch() || row.events.isEmpty())
                    return std::nullopt;
                // A branch is required, and written, only when a CI event is among the events.
                // With "pr-opened" alone, a malformed branch neither blocks the row nor reaches
                // the JSON.
                const bool watchesCI = std::any_of(row.events.begin(), row.events.end(), isCIEvent);
                const QString branch = row.ciBranch.trimmed();
                if (watchesCI && !isValidBranch(branch))
                    return std::nullopt;
                JSON listener =
                    JSON::object({{"type", "github"}, {"repo", repo}, {"events", JSON::fromStrings(row.events)}});
                if (const QStringList logins = allowList(row.userAllowlist); !logins.isEmpty())
                    listener = listener.setting(QStringLiteral("userAllowlist"), JSON::fromStrings(logins));
                if (watchesCI)
                    listener = listener.setting(QStringLiteral("ciBranch"), branch);
                return listener;
            } else if constexpr (std::is_same_v<T, Teams>) {
                const QString tenant = row.tenantId.trimmed();
                const QStringList teams = idList(row.teamIds);
                if (tenant.isEmpty() || teams.isEmpty())
                    return std::nullopt;
                // teamIds holds at least one id at this point, so fromListener will read that list
                // back and not turn to teamId.
                return JSON::object({{"type", "microsoftTeams"}, {"tenantId", tenant}, {"teamId", ""},
                    {"teamIds", JSON::fromStrings(teams)}, {"channelIds", JSON::fromStrings(idList(row.channelIds))},
                    {"messageContains", row.messageContains.trimmed()}, {"messageContainsIsRegex", row.isRegex},
                    {"blockUnauthenticatedTeamsUsers", row.linkedOnly}});
            } else if constexpr (std::is_same_v<T, Linear>) {
                JSON event = JSON::object({{"case", row.event}});
                // Ids typed for one event may remain in the row after another is picked. Writing
                // them only under their own event keeps them out of the JSON.
                if (row.event == u"statusChanged")
                    event = event.setting(QStringLiteral("statusIds"), JSON::fromStrings(idList(row.statusIds)));
                if (row.event == u"endOfCycle")
                    event = event.setting(QStringLiteral("cycleIds"), JSON::fromStrings(idList(row.cycleIds)));
                return JSON::object({{"type", "linear"}, {"event", event},
                    {"projectIds", JSON::fromStrings(idList(row.projectIds))},
                    {"teamIds", JSON::fromStrings(idList(row.teamIds))}});
            } else if constexpr (std::is_same_v<T, Sentry>) {
                return JSON::object({{"type", "sentry"}, {"event", JSON::object({{"case", row.event}})},
                    {"projectIds", JSON::fromStrings(idList(row.projectIds))}});
            } else {
                return JSON::object({{"type", "pagerduty"}, {"event", JSON::object({{"case", row.event}})},
                    {"serviceIds", JSON::fromStrings(idList(row.serviceIds))}});
            }
        },
        value);
}

// All or nothing: one incomplete row yields no trigger at all, so a partial list is never
// returned. An empty list gives the same result, and a caller who must tell the two apart has to
// look at the rows.
std::optional<JSON> TriggerRow::triggerJSON(const QList<TriggerRow>& rows)
{
    if (rows.isEmpty())
        return std::nullopt;
    JSON::Array listeners;
    for (const TriggerRow& row : rows) {
        std::optional<JSON> listener = row.listener();
        if (!listener)
            return std::nullopt;
        listeners.append(std::move(*listener));
    }
    // A single listener stands by itself without a group around it, a form that rows() reads as
    // well.
    if (listeners.size() == 1)
        return listeners.first();
    return JSON::object({{"type", "group"}, {"listeners", JSON(listeners)}});
}

// Cuts at white space and commas and never returns an empty piece: "a, b,,c" gives a, b and c.
QStringList TriggerRow::splitIds(const QString& text)
{
    QStringList pieces;
    QString piece;
    for (QChar c : text) {
        if (c.isSpace() || c == u',') {
            // std::exchange hands over the finished piece and leaves an empty one for the next.
            if (!piece.isEmpty())
                pieces.append(std::exchange(piece, {}));
        } else {
            piece.append(c);
        }
    }
    // The last piece has no separator after it, so it is added here.
    if (!piece.isEmpty())
        pieces.append(piece);
    return pieces;
}

// The first of equal ids stays in place. Case matters here, unlike in allowList: "T1" and "t1" are
// two ids.
QStringList TriggerRow::idList(const QString& text)
{
    QStringList ids = splitIds(text);
    ids.removeDuplicates();
    return ids;
}

// Turns typed emoji into at most eight distinct names. ":Wave::skin-tone-2:" loses its outer
// colons, is cut at the inner "::" and ends as "wave".
QStringList TriggerRow::emojiNames(const QString& emoji)
{
    static const QRegularExpression namePattern(QStringLiteral(R"(^[a-z0-9_+-]+\z)"));
    QStringList names;
    for (const QString& piece : splitIds(emoji)) {
        QString name = piece.trimmed();
        while (name.startsWith(u':'))
            name.remove(0, 1);
        while (name.endsWith(u':'))
            name.chop(1);
        // Runs after the outer colons are gone. Otherwise a name typed as "::wave" would be cut at
        // position 0 and lost.
        if (const qsizetype skinTone = name.indexOf(u"::"); skinTone >= 0)
            name.truncate(skinTone);
        name = name.trimmed().toLower();
        // The name is already in lower case, so the pattern needs no capitals, and "Wave" after
        // "wave" counts as a repeat. Skipped names do not use up one of the eight places.
        if (name.isEmpty() || !namePattern.match(name).hasMatch() || names.contains(name))
            continue;
        names.append(name);
        if (names.size() == 8)
            break;
    }
    return names;
}

// The pattern lists what a branch must not contain, and one match anywhere refuses it: "feature/x"
// passes, while "/main", "main/", "a..b" and "my branch" do not. The text is not trimmed here, so
// a caller has to remove outer blanks first, as listener() does.
bool TriggerRow::isValidBranch(const QString& branch)
{
    static const QRegularExpression forbidden(QStringLiteral(R"([\s~^:?*\[\\]|^[-/]|/\z|\.\.|@\{)"),
        QRegularExpression::UseUnicodePropertiesOption);
    return !branch.isEmpty() && !forbidden.match(branch).hasMatch();
}

size_t qHash(const TriggerRow& row, size_t seed)
{
    // Sentry and PagerDuty rows both hash an event and one id text, so the index is mixed in first
    // to set them apart.
    seed = qHashMulti(seed, row.value.index());
    return std::visit(
        [seed](const auto& r) -> size_t {
            using T = std::decay_t<decltype(r)>;
            if constexpr (std::is_same_v<T, TriggerRow::Schedule>)
                return qHashMulti(seed, r.expression);
            else if constexpr (std::is_same_v<T, TriggerRow::Slack>)
                return qHashMulti(seed, r.channel, r.match, r.keyword, r.emoji, r.bySelf);
            else if constexpr (std::is_same_v<T, TriggerRow::GitHub>)
                return qHashMulti(seed, r.repo, r.events, r.userAllowlist, r.ciBranch);
            else if constexpr (std::is_same_v<T, TriggerRow::Teams>)
                return qHashMulti(seed, r.tenantId, r.teamIds, r.channelIds, r.messageContains, r.isRegex, r.linkedOnly);
            else if constexpr (std::is_same_v<T, TriggerRow::Linear>)
                return qHashMulti(seed, r.event, r.statusIds, r.cycleIds, r.projectIds, r.teamIds);
            else if constexpr (std::is_same_v<T, TriggerRow::Sentry>)
                return qHashMulti(seed, r.event, r.projectIds);
            else
                return qHashMulti(seed, r.event, r.serviceIds);
        },
        row.value);
}

// Picking "message" while keyword text is present means a keyword match, so "message" with
// "deploy" gives "keyword". With blank text it stays "message", because listener() would refuse a
// keyword match without a word. Other picks are returned unchanged.
QString TriggerRow::slackMatch(const QString& picked, const QString& keyword)
{
    if (picked == u"message")
        return keyword.trimmed().isEmpty() ? picked : QStringLiteral("keyword");
    return picked;
}

} // namespace pelmar
