#pragma once

#include "app/shell/ColumnWidths.h"

#include <QPointer>
#include <QWidget>

#include <array>
#include <optional>

class QVariantAnimation;

namespace pelmar {

class AppContext;
class KeyWatcher;

// The signed-in window: the sidebar, the centre column (a chat, the
// new-chat pane, the network chart, a chat being created, or an empty
// area) and the side pane, with the window's full-window layers stacked
// over them. It ties the window's states to one another (what opens closes
// what must not stay open beside it), keeps the store watching the selected
// agent's computer, and carries the window's keyboard.
class MainScreen : public QWidget {
    Q_OBJECT

public:
    // The full-window layers, bottom to top.
    enum class Layer {
        viewer,
        computer,
        settings,
        plugins,
        search,
        // The setting-up cover while the first roster is on its way.
        cover,
        computerDialogs,
        computerPills,
    };
    static constexpr int layerCount = 8;
    // How long the side pane takes to open or close.
    static constexpr int paneAnimationMs = 240;

    explicit MainScreen(AppContext& context, QWidget* parent = nullptr);
    ~MainScreen() override;

    ColumnWidths widths() const;
    // What the centre shows now (for tests and the gallery).
    enum class Centre { newChat, orgChart, creating, chat, empty };
    Centre centre() const;

    // A layer's widget, laid over the whole screen in its place; it hides
    // itself while closed.
    void setLayer(Layer layer, QWidget* widget);
    QWidget* layer(Layer layer) const;
    bool coverShown() const;

    // The agent whose computer this window watches.
    const std::optional<QString>& watching() const { return m_watching; }
    // The selected agent when it is a roster agent and no group.
    std::optional<QString> watchedAgent() const;

    QWidget* sidebarColumn() const { return m_sidebar; }
    QWidget* centreColumn() const { return m_centre; }
    QWidget* paneColumn() const { return m_pane; }
    KeyWatcher* keyWatcher() const { return m_keys; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void layoutColumns();
    void followWidths();
    void followPaneWidth(const ColumnWidths& now);
    void refreshCentre();
    void refreshCover();
    void closeTransientEditors(bool closeComputer);
    void followWatchedAgent();
    void tearDown();

    AppContext& m_context;
    QWidget* m_sidebar = nullptr;
    QWidget* m_centre = nullptr;
    QWidget* m_centreContent = nullptr;
    Centre m_centreKind = Centre::empty;
    std::optional<QString> m_centreAgent;
    QWidget* m_pane = nullptr;
    QWidget* m_resizeEdge = nullptr;
    std::array<QPointer<QWidget>, layerCount> m_layers;
    KeyWatcher* m_keys = nullptr;
    std::optional<QString> m_watching;
    bool m_shownOnce = false;
    bool m_tornDown = false;
    // The sidebar's width while the rail animates.
    double m_shownSidebar = -1;
    bool m_rail = false;
    QVariantAnimation* m_railAnimation = nullptr;
    // The pane column's width while it opens or closes.
    double m_shownPane = -1;
    QVariantAnimation* m_paneAnimation = nullptr;
};

} // namespace pelmar
