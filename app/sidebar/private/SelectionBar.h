#pragma once

#include "app/sidebar/SidebarMenus.h"
#include "app/ui/Controls.h"

#include <QWidget>

class QBoxLayout;
class QMenu;

namespace pelmar {

class AppStore;
class SidebarState;
class Theme;

// A bar symbol: 12 points in the quiet ink, centred in 24 × 24, over the
// highlight grey while hovered; a button with the hand cursor. `label` is
// its tooltip and accessible name.
class BarIcon final : public HandButton {
    Q_OBJECT

public:
    BarIcon(Theme& theme, QString symbol, QWidget* parent = nullptr);

    const QString& symbol() const { return m_symbol; }
    void setLabel(const QString& label);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    Theme& m_theme;
    QString m_symbol;
    bool m_hovering = false;
};

// Acts on the picked agents at once while the multiple selection holds
// any: moves them to a section (pinned ones stay), deletes them after the
// confirmation, or clears the selection. A row in the full sidebar; in the
// rail a column without the move menu.
class SelectionBar final : public QWidget {
    Q_OBJECT

public:
    SelectionBar(AppStore& store, Theme& theme, SidebarState& sidebar, bool rail, QWidget* parent = nullptr);

    bool rail() const { return m_rail; }
    void setRail(bool rail);

    // The picked ids, and those of them that are not pinned.
    QStringList picked() const;
    QStringList movable() const;
    // The move menu's items now.
    QList<SidebarMenuItem> moveItems() const;
    // The buttons (the move button is hidden while there is no menu).
    BarIcon* moveButton() const { return m_move; }
    BarIcon* trashButton() const { return m_trash; }
    BarIcon* clearButton() const { return m_clear; }
    // Opens the move menu under its button; deleted once closed.
    QMenu* openMoveMenu();

private:
    void refresh();
    void runMove(const SidebarMenuItem& item);

    AppStore& m_store;
    Theme& m_theme;
    SidebarState& m_sidebar;
    bool m_rail;
    QBoxLayout* m_layout;
    BarIcon* m_move;
    BarIcon* m_trash;
    BarIcon* m_clear;
};

} // namespace pelmar
