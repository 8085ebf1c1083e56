#pragma once

#include "app/pane/PanePage.h"

#include <QWidget>

#include <optional>

class QVariantAnimation;

namespace pelmar {

class PaneState;
class SidebarLayout;
class Theme;

// The strip over the pane's left border by which the user resizes the
// pane, or closes it by dragging it narrower than its minimum. While the
// pointer is over it the cursor is the left-right resize arrow.
class PaneEdge final : public QWidget {
    Q_OBJECT

public:
    PaneEdge(PaneState& pane, SidebarLayout& layout, Theme& theme, QWidget* parent = nullptr);

    // The window's and the drawn sidebar's widths, in points.
    void setWidths(double windowWidth, double sidebarWidth);
    bool isHovering() const { return m_hovering; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    PaneState& m_pane;
    SidebarLayout& m_layout;
    Theme& m_theme;
    double m_windowWidth = 0;
    double m_sidebarWidth = 0;
    bool m_hovering = false;
    std::optional<double> m_pressX;
};

// The side pane's column at the window's right edge: its ground, the page
// (built from an opening until the teardown after a close, at the page
// width, so it is never squeezed) and the edge. The main screen places it
// and tells it the widths it worked out.
class AgentPaneColumn final : public QWidget {
    Q_OBJECT

public:
    explicit AgentPaneColumn(const PaneModels& models, QWidget* parent = nullptr);

    static constexpr int fadeMs = 160;

    // Widths in points: the page's, the window's and the drawn sidebar's.
    void place(double pageWidth, double windowWidth, double sidebarWidth);
    PanePage* page() const { return m_page; }
    // Whether the column is (or is turning) open: the page fades in or out
    // with it, at once when not animated.
    void setShown(bool shown, bool animated);
    double pageOpacity() const { return m_opacity; }
    PaneEdge* edge() const { return m_edge; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void followContent();
    void layoutChildren();

    PaneModels m_models;
    PanePage* m_page = nullptr;
    PaneEdge* m_edge = nullptr;
    void applyOpacity();

    double m_pageWidth = 0;
    bool m_shown = false;
    double m_opacity = 0;
    QVariantAnimation* m_fade = nullptr;
};

} // namespace pelmar
