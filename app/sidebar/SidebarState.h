#pragma once

#include "core/sidebar/SidebarShown.h"

#include <QObject>
#include <QSet>
#include <QStringList>

#include <functional>
#include <optional>

class QSettings;

namespace pelmar {

class AppStore;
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
    QStringList shownSections(const AppStore& store) const;
    // Moves the cycle's marker `step` places on, starting a cycle over
    // `order` from `current` when none runs; fewer than two ids clear it.
    void advanceCycle(int step, const QStringList& order, const std::optional<QString>& current);
    // Asks before deleting the roster agents among `ids`, then deletes them.
    void confirmDelete(const QStringList& ids, AppStore& store);

    // A click on an agent's row or tile. Ctrl toggles it in the multiple
    // selection, Shift extends the selection to it over the shown order
    // (both leave the keyboard focus nowhere); a plain click empties the
    // selection with the agent as anchor, opens its chat and counts it as
    // opened, even when that chat is open already.
    void click(const QString& agentId, AppStore& store, WindowState& window, Qt::KeyboardModifiers modifiers);
    // Folds an open section or opens a folded one, and keeps the set.
    void toggleFolded(const QString& sectionId);
    void saveFolded();
    // A drag of `item` starts. Drops clear `dragging`; a drag that ends
    // without one is cleared about half a second after the buttons are up.
    void beginDrag(const Dragged& item);
    // Renames a section to the trimmed name; an empty name changes nothing.
    void renameSection(const QString& sectionId, const QString& name, AppStore& store);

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
    // The delete confirmation for these roster agents is to be shown.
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
