#pragma once

#include <QHash>
#include <QString>

#include <algorithm>
#include <optional>

namespace pelmar {

// The heights of rows laid out before, by row id, each for the width and
// look (generation) it was laid out at, and a variant a row's layout may
// hang on besides them (its place in a run, say): a row back in view, or a
// list read again from the same rows, finds its height without being laid
// out again, and only at the width, look and variant it was measured for.
class HeightCache {
public:
    struct Entry {
        double height = 0;
        double width = 0;
        quint64 generation = 0;
        quint32 variant = 0;
    };

    std::optional<double> find(const QString& id, double width, quint64 generation, quint32 variant = 0) const
    {
        const auto it = m_entries.constFind(id);
        if (it == m_entries.cend() || it->width != width || it->generation != generation || it->variant != variant)
            return std::nullopt;
        return it->height;
    }
    void put(const QString& id, double height, double width, quint64 generation, quint32 variant = 0)
    {
        m_entries.insert(id, Entry{height, width, generation, variant});
    }
    bool contains(const QString& id) const { return m_entries.contains(id); }
    void remove(const QString& id) { m_entries.remove(id); }
    void clear() { m_entries.clear(); }
    qsizetype size() const { return m_entries.size(); }
    // Whether any row was measured at this width and look: after a change
    // of either none is, and the rows can be guessed without a look-up each.
    bool anyAt(double width, quint64 generation) const
    {
        return std::any_of(m_entries.cbegin(), m_entries.cend(), [&](const Entry& entry) {
            return entry.width == width && entry.generation == generation;
        });
    }

private:
    QHash<QString, Entry> m_entries;
};

} // namespace pelmar
