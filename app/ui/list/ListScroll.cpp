#include "app/ui/list/ListScroll.h"

#include <algorithm>
#include <cmath>

namespace pelmar {

void ListScroll::setInsets(double top, double bottom)
{
    m_topInset = top;
    m_bottomInset = bottom;
}

double ListScroll::maxTop() const
{
    return std::max(0.0, contentHeight() - m_view);
}

void ListScroll::scrollTo(double top)
{
    m_top = std::clamp(top, 0.0, maxTop());
    m_anchor = m_rows.anchorAt(m_top - m_topInset);
}

void ListScroll::hold()
{
    m_top = std::clamp(m_topInset + m_rows.offsetOf(m_anchor), 0.0, maxTop());
}

void ListScroll::assign(std::vector<double> heights)
{
    m_rows.assign(std::move(heights));
    scrollTo(m_top);
}

void ListScroll::insert(qsizetype row, const std::vector<double>& heights)
{
    m_rows.insert(row, heights);
    if (m_anchor.row >= 0 && row <= m_anchor.row)
        m_anchor.row += qsizetype(heights.size());
    else if (m_anchor.row < 0)
        m_anchor = m_rows.anchorAt(m_top - m_topInset);
}

void ListScroll::remove(qsizetype row, qsizetype count)
{
    if (m_anchor.row >= row + count) {
        m_anchor.row -= count;
    } else if (m_anchor.row >= row) {
        // Its row is gone: the view stays where it stood until it scrolls.
        m_anchor = {-1, m_top - m_topInset};
    }
    m_rows.remove(row, count);
}

RowSpan ListScroll::meeting(double from, double to) const
{
    return m_rows.meeting(from + m_top - m_topInset, to + m_top - m_topInset);
}

qsizetype ListScroll::rowAt(double y) const
{
    const double at = y + m_top - m_topInset;
    if (m_rows.empty() || at < 0 || at >= m_rows.total())
        return -1;
    const qsizetype row = m_rows.rowAt(at);
    return m_rows.height(row) > 0 ? row : -1;
}

double ListScroll::revealBy(double top, double bottom, double areaTop, double areaBottom)
{
    if (top < areaTop)
        return top - areaTop;
    if (bottom > areaBottom)
        return std::min(bottom - areaBottom, top - areaTop);
    return 0;
}

bool ListScroll::reveal(double top, double bottom, double areaTop, double areaBottom)
{
    // Whole pixels, rounded away from the row so that it shows whole.
    double by = revealBy(top, bottom, areaTop, areaBottom);
    by = by < 0 ? std::floor(by) : std::ceil(by);
    if (by == 0)
        return false;
    const double before = m_top;
    scrollTo(m_top + by);
    return m_top != before;
}

bool ListScroll::reveal(qsizetype row)
{
    if (row < 0 || row >= m_rows.size())
        return false;
    const double top = rowTopInView(row);
    return reveal(top, top + m_rows.height(row), 0, m_view);
}

} // namespace pelmar
