#pragma once

#include <QEasingCurve>
#include <QObject>

class QSettings;

namespace pelmar {

// The sidebar's width when expanded and whether it is collapsed to its
// rail, both kept across launches.
class SidebarLayout final : public QObject {
    Q_OBJECT

public:
    static inline const QString widthKey = QStringLiteral("pelmar.sidebar.width.320");
    static inline const QString oldWidthKey = QStringLiteral("pelmar.sidebar.width");
    static inline const QString collapsedKey = QStringLiteral("pelmar.sidebar.collapsed");
    static constexpr double defaultWidth = 320;
    static constexpr double minWidth = 240;
    static constexpr double maxWidth = 400;
    static constexpr double railWidth = 88;
    // Room the window always keeps beside the sidebar for the chat.
    static constexpr double chatRoom = 424;
    // Dragging the full sidebar's edge below this collapses it.
    static constexpr double collapseBelow = 210;
    // Dragging the rail's edge must reach this to expand it.
    static constexpr double expandFrom = 220;

    // Reads the stored width and collapse flag.
    explicit SidebarLayout(QSettings& settings, QObject* parent = nullptr);

    // The stored expanded width: the obsolete key removed, 320 when absent
    // or not positive, else clamped to 240–400.
    static double storedWidth(QSettings& settings);
    // The shared timing of collapsing, expanding and folding to the rail.
    static QEasingCurve curve();
    static constexpr int curveMs = 200;

    double expandedWidth() const { return m_expandedWidth; }
    void setExpandedWidth(double width);
    bool isCollapsed() const { return m_collapsed; }
    void setCollapsed(bool collapsed);
    void toggle() { setCollapsed(!m_collapsed); }

    // A drag of the sidebar's edge to `proposed` (the pointer's x in the
    // window) in a window `windowWidth` wide: resizes, collapses or expands.
    // The window's room is all it looks at, never the side pane.
    void resize(double proposed, double windowWidth);

Q_SIGNALS:
    void expandedWidthChanged();
    void collapsedChanged();

private:
    QSettings& m_settings;
    double m_expandedWidth = defaultWidth;
    bool m_collapsed = false;
};

} // namespace pelmar
