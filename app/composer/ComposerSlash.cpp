#include "app/composer/ComposerLists.h"

#include "core/common/L10n.h"

#include <algorithm>

namespace pelmar::ComposerLists {

namespace {

constexpr qsizetype composerSlashLimit = 8;
constexpr qsizetype composerSlashActionRoom = 3;

} // namespace

QString SlashItem::id() const
{
    if (const auto* s = skill())
        return s->id;
    return QStringLiteral("action:") + action()->id;
}

QString SlashItem::kindLabel() const
{
    return L10n::string(skill() ? "Skill" : "Action");
}

std::optional<QString> SlashItem::subtitle() const
{
    if (const auto* s = skill())
        return s->summary;
    return action()->detail.value_or(QString());
}

QList<Action> actions(const ActionConditions& c)
{
    QList<Action> list;
    const auto add = [&](bool offered, const char* id, const char* label, QStringList keywords, const char* detail) {
        if (offered) {
            list.append(Action{QString::fromLatin1(id), L10n::string(label), std::move(keywords),
                               detail ? std::optional<QString>(L10n::string(detail)) : std::nullopt});
        }
    };
    add(c.orgChart, "org-chart", "Org Chart", {"open", "organization", "network", "graph"}, "Views");
    add(c.hiddenAgents, "open-hidden-chats", "Open Hidden Agents", {"hidden", "unhide", "hide", "sidebar", "bots"},
        "Sidebar");
    add(c.teamGroup, "info:members", "Members", {"people", "group", "participants"}, "Current chat");
    add(c.channels, "info:channels", "Channels", {"messaging", "platforms", "connect"}, "Current chat");
    add(true, "info:settings", "Chat Settings", {"details", "notifications"}, "Current chat");
    add(true, "settings:general", "Settings: General",
        {"account", "model", "notifications", "preferences", "appearance", "theme", "mode", "security", "yubikey",
         "webauthn"},
        "Settings");
    add(c.usageShown, "settings:usage", "Settings: Usage & Billing",
        {"usage", "billing", "spend", "limit", "on-demand", "plan", "quota"}, "Settings");
    add(true, "overlay:plugins", "Connectors", {"plugins", "marketplace", "tools", "skills", "mcp", "connectors", "customize"},
        nullptr);
    add(true, "theme:system", "Theme: System", {"appearance", "os", "auto", "follow"}, "Settings · Appearance");
    add(true, "theme:light", "Theme: Light", {"appearance", "day", "bright"}, "Settings · Appearance");
    add(true, "theme:dark", "Theme: Dark", {"appearance", "night", "mode"}, "Settings · Appearance");
    add(c.computerUpdate, "computer-update", "Update Pelmar's Computer",
        {"box", "image", "machine", "recreate", "latest", "shared"}, "Updates");
    return list;
}

QList<SlashItem> slashItems(const QList<ComposerMenus::Skill>& skills, const QList<Action>& actions, QStringView query)
{
    const QString q = query.trimmed().toString().toLower();
    QList<const ComposerMenus::Skill*> matchingSkills;
    for (const ComposerMenus::Skill& skill : skills) {
        if (q.isEmpty() || skill.name.toLower().contains(q))
            matchingSkills.append(&skill);
    }

    struct Scored {
        double score;
        qsizetype index;
    };
    QList<Scored> scored;
    const QStringList words = tokens(query);
    const QString whole = words.join(u' ');
    for (qsizetype i = 0; i < actions.size(); ++i) {
        QStringList keywords = actions[i].keywords;
        if (actions[i].detail)
            keywords.append(*actions[i].detail);
        if (const std::optional<double> score = matchWords(actions[i].label, keywords, words, whole))
            scored.append(Scored{*score, i});
    }
    std::stable_sort(scored.begin(), scored.end(), [](const Scored& a, const Scored& b) { return a.score > b.score; });

    const qsizetype skillCount =
        std::min(matchingSkills.size(), composerSlashLimit - std::min(scored.size(), composerSlashActionRoom));
    const qsizetype actionCount = std::min(scored.size(), composerSlashLimit - skillCount);
    QList<SlashItem> items;
    items.reserve(skillCount + actionCount);
    for (qsizetype i = 0; i < skillCount; ++i)
        items.append(SlashItem{*matchingSkills[i]});
    for (qsizetype i = 0; i < actionCount; ++i)
        items.append(SlashItem{actions[scored[i].index]});
    return items;
}

QString slashEmptyText(QStringView query, bool anythingToOffer)
{
    const QStringView trimmed = query.trimmed();
    if (anythingToOffer && !trimmed.isEmpty())
        return L10n::string("No matches for \"%1\"").arg(trimmed);
    return L10n::string("Nothing to reference yet");
}

QList<ComposerMenus::PullRequest> filterPullRequests(const QList<ComposerMenus::PullRequest>& pulls, QStringView query)
{
    const QString q = query.trimmed().toString().toLower();
    QList<ComposerMenus::PullRequest> kept;
    for (const ComposerMenus::PullRequest& pull : pulls) {
        if (kept.size() == composerSlashLimit)
            break;
        if (q.isEmpty() || QString::number(pull.number).contains(q) || pull.title.value_or(QString()).toLower().contains(q))
            kept.append(pull);
    }
    return kept;
}

} // namespace pelmar::ComposerLists
