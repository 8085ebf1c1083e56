// The palette's rows and what they show, its commands, and the roster with
// pinned agents first. Folding, the message index, ranking, tabs and links
// have files of their own beside this one.

#include "core/search/Jump.h"

#include "core/common/L10n.h"

namespace pelmar::Jump {

// Works in two passes over positions looked up by id: first the pinned ids in their own order,
// then the roster without those already placed. Roster a, b, c with pins c, x, a gives c, a, b;
// the pin x has no agent and is skipped.
QList<Agent> pinnedFirst(const QList<Agent>& agents, const QStringList& pinnedIds)
{
    QHash<QString, qsizetype> byId;
    // The first agent with an id wins, so the pinned pass shows that copy; later copies of it are
    // dropped by the second pass through `taken`.
    for (qsizetype i = 0; i < agents.size(); ++i)
        if (!byId.contains(agents[i].id))
            byId.insert(agents[i].id, i);
    QList<Agent> result;
    QSet<QString> taken;
    for (const QString& id : pinnedIds) {
        if (const auto found = byId.constFind(id); found != byId.cend()) {
            result.append(agents[*found]);
            taken.insert(id);
        }
    }
    for (const Agent& agent : agents) {
        if (!taken.contains(agent.id))
            result.append(agent);
    }
    return result;
}

// The pointer leads into the shared payload, so it stays valid only while some row still holds
// that payload. The same goes for asMessage() and asFile().
const Command* Row::asCommand() const
{
    const auto* row = std::get_if<CommandRow>(&value);
    return row ? &row->command() : nullptr;
}

const MessageHit* Row::asMessage() const
{
    const auto* row = std::get_if<MessageRow>(&value);
    return row ? &row->hit() : nullptr;
}

const FileHit* Row::asFile() const
{
    const auto* row = std::get_if<FileRow>(&value);
    return row ? &row->hit() : nullptr;
}

// The prefix keeps kinds apart: chat a with entry 3 is "message:a:3" as a message and "file:a:3"
// as a file. indexOf() in JumpIndex.cpp finds repeated message rows by this same pair of chat and
// entry, so a change to the message form has to be made there too.
QString Row::id() const
{
    if (const auto* agent = std::get_if<AgentRow>(&value))
        return u"agent:" + agent->agent().id;
    if (const auto* command = asCommand())
        return u"command:" + command->id;
    if (const auto* message = asMessage())
        return u"message:" + message->agentId + u':' + message->entryId;
    if (const auto* file = asFile())
        return u"file:" + file->agentId + u':' + file->entryId;
    if (const auto* link = std::get_if<LinkRow>(&value))
        return u"link:" + link->link;
    // The five other kinds have returned by now. std::get throws on a kind that is not a routine,
    // so a new row type needs its branch above this line, here and in title().
    const RoutineHit& routine = std::get<RoutineRow>(value).hit();
    return u"routine:" + routine.agentId + u':' + routine.routine.id;
}

QString Row::title() const
{
    if (const auto* agent = std::get_if<AgentRow>(&value))
        return agent->agent().name;
    if (const auto* command = asCommand())
        return command->label;
    if (const auto* message = asMessage())
        return message->snippet;
    if (const auto* file = asFile())
        return file->fileName;
    if (const auto* link = std::get_if<LinkRow>(&value))
        return linkDisplay(link->link);
    return std::get<RoutineRow>(value).hit().routine.name;
}

QString Row::kindLabel() const
{
    if (const auto* agent = std::get_if<AgentRow>(&value))
        return L10n::string(agent->agent().isGroup ? "Group" : "Agent");
    if (std::holds_alternative<CommandRow>(value))
        return L10n::string("Action");
    if (std::holds_alternative<MessageRow>(value))
        return L10n::string("Message");
    if (std::holds_alternative<FileRow>(value))
        return L10n::string("File");
    if (std::holds_alternative<LinkRow>(value))
        return L10n::string("Link");
    // Reached without a check, unlike the std::get in id() and title(): a row kind with no branch
    // above would be labelled a routine.
    return L10n::string("Routine");
}

std::optional<double> Row::time() const
{
    std::optional<double> t;
    if (const auto* message = asMessage())
        t = message->timestampMs;
    else if (const auto* file = asFile())
        t = file->timestampMs;
    // A time of 0 or below counts as unknown. The test for a value comes first because an empty
    // optional must not be dereferenced.
    return t && *t > 0 ? t : std::nullopt;
}

std::optional<double> Row::routineTime() const
{
    const auto* routine = std::get_if<RoutineRow>(&value);
    if (!routine)
        return std::nullopt;
    const std::optional<double> t = routine->hit().time();
    return t && *t > 0 ? t : std::nullopt;
}

// The list is rebuilt from the inputs, in a fixed order. Five commands need no condition: general
// settings, connectors and the three themes; default inputs give just these.
QList<Command> commands(const CommandInputs& in)
{
    QList<Command> list;
    // Labels and details pass through L10n, while ids, icons and keywords are taken as written. A
    // null detail becomes an empty optional, which subtitle() shows as an empty text.
    const auto add = [&](const char16_t* id, const char* label, const char16_t* icon, QStringList keywords,
                         const char* detail) {
        list.append(Command{QString::fromUtf16(id), L10n::string(label), QString::fromUtf16(icon), std::move(keywords),
                            detail ? std::optional<QString>(L10n::string(detail)) : std::nullopt, false});
    };
    if (in.orgChart)
        add(u"view:org-chart", "Org Chart", u"organization-filled", {"open", "organization", "network", "graph"},
            "Views");
    if (in.hiddenCount > 0)
        add(u"open-hidden-chats", "Open Hidden Agents", u"eye-slash", {"hidden", "unhide", "hide", "sidebar", "bots"},
            "Sidebar");
    // Members is offered for a plain group only; a remote or shared room is a group chat without
    // this command.
    if (in.currentChat && in.currentChat->isGroup && !in.currentChat->isRemoteRoom && !in.currentChat->isSharedRoom)
        add(u"info:members", "Members", u"people", {"people", "group", "participants"}, "Current chat");
    // Channels need an open chat as well: hasChannels alone adds nothing.
    if (in.currentChat && in.hasChannels)
        add(u"info:channels", "Channels", u"chat-bubbles", {"messaging", "platforms", "connect"}, "Current chat");
    if (in.currentChat)
        add(u"info:settings", "Chat Settings", u"settings-gear", {"details", "notifications"}, "Current chat");
    add(u"settings:general", "Settings: General", u"settings-gear",
        {"account", "model", "notifications", "preferences", "appearance", "theme", "mode", "security", "yubikey",
         "webauthn"},
        "Settings");
    if (in.showsUsage)
        add(u"settings:usage", "Settings: Usage & Billing", u"chart-bars",
            {"usage", "billing", "spend", "limit", "on-demand", "plan", "quota"}, "Settings");
    add(u"overlay:plugins", "Connectors", u"plug",
        {"plugins", "marketplace", "tools", "skills", "mcp", "connectors", "customize"}, nullptr);
    add(u"theme:system", "Theme: System", u"display", {"appearance", "os", "auto", "follow"}, "Settings · Appearance");
    // last() is the command just appended, so each of these lines must directly follow its own
    // add. With the theme "dark" only theme:dark is active; a theme that is none of the three
    // leaves them all inactive.
    list.last().isActive = in.theme == u"system";
    add(u"theme:light", "Theme: Light", u"sun", {"appearance", "day", "bright"}, "Settings · Appearance");
    list.last().isActive = in.theme == u"light";
    add(u"theme:dark", "Theme: Dark", u"moon", {"appearance", "night", "mode"}, "Settings · Appearance");
    list.last().isActive = in.theme == u"dark";
    if (in.updateAvailable)
        add(u"update:computer", "Update Pelmar's Computer", u"device-desktop",
            {"box", "image", "machine", "recreate", "latest", "shared"}, "Updates");
    return list;
}

// Each kind of row takes its second line from its own source, and the agents are looked up by id
// at call time, so a renamed agent shows its new name once the map has it.
QString subtitle(const Row& row, const QHash<QString, Agent>& agentsById, const QDateTime& now)
{
    // An id with no agent in the map gives an empty optional; the group and routine branches test
    // for it, and the message and file hits are handed it as it is.
    const auto agentOf = [&](const QString& id) -> std::optional<Agent> {
        if (const auto found = agentsById.constFind(id); found != agentsById.cend())
            return *found;
        return std::nullopt;
    };
    if (const auto* agentRow = std::get_if<AgentRow>(&row.value)) {
        const Agent& agent = agentRow->agent();
        if (agent.isGroup) {
            QStringList names;
            // Members that are unknown or have no name are left out before joining, so no stray
            // comma appears: of three members with the second unknown, the first and third are
            // listed.
            for (const QString& id : agent.memberIds) {
                if (const auto member = agentOf(id); member && !member->name.isEmpty())
                    names.append(member->name);
            }
            return names.join(u", ");
        }
        // Only this exact description is translated; any other is shown as stored. The text stands
        // here twice, for the comparison and as the L10n key, and both have to change together.
        static const QString chief =
            QStringLiteral("Your Chief of Staff: manages your other Agents and pulls you in for decisions.");
        if (agent.description == chief)
            return L10n::string("Your Chief of Staff: manages your other Agents and pulls you in for decisions.");
        return agent.description;
    }
    if (const auto* command = row.asCommand())
        return command->detail.value_or(QString());
    if (const auto* message = row.asMessage())
        return message->subtitle(agentOf(message->agentId), now);
    if (const auto* file = row.asFile())
        return file->subtitle(agentOf(file->agentId), now);
    if (std::holds_alternative<LinkRow>(row.value))
        return {};
    // As in id(), only a routine can get this far.
    const RoutineHit& routine = std::get<RoutineRow>(row.value).hit();
    // Collecting the parts first puts the dot only between two that exist: a routine with no
    // summary shows just its agent's name.
    QStringList parts;
    if (!routine.routine.summary.isEmpty())
        parts.append(routine.routine.summary);
    if (const auto agent = agentOf(routine.agentId); agent && !agent->name.isEmpty())
        parts.append(agent->name);
    return parts.join(u" · ");
}

} // namespace pelmar::Jump
