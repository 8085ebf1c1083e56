#pragma once

#include "core/routines/RoutineWords.h"
#include "core/wire/JSON.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <variant>

namespace pelmar {

// One listener of a routine's trigger as the editor holds it: a schedule,
// or an event of another service. Every field is plain text or a flag, so a
// form binds to it directly; id lists are one text each ("a, b, c").
//
// The service describes a trigger as one listener object or as a group of
// them; `rows` reads that, `triggerJSON` writes it back and is the one check
// of whether rows may be saved.
struct TriggerRow {
    struct Schedule {
        QString expression; // cron or "@every" text
        bool operator==(const Schedule&) const = default;
    };
    struct Slack {
        QString channel; // "*" for anywhere on Slack
        QString match;   // "message", "mention", "reaction", "keyword"; others kept as they are
        QString keyword;
        QString emoji; // reaction names as free text
        bool bySelf;
        bool operator==(const Slack&) const = default;
    };
    struct GitHub {
        QString repo; // owner/name
        QStringList events;
        QString userAllowlist;
        QString ciBranch;
        bool operator==(const GitHub&) const = default;
    };
    struct Teams {
        QString tenantId;
        QString teamIds;
        QString channelIds;
        QString messageContains;
        bool isRegex;
        bool linkedOnly;
        bool operator==(const Teams&) const = default;
    };
    struct Linear {
        QString event; // "issueCreated", "statusChanged", "endOfCycle"
        QString statusIds;
        QString cycleIds;
        QString projectIds;
        QString teamIds;
        bool operator==(const Linear&) const = default;
    };
    struct Sentry {
        QString event;
        QString projectIds;
        bool operator==(const Sentry&) const = default;
    };
    struct PagerDuty {
        QString event;
        QString serviceIds;
        bool operator==(const PagerDuty&) const = default;
    };

    std::variant<Schedule, Slack, GitHub, Teams, Linear, Sentry, PagerDuty> value;

    bool operator==(const TriggerRow&) const = default;

    // "schedule", "slack", "github", "microsoftTeams", "linear", "sentry" or
    // "pagerduty".
    QString sourceId() const;
    // The row a newly added source starts with; an unknown id gives a
    // PagerDuty row.
    static TriggerRow blank(const QString& sourceId);

    // The rows of a routine's trigger; listeners of unknown types are
    // skipped and missing keys take defaults. Never fails.
    static QList<TriggerRow> rows(const std::optional<JSON>& trigger);
    static std::optional<TriggerRow> fromListener(const JSON& listener);
    // The listener object, or none when the row may not be saved.
    std::optional<JSON> listener() const;
    // One listener, a group for several, none when a row is not valid or
    // there are no rows.
    static std::optional<JSON> triggerJSON(const QList<TriggerRow>& rows);

    // At most eight distinct reaction names, lower-case, colons dropped.
    static QStringList emojiNames(const QString& emoji);
    // Whether Git accepts the text as a branch name.
    static bool isValidBranch(const QString& branch);
    // Pieces between white space and commas.
    static QStringList splitIds(const QString& text);
    // The pieces without repeats (case-sensitive).
    static QStringList idList(const QString& text);

    // The row as one sentence cut at its first space: "When" and
    // "@mentioned in ops".
    RoutineWords::LeadAndRest summary() const;
    static QString gitEventPhrase(const QString& eventId, const QString& branch);
    // The events picker's button: "Pick events", "Opened", "CI failed +1".
    static QString gitEventsLabel(const QStringList& events);
    // Removes every copy of the id, or adds it keeping the canonical order.
    static QStringList toggleGitEvent(const QStringList& events, const QString& eventId);
    static QString slackPlace(const QString& channel, const QString& fallback);
    // The match a Slack row stores for a picked event: "message" becomes
    // "keyword" while the keyword holds more than white space; any other
    // event stays as picked.
    static QString slackMatch(const QString& picked, const QString& keyword);
    static QString quoted(const QString& text);
    // "A", "A or B", "A, B, or C".
    static QString orList(const QStringList& items);

    // Option tables as (value, label), localized once on first use.
    using Options = QList<std::pair<QString, QString>>;
    using Choices = QList<std::pair<bool, QString>>;
    struct GitEventGroup {
        QString label;
        Options options;
    };
    static const Options& sources();
    static const Options& slackEventOptions();
    static const Options& slackEventShortLabels();
    static const Choices& reactorOptions();
    static const Choices& teamsMatchOptions();
    static const Choices& teamsAudienceOptions();
    static const Options& linearEventOptions();
    static const Options& sentryEventOptions();
    static const Options& pagerDutyEventOptions();
    static const QStringList& gitEventIds();
    static const QList<GitEventGroup>& gitEventGroups();
    static const QHash<QString, QString>& gitEventPhrases();
};

size_t qHash(const TriggerRow& row, size_t seed = 0);

} // namespace pelmar
