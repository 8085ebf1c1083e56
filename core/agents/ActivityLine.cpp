/*
 * Chooses the words and icon that say what a working agent is doing, and formats how long it has
 * been at it. forAgent decides from the agent's state whether there is a line at all and passes a
 * known activity to forActivity, which maps the tool's name to a verb, wording and icon. Both
 * build their lines through make, which tidies the text. ActivityHold relies on sameLine, and
 * through it on key, to tell a repeated line from a new one.
 */
#include "core/agents/ActivityLine.h"

#include "core/agents/Agent.h"
#include "core/base/Graphemes.h"
#include "core/common/L10n.h"

#include <QSet>

#include <cmath>

namespace pelmar {

namespace {

// Counted in graphemes, with the ellipsis included, so an emoji built from several code points
// uses up one place.
constexpr qsizetype maxActivityCharacters = 60;

// Built on the first call and shared afterwards. forActivity treats these names just like
// CallMcpTool.
const QSet<QString>& connectorTools()
{
    static const QSet<QString> tools{"GetMcpTools", "McpAuth", "SearchPlugins", "GetPlugin", "InstallPlugin",
        "UninstallPlugin", "GetMcpServerStatus", "AddMcpServer", "UninstallMcpServer", "AuthenticateMcpServer",
        "RestartMcpServers", "SetMcpInstructions", "SearchMcpServers", "InstallMcpServer", "EnableTeamServer"};
    return tools;
}

const QSet<QString>& subagentTools()
{
    static const QSet<QString> tools{"CheckSubagent", "MessageSubagent", "StopSubagent"};
    return tools;
}

// Lines with an outside name or detail come through here too, so the length limit holds for them
// as well as for the fixed wordings.
ActivityLine make(const char* verb, const QString& text, ActivityLine::Icon icon)
{
    return {QString::fromUtf8(verb), ActivityLine::tidy(text), std::move(icon)};
}

// Only the English wording is looked up for translation. The verb and glyph stay as given, which
// keeps that part of key() the same in each language.
ActivityLine glyphLine(const char* verb, const char* english, const char* glyph)
{
    return make(verb, L10n::string(english), ActivityLine::Icon::glyph(QString::fromUtf8(glyph)));
}

QString upperFirst(const QString& text)
{
    if (text.isEmpty())
        return text;
    // A character outside the basic plane takes two UTF-16 units; both are taken together so that
    // the split never cuts the pair.
    const qsizetype length = text.at(0).isHighSurrogate() && text.size() > 1 ? 2 : 1;
    return text.left(length).toUpper() + text.sliced(length);
}

} // namespace

std::optional<ActivityLine> ActivityLine::forAgent(const Agent& agent, const NameFor& nameFor)
{
    // Tested before the running and waiting checks, so a composing agent shows as typing even if
    // neither running flag is set or it awaits the user.
    if (agent.isComposing)
        return glyphLine("typing", "Typing…", "thinking-medium");
    if (!(agent.isRunning || agent.isRunningTurn) || agent.awaitingUserResponse)
        return std::nullopt;
    // The kind is what opens this path: an agent with a tool but no kind gets the general wording
    // below. nameFor may be an empty function, and calling that would throw, hence the test before
    // the call.
    if (agent.activityKind) {
        std::optional<QString> targetName;
        if (agent.activityTarget && nameFor)
            targetName = nameFor(*agent.activityTarget);
        return forActivity(agent.activityKind, agent.activityTool, agent.activityDetail, agent.activityTarget,
            targetName);
    }
    const QString name = agent.name.trimmed();
    const QString text = name.isEmpty() ? L10n::string("Working…") : L10n::string("%1 is working").arg(name);
    return make("working", text, Icon::glyph(QStringLiteral("working")));
}

// Tests run from special to general: thinking wins over any tool, exact tool names come before the
// "browser_" prefix, and an unknown tool ends as plain "Working". A new exact name starting with
// "browser_" must therefore be placed above the prefix test.
ActivityLine ActivityLine::forActivity(const std::optional<QString>& kind, const std::optional<QString>& tool,
    const std::optional<QString>& detail, const std::optional<QString>& target,
    const std::optional<QString>& targetName)
{
    // A detail of blanks alone counts as absent, so it neither turns a shell command into
    // "Drafting the file" nor yields a connector without a name.
    std::optional<QString> trimmedDetail;
    if (detail) {
        if (QString d = detail->trimmed(); !d.isEmpty())
            trimmedDetail = d;
    }
    if (kind == u"thinking")
        return glyphLine("thinking", "Thinking", "thinking-medium");
    if (!tool || tool->isEmpty())
        return glyphLine("working", "Working", "wrench");
    const QString& t = *tool;
    if (t == u"WebSearch")
        return glyphLine("searching", "Searching the web", "magnifying-glass");
    if (t == u"WebFetch")
        return glyphLine("browsing", "Reading the web", "globe");
    if (t == u"Read" || t == u"ExternalRead" || t == u"BoxRead")
        return glyphLine("reading", "Reading file", "book-open");
    if (t == u"ExternalShell") {
        if (trimmedDetail)
            return glyphLine("writing", "Drafting the file", "pencil");
        return glyphLine("on-your-computer", "On your computer", "laptop");
    }
    if (t == u"Shell" || t == u"BoxShell") {
        if (trimmedDetail)
            return glyphLine("writing", "Drafting the file", "pencil");
        return glyphLine("running-commands", "Running commands", "terminal");
    }
    if (t == u"CopyToBox" || t == u"CopyFromBox")
        return glyphLine("on-your-computer", "Organizing files", "laptop");
    if (t == u"Await" || t == u"AwaitShell" || t == u"AwaitExternalShell")
        return glyphLine("waiting", "Waiting on a command", "hourglass");
    if (t == u"GenerateImage")
        return glyphLine("generating", "Generating a photo", "image");
    if (t == u"CloudAgent")
        return glyphLine("coding", "Coding", "cursor-logo");
    if (t == u"Task")
        return glyphLine("waiting", "Waiting on another agent", "hourglass");
    if (t == u"Screenshot" || t == u"Computer" || t == u"request_box_help")
        return glyphLine("on-its-computer", "On its computer", "device-desktop");
    if (t == u"SendToAgent" || t == u"UpdateAgent") {
        const QString name = targetName ? targetName->trimmed() : QString();
        const QString text = name.isEmpty() ? L10n::string("Messaging another assistant")
                                            : L10n::string("Messaging %1").arg(name);
        // Icon and wording are chosen separately: a target whose name is unknown keeps its agent
        // icon beside "Messaging another assistant".
        const Icon icon = target && !target->isEmpty() ? Icon::agent(*target)
                                                       : Icon::glyph(QStringLiteral("person-chat-bubble"));
        return make("messaging", text, icon);
    }
    if (t == u"CreateAgent" || t == u"ReactToMessage")
        return glyphLine("messaging", "Messaging", "person-chat-bubble");
    if (t == u"CallMcpTool" || connectorTools().contains(t)) {
        // Only the wording gets the capital, as in "Connecting to Github" for "github"; the icon
        // keeps the trimmed detail with its case unchanged.
        if (trimmedDetail)
            return make("connecting", L10n::string("Connecting to %1").arg(upperFirst(*trimmedDetail)),
                Icon::connector(*trimmedDetail));
        return glyphLine("connecting", "Connecting to a third party app", "plug");
    }
    if (subagentTools().contains(t))
        return glyphLine("waiting", "Waiting on another agent", "hourglass");
    if (t.startsWith(u"browser_"))
        return glyphLine("browsing", "Browsing the web", "globe");
    return glyphLine("working", "Working", "wrench");
}

QString ActivityLine::tidy(const QString& text)
{
    const QString collapsed = text.simplified();
    // A grapheme takes at least one UTF-16 unit, so a string of 60 units or fewer fits without the
    // costlier count.
    if (collapsed.size() <= maxActivityCharacters || Graphemes::count(collapsed) <= maxActivityCharacters)
        return collapsed;
    QStringView kept = Graphemes::prefix(collapsed, maxActivityCharacters - 1);
    // Drops a space left at the cut so the ellipsis follows a word directly; the result may then
    // be shorter than 60.
    while (!kept.isEmpty() && kept.back().isSpace())
        kept.chop(1);
    return kept.toString() + u'…';
}

std::optional<QString> ActivityLine::elapsedWords(double seconds)
{
    // Written as a negated comparison so that NaN also gives none; infinity is caught by the
    // second test.
    if (!(seconds >= 60) || !std::isfinite(seconds))
        return std::nullopt;
    // Beyond any real line's life; keeps the conversion to an integer sound.
    const qint64 minutes = qint64(std::trunc(std::min(seconds, 1e15) / 60));
    const qint64 m = std::max<qint64>(minutes, 1);
    if (m <= 59)
        return L10n::string("%1m").arg(m);
    // 3900 seconds are 65 minutes, giving h = 1 and r = 5, so "1h 5m"; 7200 seconds leave r = 0
    // and read "2h".
    const qint64 h = m / 60;
    const qint64 r = m - 60 * h;
    if (r != 0)
        return L10n::string("%1h %2m").arg(h).arg(r);
    return L10n::string("%1h").arg(h);
}

// ActivityHold keeps the start time when this is true, so whatever is compared here also decides
// when the elapsed time starts over.
bool ActivityLine::sameLine(const std::optional<ActivityLine>& a, const std::optional<ActivityLine>& b)
{
    if (!a || !b)
        return !a && !b;
    return a->key() == b->key() && a->text == b->text;
}

// The icon's kind is part of the key, as in "reading:glyph:book-open", so a glyph and an agent id
// with equal strings stay distinct.
QString ActivityLine::key() const
{
    const char* kind = icon.kind == Icon::Kind::Glyph ? ":glyph:"
        : icon.kind == Icon::Kind::Connector          ? ":connector:"
                                                      : ":agent:";
    return verb + QLatin1String(kind) + icon.value;
}

} // namespace pelmar
