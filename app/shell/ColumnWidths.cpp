#include "app/shell/ColumnWidths.h"

#include <algorithm>

namespace pelmar {

ColumnWidths ColumnWidths::of(const Inputs& in)
{
    ColumnWidths out;
    const double w = in.windowWidth;
    const double pane = in.paneDragWidth.value_or(in.paneWidth);
    const double need = in.collapsed ? railAndCentre : in.expandedWidth + centreMin;
    out.paneShown = in.paneOpen && !in.newChatOpen && w >= pane + need;
    out.paneWidth = out.paneShown ? pane : 0;
    out.rail = in.collapsed || w - out.paneWidth < in.expandedWidth + centreMin;
    out.sidebarWidth = out.rail ? railWidth : in.expandedWidth;
    out.pageWidth = std::max(0.0, std::min(w - out.sidebarWidth - centreMin, pane));
    return out;
}

} // namespace pelmar
