#pragma once

#include "app/composer/ComposerMenus.h"
#include "core/transcript/CloudAgentInfo.h"

#include <QChar>
#include <QHash>
#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>
#include <utility>
#include <variant>

namespace pelmar {

struct Agent;
struct ConnectedApp;
struct Entry;

// The composer's pick lists: which trigger is being typed, what "@", "/"
// and "#" offer and in what order. Pure functions that run on every
// keystroke; safe on any thread.
namespace ComposerLists {

// ---- Triggers ------------------------------------------------------------

// A trigger before the caret: where its character stands (in characters,
// from the start of the text) and what was typed after it.
struct Trigger {
    qsizetype at = 0;
    QString query;
    bool operator==(const Trigger&) const = default;
};

// The trigger `character` ("@", "/", "#") that ends `text` (the text before
// the caret), searching after its first `start` characters (those up to the
// last chip placeholder) and within its last 200 characters. The query has
// at most 50 characters; single spaces and punctuation may join its words.
std::optional<Trigger> findTrigger(QChar character, QStringView text, qsizetype start);

// The first of `characters` whose trigger ends `text`, with its index in
// `characters`: the answer of `findTrigger` for each in turn, with the
// text's characters told apart once for all of them.
std::optional<std::pair<qsizetype, Trigger>> findFirstTrigger(QStringView characters, QStringView text,
                                                              qsizetype start);

// The same answer found with the two regular expressions below, as they
// are written. `findTrigger` gives it in linear time (the long form is
// ambiguous, so a backtracking engine can take exponential time on a
// window that fails); this one is the reference it is tested against.
std::optional<Trigger> findTriggerWithPatterns(QChar character, QStringView text, qsizetype start);

struct TriggerPatterns {
    QRegularExpression longForm;
    QRegularExpression shortForm;
};
// Compiled once for "@", "/" and "#"; built afresh for anything else.
TriggerPatterns triggerPatterns(QChar character);
// `text` as literal pattern text: a backslash before every ASCII character
// that is not a letter, a digit or "_" ("@" gives "\@", "ab" stays "ab").
QString escapeForPattern(QStringView text);

// Remembers a trigger the user closed, so the same one stays closed.
struct Dismissal {
    explicit Dismissal(QChar character) : character(character) {}
    std::optional<qsizetype> at;
    QChar character;

    // Whether a trigger found at `position` may open the list; a trigger
    // somewhere else forgets the dismissal.
    bool allows(qsizetype position);
    // Forgets the dismissal when its character no longer stands there.
    void revalidate(QStringView text);

    bool operator==(const Dismissal&) const = default;
};

// ---- Matching ------------------------------------------------------------

// The match form: lower case, no marks, compatibility forms expanded, only
// letters and digits with single spaces between words. Read a UTF-16 unit
// at a time; surrogates (emoji and the like) separate words.
QString fold(QStringView text);
// The words of a query's match form.
QStringList tokens(QStringView query);
// A subsequence match of `pattern` in `text` (UTF-16 units), higher for
// word starts and runs; none when a unit is missing or the match spreads
// over more than three times the pattern's length.
std::optional<double> fuzzyScore(QStringView text, QStringView pattern);
// Every word of the query must match the label or a keyword; the sum of
// each word's best score plus the whole query's score in the label.
std::optional<double> matchScore(QStringView label, const QStringList& keywords, QStringView query);
// The same with the query's words (and them joined by spaces) at hand, for
// scoring many rows against one query.
std::optional<double> matchWords(QStringView label, const QStringList& keywords, const QStringList& words,
                                 const QString& whole);

// ---- Mentions ------------------------------------------------------------

enum class Category { Assistants, Automations, Tools };
QString categoryName(Category category);
std::optional<Category> categoryFromName(QStringView name);

inline const QString everyoneId = QStringLiteral("__everyone__");

struct MentionRow {
    struct AgentIcon {
        QString id;
        bool operator==(const AgentIcon&) const = default;
    };
    struct RoutineIcon {
        std::optional<QString> iconId;
        std::optional<QString> iconUrl;
        bool operator==(const RoutineIcon&) const = default;
    };
    struct ConnectorIcon {
        std::optional<QString> iconId;
        std::optional<QString> iconUrl;
        QString name;
        bool operator==(const ConnectorIcon&) const = default;
    };
    struct EveryoneIcon {
        bool operator==(const EveryoneIcon&) const = default;
    };
    struct GroupIcon {
        bool operator==(const GroupIcon&) const = default;
    };
    using Icon = std::variant<AgentIcon, RoutineIcon, ConnectorIcon, EveryoneIcon, GroupIcon>;

    struct MentionInsert {
        QString id;
        QString label;
        bool operator==(const MentionInsert&) const = default;
    };
    struct WorkflowInsert {
        QString id;
        QString label;
        std::optional<QString> iconId;
        std::optional<QString> iconUrl;
        bool operator==(const WorkflowInsert&) const = default;
    };
    using Insert = std::variant<MentionInsert, WorkflowInsert>;

    QString key;
    QString id;
    Category category = Category::Assistants;
    QString label;
    QStringList keywords;
    std::optional<QString> subtitle;
    QString tag;
    Icon icon;
    Insert insert;

    bool operator==(const MentionRow&) const = default;
};

// The agents and groups a chat can mention: a group's members in member
// order; for one agent every other agent and the groups that hold it.
QList<Agent> mentionableAgents(const Agent* chat, const QList<Agent>& roster);
// One app per plugin (or name) and account key: an own server wins over a
// team server; team servers without a plugin and apps an admin disabled
// are left out. (Not the store's uniqueApps, which keeps one per server.)
QList<ConnectedApp> uniqueApps(const QList<ConnectedApp>& apps);
// Everyone (a group of two or more), agents, routines, apps.
QList<MentionRow> mentionRows(const QList<Agent>& agents, bool isGroup, const QList<ComposerMenus::Skill>& routines,
                              const QList<ConnectedApp>& apps);
// Rows for the query: all in order for a blank query, none for a query
// without letters or digits, else the matching ones by score, recency
// and order. Each key once.
QList<MentionRow> rankMentions(const QList<MentionRow>& rows, QStringView query, const QStringList& recents);
// The key first, at most 20.
QStringList addRecent(const QString& key, const QStringList& recents);
QString mentionEmptyText(QStringView query);
QString appLabel(const QString& name, const std::optional<QString>& accountKey);
QString appStatusWord(const ConnectedApp& app);

inline constexpr qsizetype maxMentionRecents = 20;

// ---- Slash and pull-request lists ----------------------------------------

struct Action {
    QString id;
    QString label;
    QStringList keywords;
    std::optional<QString> detail;
    bool operator==(const Action&) const = default;
};

struct SlashItem {
    std::variant<ComposerMenus::Skill, Action> value;

    // A skill's id, or "action:" and the action's id.
    QString id() const;
    QString kindLabel() const;
    // A skill's summary; an action's detail or the empty text.
    std::optional<QString> subtitle() const;
    const ComposerMenus::Skill* skill() const { return std::get_if<ComposerMenus::Skill>(&value); }
    const Action* action() const { return std::get_if<Action>(&value); }

    bool operator==(const SlashItem&) const = default;
};

struct ActionConditions {
    bool teamGroup = false;
    bool hiddenAgents = false;
    bool channels = false;
    bool orgChart = false;
    bool usageShown = false;
    bool computerUpdate = false;
};
// The slash actions offered under these conditions, in table order.
QList<Action> actions(const ActionConditions& conditions);
// At most 8: the matching skills, leaving room for up to 3 actions.
QList<SlashItem> slashItems(const QList<ComposerMenus::Skill>& skills, const QList<Action>& actions, QStringView query);
QString slashEmptyText(QStringView query, bool anythingToOffer);
// At most 8 whose number or title contains the query.
QList<ComposerMenus::PullRequest> filterPullRequests(const QList<ComposerMenus::PullRequest>& pulls, QStringView query);

// ---- Pull requests named in a chat ---------------------------------------

// Each pull request the transcript names once, most recently named first,
// with the data of its most trusted source (a document reference, then a
// cloud agent card, then a link).
QList<ComposerMenus::PullRequest> pullRequests(const QList<Entry>& entries,
                                               const QHash<QString, CloudAgentInfo>& cards = {});

struct RankedPullRequest {
    ComposerMenus::PullRequest pull;
    int rank = 0;
    bool operator==(const RankedPullRequest&) const = default;
};
// The pull requests of a rich-text node and its descendants, in order.
QList<RankedPullRequest> documentPullRequests(const JSON& node);

} // namespace ComposerLists

} // namespace pelmar
