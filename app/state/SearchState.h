#pragma once

#include "core/agents/Agent.h"
#include "core/search/Jump.h"
#include "core/search/Search.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <qcorotask.h>

#include <optional>

class QKeyEvent;
class QSettings;

namespace pelmar {

class AppStore;
class PaneState;
class PluginsState;
class SettingsState;
class SidebarLayout;
class SidebarState;
class Sleeper;
class Theme;
class WindowState;
struct OverlayFlags;

// The search and command palette's one model: what is typed, the chosen
// scope and row, the service's answers and flags, and what choosing a row
// or a command does. Its open flag is mirrored into the window's overlay
// flags on every write. Setters notify only on a change, except those of
// the two answers, which notify on every assignment.
class SearchState final : public QObject {
    Q_OBJECT

public:
    // The service's answer to one of the palette's searches.
    template <typename Hits>
    struct HostAnswer {
        // Asked even for an empty query (the file search is).
        bool blankAsked = false;
        // The trimmed query whose hits `results` holds.
        QString answered;
        Hits results;
        Jump::Status status = Jump::Status::Empty;
        // Bumped by every search; an answer is kept only while its
        // generation is current.
        qint64 generation = 0;
    };
    using MessageAnswer = HostAnswer<Jump::MessageHits>;
    using FileAnswer = HostAnswer<QList<FileHit>>;

    // What the palette shows, built afresh on every call of `listing`.
    struct Listing {
        QList<Jump::Row> rows;
        // Every roster agent by id (the first wins when an id repeats), and
        // the roster itself, which draws a group's member marks.
        QHash<QString, Agent> agentsById;
        QList<Agent> roster;
        QList<SearchTab> tabs;
        // The tab in effect: the chosen one when offered, else All.
        SearchTab tab = SearchTab::All;
        Jump::Settled settled = Jump::Settled::Settled;
        // The query holds at least one search word.
        bool filtered = false;
    };

    SearchState(OverlayFlags& flags, QSettings& settings, Sleeper& sleeper, QObject* parent = nullptr);
    ~SearchState() override;

    // The window's models the commands and rows open; each is held weakly
    // and a step that needs a gone one is skipped.
    void setPane(PaneState* pane);
    void setWindow(WindowState* window);
    void setLayout(SidebarLayout* layout);
    void setSettings(SettingsState* settings);
    void setPlugins(PluginsState* plugins);
    // Stores the theme commands' choice and fades the windows over to it.
    void setTheme(Theme* theme);

    bool isOpen() const { return m_open; }
    void setOpen(bool open);
    const QString& query() const { return m_query; }
    void setQuery(const QString& query);
    SearchTab tab() const { return m_tab; }
    void setTab(SearchTab tab);
    int highlight() const { return m_highlight; }
    void setHighlight(int highlight);
    qint64 keyMoves() const { return m_keyMoves; }
    // Ctrl is held while the palette is open (the key caps show).
    bool modifierHeld() const { return m_modifierHeld; }
    void setModifierHeld(bool held);
    qint64 focus() const { return m_focus; }
    bool globalSearch() const { return m_globalSearch; }
    void setGlobalSearch(bool on);
    bool orgChart() const { return m_orgChart; }
    void setOrgChart(bool offered);
    bool hasChannels() const { return m_hasChannels; }
    void setHasChannels(bool has);
    const MessageAnswer& messages() const { return m_messages; }
    void setMessages(MessageAnswer answer);
    const FileAnswer& files() const { return m_files; }
    void setFiles(FileAnswer answer);
    const QList<RoutineHit>& routines() const { return m_routines; }
    void setRoutines(const QList<RoutineHit>& routines);
    Jump::Status routinesStatus() const { return m_routinesStatus; }
    void setRoutinesStatus(Jump::Status status);

    // Shows the palette fresh and starts reading the service's flags.
    void open(AppStore& store, WindowState& window);
    // Hides the palette, hands the keyboard back to the composer unless
    // another overlay covers the window, and drops the answers.
    void close();
    void toggle(AppStore& store, WindowState& window);
    // The palette's own keys while it is open; whether the key was taken.
    bool handleKey(const QKeyEvent& event, AppStore& store, WindowState& window, SidebarState& sidebar);
    // Whether `handleKey` takes the key, without doing anything: asked
    // before the key's press comes, to keep it from the menus' shortcuts.
    bool takesKey(const QKeyEvent& event) const;
    // After every change of the query: back to the first row, then a search.
    void queryChanged(AppStore& store);
    void chooseTab(SearchTab tab);

    // Performs a palette command by its id, as picking it does.
    // "org-chart" and "computer-update" are other names of "view:org-chart"
    // and "update:computer"; an unknown id does nothing.
    void runCommand(const QString& id, SidebarState& sidebar);
    // Acts on a chosen row and closes the palette.
    void openRow(const Jump::Row& row, AppStore& store, WindowState& window, SidebarState& sidebar);

    // The flags, the first search and the routines of one opening.
    QCoro::Task<> loadFlags(AppStore& store, std::optional<QString> selectedAgent);
    // Asks the service for message and file hits once the query has rested
    // for 150 ms.
    void search(const QString& query, AppStore& store);
    Listing listing(const AppStore& store, const WindowState& window) const;

    // The theme the theme commands mark: the stored choice, else "system".
    QString currentTheme() const;

Q_SIGNALS:
    void isOpenChanged();
    void queryTextChanged();
    void tabChanged();
    void highlightChanged();
    void keyMovesChanged();
    void modifierHeldChanged();
    void focusChanged();
    void globalSearchChanged();
    void orgChartChanged();
    void hasChannelsChanged();
    void messagesChanged();
    void filesChanged();
    void routinesChanged();
    void routinesStatusChanged();

private:
    static QCoro::Task<> searchTask(QPointer<SearchState> self, QPointer<AppStore> store, QString trimmed,
                                    qint64 messageGeneration, qint64 fileGeneration, qint64 opening);
    static QCoro::Task<> loadFlagsTask(QPointer<SearchState> self, QPointer<AppStore> store,
                                       std::optional<QString> selectedAgent, qint64 opening);
    void bumpKeyMoves();
    void closeCovering();
    const QStringList& linksOf(const AppStore& store, const QString& chatId) const;
    Jump::MessageHits rosterMessages(const QHash<QString, Agent>& agentsById) const;

    OverlayFlags& m_flags;
    QSettings& m_store;
    Sleeper& m_sleeper;
    QPointer<PaneState> m_pane;
    QPointer<WindowState> m_window;
    QPointer<SidebarLayout> m_layout;
    QPointer<SettingsState> m_settings;
    QPointer<PluginsState> m_plugins;
    QPointer<Theme> m_theme;

    bool m_open = false;
    QString m_query;
    SearchTab m_tab = SearchTab::All;
    int m_highlight = 0;
    qint64 m_keyMoves = 0;
    bool m_modifierHeld = false;
    qint64 m_focus = 0;
    bool m_globalSearch = true;
    bool m_orgChart = false;
    bool m_hasChannels = false;
    MessageAnswer m_messages{false, {}, {}, Jump::Status::Empty, 0};
    FileAnswer m_files{true, {}, {}, Jump::Status::Empty, 0};
    QList<RoutineHit> m_routines;
    Jump::Status m_routinesStatus = Jump::Status::Empty;
    // Counts openings, so a task of an earlier opening never writes into a
    // later one (the answers' generations start again at every close).
    qint64 m_opening = 0;

    // The selected chat's links, until its transcript changes.
    mutable QPointer<const AppStore> m_linksFrom;
    mutable QMetaObject::Connection m_linksWatch;
    mutable std::optional<QString> m_linksChat;
    mutable QStringList m_links;
    // The message answer without hits of agents gone from the roster.
    mutable qint64 m_keptGeneration = -1;
    mutable qint64 m_keptOpening = -1;
    mutable QList<qsizetype> m_keptIndexes;
    mutable Jump::MessageHits m_kept;
};

} // namespace pelmar
