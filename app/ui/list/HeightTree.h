#pragma once

#include <QtGlobal>

#include <algorithm>
#include <vector>

namespace pelmar {

// Row heights in a Fenwick tree: a row's top, the row at a height and one
// row's change each cost O(log n), so a chat of thousands of rows is never
// summed whole while it scrolls. Inserting or removing rows rebuilds it in
// O(n), once per change of the list.
class HeightTree {
public:
    qsizetype size() const { return qsizetype(m_heights.size()); }
    bool empty() const { return m_heights.empty(); }
    double height(qsizetype index) const { return m_heights[size_t(index)]; }
    double total() const { return m_total; }
    // Counts the changes: the same number means no row moved or resized.
    quint64 changes() const { return m_changes; }

    // Replaces every height.
    void assign(std::vector<double> heights);
    // `count` rows of no height: there is nothing to sum.
    void assignZeros(qsizetype count);
    void set(qsizetype index, double height);
    void insert(qsizetype index, const std::vector<double>& heights);
    void remove(qsizetype index, qsizetype count);

    // The sum of the heights before `index` (the row's top).
    double top(qsizetype index) const;
    // The row whose span holds `y` (the last row for y past the end, the
    // first for y before the start); -1 when empty.
    qsizetype rowAt(double y) const;

private:
    void rebuild();

    std::vector<double> m_heights;
    // 1-based Fenwick sums over `m_heights`.
    std::vector<double> m_tree;
    double m_total = 0;
    quint64 m_changes = 0;
};

inline void HeightTree::assign(std::vector<double> heights)
{
    m_heights = std::move(heights);
    rebuild();
}

inline void HeightTree::assignZeros(qsizetype count)
{
    ++m_changes;
    m_heights.assign(size_t(count), 0.0);
    m_tree.assign(size_t(count) + 1, 0.0);
    m_total = 0;
}

inline void HeightTree::set(qsizetype index, double height)
{
    const double delta = height - m_heights[size_t(index)];
    if (delta == 0)
        return;
    ++m_changes;
    m_heights[size_t(index)] = height;
    m_total += delta;
    const size_t n = m_heights.size();
    for (size_t i = size_t(index) + 1; i <= n; i += i & (~i + 1))
        m_tree[i] += delta;
}

inline void HeightTree::insert(qsizetype index, const std::vector<double>& heights)
{
    m_heights.insert(m_heights.begin() + index, heights.begin(), heights.end());
    rebuild();
}

inline void HeightTree::remove(qsizetype index, qsizetype count)
{
    m_heights.erase(m_heights.begin() + index, m_heights.begin() + index + count);
    rebuild();
}

inline double HeightTree::top(qsizetype index) const
{
    double sum = 0;
    for (size_t i = size_t(std::clamp<qsizetype>(index, 0, size())); i > 0; i -= i & (~i + 1))
        sum += m_tree[i];
    return sum;
}

inline qsizetype HeightTree::rowAt(double y) const
{
    const size_t n = m_heights.size();
    if (n == 0)
        return -1;
    // The largest prefix whose sum stays at or under y.
    size_t pos = 0;
    size_t step = 1;
    while (step * 2 <= n)
        step *= 2;
    double rest = y;
    for (; step > 0; step /= 2) {
        if (pos + step <= n && m_tree[pos + step] <= rest) {
            pos += step;
            rest -= m_tree[pos];
        }
    }
    return qsizetype(std::min(pos, n - 1));
}

inline void HeightTree::rebuild()
{
    ++m_changes;
    const size_t n = m_heights.size();
    m_tree.assign(n + 1, 0.0);
    m_total = 0;
    for (size_t i = 1; i <= n; ++i) {
        m_tree[i] += m_heights[i - 1];
        m_total += m_heights[i - 1];
        const size_t parent = i + (i & (~i + 1));
        if (parent <= n)
            m_tree[parent] += m_tree[i];
    }
}

} // namespace pelmar
