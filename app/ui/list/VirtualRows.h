#pragma once

#include "app/ui/list/HeightTree.h"

#include <QtGlobal>

#include <algorithm>
#include <vector>

namespace pelmar {

// A place in a virtual list: a row and how far below its top. Holding the
// scroll by it keeps what the user reads still while rows above it are
// laid out, grow or shrink.
struct RowAnchor {
    // -1: the list is empty, and `offset` is from the list's top.
    qsizetype row = -1;
    double offset = 0;
    bool operator==(const RowAnchor&) const = default;
};

// Rows [first, end) of a list.
struct RowSpan {
    qsizetype first = 0;
    qsizetype end = 0;
    bool empty() const { return end <= first; }
    bool contains(qsizetype row) const { return row >= first && row < end; }
    bool operator==(const RowSpan&) const = default;
};

// The heights of a long list's rows, only some of them laid out: rows not
// laid out yet stand at an estimate, and a row laid out corrects its
// height. Finds a row's top and the row at an offset in O(log n), follows
// inserted and removed ranges, and turns an offset into an anchor and back.
// Offsets are from the first row's top; a view adds its own insets.
class VirtualRows {
public:
    qsizetype size() const { return m_tree.size(); }
    bool empty() const { return m_tree.empty(); }
    double height(qsizetype row) const { return m_tree.height(row); }
    double total() const { return m_tree.total(); }
    // Whether the row's height is its laid-out one, not an estimate.
    bool measured(qsizetype row) const { return m_measured[size_t(row)] != 0; }
    // Counts the changes: the same number means no row moved or resized.
    quint64 changes() const { return m_tree.changes(); }

    // Every row at an estimate.
    void assign(std::vector<double> estimates);
    // `count` rows, none with a height yet: for a list that guesses them
    // only once it knows its width.
    void assignUnguessed(qsizetype count);
    // Rows at estimates before `row` (a row past the end appends).
    void insert(qsizetype row, const std::vector<double>& estimates);
    void remove(qsizetype row, qsizetype count);
    // A row laid out: its height is known.
    void setMeasured(qsizetype row, double height);
    // A row that changed goes back to an estimate until laid out again.
    void setEstimate(qsizetype row, double height);
    // Rows keep their heights but are to be laid out again.
    void forget(qsizetype row) { m_measured[size_t(row)] = 0; }
    void forgetAll();

    // The offset of a row's top (the total for the count).
    double top(qsizetype row) const { return m_tree.top(row); }
    // The row whose span holds `y`: the first for y before the start, the
    // last past the end; -1 when empty.
    qsizetype rowAt(double y) const { return m_tree.rowAt(y); }
    // The rows whose spans meet [from, to): what a view of that stretch
    // shows (rows of no height at its edges included).
    RowSpan meeting(double from, double to) const;

    // The row at `y` and how far into it.
    RowAnchor anchorAt(double y) const;
    // Where an anchor stands now; an anchor on a row gone stands at its
    // offset from the list's top.
    double offsetOf(const RowAnchor& anchor) const;

private:
    HeightTree m_tree;
    std::vector<char> m_measured;
};

inline void VirtualRows::assign(std::vector<double> estimates)
{
    m_measured.assign(estimates.size(), 0);
    m_tree.assign(std::move(estimates));
}

inline void VirtualRows::assignUnguessed(qsizetype count)
{
    m_measured.assign(size_t(count), 0);
    m_tree.assignZeros(count);
}

inline void VirtualRows::insert(qsizetype row, const std::vector<double>& estimates)
{
    m_measured.insert(m_measured.begin() + row, estimates.size(), 0);
    m_tree.insert(row, estimates);
}

inline void VirtualRows::remove(qsizetype row, qsizetype count)
{
    m_measured.erase(m_measured.begin() + row, m_measured.begin() + row + count);
    m_tree.remove(row, count);
}

inline void VirtualRows::setMeasured(qsizetype row, double height)
{
    if (m_tree.height(row) != height)
        m_tree.set(row, height);
    m_measured[size_t(row)] = 1;
}

inline void VirtualRows::setEstimate(qsizetype row, double height)
{
    m_measured[size_t(row)] = 0;
    m_tree.set(row, height);
}

inline void VirtualRows::forgetAll()
{
    std::fill(m_measured.begin(), m_measured.end(), 0);
}

inline RowSpan VirtualRows::meeting(double from, double to) const
{
    if (empty() || to <= from || to <= 0 || from >= total())
        return {};
    const qsizetype first = m_tree.rowAt(std::max(0.0, from));
    qsizetype end = m_tree.rowAt(to);
    if (m_tree.top(end) < to)
        ++end;
    return {first, std::max(first, end)};
}

inline RowAnchor VirtualRows::anchorAt(double y) const
{
    if (empty())
        return {-1, y};
    const qsizetype row = m_tree.rowAt(std::max(0.0, y));
    return {row, y - m_tree.top(row)};
}

inline double VirtualRows::offsetOf(const RowAnchor& anchor) const
{
    if (anchor.row < 0 || anchor.row >= size())
        return anchor.offset;
    return m_tree.top(anchor.row) + anchor.offset;
}

} // namespace pelmar
