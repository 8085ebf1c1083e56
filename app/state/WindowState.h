#pragma once

#include "core/base/FileSource.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <optional>

class QSettings;

namespace pelmar {

class AgentRoster;
class AppStore;
class OpenChats;
struct OverlayFlags;

// A file staged in a composer before sending.
struct StagedFile {
    QString id;
    QString name;
    // Held (a pasted picture), or on disk and read only as it is sent.
    FileSource data;
    bool operator==(const StagedFile&) const = default;
};

// A question about an agent's cloud computer that waits to be asked.
struct ComputerAsk {
    enum class Kind { recover, update };
    Kind kind = Kind::update;
    bool fromSidebar = false; // recover only
    bool operator==(const ComputerAsk&) const = default;
};

// The main window's state: the chat it shows (kept across launches), a
// message waiting to be scrolled to, files handed from the new-chat pane to
// a chat, the count of chats opened at the user's request, the network chart
// flag, the open computer view and a pending computer question.
//
// Setters notify only on a real change. Choosing a chat always goes through
// `select`.
class WindowState final : public QObject {
    Q_OBJECT

public:
    struct Reveal {
        QString agentId;
        QString entryId;
        qint64 count = 0;
        bool operator==(const Reveal&) const = default;
    };
    struct ComputerOpen {
        QString agentId;
        std::optional<QString> helper;
        bool operator==(const ComputerOpen&) const = default;
    };

    static inline const QString selectedKey = QStringLiteral("pelmar.window.selectedAgent");

    // Reads the selected agent from `settings`; `flags` gets the computer
    // view's open state on every write of `computer`.
    WindowState(QSettings& settings, OverlayFlags& flags, QObject* parent = nullptr);

    const std::optional<QString>& selected() const { return m_selected; }
    // Stores the value and writes it to the settings, changed or not.
    void setSelected(const std::optional<QString>& id);
    const std::optional<Reveal>& pendingReveal() const { return m_pendingReveal; }
    void setPendingReveal(const std::optional<Reveal>& reveal);
    const QHash<QString, QList<StagedFile>>& handoffFiles() const { return m_handoffFiles; }
    void setHandoffFiles(const QHash<QString, QList<StagedFile>>& files);
    qint64 opened() const { return m_opened; }
    void setOpened(qint64 opened);
    // Adds one to `opened`: a chat was opened at the user's request.
    void countOpened() { setOpened(m_opened + 1); }
    bool orgChart() const { return m_orgChart; }
    void setOrgChart(bool shown);
    const std::optional<ComputerOpen>& computer() const { return m_computer; }
    void setComputer(const std::optional<ComputerOpen>& computer);
    const std::optional<ComputerAsk>& computerAsk() const { return m_computerAsk; }
    void setComputerAsk(const std::optional<ComputerAsk>& ask);

    // Shows the agent's chat: closes the chart and the computer view, keeps
    // the choice, tells the store and opens the chat there (not awaited).
    void select(const QString& agentId, OpenChats& chats);
    // The same, for a caller that holds the whole store (and may not see
    // that it is also the open chats).
    void select(const QString& agentId, AppStore& store);
    // Scrolls the agent's chat to an entry, selecting the chat first.
    void reveal(const QString& entryId, const QString& agentId, AppStore& store);
    // Closes the computer view and hands the keyboard back to the composer.
    void closeComputer();
    // Shows the next (+1) or previous (−1) helper screen of the open computer.
    void cycleHelper(int step, AppStore& store);
    // Keeps the selection inside the roster, given the agents the sidebar
    // shows in its order.
    void syncSelection(const QStringList& shownIds, const AgentRoster& roster, OpenChats& chats);

Q_SIGNALS:
    void selectedChanged();
    void pendingRevealChanged();
    void handoffFilesChanged();
    void openedChanged();
    void orgChartChanged();
    void computerChanged();
    void computerAskChanged();
    // The composer of the shown chat should take the keyboard again.
    void composerFocus();

private:
    QSettings& m_settings;
    OverlayFlags& m_flags;
    std::optional<QString> m_selected;
    std::optional<Reveal> m_pendingReveal;
    QHash<QString, QList<StagedFile>> m_handoffFiles;
    qint64 m_opened = 0;
    bool m_orgChart = false;
    std::optional<ComputerOpen> m_computer;
    std::optional<ComputerAsk> m_computerAsk;
};

} // namespace pelmar
