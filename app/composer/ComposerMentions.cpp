/*
 * Prepares what "@" offers and puts it in order. The agents and apps are first narrowed to those a
 * chat may mention, then turned with the routines into uniform rows, and the rows are ranked
 * against the typed query. A row's key, made of its category and id, ties these steps together: it
 * removes duplicates and is what the list of recent picks is matched by. The functions work on
 * what they are given and return new values, so no choice is remembered here.
 */
#include "app/composer/ComposerLists.h"

#include "core/agents/Agent.h"
#include "core/base/Graphemes.h"
#include "core/common/L10n.h"
#include "core/store/ConnectedApp.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>

namespace pelmar::ComposerLists {

namespace {

// A text looked up under its own key, the English default when the table
// has none.
QString composerMentionsKeyed(const char* key, const char* english)
{
    const QString text = L10n::string(key);
    return text == QLatin1StringView(key) ? L10n::string(english) : text;
}

} // namespace

// These names are fixed identifiers, not display text. categoryFromName reads the same three back
// and mentionRows writes them as key prefixes, so they have to change together.
QString categoryName(Category category)
{
    switch (category) {
    case Category::Assistants:
        return QStringLiteral("assistants");
    case Category::Automations:
        return QStringLiteral("automations");
    case Category::Tools:
        return QStringLiteral("tools");
    }
    return {};
}

std::optional<Category> categoryFromName(QStringView name)
{
    if (name == u"assistants")
        return Category::Assistants;
    if (name == u"automations")
        return Category::Automations;
    if (name == u"tools")
        return Category::Tools;
    return std::nullopt;
}

// Without a chat the list is empty. The agents are returned as copies, so the result does not
// depend on the roster staying alive.
QList<Agent> mentionableAgents(const Agent* chat, const QList<Agent>& roster)
{
    QList<Agent> agents;
    if (!chat)
        return agents;
    if (chat->isGroup) {
        for (const QString& id : chat->memberIds) {
            // Walking the member ids, not the roster, is what gives member order. An id the roster
            // does not hold is skipped.
            const auto it = std::find_if(roster.cbegin(), roster.cend(), [&](const Agent& a) { return a.id == id; });
            if (it != roster.cend())
                agents.append(*it);
        }
        return agents;
    }
    for (const Agent& agent : roster) {
        if (agent.id == chat->id)
            continue;
        // Single agents all pass; a group passes only when the chat's agent is among its members.
        if (!agent.isGroup || agent.memberIds.contains(chat->id))
            agents.append(agent);
    }
    return agents;
}

QList<ConnectedApp> uniqueApps(const QList<ConnectedApp>& apps)
{
    QList<ConnectedApp> kept;
    // Maps each key to its index in the kept list, so a later duplicate can replace an earlier
    // entry where it stands.
    QHash<QString, qsizetype> places;
    for (const ConnectedApp& app : apps) {
        if (app.status == u"disabledByTeamAdminPolicy")
            continue;
        if (app.isTeamServer && !app.pluginId)
            continue;
        // The null character keeps the two parts apart; without it "ab" with "c" and "a" with "bc"
        // would make the same key.
        const QString key = app.pluginId.value_or(app.name) + QChar(0) + app.accountKey;
        const auto place = places.constFind(key);
        if (place == places.cend()) {
            // The size is read before the append, so it is the index the app is about to get.
            places.insert(key, kept.size());
            kept.append(app);
        } else if (kept[*place].isTeamServer && !app.isTeamServer) {
            // The own server takes over the team server's place, so the order does not shift.
            // Between two of the same sort the first stays.
            kept[*place] = app;
        }
    }
    return kept;
}

// Rows are filled by position: key, id, category, label, keywords, subtitle, tag, icon, insert. A
// field added to the middle of MentionRow would shift them all. The keywords are left empty
// throughout, so matching these rows rests on the label alone.
QList<MentionRow> mentionRows(const QList<Agent>& agents, bool isGroup, const QList<ComposerMenus::Skill>& routines,
                              const QList<ConnectedApp>& apps)
{
    QList<MentionRow> rows;
    rows.reserve(agents.size() + routines.size() + apps.size() + 1);
    const QString agentTag = L10n::string("Agent");
    const QString assistants = QStringLiteral("assistants:");
    // The agents passed in are counted, so a group with fewer than two of them gets no row for
    // everyone.
    if (isGroup && agents.size() >= 2) {
        const QString everyone = QStringLiteral("everyone");
        rows.append(MentionRow{assistants + everyoneId, everyoneId, Category::Assistants, everyone, {}, std::nullopt,
                               agentTag, MentionRow::EveryoneIcon{}, MentionRow::MentionInsert{everyoneId, everyone}});
    }
    const QString groupTag = L10n::string("Group");
    for (const Agent& agent : agents) {
        if (agent.isGroup) {
            rows.append(MentionRow{assistants + agent.id, agent.id, Category::Assistants, agent.name, {},
                                   L10n::string("%1 agents").arg(agent.memberIds.size()), groupTag,
                                   MentionRow::GroupIcon{}, MentionRow::MentionInsert{agent.id, agent.name}});
        } else {
            rows.append(MentionRow{assistants + agent.id, agent.id, Category::Assistants, agent.name, {}, std::nullopt,
                                   agentTag, MentionRow::AgentIcon{agent.id},
                                   MentionRow::MentionInsert{agent.id, agent.name}});
        }
    }
    const QString routineTag = L10n::string("Routine");
    for (const ComposerMenus::Skill& routine : routines) {
        rows.append(MentionRow{QStringLiteral("automations:") + routine.id, routine.id, Category::Automations,
                               routine.name, {}, routine.subtitle, routineTag,
                               MentionRow::RoutineIcon{routine.iconId, routine.iconUrl},
                               MentionRow::WorkflowInsert{routine.id, routine.name, routine.iconId, routine.iconUrl}});
    }
    const QString pluginTag = L10n::string("Plugin");
    for (const ConnectedApp& app : apps) {
        // The row's id and key use serverIdentifier, while the insert below carries serverId. The
        // two are separate fields and must not be swapped.
        const QString id = QStringLiteral("mcp:") + app.serverIdentifier;
        const QString label = appLabel(app.name, app.accountKey);
        rows.append(MentionRow{QStringLiteral("tools:") + id, id, Category::Tools, label, {}, appStatusWord(app),
                               pluginTag, MentionRow::ConnectorIcon{std::nullopt, std::nullopt, app.name},
                               MentionRow::WorkflowInsert{QStringLiteral("mcp:") + app.serverId, label, std::nullopt,
                                                          std::nullopt}});
    }
    return rows;
}

QList<MentionRow> rankMentions(const QList<MentionRow>& rows, QStringView query, const QStringList& recents)
{
    QList<MentionRow> unique;
    unique.reserve(rows.size());
    QSet<QString> seen;
    seen.reserve(rows.size());
    // The first row with a key wins, even if a later one would score better.
    for (const MentionRow& row : rows) {
        if (!seen.contains(row.key)) {
            seen.insert(row.key);
            unique.append(row);
        }
    }
    // A blank query keeps the given order; recent picks do not move rows up here.
    if (query.trimmed().isEmpty())
        return unique;
    const QStringList words = tokens(query);
    // A query of punctuation only is not blank but has no words. matchWords would give every row 0
    // for it, so it has to end here.
    if (words.isEmpty())
        return {};
    const QString whole = words.join(u' ');

    QHash<QString, qsizetype> recency;
    // Backwards, so the first occurrence of a key is the one kept.
    for (qsizetype j = recents.size() - 1; j >= 0; --j)
        recency.insert(recents[j], j);
    const double m = double(recents.size());

    struct Scored {
        double score;
        double recency;
        qsizetype index;
    };
    QList<Scored> scored;
    scored.reserve(unique.size());
    for (qsizetype i = 0; i < unique.size(); ++i) {
        const std::optional<double> score = matchWords(unique[i].label, unique[i].keywords, words, whole);
        if (!score)
            continue;
        const auto j = recency.constFind(unique[i].key);
        // Recency falls from 1 for the latest pick: with four recents they get 1, 0.75, 0.5 and
        // 0.25, and a row not among them gets 0. With no recents the lookup always fails, so the
        // division by zero is never reached.
        scored.append(Scored{*score, j == recency.cend() ? 0.0 : (m - double(*j)) / m, i});
    }
    // Recency only settles equal scores; it never lifts a weaker match. The index comes last so
    // that no two rows compare equal, since std::sort does not keep the order of equal ones.
    std::sort(scored.begin(), scored.end(), [](const Scored& a, const Scored& b) {
        if (a.score != b.score)
            return a.score > b.score;
        if (a.recency != b.recency)
            return a.recency > b.recency;
        return a.index < b.index;
    });
    QList<MentionRow> ranked;
    ranked.reserve(scored.size());
    // Each index occurs once in the scored list and the unique rows are not read again, so they
    // can be moved out.
    for (const Scored& s : scored)
        ranked.append(std::move(unique[s.index]));
    return ranked;
}

QStringList addRecent(const QString& key, const QStringList& recents)
{
    // Picking "b" from a, b, c gives b, a, c: the old place is dropped, so the key does not appear
    // twice. Beyond the limit the oldest picks fall off the end.
    QStringList next{key};
    for (const QString& recent : recents) {
        if (recent != key)
            next.append(recent);
    }
    if (next.size() > maxMentionRecents)
        next.resize(maxMentionRecents);
    return next;
}

QString mentionEmptyText(QStringView query)
{
    const QStringView trimmed = query.trimmed();
    if (!trimmed.isEmpty())
        return L10n::string("No matches for “%1”").arg(trimmed);
    return L10n::string("Nothing to mention yet");
}

QString appLabel(const QString& name, const std::optional<QString>& accountKey)
{
    // A missing account key and the literal "default" both mean there is nothing to tell apart, so
    // the name stands alone.
    if (!accountKey || *accountKey == u"default")
        return name;
    static const QRegularExpression brackets(QStringLiteral(R"(["'`\\\[\]{}()<>])"));
    QString key = *accountKey;
    // Quotes, backslashes and brackets are removed, not replaced by spaces, so the key cannot
    // close the parentheses put around it.
    key.replace(brackets, QString());
    static const QRegularExpression spaces(QStringLiteral("\\s+"), QRegularExpression::UseUnicodePropertiesOption);
    // Splitting and joining trims the ends and makes each run of white space one space: name
    // "Mail" with key " work  [eu]" gives "Mail (work eu)".
    const QString joined = key.split(spaces, Qt::SkipEmptyParts).join(u' ');
    return name + QStringLiteral(" (") + Graphemes::prefix(joined, 64) + u')';
}

// The status is compared as text, and the word found becomes the subtitle of the app's row.
QString appStatusWord(const ConnectedApp& app)
{
    if (app.status == u"connected")
        return composerMentionsKeyed("mention.connected", "connected");
    if (app.status == u"needsAuth")
        return composerMentionsKeyed("mention.needsAuth", "needs auth");
    if (app.status == u"error")
        return composerMentionsKeyed("mention.error", "error");
    if (app.status == u"initializing")
        return composerMentionsKeyed("mention.connecting", "connecting");
    if (app.status == u"disconnected")
        return composerMentionsKeyed("mention.disconnected", "disconnected");
    // uniqueApps drops apps with this status, so the word serves callers that pass an app straight
    // in.
    if (app.status == u"disabledByTeamAdminPolicy")
        return composerMentionsKeyed("mention.disabled", "disabled");
    // Reached for a status not listed above. The account key says the most then, unless it is
    // "default", where the address stands in, or an empty text if there is none.
    if (app.accountKey == u"default")
        return app.url.value_or(QString());
    return app.accountKey;
}

} // namespace pelmar::ComposerLists
