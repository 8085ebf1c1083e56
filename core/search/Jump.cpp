#include "core/search/Jump.h"

#include "core/base/Graphemes.h"
#include "core/common/L10n.h"
#include "core/wire/JSONRead.h"

#include <QRegularExpression>
#include <QUrl>

#include <algorithm>
#include <memory>

namespace pelmar::Jump {

namespace {

using Letter = TextFold::Letter;

struct Span {
    const Letter* data = nullptr;
    qsizetype size = 0;
};

// A folded text with the spans of its words. Folding runs on every
// keystroke over the same snippets and names, so folds are kept by text;
// the kept fold is exactly what folding anew gives.
struct Fold {
    FoldedText folded;
    QList<std::pair<qsizetype, qsizetype>> words;

    Span span() const { return {folded.letters.constData(), folded.letters.size()}; }
    Span word(qsizetype i) const { return {folded.letters.constData() + words[i].first, words[i].second}; }
};

FoldedText foldAnew(QStringView text)
{
    FoldedText result;
    result.letters.reserve(text.size());
    result.origins.reserve(text.size());
    bool pending = false;
    const auto append = [&](qsizetype position, QStringView character) {
        for (const TextFold::Piece& piece : TextFold::letters(TextFold::foldCharacter(character))) {
            if (!piece.isWord) {
                pending = true;
                continue;
            }
            if (pending && !result.letters.isEmpty()) {
                result.letters.append(u' ');
                result.origins.append(-1);
            }
            pending = false;
            result.letters.append(piece.letter);
            result.origins.append(position);
        }
    };
    bool simple = true;
    for (const QChar c : text) {
        if (c.unicode() >= 0x80 || c == u'\r') {
            simple = false;
            break;
        }
    }
    if (simple) {
        // ASCII without CR: each unit is one character and folds alone.
        for (qsizetype p = 0; p < text.size(); ++p) {
            char16_t c = text[p].unicode();
            const bool word = (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z');
            if (!word) {
                pending = true;
                continue;
            }
            if (c <= u'Z' && c >= u'A')
                c += 32;
            if (pending && !result.letters.isEmpty()) {
                result.letters.append(u' ');
                result.origins.append(-1);
            }
            pending = false;
            result.letters.append(c);
            result.origins.append(p);
        }
        return result;
    }
    const QList<qsizetype> bounds = Graphemes::boundaries(text);
    for (qsizetype k = 0; k + 1 < bounds.size(); ++k)
        append(k, text.sliced(bounds[k], bounds[k + 1] - bounds[k]));
    return result;
}

std::shared_ptr<const Fold> cachedFold(const QString& text)
{
    thread_local QHash<QString, std::shared_ptr<const Fold>> cache;
    if (const auto found = cache.constFind(text); found != cache.cend())
        return *found;
    if (cache.size() >= 500'000)
        cache.clear();
    auto fold = std::make_shared<Fold>();
    fold->folded = foldAnew(text);
    const QList<Letter>& letters = fold->folded.letters;
    for (qsizetype i = 0; i < letters.size();) {
        qsizetype j = i;
        while (j < letters.size() && letters[j] != u' ')
            ++j;
        fold->words.append({i, j - i});
        i = j + 1;
    }
    cache.insert(text, fold);
    return fold;
}

bool isBoundary(Letter c)
{
    return c == u' ' || c == u'-' || c == u'_' || c == u'/' || c == u'.';
}

std::optional<double> scoreSpan(Span hay, Span needle)
{
    if (needle.size == 0)
        return 0.0;
    if (hay.size == 0)
        return std::nullopt;
    double earned = 0;
    qsizetype first = -1;
    qsizetype previous = -1;
    qsizetype d = 0;
    for (qsizetype k = 0; k < needle.size; ++k) {
        const Letter wanted = needle.data[k];
        while (d < hay.size && hay.data[d] != wanted)
            ++d;
        if (d >= hay.size)
            return std::nullopt;
        earned += (d == 0 || isBoundary(hay.data[d - 1])) ? 5 : 1;
        if (previous >= 0 && d == previous + 1)
            earned += 3;
        if (first < 0)
            first = d;
        previous = d;
        ++d;
    }
    if (previous - first + 1 > 3 * needle.size)
        return std::nullopt;
    return earned - 0.1 * double(first) - 0.02 * double(hay.size);
}

// Whether the needle's letters appear in order in the haystack.
bool isSubsequence(Span hay, Span needle)
{
    qsizetype d = 0;
    for (qsizetype k = 0; k < needle.size; ++k) {
        while (d < hay.size && hay.data[d] != needle.data[k])
            ++d;
        if (d >= hay.size)
            return false;
        ++d;
    }
    return true;
}

struct Query {
    QList<QList<Letter>> tokens;
    QList<Letter> phrase;
};

Query queryOf(const QStringList& tokens, const QString& phrase)
{
    Query query;
    for (const QString& token : tokens)
        query.tokens.append(cachedFold(token)->folded.letters);
    query.phrase = cachedFold(phrase)->folded.letters;
    return query;
}

Span spanOf(const QList<Letter>& letters)
{
    return {letters.constData(), letters.size()};
}

// The row score over a folded primary text and folded fields.
std::optional<double> scoreTexts(const Fold& primary, const QList<std::shared_ptr<const Fold>>& fields,
                                 const Query& query)
{
    double total = 0;
    for (const QList<Letter>& token : query.tokens) {
        const Span needle = spanOf(token);
        std::optional<double> best;
        if (!primary.folded.letters.isEmpty())
            best = scoreSpan(primary.span(), needle);
        for (const auto& field : fields) {
            if (field->folded.letters.isEmpty())
                continue;
            const auto s = scoreSpan(field->span(), needle);
            if (s && (!best || *s > *best))
                best = s;
        }
        if (!best)
            return std::nullopt;
        total += *best;
    }
    return total + scoreSpan(primary.span(), spanOf(query.phrase)).value_or(0);
}

// Rows whose fields are the words of a folded text: each word is searched
// like a text of its own.
std::optional<double> scoreWords(const Fold& primary, const Fold& words, const Query& query, bool wordsInPrimary)
{
    double total = 0;
    for (const QList<Letter>& token : query.tokens) {
        const Span needle = spanOf(token);
        // Words cut from the primary text hold no letters it lacks.
        if (wordsInPrimary && needle.size > 0 && !isSubsequence(primary.span(), needle))
            return std::nullopt;
        std::optional<double> best;
        if (!primary.folded.letters.isEmpty())
            best = scoreSpan(primary.span(), needle);
        for (qsizetype w = 0; w < words.words.size(); ++w) {
            const Span word = words.word(w);
            if (word.size == 0)
                continue;
            const auto s = scoreSpan(word, needle);
            if (s && (!best || *s > *best))
                best = s;
        }
        if (!best)
            return std::nullopt;
        total += *best;
    }
    return total + scoreSpan(primary.span(), spanOf(query.phrase)).value_or(0);
}

std::optional<double> scoreRow(const Row& row, const Query& query)
{
    if (const auto* agent = std::get_if<AgentRow>(&row.value)) {
        const auto primary = cachedFold(agent->agent.name);
        QList<std::shared_ptr<const Fold>> fields;
        if (!agent->agent.isGroup) {
            const QString title = agent->agent.title.trimmed();
            if (!title.isEmpty()) {
                fields.append(cachedFold(title));
                fields.append(cachedFold(agent->agent.displayTitle()));
            }
        }
        return scoreTexts(*primary, fields, query);
    }
    if (const auto* command = std::get_if<Command>(&row.value)) {
        QList<std::shared_ptr<const Fold>> fields;
        for (const QString& keyword : command->keywords)
            fields.append(cachedFold(keyword));
        return scoreTexts(*cachedFold(command->label), fields, query);
    }
    if (const auto* message = std::get_if<MessageHit>(&row.value)) {
        const auto primary = cachedFold(message->snippet);
        return scoreWords(*primary, *primary, query, true);
    }
    if (const auto* file = std::get_if<FileHit>(&row.value)) {
        const auto primary = cachedFold(file->fileName);
        return scoreWords(*primary, *primary, query, true);
    }
    if (const auto* link = std::get_if<LinkRow>(&row.value))
        return scoreWords(*cachedFold(linkDisplay(link->link)), *cachedFold(link->link), query, false);
    const auto& routine = std::get<RoutineHit>(row.value);
    return scoreTexts(*cachedFold(routine.routine.name), {cachedFold(routine.routine.summary)}, query);
}

template <typename T>
QList<Row> rowsOf(const QList<T>& items)
{
    QList<Row> result;
    result.reserve(items.size());
    for (const T& item : items)
        result.append(Row{item});
    return result;
}

QList<Row> agentRows(const QList<Agent>& agents, bool hidden)
{
    QList<Row> result;
    result.reserve(agents.size());
    for (const Agent& agent : agents)
        result.append(Row{AgentRow{agent, hidden}});
    return result;
}

QList<Row> rankWith(const QList<Row>& rows, const Query& query)
{
    QList<std::pair<double, qsizetype>> scored;
    scored.reserve(rows.size());
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (const auto s = scoreRow(rows[i], query))
            scored.append({*s, i});
    }
    std::stable_sort(scored.begin(), scored.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    QList<Row> result;
    result.reserve(scored.size());
    for (const auto& [s, i] : scored)
        result.append(rows[i]);
    return result;
}

QString cached(const char* english)
{
    return L10n::string(english);
}

} // namespace

QString FoldedText::text() const
{
    QString result;
    result.reserve(letters.size());
    for (const Letter letter : letters)
        result.append(TextFold::spell(letter));
    return result;
}

FoldedText fold(QStringView text)
{
    return cachedFold(text.toString())->folded;
}

QStringList tokens(QStringView query)
{
    QStringList result;
    QString word;
    for (const Letter letter : foldAnew(query).letters) {
        if (letter == u' ') {
            if (!word.isEmpty())
                result.append(std::exchange(word, {}));
            continue;
        }
        word.append(TextFold::spell(letter));
    }
    if (!word.isEmpty())
        result.append(word);
    return result;
}

std::optional<double> matchScore(const QList<Letter>& haystack, const QList<Letter>& needle)
{
    return scoreSpan(spanOf(haystack), spanOf(needle));
}

std::optional<double> score(const QString& primary, const QStringList& fields, const QStringList& tokens,
                            const QString& phrase)
{
    QList<std::shared_ptr<const Fold>> folds;
    for (const QString& field : fields)
        folds.append(cachedFold(field));
    return scoreTexts(*cachedFold(primary), folds, queryOf(tokens, phrase));
}

QList<Row> rank(const QList<Row>& rows, const QStringList& tokens, const QString& phrase)
{
    return rankWith(rows, queryOf(tokens, phrase));
}

QList<Row> inTab(const QList<Row>& rows, SearchTab tab)
{
    if (tab == SearchTab::All)
        return rows;
    QList<Row> kept;
    for (const Row& row : rows) {
        bool keep = false;
        switch (tab) {
        case SearchTab::All:
            keep = true;
            break;
        case SearchTab::Messages:
            keep = std::holds_alternative<MessageHit>(row.value);
            break;
        case SearchTab::Agents:
        case SearchTab::Groups:
            if (const auto* agent = std::get_if<AgentRow>(&row.value))
                keep = agent->agent.isGroup == (tab == SearchTab::Groups);
            break;
        case SearchTab::Files:
            keep = std::holds_alternative<FileHit>(row.value);
            break;
        case SearchTab::Links:
            keep = std::holds_alternative<LinkRow>(row.value);
            break;
        case SearchTab::Routines:
            keep = std::holds_alternative<RoutineHit>(row.value);
            break;
        case SearchTab::Actions:
            keep = std::holds_alternative<Command>(row.value);
            break;
        }
        if (keep)
            kept.append(row);
    }
    return kept;
}

QList<Agent> pinnedFirst(const QList<Agent>& agents, const QStringList& pinnedIds)
{
    QHash<QString, qsizetype> byId;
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

QString linkDisplay(const QString& link)
{
    const QUrl url(link);
    if (!url.isValid() || url.host().isEmpty())
        return link;
    QString path = url.path(QUrl::FullyEncoded);
    if (path == u"/")
        path.clear();
    return url.host(QUrl::FullyEncoded) + path;
}

QList<Row> rows(const Sources& sources, SearchTab tab, const QString& query)
{
    QList<Row> agents = inTab(agentRows(sources.agents, false), tab);
    QList<Row> commands = inTab(rowsOf(sources.commands), tab);
    QList<Row> files = inTab(rowsOf(sources.files), tab);
    QList<Row> links;
    for (const QString& link : sources.links)
        links.append(Row{LinkRow{link}});
    links = inTab(links, tab);
    QList<Row> routines = inTab(rowsOf(sources.routines), tab);
    const QStringList words = tokens(query);
    if (words.isEmpty()) {
        if (tab == SearchTab::All)
            return agents + commands;
        return agents + files + links + routines + commands;
    }
    const QString phrase = words.join(u' ');
    const Query folded = queryOf(words, phrase);
    const QList<Row> messages = inTab(rowsOf(sources.messages), tab);
    QList<Row> result = rankWith(agents + commands + files + links + routines + messages, folded);
    QSet<QString> ranked;
    for (const Row& row : result) {
        if (std::holds_alternative<MessageHit>(row.value) || std::holds_alternative<FileHit>(row.value))
            ranked.insert(row.id());
    }
    const auto addUnranked = [&](const QList<Row>& hits) {
        for (const Row& row : hits) {
            if (!ranked.contains(row.id()))
                result.append(row);
        }
    };
    if (!sources.messagesStale)
        addUnranked(messages);
    if (!sources.filesStale)
        addUnranked(files);
    result.append(rankWith(inTab(agentRows(sources.hidden, true), tab), folded));
    return result;
}

QString Row::id() const
{
    if (const auto* agent = std::get_if<AgentRow>(&value))
        return u"agent:" + agent->agent.id;
    if (const auto* command = std::get_if<Command>(&value))
        return u"command:" + command->id;
    if (const auto* message = std::get_if<MessageHit>(&value))
        return u"message:" + message->agentId + u':' + message->entryId;
    if (const auto* file = std::get_if<FileHit>(&value))
        return u"file:" + file->agentId + u':' + file->entryId;
    if (const auto* link = std::get_if<LinkRow>(&value))
        return u"link:" + link->link;
    const auto& routine = std::get<RoutineHit>(value);
    return u"routine:" + routine.agentId + u':' + routine.routine.id;
}

QString Row::title() const
{
    if (const auto* agent = std::get_if<AgentRow>(&value))
        return agent->agent.name;
    if (const auto* command = std::get_if<Command>(&value))
        return command->label;
    if (const auto* message = std::get_if<MessageHit>(&value))
        return message->snippet;
    if (const auto* file = std::get_if<FileHit>(&value))
        return file->fileName;
    if (const auto* link = std::get_if<LinkRow>(&value))
        return linkDisplay(link->link);
    return std::get<RoutineHit>(value).routine.name;
}

QString Row::kindLabel() const
{
    if (const auto* agent = std::get_if<AgentRow>(&value))
        return L10n::string(agent->agent.isGroup ? "Group" : "Agent");
    if (std::holds_alternative<Command>(value))
        return L10n::string("Action");
    if (std::holds_alternative<MessageHit>(value))
        return L10n::string("Message");
    if (std::holds_alternative<FileHit>(value))
        return L10n::string("File");
    if (std::holds_alternative<LinkRow>(value))
        return L10n::string("Link");
    return L10n::string("Routine");
}

std::optional<double> Row::time() const
{
    std::optional<double> t;
    if (const auto* message = std::get_if<MessageHit>(&value))
        t = message->timestampMs;
    else if (const auto* file = std::get_if<FileHit>(&value))
        t = file->timestampMs;
    return t && *t > 0 ? t : std::nullopt;
}

std::optional<double> Row::routineTime() const
{
    const auto* routine = std::get_if<RoutineHit>(&value);
    if (!routine)
        return std::nullopt;
    const std::optional<double> t = routine->time();
    return t && *t > 0 ? t : std::nullopt;
}

QList<Command> commands(const CommandInputs& in)
{
    QList<Command> list;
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
    if (in.currentChat && in.currentChat->isGroup && !in.currentChat->isRemoteRoom && !in.currentChat->isSharedRoom)
        add(u"info:members", "Members", u"people", {"people", "group", "participants"}, "Current chat");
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

QList<SearchTab> tabs(bool globalSearch)
{
    if (globalSearch)
        return QList<SearchTab>(std::begin(SearchTabs::allCases), std::end(SearchTabs::allCases));
    return {SearchTab::All, SearchTab::Agents, SearchTab::Groups, SearchTab::Actions};
}

SearchTab stepTab(SearchTab tab, int step, const QList<SearchTab>& tabs)
{
    const qsizetype position = tabs.indexOf(tab);
    if (position < 0 || tabs.isEmpty())
        return tab;
    const qsizetype count = tabs.size();
    return tabs[((position + step) % count + count) % count];
}

Settled settled(SearchTab tab, bool globalSearch, bool hasQuery, Status messages, Status files, Status routines)
{
    if (!globalSearch)
        return Settled::Settled;
    QList<Status> collected;
    if (hasQuery && (tab == SearchTab::All || tab == SearchTab::Messages))
        collected.append(messages);
    if (tab == SearchTab::Files || (hasQuery && tab == SearchTab::All))
        collected.append(files);
    if (tab == SearchTab::Routines || (hasQuery && tab == SearchTab::All))
        collected.append(routines);
    if (collected.contains(Status::Loading))
        return Settled::Pending;
    if (collected.contains(Status::Failed))
        return Settled::Unavailable;
    return Settled::Settled;
}

EmptyState emptyText(SearchTab tab, bool unavailable)
{
    if (unavailable)
        return {cached("Search unavailable"), cached("Try again in a moment."), true};
    switch (tab) {
    case SearchTab::Messages:
        return {cached("Search messages"), cached("Type to find messages across your chats."), true};
    case SearchTab::Groups:
        return {cached("No group chats yet"), std::nullopt, false};
    case SearchTab::Files:
        return {cached("No files yet"), std::nullopt, false};
    case SearchTab::Links:
        return {cached("No links in this chat yet"), std::nullopt, false};
    case SearchTab::Routines:
        return {cached("No routines yet"), std::nullopt, false};
    case SearchTab::Actions:
        return {cached("No actions"), std::nullopt, false};
    case SearchTab::All:
    case SearchTab::Agents:
        break;
    }
    return {cached("No agents yet"), std::nullopt, false};
}

std::optional<int> shortcutNumber(qsizetype index)
{
    if (index >= 0 && index <= 8)
        return int(index + 1);
    return std::nullopt;
}

QString subtitle(const Row& row, const QHash<QString, Agent>& agentsById, const QDateTime& now)
{
    const auto agentOf = [&](const QString& id) -> std::optional<Agent> {
        if (const auto found = agentsById.constFind(id); found != agentsById.cend())
            return *found;
        return std::nullopt;
    };
    if (const auto* agentRow = std::get_if<AgentRow>(&row.value)) {
        const Agent& agent = agentRow->agent;
        if (agent.isGroup) {
            QStringList names;
            for (const QString& id : agent.memberIds) {
                if (const auto member = agentOf(id); member && !member->name.isEmpty())
                    names.append(member->name);
            }
            return names.join(u", ");
        }
        static const QString chief =
            QStringLiteral("Your Chief of Staff: manages your other Agents and pulls you in for decisions.");
        if (agent.description == chief)
            return L10n::string("Your Chief of Staff: manages your other Agents and pulls you in for decisions.");
        return agent.description;
    }
    if (const auto* command = std::get_if<Command>(&row.value))
        return command->detail.value_or(QString());
    if (const auto* message = std::get_if<MessageHit>(&row.value))
        return message->subtitle(agentOf(message->agentId), now);
    if (const auto* file = std::get_if<FileHit>(&row.value))
        return file->subtitle(agentOf(file->agentId), now);
    if (std::holds_alternative<LinkRow>(row.value))
        return {};
    const auto& routine = std::get<RoutineHit>(row.value);
    QStringList parts;
    if (!routine.routine.summary.isEmpty())
        parts.append(routine.routine.summary);
    if (const auto agent = agentOf(routine.agentId); agent && !agent->name.isEmpty())
        parts.append(agent->name);
    return parts.join(u" · ");
}

QList<Run> highlight(const QString& text, const QString& query)
{
    const QStringList words = tokens(query);
    if (words.isEmpty() || text.isEmpty())
        return {Run{text, false}};
    const FoldedText folded = foldAnew(text);
    const QList<qsizetype> bounds = Graphemes::boundaries(text);
    const qsizetype count = bounds.size() - 1;
    QList<bool> marks(count, false);
    for (const QString& token : words) {
        const QList<Letter> needle = cachedFold(token)->folded.letters;
        const qsizetype m = needle.size();
        if (m == 0)
            continue;
        for (qsizetype u = 0; u + m <= folded.letters.size();) {
            if (std::equal(needle.cbegin(), needle.cend(), folded.letters.cbegin() + u)) {
                for (qsizetype k = u; k < u + m; ++k) {
                    if (folded.origins[k] >= 0)
                        marks[folded.origins[k]] = true;
                }
                u += m;
            } else {
                ++u;
            }
        }
    }
    QList<Run> runs;
    for (qsizetype k = 0; k < count; ++k) {
        const QStringView character = QStringView(text).sliced(bounds[k], bounds[k + 1] - bounds[k]);
        if (runs.isEmpty() || runs.last().matched != marks[k])
            runs.append(Run{QString(), marks[k]});
        runs.last().text.append(character);
    }
    return runs;
}

namespace {

const QRegularExpression& imageLinkPattern()
{
    static const QRegularExpression pattern(QStringLiteral(R"(!\[[^\]]*\]\(\s*([^)\s]+)(?:\s+[^)]*)?\))"),
                                            QRegularExpression::UseUnicodePropertiesOption);
    return pattern;
}

const QRegularExpression& linkPattern()
{
    static const QRegularExpression pattern(QStringLiteral(R"(\[[^\]]*\]\(\s*([^)\s]+)(?:\s+[^)]*)?\))"),
                                            QRegularExpression::UseUnicodePropertiesOption);
    return pattern;
}

void take(const std::optional<QString>& link, QSet<QString>& seen, QStringList& found)
{
    if (link && !seen.contains(*link)) {
        seen.insert(*link);
        found.append(*link);
    }
}

} // namespace

std::optional<QString> normalizeLink(const QString& text)
{
    const QString trimmed = text.trimmed();
    const QString lower = trimmed.left(8).toLower();
    qsizetype schemeLength = 0;
    if (lower.startsWith(u"https://"))
        schemeLength = 8;
    else if (lower.startsWith(u"http://"))
        schemeLength = 7;
    else
        return std::nullopt;
    qsizetype end = schemeLength;
    while (end < trimmed.size() && trimmed[end] != u'/' && trimmed[end] != u'?' && trimmed[end] != u'#')
        ++end;
    for (qsizetype i = schemeLength; i < end; ++i) {
        if (trimmed[i].isSpace())
            return std::nullopt;
    }
    QString spaced = trimmed;
    spaced.replace(u' ', QStringLiteral("%20"));
    QUrl url(spaced, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return std::nullopt;
    url.setScheme(url.scheme().toLower());
    url.setHost(url.host().toLower());
    if (url.path().isEmpty())
        url.setPath(QStringLiteral("/"));
    const QString result = url.toString(QUrl::FullyEncoded);
    if (result.isEmpty())
        return std::nullopt;
    return result;
}

void collectLinks(const std::optional<QString>& text, QSet<QString>& seen, QStringList& found)
{
    if (!text || text->isEmpty())
        return;
    if (text->contains(u"](")) {
        QString blanked = *text;
        blanked.replace(imageLinkPattern(), QStringLiteral(" "));
        for (auto it = linkPattern().globalMatch(blanked); it.hasNext();)
            take(normalizeLink(it.next().captured(1)), seen, found);
    }
    take(normalizeLink(*text), seen, found);
}

QStringList links(const QList<Entry>& entries)
{
    QSet<QString> seen;
    QStringList found;
    for (const Entry& entry : entries) {
        if (!entry.raw.objectPtr())
            continue;
        if (entry.is(EntryKind::Message)) {
            collectLinks(JSONRead::optString(entry.raw, u"content"), seen, found);
        } else if (entry.is(EntryKind::SendMessage)) {
            if (entry.raw.objectPtr()->isEmpty())
                continue;
            const JSON* message = JSONRead::object(entry.raw, u"message");
            if (!message || message->objectPtr()->isEmpty())
                continue;
            const QString* type = JSONRead::string(*message, u"type");
            if (!type)
                continue;
            if (*type == u"text") {
                collectLinks(JSONRead::optString(*message, u"content"), seen, found);
            } else if (*type == u"attachment") {
                if (const QString* url = JSONRead::string(*message, u"url"); url && !url->isEmpty())
                    take(normalizeLink(*url), seen, found);
            }
        }
    }
    return found;
}

} // namespace pelmar::Jump
