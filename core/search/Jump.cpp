#include "core/search/Jump.h"

#include "core/base/Graphemes.h"
#include "core/common/L10n.h"
#include "core/wire/JSONRead.h"

#include <QRegularExpression>
#include <QUrl>

#include <algorithm>
#include <array>
#include <bit>
#include <limits>
#include <cstring>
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

// Folds a text, handing each letter to `emit` with its origin (−1 for the
// space between words).
template <typename Emit>
void foldInto(QStringView text, Emit&& emit)
{
    bool pending = false;
    qsizetype count = 0;
    const auto appendPiece = [&](qsizetype position, const TextFold::Piece& piece) {
        if (!piece.isWord) {
            pending = true;
            return;
        }
        if (pending && count > 0) {
            emit(Letter(u' '), qsizetype(-1));
            ++count;
        }
        pending = false;
        emit(piece.letter, position);
        ++count;
    };
    const auto appendCluster = [&](qsizetype position, QStringView character) {
        for (const TextFold::Piece& piece : TextFold::letters(TextFold::foldCharacter(character)))
            appendPiece(position, piece);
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
            appendPiece(p, {Letter(c), true});
        }
        return;
    }
    // Between two scalars that stand alone there is always a cluster
    // boundary: such scalars fold one by one from a table, and only the
    // stretches between those boundaries (marks, joiners, flags, CR LF, Hangul)
    // are segmented and folded in full.
    const auto scalarAt = [&](qsizetype i, qsizetype& width) -> char32_t {
        const QChar c = text[i];
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            width = 2;
            return QChar::surrogateToUcs4(c, text[i + 1]);
        }
        width = 1;
        return c.unicode();
    };
    const auto standsAlone = [&](qsizetype i, qsizetype& width, char32_t& scalar) {
        const char16_t unit = text[i].unicode();
        if (unit < 0x80) {
            width = 1;
            scalar = unit;
            return unit != u'\r';
        }
        scalar = scalarAt(i, width);
        return Graphemes::standsAlone(scalar);
    };
    qsizetype character = 0;
    for (qsizetype i = 0; i < text.size();) {
        qsizetype width = 1;
        char32_t first = 0;
        bool previousAlone = standsAlone(i, width, first);
        qsizetype end = i + width;
        while (end < text.size()) {
            char32_t next = 0;
            const bool alone = standsAlone(end, width, next);
            if (previousAlone && alone)
                break;
            previousAlone = alone;
            end += width;
        }
        const QStringView stretch = text.sliced(i, end - i);
        if (previousAlone && stretch.size() == 1 && first < 0x80) {
            // A lone ASCII character: itself, lower-cased, when a letter or digit.
            char16_t c = char16_t(first);
            if (c <= u'Z' && c >= u'A')
                c += 32;
            if ((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9'))
                appendPiece(character, {Letter(c), true});
            else
                pending = true;
            ++character;
        } else if (previousAlone && stretch.size() == (first > 0xFFFF ? 2 : 1)) {
            const TextFold::ScalarFold folded = TextFold::foldScalar(first);
            if (folded.count == 1)
                appendPiece(character, folded.piece);
            else if (folded.count == 0)
                pending = true;
            else
                appendCluster(character, stretch);
            ++character;
        } else {
            const QList<qsizetype> bounds = Graphemes::boundaries(stretch);
            for (qsizetype k = 0; k + 1 < bounds.size(); ++k)
                appendCluster(character++, stretch.sliced(bounds[k], bounds[k + 1] - bounds[k]));
        }
        i = end;
    }
}

FoldedText foldAnew(QStringView text)
{
    FoldedText result;
    result.letters.reserve(text.size());
    result.origins.reserve(text.size());
    foldInto(text, [&](Letter letter, qsizetype origin) {
        result.letters.append(letter);
        result.origins.append(origin);
    });
    return result;
}

std::shared_ptr<const Fold> foldWithWords(const QString& text)
{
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
    return fold;
}

std::shared_ptr<const Fold> cachedFold(const QString& text)
{
    struct Kept {
        QString text; // holds the buffer, so its address names this text
        std::shared_ptr<const Fold> fold;
    };
    thread_local QHash<const QChar*, Kept> byBuffer;
    thread_local QHash<QString, std::shared_ptr<const Fold>> byText;
    // The same hits come back on every keystroke, sharing their buffers:
    // the buffer's address finds them without hashing the text. Only owned
    // buffers qualify; raw data may change under the same address.
    const bool owned = text.data_ptr().isMutable();
    if (owned) {
        if (const auto found = byBuffer.constFind(text.constData());
            found != byBuffer.cend() && found->text.size() == text.size())
            return found->fold;
    }
    // Texts made anew for each call (short forms, titles) only pass through
    // the address table; clearing it costs a re-hash, never a re-fold.
    if (byBuffer.size() >= 300'000)
        byBuffer.clear();
    if (byText.size() >= 500'000)
        byText.clear();
    std::shared_ptr<const Fold> fold;
    if (const auto found = byText.constFind(text); found != byText.cend()) {
        fold = *found;
    } else {
        fold = foldWithWords(text);
        byText.insert(text, fold);
    }
    if (owned)
        byBuffer.insert(text.constData(), Kept{text, fold});
    return fold;
}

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

// A bit per letter (a-z, 0-9, and every other letter sharing the rest by
// number): a text lacking a bit of the needle cannot hold the needle.
quint64 letterBit(Letter c)
{
    if (c >= u'a' && c <= u'z')
        return quint64(1) << (c - u'a');
    if (c >= u'0' && c <= u'9')
        return quint64(1) << (26 + (c - u'0'));
    return quint64(1) << (36 + c % 28);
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

} // namespace

struct MessageHits::Index {
    struct Text {
        quint32 start; // into the letters
        quint32 size;
        quint32 firstWord; // into words
        quint32 wordCount;
        quint64 mask;
    };
    struct Word {
        quint32 start;
        quint32 size;
    };
    QList<MessageHit> hits;
    // Every snippet folded, one after another: one byte per letter while the
    // answer uses at most 255 letters (code 0 is the space between words),
    // else the letters themselves.
    std::vector<quint8> narrow;
    std::vector<Letter> wide;
    bool isNarrow = true;
    std::vector<Letter> alphabet{Letter(u' ')};
    QHash<Letter, quint8> codes{{Letter(u' '), quint8(0)}};
    std::vector<Text> texts;
    // Each snippet's words as numbers into the answer's distinct words:
    // text repeats its words, and a word scores the same wherever it stands.
    std::vector<quint32> words;
    // Where each distinct word first stands in the letters, and its letters.
    std::vector<Word> distinct;
    std::vector<quint64> distinctMasks;
    // For each hit, the first hit with the same row id, so a hit already
    // ranked is not listed again under another copy of it.
    std::vector<quint32> firstOfId;
};

namespace {

using Index = MessageHits::Index;

// Appends letters to an index in the narrowest form it allows.
class IndexWriter {
public:
    explicit IndexWriter(Index& index) : m_index(index)
    {
        std::fill(std::begin(m_ascii), std::end(m_ascii), quint16(0xFFFF));
        m_ascii[u' '] = 0;
    }

    void put(Letter letter)
    {
        if (!m_index.isNarrow) {
            m_index.wide.push_back(letter);
            return;
        }
        quint16 code = letter < 128 ? m_ascii[letter] : quint16(0xFFFF);
        if (code == 0xFFFF) {
            if (const auto found = m_index.codes.constFind(letter); found != m_index.codes.cend()) {
                code = *found;
            } else if (m_index.alphabet.size() < 256) {
                code = quint16(m_index.alphabet.size());
                m_index.codes.insert(letter, quint8(code));
                m_index.alphabet.push_back(letter);
            } else {
                widen();
                m_index.wide.push_back(letter);
                return;
            }
            if (letter < 128)
                m_ascii[letter] = code;
        }
        m_index.narrow.push_back(quint8(code));
    }

    size_t size() const { return m_index.isNarrow ? m_index.narrow.size() : m_index.wide.size(); }

    // The number of the word just written at `start`, of `size` letters
    // hashing to `hash`: the first that was written the same way.
    quint32 wordNumber(quint32 start, quint32 size, quint64 hash, quint64 mask)
    {
        if (m_slots.empty() || (m_index.distinct.size() + 1) * 2 > m_slots.size())
            grow();
        const size_t spread = m_slots.size() - 1;
        for (size_t slot = size_t(hash) & spread;; slot = (slot + 1) & spread) {
            const quint32 taken = m_slots[slot];
            if (taken == 0) {
                const quint32 number = quint32(m_index.distinct.size());
                m_index.distinct.push_back({start, size});
                m_index.distinctMasks.push_back(mask);
                m_hashes.push_back(hash);
                m_slots[slot] = number + 1;
                return number;
            }
            const quint32 number = taken - 1;
            const Index::Word& word = m_index.distinct[number];
            if (m_hashes[number] == hash && word.size == size && sameLetters(word.start, start, size))
                return number;
        }
    }

private:
    bool sameLetters(quint32 a, quint32 b, quint32 size) const
    {
        if (m_index.isNarrow)
            return std::memcmp(m_index.narrow.data() + a, m_index.narrow.data() + b, size) == 0;
        return std::equal(m_index.wide.begin() + a, m_index.wide.begin() + a + size, m_index.wide.begin() + b);
    }

    void grow()
    {
        m_slots.assign(std::max<size_t>(1024, m_slots.size() * 2), 0);
        const size_t spread = m_slots.size() - 1;
        for (quint32 number = 0; number < m_hashes.size(); ++number) {
            size_t slot = size_t(m_hashes[number]) & spread;
            while (m_slots[slot] != 0)
                slot = (slot + 1) & spread;
            m_slots[slot] = number + 1;
        }
    }

    void widen()
    {
        m_index.wide.reserve(m_index.narrow.capacity());
        for (const quint8 code : m_index.narrow)
            m_index.wide.push_back(m_index.alphabet[code]);
        m_index.narrow = {};
        m_index.isNarrow = false;
    }

    Index& m_index;
    quint16 m_ascii[128];
    std::vector<quint32> m_slots; // word number + 1, 0 for empty
    std::vector<quint64> m_hashes;
};

std::shared_ptr<const Index> indexOf(QList<MessageHit> hits)
{
    auto index = std::make_shared<Index>();
    qsizetype units = 0;
    for (const MessageHit& hit : hits)
        units += hit.snippet.size();
    index->narrow.reserve(size_t(units));
    index->texts.reserve(size_t(hits.size()));
    index->words.reserve(size_t(units / 5));
    IndexWriter writer(*index);
    constexpr quint64 hashStart = 0xcbf29ce484222325ull;
    for (const MessageHit& hit : hits) {
        Index::Text text{quint32(writer.size()), 0, quint32(index->words.size()), 0, 0};
        quint32 wordStart = text.start;
        quint64 wordMask = 0;
        quint64 hash = hashStart;
        const auto endWord = [&] {
            const quint32 size = quint32(writer.size()) - wordStart;
            index->words.push_back(writer.wordNumber(wordStart, size, hash, wordMask));
            text.mask |= wordMask;
        };
        foldInto(hit.snippet, [&](Letter letter, qsizetype) {
            if (letter == u' ') {
                endWord();
                writer.put(letter);
                wordStart = quint32(writer.size());
                wordMask = 0;
                hash = hashStart;
            } else {
                writer.put(letter);
                wordMask |= letterBit(letter);
                hash = (hash ^ letter) * 0x100000001b3ull;
            }
        });
        text.size = quint32(writer.size() - text.start);
        if (text.size > 0)
            endWord();
        text.wordCount = quint32(index->words.size() - text.firstWord);
        index->texts.push_back(text);
    }
    // Row ids are made of the chat and the entry; only ids holding the
    // separator could collide without being the same pair, and then the
    // ids themselves are compared.
    bool separators = false;
    for (const MessageHit& hit : hits)
        separators = separators || hit.agentId.contains(u':') || hit.entryId.contains(u':');
    index->firstOfId.resize(size_t(hits.size()));
    if (separators) {
        QHash<QString, quint32> first;
        first.reserve(hits.size());
        for (qsizetype i = 0; i < hits.size(); ++i) {
            const QString id = Row(hits[i]).id();
            auto found = first.find(id);
            if (found == first.end())
                found = first.insert(id, quint32(i));
            index->firstOfId[size_t(i)] = *found;
        }
    } else {
        QHash<std::pair<QString, QString>, quint32> first;
        first.reserve(hits.size());
        for (qsizetype i = 0; i < hits.size(); ++i) {
            const std::pair key(hits[i].agentId, hits[i].entryId);
            auto found = first.find(key);
            if (found == first.end())
                found = first.insert(key, quint32(i));
            index->firstOfId[size_t(i)] = *found;
        }
    }
    index->hits = std::move(hits);
    return index;
}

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
            keep = std::holds_alternative<MessageRow>(row.value);
            break;
        case SearchTab::Agents:
        case SearchTab::Groups:
            if (const auto* agent = std::get_if<AgentRow>(&row.value))
                keep = agent->agent().isGroup == (tab == SearchTab::Groups);
            break;
        case SearchTab::Files:
            keep = std::holds_alternative<FileRow>(row.value);
            break;
        case SearchTab::Links:
            keep = std::holds_alternative<LinkRow>(row.value);
            break;
        case SearchTab::Routines:
            keep = std::holds_alternative<RoutineRow>(row.value);
            break;
        case SearchTab::Actions:
            keep = std::holds_alternative<CommandRow>(row.value);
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

MessageHits::MessageHits()
{
    static const std::shared_ptr<const Index> none = std::make_shared<const Index>();
    m_index = none;
}

MessageHits::MessageHits(QList<MessageHit> hits) : m_index(indexOf(std::move(hits))) {}

const QList<MessageHit>& MessageHits::list() const
{
    return m_index->hits;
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
    return L10n::string("Routine");
}

std::optional<double> Row::time() const
{
    std::optional<double> t;
    if (const auto* message = asMessage())
        t = message->timestampMs;
    else if (const auto* file = asFile())
        t = file->timestampMs;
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
        const Agent& agent = agentRow->agent();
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
    if (const auto* command = row.asCommand())
        return command->detail.value_or(QString());
    if (const auto* message = row.asMessage())
        return message->subtitle(agentOf(message->agentId), now);
    if (const auto* file = row.asFile())
        return file->subtitle(agentOf(file->agentId), now);
    if (std::holds_alternative<LinkRow>(row.value))
        return {};
    const RoutineHit& routine = std::get<RoutineRow>(row.value).hit();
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
