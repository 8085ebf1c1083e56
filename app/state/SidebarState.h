#pragma once

#include "core/sidebar/SidebarSection.h"
#include "core/sidebar/SidebarShown.h"

#include <QObject>
#include <QSet>
#include <QStringList>

#include <functional>
#include <optional>

class QMessageBox;
class QMimeData;
class QSettings;
class QWidget;

namespace pelmar {

class AgentRoster;
class AppStore;
class OpenChats;
class SidebarStore;
class Sleeper;
class WindowState;

// The sidebar's state of the moment: the multiple selection, the names
// being edited, the folded sections (kept across launches), the hidden
// agents sheet, the Ctrl+Tab cycle through the listed agents and the item
// being dragged. Setters notify only on a real change.
class SidebarState final : public QObject {
    Q_OBJECT

public:
    // A Ctrl+Tab cycle in progress: the agent it would open and the order it
    // steps through.
    struct Cycle {
        QString next;
        QStringList order;
        bool operator==(const Cycle&) const = default;
    };

    // The sidebar item being dragged: a row, a pin tile or a section header.
    struct Dragged {
        enum class Kind { agent, pin, section };
        Kind kind = Kind::agent;
        QString id;
        bool operator==(const Dragged&) const = default;
    };

    static inline const QString foldedKey = QStringLiteral("pelmar.sidebar.foldedSections");
    // The drag type of sidebar items: the application's id followed by
    // ".sidebar-item". Only the sidebar's own drop areas take it.
    static inline const QString itemType = QStringLiteral("ai.pelmar.Pelmar.sidebar-item");

    // The drag watchdog waits on the system's time.
    explicit SidebarState(QSettings& settings, QObject* parent = nullptr);
    SidebarState(QSettings& settings, Sleeper& sleeper, QObject* parent = nullptr);

    const SidebarSelection& selection() const { return m_selection; }
    void setSelection(const SidebarSelection& selection);
    const std::optional<QString>& renamingAgent() const { return m_renamingAgent; }
    void setRenamingAgent(const std::optional<QString>& id);
    const std::optional<QString>& renamingSection() const { return m_renamingSection; }
    void setRenamingSection(const std::optional<QString>& id);
    // The folded section ids; every assignment is written, sorted.
    const QSet<QString>& foldedSections() const { return m_folded; }
    void setFoldedSections(const QSet<QString>& ids);
    bool showsHidden() const { return m_showsHidden; }
    void setShowsHidden(bool shown);
    const std::optional<Cycle>& cycle() const { return m_cycle; }
    void setCycle(const std::optional<Cycle>& cycle);
    const std::optional<Dragged>& dragging() const { return m_dragging; }
    void setDragging(const std::optional<Dragged>& item);

    // The listed agents' ids as the sidebar shows them (pins first, folded
    // sections left out): the Ctrl+Tab order.
    QStringList shownSections(const AgentRoster& roster, const SidebarStore& sections) const;
    // Moves the cycle's marker `step` places on, starting a cycle over
    // `order` from `current` when none runs; fewer than two ids clear it.
    void advanceCycle(int step, const QStringList& order, const std::optional<QString>& current);
    // Asks before deleting the roster agents among `ids` (nothing when none
    // is in the roster), then deletes them: on success only the ids still in
    // the roster stay picked; a failure is told in a second alert and leaves
    // the picked ids as they were. The alert is window-modal on the active
    // window, else on `window`, else application-modal; Escape cancels.
    QMessageBox* confirmDelete(const QStringList& ids, AppStore& store, QWidget* window = nullptr);
    // Asks before deleting a section; its agents move to Unassigned.
    static QMessageBox* confirmDeleteSection(const QString& sectionId, const QString& name, AppStore& store,
                                             QWidget* window = nullptr);

    // A click on an agent's row or tile. Ctrl toggles it in the multiple
    // selection, Shift extends the selection to it over the shown order
    // (both leave the keyboard focus nowhere); a plain click empties the
    // selection with the agent as anchor, opens its chat and counts it as
    // opened, even when that chat is open already.
    void click(const QString& agentId, const AgentRoster& roster, const SidebarStore& sections, OpenChats& chats,
               WindowState& window, Qt::KeyboardModifiers modifiers);
    // Folds an open section or opens a folded one, and keeps the set.
    void toggleFolded(const QString& sectionId);
    void saveFolded();
    // A drag of `item` starts. Drops clear `dragging`; a drag that ends
    // without one is cleared about half a second after the buttons are up.
    void beginDrag(const Dragged& item);
    // Renames a section to the trimmed name; an empty name changes nothing.
    void renameSection(const QString& sectionId, const QString& name, SidebarStore& sections);
    // Puts the agents into a new section at the top and starts its rename,
    // unfolded, with the multiple selection emptied; nothing while the
    // sections are not loaded.
    void newSection(const QStringList& agentIds, AppStore& store);
    // The stored sections without the Unassigned one (none while the
    // sections are not loaded).
    static QList<SidebarSection> movableSections(const AppStore& store);
    // Moves a section one place up or down among the movable ones; nothing
    // at either end.
    static void moveSection(const QString& sectionId, bool up, AppStore& store);
    // The section edit that moves agents into a section.
    static std::function<QList<SidebarSection>(const QList<SidebarSection>&)> moveAgents(const QStringList& agentIds,
                                                                                       const QString& sectionId);

    // The agent actions of the menus. They start the store's work and
    // return; failures reach the user through the store's problem.
    static void setPinned(const QString& agentId, bool pinned, SidebarStore& sections);
    static void setUnread(const QString& agentId, bool unread, AppStore& store);
    // Hides the one agent and empties the multiple selection at once.
    void hide(const QString& agentId, AppStore& store);
    static void unhide(const QString& agentId, AppStore& store);
    // Opens the copy's chat once the store has made it.
    static void duplicate(const QString& agentId, AppStore& store, WindowState& window);

    // The data of a drag of an item: its id's UTF-8 bytes as `itemType`.
    static QMimeData* itemData(const QString& id);

    // Whether a mouse button is down; the drag watchdog asks it (tests
    // replace it).
    std::function<bool()> buttonsDown;

Q_SIGNALS:
    void selectionChanged();
    void renamingChanged();
    void foldedSectionsChanged();
    void showsHiddenChanged();
    void cycleChanged();
    void draggingChanged();
    // The delete confirmation for these roster agents is up.
    void deleteRequested(const QStringList& ids);

private:
    QSettings& m_settings;
    Sleeper& m_sleeper;
    SidebarSelection m_selection;
    std::optional<QString> m_renamingAgent;
    std::optional<QString> m_renamingSection;
    QSet<QString> m_folded;
    bool m_showsHidden = false;
    std::optional<Cycle> m_cycle;
    std::optional<Dragged> m_dragging;
};

} // namespace pelmar
