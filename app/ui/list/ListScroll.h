#pragma once

#include "app/ui/list/VirtualRows.h"

#include <QtGlobal>

#include <vector>

namespace pelmar {

// Where a list of rows stands in its view: the rows' heights, the room
// above the first and below the last (insets), the view's height, and the
// scroll's top, held by the row there (a row index and how far into it), so
// rows laid out, inserted or removed above it never move what the user
// reads. All in the view's pixels; content offsets count from the top of
// the room above the first row.
class ListScroll {
public:
    VirtualRows& rows() { return m_rows; }
    const VirtualRows& rows() const { return m_rows; }

    void setInsets(double top, double bottom);
    double topInset() const { return m_topInset; }
    double bottomInset() const { return m_bottomInset; }
    void setView(double height) { m_view = height; }
    double view() const { return m_view; }

    double contentHeight() const { return m_topInset + m_rows.total() + m_bottomInset; }
    double maxTop() const;
    double top() const { return m_top; }
    const RowAnchor& anchor() const { return m_anchor; }

    // Scrolls to a content offset (kept inside the content) and holds the
    // view by the row found there.
    void scrollTo(double top);
    // Puts the top back on its anchor after rows changed height (and
    // inside the content, should it have shrunk).
    void hold();

    // Every row at an estimate, held by the row now at the top.
    void assign(std::vector<double> heights);
    // Rows come and go around the anchor's row, which stays held; an
    // anchor on a removed row holds the offset it stood at.
    void insert(qsizetype row, const std::vector<double>& heights);
    void remove(qsizetype row, qsizetype count);

    // A row's top in the content, and in the view.
    double rowTop(qsizetype row) const { return m_topInset + m_rows.top(row); }
    double rowTopInView(qsizetype row) const { return rowTop(row) - m_top; }
    // The rows meeting a stretch of the view (its pixels), or the view
    // widened by `margin` on both sides.
    RowSpan meeting(double from, double to) const;
    RowSpan visible(double margin = 0) const { return meeting(-margin, m_view + margin); }
    // The row under a point of the view (its y), none (-1) in the insets
    // or on a row of no height.
    qsizetype rowAt(double y) const;

    // How far to scroll to show [top, bottom) (the view's pixels) inside
    // [areaTop, areaBottom): the least that shows it whole, or its top
    // when it is taller than the area; 0 when it shows.
    static double revealBy(double top, double bottom, double areaTop, double areaBottom);
    // Scrolls by whole pixels to show [top, bottom) inside the area;
    // whether it moved.
    bool reveal(double top, double bottom, double areaTop, double areaBottom);
    // Scrolls the row into the view; whether it moved.
    bool reveal(qsizetype row);

private:
    VirtualRows m_rows;
    double m_topInset = 0;
    double m_bottomInset = 0;
    double m_view = 0;
    double m_top = 0;
    RowAnchor m_anchor;
};

} // namespace pelmar
