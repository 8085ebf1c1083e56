#pragma once

#include "app/render/HeightTree.h"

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

// The heights of a long list's rows, only some of them laid out: rows not
// laid out yet stand at an estimate, and a row laid out corrects its
// height. A long list can start with every row at one typical height (a
// stand-in), so nothing is read of each row until it comes near: the list
// guesses those rows when they do. Finds a row's top and the row at an offset in O(log n), follows
// inserted and removed ranges, and turns an offset into an anchor and back.
// Offsets are from the first row's top; a view adds its own insets.
class VirtualRows {
public:
    qsizetype size() const { return m_tree.size(); }
    bool empty() const { return m_tree.empty(); }
    double height(qsizetype row) const { return m_tree.height(row); }
    double total() const { return m_tree.total(); }
    // Whether the row's height is its laid-out one, not an estimate.
    bool measured(qsizetype row) const { return m_measured[size_t(row)] == laidOut; }
    // Whether the row still stands at the typical height, not guessed yet.
    bool standIn(qsizetype row) const { return m_measured[size_t(row)] == typical; }
    // How many rows still stand at the typical height.
    qsizetype standIns() const { return m_standIns; }
    // Counts the changes: the same number means no row moved or resized.
    quint64 changes() const { return m_tree.changes(); }

    // Every row at an estimate.
    void assign(std::vector<double> estimates);
    // Every row at one typical height, each to be guessed when it is near.
    void assignTypical(qsizetype count, double height);
    // Rows at estimates before `row` (a row past the end appends).
    void insert(qsizetype row, const std::vector<double>& estimates);
    // `count` rows at the typical height before `row`.
    void insertTypical(qsizetype row, qsizetype count, double height);
    void remove(qsizetype row, qsizetype count);
    // A row laid out: its height is known.
    void setMeasured(qsizetype row, double height);
    // A row that changed goes back to an estimate until laid out again.
    void setEstimate(qsizetype row, double height);
    // Rows keep their heights but are to be laid out again.
    void forget(qsizetype row)
    {
        if (m_measured[size_t(row)] == laidOut)
            m_measured[size_t(row)] = guessed;
    }
    void forgetAll();

    // The offset of a row's top (the total for the count).
    double top(qsizetype row) const { return m_tree.top(row); }
    // The row whose span holds `y`: the first for y before the start, the
    // last past the end; -1 when empty.
    qsizetype rowAt(double y) const { return m_tree.rowAt(y); }

    // The row at `y` and how far into it.
    RowAnchor anchorAt(double y) const;
    // Where an anchor stands now; an anchor on a row gone stands at its
    // offset from the list's top.
    double offsetOf(const RowAnchor& anchor) const;

private:
    // What a row's height is.
    enum : char { guessed = 0, laidOut = 1, typical = 2 };

    void settle(qsizetype row, char state);

    HeightTree m_tree;
    std::vector<char> m_measured;
    qsizetype m_standIns = 0;
};

inline void VirtualRows::assign(std::vector<double> estimates)
{
    m_measured.assign(estimates.size(), guessed);
    m_standIns = 0;
    m_tree.assign(std::move(estimates));
}

inline void VirtualRows::assignTypical(qsizetype count, double height)
{
    m_measured.assign(size_t(count), typical);
    m_standIns = count;
    m_tree.fill(count, height);
}

inline void VirtualRows::insert(qsizetype row, const std::vector<double>& estimates)
{
    m_measured.insert(m_measured.begin() + row, estimates.size(), guessed);
    m_tree.insert(row, estimates);
}

inline void VirtualRows::insertTypical(qsizetype row, qsizetype count, double height)
{
    m_measured.insert(m_measured.begin() + row, size_t(count), typical);
    m_standIns += count;
    m_tree.insert(row, std::vector<double>(size_t(count), height));
}

inline void VirtualRows::remove(qsizetype row, qsizetype count)
{
    if (m_standIns > 0)
        m_standIns -= std::count(m_measured.begin() + row, m_measured.begin() + row + count, char(typical));
    m_measured.erase(m_measured.begin() + row, m_measured.begin() + row + count);
    m_tree.remove(row, count);
}

inline void VirtualRows::settle(qsizetype row, char state)
{
    char& held = m_measured[size_t(row)];
    if (held == typical)
        --m_standIns;
    held = state;
}

inline void VirtualRows::setMeasured(qsizetype row, double height)
{
    if (m_tree.height(row) != height)
        m_tree.set(row, height);
    settle(row, laidOut);
}

inline void VirtualRows::setEstimate(qsizetype row, double height)
{
    settle(row, guessed);
    m_tree.set(row, height);
}

inline void VirtualRows::forgetAll()
{
    std::replace(m_measured.begin(), m_measured.end(), char(laidOut), char(guessed));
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
