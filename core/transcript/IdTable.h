#pragma once

#include <QHashFunctions>
#include <QList>
#include <QStringView>

#include <algorithm>

namespace pelmar {

// An open-addressing hash table (linear probing, power-of-two size) from
// ids to values, for one layout pass. Keys are views into strings that
// outlive the table (entry and row ids), so nothing is copied or allocated
// per insert. The ids come from the service, so they are hashed with Qt's
// seeded string hash under the process's random seed, as QHash does: ids
// crafted to collide under a fixed hash would turn every probe into a scan.
//
// Every table hashes under the same seed, so a layout can hash each entry id
// once (`idHash`) and hand that hash to every table that looks the id up.

// The hash every `IdTable` gives `key`.
inline size_t idHash(QStringView key)
{
    return qHash(key, QHashSeed::globalSeed());
}

template <typename Value>
class IdTable {
public:
    explicit IdTable(qsizetype expected)
    {
        qsizetype capacity = 16;
        while (capacity < expected * 2)
            capacity *= 2;
        m_slots.resize(capacity);
        m_mask = size_t(capacity - 1);
    }

    // The value under `key`, or nullptr.
    Value* find(QStringView key) { return find(key, idHash(key)); }
    const Value* find(QStringView key) const { return find(key, idHash(key)); }
    bool contains(QStringView key) const { return find(key) != nullptr; }
    // As above, with `hash` being `idHash(key)`, worked out beforehand.
    Value* find(QStringView key, size_t hash)
    {
        Slot& slot = probe(m_slots.data(), key, hash);
        return slot.used() ? &slot.value : nullptr;
    }
    // Reading needs no check that the slots are shared.
    const Value* find(QStringView key, size_t hash) const
    {
        const Slot& slot = probe(m_slots.constData(), key, hash);
        return slot.used() ? &slot.value : nullptr;
    }
    bool contains(QStringView key, size_t hash) const { return find(key, hash) != nullptr; }
    // Whether some key has a hash like `hash`, told from the slots alone:
    // false means no key is `hash`'s, and a walk over many ids with their
    // hashes at hand need not read the ids themselves.
    bool mayContain(size_t hash) const
    {
        const Slot* slots = m_slots.constData();
        const quint32 tag = tagOf(hash);
        for (size_t i = hash & m_mask; slots[i].used(); i = (i + 1) & m_mask)
            if (slots[i].tag == tag)
                return true;
        return false;
    }

    // Inserts `value` unless the key is present; true when it was inserted.
    bool insert(QStringView key, Value value) { return insert(key, idHash(key), std::move(value)); }
    [[gnu::always_inline]] bool insert(QStringView key, size_t hash, Value value)
    {
        if (m_size * 2 >= qsizetype(m_slots.size()))
            grow();
        Slot& slot = probe(m_slots.data(), key, hash);
        if (slot.used())
            return false;
        slot = Slot{key, tagOf(hash), std::move(value)};
        ++m_size;
        return true;
    }
    // The value under `key`, inserted as `fallback` when absent.
    Value& get(QStringView key, Value fallback = {})
    {
        if (Value* found = find(key))
            return *found;
        insert(key, std::move(fallback));
        return *find(key);
    }

    qsizetype size() const { return m_size; }
    bool isEmpty() const { return m_size == 0; }

private:
    struct Slot {
        QStringView key;
        // The low bits of the key's hash with the lowest set, 0 for an
        // empty slot: a probe passing other keys compares these rather than
        // strings (ids of one chat tend to share their length and start),
        // and the slot stays as small as one without them.
        quint32 tag = 0;
        Value value{};
        bool used() const { return tag != 0; }
    };

    static quint32 tagOf(size_t hash) { return quint32(hash) | 1u; }

    // Ids are short: compared inline rather than through Qt's general
    // string comparison, which every hit would call.
    static bool sameId(QStringView a, QStringView b)
    {
        return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
    }

    // `slots` is the list's data, taken once: indexing the list would
    // check on every step whether it is shared. Kept inline, as every
    // pass of a layout probes thousands of times.
    template <typename S>
    [[gnu::always_inline]] S& probe(S* slots, QStringView key, size_t hash) const
    {
        const quint32 tag = tagOf(hash);
        size_t i = hash & m_mask;
        while (true) {
            S& slot = slots[i];
            if (!slot.used() || (slot.tag == tag && sameId(slot.key, key)))
                return slot;
            i = (i + 1) & m_mask;
        }
    }

    void grow()
    {
        QList<Slot> old = std::move(m_slots);
        m_slots = QList<Slot>(old.size() * 2);
        m_mask = size_t(m_slots.size() - 1);
        m_size = 0;
        // Every key of a table is hashed with `idHash`.
        for (Slot& slot : old)
            if (slot.used())
                insert(slot.key, idHash(slot.key), std::move(slot.value));
    }

    QList<Slot> m_slots;
    size_t m_mask = 0;
    qsizetype m_size = 0;
};

} // namespace pelmar
