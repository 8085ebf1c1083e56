// Ranking: the match score of a row's texts against the query's tokens, the
// rows of every source ranked into one list, and the message hits of an
// answer scored straight from its index.

#include "core/search/Jump.h"

#include "core/search/JumpIndex.h"

#include <QSet>

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <limits>
#include <memory>

namespace pelmar::Jump {

namespace {

// Links are listed again on every keystroke; their short forms are kept.
const QString& cachedLinkDisplay(const QString& link)
{
    thread_local QHash<QString, QString> shortForms;
    if (const auto found = shortForms.constFind(link); found != shortForms.cend())
        return *found;
    if (shortForms.size() >= 100'000)
        shortForms.clear();
    return *shortForms.insert(link, linkDisplay(link));
}

bool isBoundary(Letter c)
{
    return c == u' ' || c == u'-' || c == u'_' || c == u'/' || c == u'.';
}

// `found`, when given, tells whether every letter of the needle was found
// in order (a none may also mean the match spread too wide).
std::optional<double> scoreSpan(Span hay, Span needle, bool* found = nullptr)
{
    if (found)
        *found = needle.size == 0 || hay.size > 0;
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
        if (d >= hay.size) {
            if (found)
                *found = false;
            return std::nullopt;
        }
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
        const auto primary = cachedFold(agent->agent().name);
        QList<std::shared_ptr<const Fold>> fields;
        if (!agent->agent().isGroup) {
            const QString title = agent->agent().title.trimmed();
            if (!title.isEmpty()) {
                fields.append(cachedFold(title));
                fields.append(cachedFold(agent->agent().displayTitle()));
            }
        }
        return scoreTexts(*primary, fields, query);
    }
    if (const auto* command = row.asCommand()) {
        QList<std::shared_ptr<const Fold>> fields;
        for (const QString& keyword : command->keywords)
            fields.append(cachedFold(keyword));
        return scoreTexts(*cachedFold(command->label), fields, query);
    }
    if (const auto* message = row.asMessage()) {
        const auto primary = cachedFold(message->snippet);
        return scoreWords(*primary, *primary, query, true);
    }
    if (const auto* file = row.asFile()) {
        const auto primary = cachedFold(file->fileName);
        return scoreWords(*primary, *primary, query, true);
    }
    if (const auto* link = std::get_if<LinkRow>(&row.value))
        return scoreWords(*cachedFold(cachedLinkDisplay(link->link)), *cachedFold(link->link), query, false);
    const RoutineHit& routine = std::get<RoutineRow>(row.value).hit();
    return scoreTexts(*cachedFold(routine.routine.name), {cachedFold(routine.routine.summary)}, query);
}


quint64 maskOf(const QList<Letter>& letters)
{
    quint64 mask = 0;
    for (const Letter letter : letters) {
        if (letter != u' ')
            mask |= letterBit(letter);
    }
    return mask;
}


using Index = MessageHits::Index;

const quint8* findLetter(const quint8* from, const quint8* end, quint8 wanted)
{
    // Words are short: a plain loop beats a call; whole snippets take memchr.
    if (end - from > 32)
        return static_cast<const quint8*>(std::memchr(from, wanted, size_t(end - from)));
    while (from < end && *from != wanted)
        ++from;
    return from < end ? from : nullptr;
}

const Letter* findLetter(const Letter* from, const Letter* end, Letter wanted)
{
    while (from < end && *from != wanted)
        ++from;
    return from < end ? from : nullptr;
}

// The match score over an index's letters: the same rule and the same
// arithmetic as scoreSpan, where the only letter that starts a word is the
// space (folded text holds no other separator).
template <typename C>
std::optional<double> scoreCoded(const C* hay, qsizetype size, const std::vector<C>& needle, C space, bool* found)
{
    if (found)
        *found = needle.empty() || size > 0;
    if (needle.empty())
        return 0.0;
    if (size == 0)
        return std::nullopt;
    double earned = 0;
    qsizetype first = -1;
    qsizetype previous = -1;
    const C* const end = hay + size;
    const C* from = hay;
    for (const C wanted : needle) {
        const C* at = findLetter(from, end, wanted);
        if (!at) {
            if (found)
                *found = false;
            return std::nullopt;
        }
        const qsizetype d = at - hay;
        earned += (d == 0 || hay[d - 1] == space) ? 5 : 1;
        if (previous >= 0 && d == previous + 1)
            earned += 3;
        if (first < 0)
            first = d;
        previous = d;
        from = at + 1;
    }
    if (previous - first + 1 > 3 * qsizetype(needle.size()))
        return std::nullopt;
    return earned - 0.1 * double(first) - 0.02 * double(size);
}

// A query's tokens in an index's letters, with the letters each needs.
template <typename C>
struct Needles {
    std::vector<std::vector<C>> tokens;
    std::vector<quint64> masks;
    std::vector<C> phrase;
    quint64 all = 0;
    // One token, whose letters are the phrase's: its score against the
    // snippet is the phrase's too.
    bool phraseIsToken = false;
    // A letter no snippet of the answer holds: no snippet matches.
    bool impossible = false;
};

template <typename C>
std::vector<C> coded(const QList<Letter>& letters, const Index& index, bool& missing)
{
    std::vector<C> result;
    result.reserve(size_t(letters.size()));
    for (const Letter letter : letters) {
        if constexpr (sizeof(C) == 1) {
            const auto found = index.codes.constFind(letter);
            if (found == index.codes.cend()) {
                missing = true;
                return {};
            }
            result.push_back(*found);
        } else {
            result.push_back(letter);
        }
    }
    return result;
}

template <typename C>
Needles<C> needlesOf(const Query& query, const Index& index)
{
    Needles<C> needles;
    for (const QList<Letter>& token : query.tokens) {
        needles.tokens.push_back(coded<C>(token, index, needles.impossible));
        needles.masks.push_back(maskOf(token));
        needles.all |= needles.masks.back();
    }
    needles.phrase = coded<C>(query.phrase, index, needles.impossible);
    needles.phraseIsToken = query.tokens.size() == 1 && query.tokens[0] == query.phrase;
    return needles;
}

// A message row's score: its fields are the words of its snippet, so a
// token the snippet lacks fails at once, and the words' scores are looked
// up rather than scanned.
// Each token's score against each distinct word of the answer; minus
// infinity where none (every score is finite).
template <typename C>
std::vector<std::vector<double>> wordScores(const Index& index, const C* letters, const Needles<C>& needles)
{
    const C space = sizeof(C) == 1 ? C(0) : C(u' ');
    std::vector<std::vector<double>> scores(needles.tokens.size());
    for (size_t k = 0; k < needles.tokens.size(); ++k) {
        const quint64 mask = needles.masks[k];
        scores[k].assign(index.distinct.size(), -std::numeric_limits<double>::infinity());
        for (size_t v = 0; v < index.distinct.size(); ++v) {
            if ((index.distinctMasks[v] & mask) != mask)
                continue;
            const Index::Word word = index.distinct[v];
            if (const auto s = scoreCoded(letters + word.start, word.size, needles.tokens[k], space, nullptr))
                scores[k][v] = *s;
        }
    }
    return scores;
}

template <typename C>
std::optional<double> scoreHit(const Index& index, const C* letters, const Index::Text& text, const Needles<C>& needles,
                               const std::vector<std::vector<double>>& wordScores)
{
    if ((text.mask & needles.all) != needles.all)
        return std::nullopt;
    const C space = sizeof(C) == 1 ? C(0) : C(u' ');
    const C* const primary = letters + text.start;
    double total = 0;
    std::optional<double> firstInPrimary;
    for (size_t k = 0; k < needles.tokens.size(); ++k) {
        const std::vector<C>& needle = needles.tokens[k];
        bool found = false;
        std::optional<double> best = scoreCoded(primary, text.size, needle, space, &found);
        if (!found)
            return std::nullopt;
        if (k == 0)
            firstInPrimary = best;
        // The best is the highest score, whatever order it is taken in.
        const double* scores = wordScores[k].data();
        double words = -std::numeric_limits<double>::infinity();
        for (quint32 w = text.firstWord; w < text.firstWord + text.wordCount; ++w)
            words = std::max(words, scores[index.words[w]]);
        if (words != -std::numeric_limits<double>::infinity() && (!best || words > *best))
            best = words;
        if (!best)
            return std::nullopt;
        total += *best;
    }
    const std::optional<double> phrase =
        needles.phraseIsToken ? firstInPrimary : scoreCoded(primary, text.size, needles.phrase, space, nullptr);
    return total + phrase.value_or(0);
}

struct Scored {
    double score;
    qsizetype at;
};

// Highest score first; equal scores keep their order. A stable radix sort
// over the score's bits, ordered so that a larger score gives a smaller key:
// the list can hold every hit of an answer.
void sortByScore(std::vector<Scored>& scored)
{
    const size_t n = scored.size();
    if (n < 256) {
        std::stable_sort(scored.begin(), scored.end(),
                         [](const Scored& x, const Scored& y) { return x.score > y.score; });
        return;
    }
    std::vector<quint64> keys(n);
    std::vector<qsizetype> at(n);
    std::vector<std::array<quint32, 256>> counts(8);
    for (size_t i = 0; i < n; ++i) {
        // -0 and +0 are one score.
        const quint64 bits = std::bit_cast<quint64>(scored[i].score == 0 ? 0.0 : scored[i].score);
        const quint64 key = ~((bits >> 63) ? ~bits : (bits | (quint64(1) << 63)));
        keys[i] = key;
        at[i] = scored[i].at;
        for (int b = 0; b < 8; ++b)
            ++counts[size_t(b)][(key >> (8 * b)) & 0xFF];
    }
    std::vector<quint64> otherKeys(n);
    std::vector<qsizetype> otherAt(n);
    for (int b = 0; b < 8; ++b) {
        std::array<quint32, 256>& count = counts[size_t(b)];
        const int shift = 8 * b;
        if (count[(keys[0] >> shift) & 0xFF] == n)
            continue; // every key shares this byte
        quint32 sum = 0;
        for (quint32& c : count)
            sum += std::exchange(c, sum);
        for (size_t i = 0; i < n; ++i) {
            const quint32 to = count[(keys[i] >> shift) & 0xFF]++;
            otherKeys[to] = keys[i];
            otherAt[to] = at[i];
        }
        keys.swap(otherKeys);
        at.swap(otherAt);
    }
    for (size_t i = 0; i < n; ++i) {
        const quint64 ascending = ~keys[i];
        const quint64 bits = (ascending >> 63) ? (ascending & ~(quint64(1) << 63)) : ~ascending;
        scored[i] = {std::bit_cast<double>(bits), at[i]};
    }
}

// Scores every hit of the answer, appending those that match at `base`
// onwards.
template <typename C>
void scoreHits(const Index& index, const C* letters, qsizetype count, const Query& query, qsizetype base,
               std::vector<Scored>& scored)
{
    const Needles<C> needles = needlesOf<C>(query, index);
    if (needles.impossible)
        return;
    const std::vector<std::vector<double>> words = wordScores(index, letters, needles);
    for (qsizetype i = 0; i < count; ++i) {
        if (const auto score = scoreHit(index, letters, index.texts[size_t(i)], needles, words))
            scored.push_back({*score, base + i});
    }
}

template <typename T>
QList<Row> rowsOf(const QList<T>& items)
{
    QList<Row> result;
    result.reserve(items.size());
    for (const T& item : items)
        result.append(Row(item));
    return result;
}

QList<Row> agentRows(const QList<Agent>& agents, bool hidden)
{
    QList<Row> result;
    result.reserve(agents.size());
    for (const Agent& agent : agents)
        result.append(Row(AgentRow(agent, hidden)));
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

} // namespace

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

QList<Row> rows(const Sources& sources, SearchTab tab, const QString& query)
{
    QList<Row> agents = inTab(agentRows(sources.agents, false), tab);
    QList<Row> commands = inTab(rowsOf(sources.commands), tab);
    QList<Row> files = inTab(rowsOf(sources.files), tab);
    QList<Row> links;
    for (const QString& link : sources.links)
        links.append(Row(LinkRow{link}));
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
    // Message hits are the bulk of the list: they are scored straight from
    // their answer's fold and made rows only once placed.
    const bool messagesInTab = tab == SearchTab::All || tab == SearchTab::Messages;
    const MessageHits::Index& index = sources.messages.index();
    const QList<MessageHit>& hits = index.hits;
    const qsizetype messageCount = messagesInTab ? hits.size() : 0;
    const QList<Row> others = agents + commands + files + links + routines;
    const qsizetype base = others.size();
    std::vector<Scored> scored;
    for (qsizetype i = 0; i < base; ++i) {
        if (const auto score = scoreRow(others[i], folded))
            scored.push_back({*score, i});
    }
    if (index.isNarrow)
        scoreHits(index, index.narrow.data(), messageCount, folded, base, scored);
    else
        scoreHits(index, index.wide.data(), messageCount, folded, base, scored);
    sortByScore(scored);

    // Server hits already ranked are not listed twice. File hits are told
    // apart by their chat and entry, which is what their row ids are made
    // of; only ids holding the separator could collide without being the
    // same pair, and then the ids themselves are compared. Message hits
    // carry the same rule in their answer's index.
    using Key = std::pair<QString, QString>;
    QSet<Key> rankedFiles;
    bool separators = false;
    std::vector<bool> rankedMessages(size_t(messageCount), false);
    QList<Row> result;
    result.reserve(qsizetype(scored.size()) + (sources.messagesStale ? 0 : messageCount) + files.size());
    for (const Scored& entry : scored) {
        if (entry.at < base) {
            const Row& row = others[entry.at];
            if (const auto* file = row.asFile()) {
                rankedFiles.insert(Key{file->agentId, file->entryId});
                separators = separators || file->agentId.contains(u':') || file->entryId.contains(u':');
            }
            result.append(row);
        } else {
            const qsizetype i = entry.at - base;
            rankedMessages[index.firstOfId[size_t(i)]] = true;
            result.emplaceBack(sources.messages.row(i));
        }
    }
    if (!sources.messagesStale) {
        for (qsizetype i = 0; i < messageCount; ++i) {
            if (!rankedMessages[index.firstOfId[size_t(i)]])
                result.emplaceBack(sources.messages.row(i));
        }
    }
    if (!sources.filesStale) {
        QSet<QString> rankedIds;
        if (separators) {
            for (const Row& row : result) {
                if (std::holds_alternative<FileRow>(row.value))
                    rankedIds.insert(row.id());
            }
        }
        for (const Row& row : files) {
            const FileHit& hit = *row.asFile();
            const bool ranked =
                separators ? rankedIds.contains(row.id()) : rankedFiles.contains(Key{hit.agentId, hit.entryId});
            if (!ranked)
                result.append(row);
        }
    }
    result.append(rankWith(inTab(agentRows(sources.hidden, true), tab), folded));
    return result;
}

} // namespace pelmar::Jump
