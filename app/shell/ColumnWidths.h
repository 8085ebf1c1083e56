#pragma once

#include <optional>

namespace pelmar {

// The widths of the window's three columns, from the window's width, the
// sidebar's stored width and collapse, and the side pane. A narrow window
// first drops the pane (it stays open, just not shown), then folds the
// sidebar to its rail; the stored width and flag never change here.
struct ColumnWidths {
    static constexpr double centreMin = 424;
    static constexpr double railWidth = 88;
    // A collapsed sidebar and the centre together.
    static constexpr double railAndCentre = railWidth + centreMin;
    // How far the sidebar's resize edge reaches back over the sidebar.
    static constexpr double edgeReach = 7;
    // The drag strip across the top of the empty centre.
    static constexpr double dragStrip = 52;

    struct Inputs {
        double windowWidth = 0;
        double expandedWidth = 320;
        bool collapsed = false;
        bool paneOpen = false;
        double paneWidth = 0;
        std::optional<double> paneDragWidth;
        bool newChatOpen = false;
    };

    bool paneShown = false;
    double paneWidth = 0;
    bool rail = false;
    double sidebarWidth = 0;
    double pageWidth = 0;

    static ColumnWidths of(const Inputs& in);
    bool operator==(const ColumnWidths&) const = default;
};

} // namespace pelmar
