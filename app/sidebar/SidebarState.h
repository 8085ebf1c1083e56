#pragma once

#include "core/sidebar/SidebarShown.h"

#include <QObject>
#include <QSet>
#include <QStringList>

#include <optional>

class QSettings;

namespace pelmar {

class AppStore;

// The sidebar's state of the moment: the multiple selection, the names
// being edited, the folded sections (kept across launches) and the
// Ctrl+Tab cycle through the listed agents.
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

    static inline const QString foldedKey = QStringLiteral("pelmar.sidebar.foldedSections");

    explicit SidebarState(QSettings& settings, QObject* parent = nullptr);

    const SidebarSelection& selection() const { return m_selection; }
    void setSelection(const SidebarSelection& selection);
    const std::optional<QString>& renamingAgent() const { return m_renamingAgent; }
    void setRenamingAgent(const std::optional<QString>& id);
    const std::optional<QString>& renamingSection() const { return m_renamingSection; }
    void setRenamingSection(const std::optional<QString>& id);
    const QSet<QString>& foldedSections() const { return m_folded; }
    void setFoldedSections(const QSet<QString>& ids);
    const std::optional<Cycle>& cycle() const { return m_cycle; }
    void setCycle(const std::optional<Cycle>& cycle);

    // The listed agents' ids as the sidebar shows them (pins first, folded
    // sections left out): the Ctrl+Tab order.
    QStringList shownSections(const AppStore& store) const;
    // Moves the cycle's marker `step` places on, starting a cycle over
    // `order` from `current` when none runs; fewer than two ids clear it.
    void advanceCycle(int step, const QStringList& order, const std::optional<QString>& current);
    // Asks before deleting the roster agents among `ids`, then deletes them.
    void confirmDelete(const QStringList& ids, AppStore& store);

Q_SIGNALS:
    void selectionChanged();
    void renamingChanged();
    void foldedSectionsChanged();
    void cycleChanged();
    // The delete confirmation for these roster agents is to be shown.
    void deleteRequested(const QStringList& ids);

private:
    QSettings& m_settings;
    SidebarSelection m_selection;
    std::optional<QString> m_renamingAgent;
    std::optional<QString> m_renamingSection;
    QSet<QString> m_folded;
    std::optional<Cycle> m_cycle;
};

} // namespace pelmar
