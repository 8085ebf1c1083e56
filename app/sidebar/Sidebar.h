#pragma once

#include "app/sidebar/AgentList.h"
#include "app/sidebar/SidebarHead.h"
#include "core/base/CancelToken.h"

#include <QPointer>
#include <QWidget>

namespace pelmar {

class AppStore;
class HiddenAgentsLayer;
class RosterCard;
class RosterLine;
class SelectionBar;
class Sleeper;
struct OverlayFlags;

// What the sidebar reads and hands its parts: the store (its notices, the
// selection bar and the hidden agents sheet), the list's models, the feet's
// (the head's discs among them), the overlay flag the hidden agents sheet
// sets, and the sleeper the roster's retries wait with.
struct SidebarModels {
    AppStore& store;
    AgentListModels list;
    SidebarFootModels feet;
    OverlayFlags& flags;
    Sleeper& sleeper;
};

// The window's left column: the head, a notice while the roster cannot be
// read, the agent list and the foot, over the sidebar's backing with a
// hairline on its trailing edge. It has two forms, the full one as wide as
// the user made it and the 88-point rail; the main window says which. While
// the roster read fails it retries every 4 seconds, unless the store is
// retrying already.
class Sidebar final : public QWidget {
    Q_OBJECT

public:
    explicit Sidebar(const SidebarModels& models, QWidget* parent = nullptr);
    ~Sidebar() override;

    // The form and the width (points) the main window gives.
    void setForm(bool rail, double width);
    bool rail() const { return m_rail; }

    AgentList* list() const { return m_list; }
    // The selection bar of the form shown now (hidden while nothing is
    // picked).
    SelectionBar* selectionBar() const;
    // The hidden agents sheet's layer while it is up.
    HiddenAgentsLayer* hiddenSheet() const;
    // The notice shown now, if any (the card, the line or the rail symbol).
    QWidget* notice() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void relayout();
    void followRoster();
    void followShowsHidden();

    SidebarModels m_models;
    bool m_rail = false;
    double m_width = 320;
    SidebarHead* m_head;
    QWidget* m_railHead;
    QWidget* m_selectionStrip;
    SelectionBar* m_selectionBar;
    SelectionBar* m_railSelectionBar;
    RosterLine* m_line;
    RosterCard* m_card;
    QWidget* m_railSymbol;
    AgentList* m_list;
    SidebarFoot* m_foot;
    SidebarFoot* m_railFoot;
    CancelToken m_retry;
    QPointer<HiddenAgentsLayer> m_hiddenSheet;
};

// The strip over the sidebar's trailing edge that resizes, collapses and
// expands it: 12 points wide, reaching 7 back over the sidebar.
class SidebarResizeEdge final : public QWidget {
    Q_OBJECT

public:
    SidebarResizeEdge(SidebarLayout& layout, Theme& theme, QWidget* parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void drag(QMouseEvent* event);
    SidebarLayout& m_layout;
    Theme& m_theme;
};

} // namespace pelmar
