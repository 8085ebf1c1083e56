// The index of an answer's message hits: every snippet folded once into one
// run of letters (a byte a letter while the answer allows), its words
// numbered across the answer, and the first copy of each row id.

#include "core/search/Jump.h"

#include "core/search/JumpIndex.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace pelmar::Jump {

namespace {

using Index = MessageHits::Index;

// Appends letters to an index in the narrowest form it allows.
class IndexWriter {
public:
    // Keeps a reference, so the index must outlive the writer.
    explicit IndexWriter(Index& index) : m_index(index)
    {
        // 0xFFFF means no code given yet; it cannot clash with a real code, which is at most 255.
        std::fill(std::begin(m_ascii), std::end(m_ascii), quint16(0xFFFF));
        // A space is written as code 0 without a lookup, so entry 0 of the alphabet has to be the
        // space for widen() to turn it back.
        m_ascii[u' '] = 0;
    }

    void put(Letter letter)
    {
        if (!m_index.isNarrow) {
            m_index.wide.push_back(letter);
            return;
        }
        // Letters from 128 up have no place in the table and go through the hash on each call.
        quint16 code = letter < 128 ? m_ascii[letter] : quint16(0xFFFF);
        if (code == 0xFFFF) {
            if (const auto found = m_index.codes.constFind(letter); found != m_index.codes.cend()) {
                code = *found;
            } else if (m_index.alphabet.size() < 256) {
                // Codes follow first appearance, not letter order: with only the space known,
                // writing "ba" gives b code 1 and a code 2. Narrow bytes can therefore be compared
                // for equality but not sorted.
                code = quint16(m_index.alphabet.size());
                m_index.codes.insert(letter, quint8(code));
                m_index.alphabet.push_back(letter);
            } else {
                // The alphabet is full at 256 letters. Widening comes first because it appends all
                // earlier letters to `wide`, and this one must follow them.
                widen();
                m_index.wide.push_back(letter);
                return;
            }
            if (letter < 128)
                m_ascii[letter] = code;
        }
        m_index.narrow.push_back(quint8(code));
    }

    // Counts letters in either form, so starts and sizes recorded before a widening still hold
    // after it.
    size_t size() const { return m_index.isNarrow ? m_index.narrow.size() : m_index.wide.size(); }

    // The number of the word just written at `start`, of `size` letters
    // hashing to `hash`: the first that was written the same way.
    quint32 wordNumber(quint32 start, quint32 size, quint64 hash, quint64 mask)
    {
        // At least half the slots stay empty, which is what ends the probing below. With 1024
        // slots, the table grows once 512 distinct words are in it.
        if (m_slots.empty() || (m_index.distinct.size() + 1) * 2 > m_slots.size())
            grow();
        // The slot count is a power of two, so this mask does the work of a modulo.
        const size_t spread = m_slots.size() - 1;
        for (size_t slot = size_t(hash) & spread;; slot = (slot + 1) & spread) {
            const quint32 taken = m_slots[slot];
            if (taken == 0) {
                // The number is the word's position in `distinct`, `distinctMasks` and `m_hashes`,
                // so the three must be appended to together.
                const quint32 number = quint32(m_index.distinct.size());
                m_index.distinct.push_back({start, size});
                m_index.distinctMasks.push_back(mask);
                m_hashes.push_back(hash);
                m_slots[slot] = number + 1;
                return number;
            }
            const quint32 number = taken - 1;
            const Index::Word& word = m_index.distinct[number];
            // Hash and size rule out most words cheaply; the letters decide, since different words
            // may share a hash.
            if (m_hashes[number] == hash && word.size == size && sameLetters(word.start, start, size))
                return number;
        }
    }

private:
    bool sameLetters(quint32 a, quint32 b, quint32 size) const
    {
        // One letter has one code throughout the index, so equal bytes mean equal letters.
        if (m_index.isNarrow)
            return std::memcmp(m_index.narrow.data() + a, m_index.narrow.data() + b, size) == 0;
        return std::equal(m_index.wide.begin() + a, m_index.wide.begin() + a + size, m_index.wide.begin() + b);
    }

    // Places the words again by their kept hashes. No letters are compared, as the numbered words
    // are already known to differ.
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
    // Hash of each distinct word, by word number.
    std::vector<quint64> m_hashes;
};

// Makes one pass to estimate sizes, one to fold and number the words, and one to find repeated
// ids; the hits are moved into the index last, as all three read them.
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
        // Size, word count and mask are filled in once the snippet is folded. Texts lie end to end
        // with nothing between them, so only start and size mark their limits.
        Index::Text text{quint32(writer.size()), 0, quint32(index->words.size()), 0, 0};
        quint32 wordStart = text.start;
        quint64 wordMask = 0;
        quint64 hash = hashStart;
        // Takes the word's size from the writer's position, so it must run before the space is
        // written. If "Hi, you" starts at 0 it folds to "hi you": a word at 0 of size 2, then one
        // at 3 of size 3.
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
        // Spaces come only between words, so the last word is still open here. A snippet with no
        // letters or digits has none, and the test keeps an empty word from being numbered.
        if (text.size > 0)
            endWord();
        text.wordCount = quint32(index->words.size() - text.firstWord);
        // Appended for empty snippets too, so that text i belongs to hit i.
        index->texts.push_back(text);
    }
    // Row ids are made of the chat and the entry; only ids holding the
    // separator could collide without being the same pair, and then the
    // ids themselves are compared.
    bool separators = false;
    for (const MessageHit& hit : hits)
        separators = separators || hit.agentId.contains(u':') || hit.entryId.contains(u':');
    index->firstOfId.resize(size_t(hits.size()));
    // Chat "a:b" with entry "c" and chat "a" with entry "b:c" both give "message:a:b:c", which
    // comparing pairs would miss. Building the ids copies each hit into a row, so it is done only
    // when needed.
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
            // Rows x, y, x give 0, 1, 0: a hit is the first of its id exactly when its entry is
            // its own position.
            index->firstOfId[size_t(i)] = *found;
        }
    }
    index->hits = std::move(hits);
    return index;
}

} // namespace

// Empty instances share one index, so m_index is set here too and list() needs no null check.
MessageHits::MessageHits()
{
    static const std::shared_ptr<const Index> none = std::make_shared<const Index>();
    m_index = none;
}

MessageHits::MessageHits(QList<MessageHit> hits) : m_index(indexOf(std::move(hits))) {}

// The reference lasts as long as the index, which copies of this object and rows made by row()
// also keep alive.
const QList<MessageHit>& MessageHits::list() const
{
    return m_index->hits;
}

} // namespace pelmar::Jump
