/*
 * Chooses the words, tones and page actions the connectors window shows for servers, plugins,
 * tools and empty lists. The functions keep no state beyond a few fixed texts and patterns built
 * on first use, so they can be called in any order. Most are small tables; the real work is in
 * making tool titles, cleaning account keys and encoding share links. Where several conditions
 * hold at once, the order of the checks decides which text wins.
 */
#include "core/plugins/PluginWords.h"

#include "core/base/Graphemes.h"
#include "core/common/L10n.h"
#include "core/plugins/PluginEntry.h"
#include "core/plugins/PluginTool.h"

#include <QRegularExpression>
#include <QUrl>

#ifndef PELMAR_WEBSITE
// The build may define its own address; shareLink strips slashes from its end, so it may be given
// with or without them.
#define PELMAR_WEBSITE "https://pelmar.ai/"
#endif

namespace pelmar::Plugins {

namespace {

QString quoted(const QString& text)
{
    return u'"' + text + u'"';
}

// prettified's pattern lists the same three characters, and the two should stay in step.
bool isToolSeparator(QChar c)
{
    return c == u'-' || c == u'.' || c == u'_';
}

// The prefix every tool name shares, up to and including its last "-", "."
// or "_"; empty when a name would be left with nothing.
qsizetype commonPrefixLength(const QList<PluginTool>& tools)
{
    // A single name shares all of itself with itself, so there is no prefix to speak of.
    if (tools.size() < 2)
        return 0;
    qsizetype shared = tools.first().name.size();
    const QString& first = tools.first().name;
    for (const PluginTool& tool : tools) {
        qsizetype i = 0;
        // `shared` starts at the first name's length and can only shrink, so this limit keeps the
        // index inside both names.
        const qsizetype limit = std::min(shared, tool.name.size());
        while (i < limit && tool.name[i] == first[i])
            ++i;
        shared = i;
    }
    qsizetype prefix = shared;
    // Backs up to just after a separator so no word is cut: "gmail.send" and "gmail.seek" share
    // the 8 units "gmail.se", and the prefix becomes the 6 of "gmail.".
    while (prefix > 0 && !isToolSeparator(first[prefix - 1]))
        --prefix;
    if (prefix == 0)
        return 0;
    // "a_" and "a_b" share "a_", which would leave the first without a title, so no name is
    // shortened then.
    for (const PluginTool& tool : tools) {
        if (tool.name.size() <= prefix)
            return 0;
    }
    return prefix;
}

QString prettified(const QString& name)
{
    static const QRegularExpression separators(QStringLiteral("[-_.]+"));
    const QString spaced = QString(name).replace(separators, QStringLiteral(" ")).trimmed();
    // A name made only of separators, such as "--", is shown as it is rather than as a blank.
    if (spaced.isEmpty())
        return name;
    // The first character may span several UTF-16 units, and its upper case may be longer than the
    // original ("ß" becomes "SS"), so the text is rebuilt from two parts.
    const qsizetype firstEnd = Graphemes::nextBoundary(spaced, 0);
    return spaced.left(firstEnd).toUpper() + spaced.mid(firstEnd);
}

// A cut of UTF-16 units that leaves half of a surrogate pair shows U+FFFD
// in its place.
QString wholeCharacters(QString text)
{
    // Each replacement swaps one unit for one unit, so the length stays within the caller's limit.
    if (!text.isEmpty() && text.back().isHighSurrogate())
        text.back() = QChar::ReplacementCharacter;
    if (!text.isEmpty() && text.front().isLowSurrogate())
        text.front() = QChar::ReplacementCharacter;
    return text;
}

} // namespace

const QString& connectWord()
{
    static const QString word = L10n::string("Connect");
    return word;
}

QString emptyText(bool catalogLoaded, bool catalogEmpty, bool filtersActive, const QString& query)
{
    // Applies only while there is nothing to show; a catalog that already has entries goes on to
    // the other reasons even if loading hasn't finished.
    if (!catalogLoaded && catalogEmpty) {
        static const QString loading = L10n::string("Loading connectors…");
        return loading;
    }
    // Checked before the query, so with both filters and a search active the filters are named. A
    // query of only spaces counts as none.
    if (filtersActive) {
        static const QString filtered = L10n::string("No connectors match the current filters");
        return filtered;
    }
    if (const QString q = query.trimmed(); !q.isEmpty())
        return L10n::string("No connectors match %1").arg(quoted(q));
    static const QString unavailable = L10n::string("Connectors aren't available right now. Check back later.");
    return unavailable;
}

QString yoursEmptyText(const QString& query)
{
    if (const QString q = query.trimmed(); !q.isEmpty())
        return L10n::string("No connectors you added match %1").arg(quoted(q));
    return L10n::string("Nothing added yet. Find connectors in Available.");
}

QString privateSkillsEmptyText(bool agentOpen, const QString& query)
{
    // A missing agent outranks the query, since without one there are no skills to search.
    if (!agentOpen)
        return L10n::string("Open an agent to see its private skills");
    if (const QString q = query.trimmed(); !q.isEmpty())
        return L10n::string("No private skills match %1").arg(quoted(q));
    return L10n::string("No private skills yet. Ask your Agent to create one for you.");
}

std::optional<QString> teamBadge(PluginInstallMode mode)
{
    switch (mode) {
    case PluginInstallMode::teamRequired:
        return L10n::string("Managed by your team");
    case PluginInstallMode::teamDefault:
        return L10n::string("Added by your team");
    case PluginInstallMode::user:
        break;
    }
    return std::nullopt;
}

std::optional<QString> marketplaceLabel(const PluginEntry& entry)
{
    // An entry without a publisher still gets the marketplace's name; only a user-owned publisher
    // hides it.
    if (entry.marketplace && !(entry.publisher && entry.publisher->isUserOwned))
        return entry.marketplace->displayName;
    return std::nullopt;
}

Tone tone(const QString& status)
{
    if (status == u"connected")
        return Tone::success;
    if (status == u"needsAuth")
        return Tone::warning;
    if (status == u"error")
        return Tone::danger;
    // Starting, disconnected, disabled by policy and unknown statuses share this quiet tone.
    return Tone::tertiary;
}

QString statusText(const QString& status)
{
    if (status == u"connected")
        return L10n::string("Connected");
    if (status == u"needsAuth")
        return L10n::string("Needs auth");
    if (status == u"error")
        return L10n::string("Error");
    if (status == u"initializing")
        return L10n::string("Starting");
    if (status == u"disconnected")
        return L10n::string("Disconnected");
    if (status == u"disabledByTeamAdminPolicy")
        return L10n::string("Disabled by team admin");
    // An unlisted status such as "paused" is shown as sent, so a new one still has a text.
    return status;
}

QString buttonTitle(SignInState state)
{
    switch (state) {
    case SignInState::waiting:
        return L10n::string("Reopen");
    case SignInState::timedOut:
        return L10n::string("Retry");
    case SignInState::none:
        break;
    }
    return connectWord();
}

QString accountLabel(const QString& accountKey)
{
    // Has to match PluginServer::defaultAccountKey, which decode gives to rows without a key.
    if (accountKey == u"default")
        return L10n::string("Default");
    static const QRegularExpression brackets(QStringLiteral(R"(["'`\\\[\]{}()<>])"));
    // The Unicode option makes \s match spaces beyond ASCII, such as the no-break space.
    static const QRegularExpression blanks(QStringLiteral(R"(\s+)"), QRegularExpression::UseUnicodePropertiesOption);
    QString label = accountKey;
    // Brackets go first because removing them can bring blanks together: "a ( b" becomes "a  b",
    // then "a b".
    label.remove(brackets).replace(blanks, QStringLiteral(" "));
    // Trimming before the cut keeps outer spaces from using up the 64 units. The cut can split a
    // surrogate pair, which wholeCharacters then repairs.
    return wholeCharacters(label.trimmed().left(64));
}

QString transportLabel(const QString& transport)
{
    if (transport == u"http")
        return QStringLiteral("HTTP");
    if (transport == u"sse")
        return QStringLiteral("SSE");
    if (transport == u"stdio")
        return L10n::string("Command");
    return transport;
}

QString sourceLabel(bool isTeamServer)
{
    return isTeamServer ? L10n::string("Your team") : L10n::string("Added manually");
}

std::optional<QString> urlHost(const std::optional<QString>& url)
{
    if (!url)
        return std::nullopt;
    // Strict mode rejects malformed text instead of correcting it, so no host is shown for it.
    const QUrl parsed(*url, QUrl::StrictMode);
    if (!parsed.isValid())
        return std::nullopt;
    const QString host = parsed.host();
    // A text can be a valid URL and have no host, as a plain path does.
    if (host.isEmpty())
        return std::nullopt;
    return host;
}

QString orDash(const std::optional<QString>& text)
{
    if (text && !text->isEmpty())
        return *text;
    return QStringLiteral("—");
}

QHash<QString, QString> toolTitles(const QList<PluginTool>& tools)
{
    QHash<QString, QString> titles;
    // Measured over all the tools, including those with a title of their own, so such a tool can
    // also shorten or rule out the prefix.
    const qsizetype prefix = commonPrefixLength(tools);
    for (const PluginTool& tool : tools)
        titles.insert(tool.name, tool.title ? *tool.title : prettified(wholeCharacters(tool.name.mid(prefix))));
    return titles;
}

QString toolsEnabledText(const QList<PluginTool>& tools)
{
    const auto enabled = std::count_if(tools.begin(), tools.end(), [](const PluginTool& t) { return !t.isDisabled; });
    return L10n::string("%1 of %2 enabled").arg(QString::number(enabled), QString::number(tools.size()));
}

QString toolCountLabel(const std::optional<QList<PluginTool>>& loadedTools, qint64 toolCount)
{
    // A list that is not loaded, or loaded but empty, falls back to the count given by the caller.
    if (loadedTools && !loadedTools->isEmpty())
        return toolsEnabledText(*loadedTools);
    return QString::number(toolCount);
}

QString authBlockedText(const QStringList& names)
{
    // Blank names can't be listed but still count in the totals below, which use `names`.
    QStringList named;
    for (const QString& name : names) {
        if (!name.isEmpty())
            named.append(name);
    }
    if (named.size() == 1)
        return L10n::string("%1 is installed, but their content can't be fetched until Pelmar's computer can read "
                            "the source repository.")
            .arg(named.first());
    // Up to three names are spelled out, as in "A, B are installed"; four give "4 installed
    // plugins".
    if (named.size() >= 2 && named.size() <= 3)
        return L10n::string("%1 are installed, but their content can't be fetched until Pelmar's computer can read "
                            "the source repository.")
            .arg(named.join(QStringLiteral(", ")));
    // Reached when the one plugin has a blank name, as a single usable name has returned above.
    if (names.size() == 1)
        return L10n::string("1 installed plugin can't be fetched until Pelmar's computer can read their source "
                            "repository.");
    return L10n::string("%1 installed plugins can't be fetched until Pelmar's computer can read their source "
                        "repository.")
        .arg(names.size());
}

PageAction pageAction(bool isInstalled, std::optional<PluginInstallMode> mode)
{
    // An installed plugin whose mode is unknown is also offered Add.
    if (!isInstalled || !mode)
        return {PageAction::Add{}};
    switch (*mode) {
    case PluginInstallMode::teamRequired:
        return {PageAction::Managed{L10n::string("Managed by your team")}};
    case PluginInstallMode::teamDefault:
        // A team default can be removed by the user, whereas a required plugin gets only a label.
        return {PageAction::Remove{L10n::string("Added by your team")}};
    case PluginInstallMode::user:
        break;
    }
    return {PageAction::Uninstall{}};
}

QString shareLink(const QString& pluginId)
{
    // application/x-www-form-urlencoded: the unreserved bytes stay, a space
    // becomes "+", every other byte is escaped.
    static const char hex[] = "0123456789ABCDEF";
    QString encoded;
    for (const char byte : pluginId.toUtf8()) {
        // Plain char may be signed; without the cast a byte above 0x7F could turn negative and
        // index outside `hex`.
        const auto b = static_cast<unsigned char>(byte);
        if ((b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') || b == '*' || b == '-' ||
            b == '.' || b == '_') {
            encoded.append(QChar(b));
        } else if (b == ' ') {
            encoded.append(u'+');
        } else {
            // The high half of the byte comes first: "/" is 0x2F and becomes "%2F", and "é" is two
            // UTF-8 bytes and becomes "%C3%A9".
            encoded.append(u'%');
            encoded.append(QChar(hex[b >> 4]));
            encoded.append(QChar(hex[b & 0xf]));
        }
    }
    QString root = QStringLiteral(PELMAR_WEBSITE);
    // Drops every trailing slash so that the "/" added below is the only one.
    while (root.endsWith(u'/'))
        root.chop(1);
    return root + QStringLiteral("/?pluginId=") + encoded;
}

} // namespace pelmar::Plugins
