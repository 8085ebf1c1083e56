#pragma once

#include "core/account/Account.h"
#include "core/onboarding/FirstRunStore.h"
#include "core/routines/RoutineStore.h"
#include "core/store/StoreValues.h"
#include "core/wire/JSON.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

#include <qcorotask.h>

class QSettings;

namespace pelmar {

class AgentBackend;
class Clock;
class RebuildDriver;
class SavedChats;
class Sleeper;
struct AgentFace;
struct BackendEvent;
struct CallState;
struct ChatRow;
struct CloudAgentInfo;
struct ComputerBook;
struct Entry;
struct LocalAsk;
struct RunFlags;
struct SidebarSection;
struct TrayList;
struct AppStorePrivate;

namespace Mentions {
struct AgentName;
}

// The one store of what the windows show of the service: the roster, each
// chat's lines, rows and threads, the outbox, the account, pins, trays and
// the local state of agents' cards. The session creates it once, connects it
// to a backend after sign-in and resets it at sign-out; the views read it and
// nearly every user action is one of its operations.
//
// Main thread only: every read, every mutation and every continuation of its
// coroutines happens there (each re-checks the store after every await).
// Changes are announced once, after the state is consistent:
// - scalar state through its property's NOTIFY signal, only on a real change;
// - keyed state by key (`agentChanged(id)`, `rowsChanged(chatId, change)`…);
// - and, per applied batch of service events (and per turn of the event loop
//   for everything else), one `changed(flags)` naming the areas touched.
//
// The implementation is split by concern: AppStore.cpp (state and setters),
// AppStoreConnect.cpp, AppStoreEvents.cpp, AppStoreRoster.cpp,
// AppStoreTranscripts.cpp, AppStoreRows.cpp (with the layout seam in
// ChatLayout.cpp), AppStoreOutbox.cpp, AppStoreUploads.cpp,
// AppStoreSettings.cpp (host settings, pins, trays), AppStoreAgentActions.cpp,
// AppStoreChats.cpp (opening, reading, paging, drafts, apps, lookups) and
// AppStoreHooks.cpp (what the service-call and search subsystems fill in).
// The user-action and service-call engineers add their own files and the
// marked sections below.
class AppStore final : public RoutineStore, public FirstRunStore {
    Q_OBJECT
    Q_PROPERTY(bool isLive READ isLive NOTIFY isLiveChanged)
    Q_PROPERTY(bool isAsleep READ isAsleep NOTIFY isAsleepChanged)
    Q_PROPERTY(bool isDown READ isDown NOTIFY isDownChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(std::optional<pelmar::Account> account READ account WRITE setAccount NOTIFY accountChanged)
    Q_PROPERTY(bool accessBlocked READ accessBlocked NOTIFY accessBlockedChanged)
    Q_PROPERTY(bool hasReachedBox READ hasReachedBox NOTIFY hasReachedBoxChanged)
    Q_PROPERTY(std::optional<QString> problem READ problem WRITE setProblem NOTIFY problemChanged)
    Q_PROPERTY(bool rosterFailed READ rosterFailed NOTIFY rosterFailedChanged)
    Q_PROPERTY(bool rosterRetrying READ rosterRetrying NOTIFY rosterRetryingChanged)
    Q_PROPERTY(bool showingSaved READ showingSaved NOTIFY showingSavedChanged)
    Q_PROPERTY(bool hasAgents READ hasAgents NOTIFY hasAgentsChanged)
    Q_PROPERTY(bool hasHidden READ hasHidden NOTIFY hasHiddenChanged)
    Q_PROPERTY(bool waitingToSend READ waitingToSend NOTIFY waitingToSendChanged)
    Q_PROPERTY(bool hasBackend READ hasBackend NOTIFY backendChanged)
    Q_PROPERTY(std::optional<QString> openChat READ openChat WRITE setOpenChat NOTIFY openChatChanged)
    Q_PROPERTY(std::optional<QString> windowSelection READ windowSelection WRITE setWindowSelection NOTIFY
                   windowSelectionChanged)
    Q_PROPERTY(bool sendingPaused READ sendingPaused NOTIFY sendingPausedChanged)
    Q_PROPERTY(QStringList pinnedIds READ pinnedIds NOTIFY pinnedIdsChanged)
    Q_PROPERTY(QSet<QString> groupIds READ groupIds NOTIFY groupIdsChanged)

public:
    // What the store runs on. Without settings it uses the application's
    // QSettings; without a clock and sleeper, the system's.
    struct Setup {
        QSettings* settings = nullptr;
        const Clock* clock = nullptr;
        Sleeper* sleeper = nullptr;
    };

    // Reads the unsent drafts of the last run once.
    explicit AppStore(Setup setup, QObject* parent = nullptr);
    AppStore() : AppStore(Setup{}) {}
    ~AppStore() override;

    // --- Life cycle ---------------------------------------------------------

    // Resets the store (ending the old engine's call only for a new backend
    // instance), keeps the account, takes the backend and starts, in order:
    // the cached paint, `onListShown` once, the server copy of the chat list,
    // the event listener, the rebuild driver, the language and tray tasks;
    // then awaits the first roster, pins and host settings.
    QCoro::Task<> connect(std::shared_ptr<AgentBackend> backend, std::function<void()> onListShown = {});
    // Clears the state of one connection; `full` also ends the voice call.
    void reset(bool full);
    // Sign-out: a full reset.
    void resetAll() { reset(true); }
    // Forgets the kept gateway connection (live backend) and reads the
    // roster again.
    QCoro::Task<> retryRoster();
    // Applies one event of the service.
    void apply(const BackendEvent& event);
    // Applies events as one batch, as the listener does with everything
    // queued: rows rebuilt at once are rebuilt once per chat at the end, and
    // one `changed` follows.
    void applyBatch(const QList<BackendEvent>& events);
    // The event stream went down (true) or came back: chats with queued
    // messages hand them to the server, or every chat sends again.
    void setDown(bool down);

    // The voice call of the backend's engine without its audio levels, and
    // the levels alone (they change many times a second).
    const std::optional<CallState>& call() const;
    const QList<double>& callLevels() const;
    // Takes the engine's state numbered `sequence`, unless a state with a
    // higher number is already held (states from several threads may come
    // out of order); without a number the held one is forgotten.
    void applyCallState(const std::optional<CallState>& state, std::optional<quint64> sequence = std::nullopt);

    // --- Scalar state -------------------------------------------------------

    bool isLive() const;
    bool isAsleep() const;
    bool isDown() const;
    bool isLoading() const;
    const std::optional<Account>& account() const;
    void setAccount(const std::optional<Account>& account);
    // Renames the signed-in account; nothing without one.
    void setAccountName(const QString& name) override;
    // What the first run keeps for this connection; a reset starts afresh
    // (its waiters learn that the state went away).
    FirstRunState& firstRun() override;
    bool accessBlocked() const;
    bool hasReachedBox() const;
    const std::optional<QString>& problem() const;
    void setProblem(const std::optional<QString>& problem);
    // The banner text: none without a problem, else the problem in plain
    // words ("Pelmar isn’t available at the moment. Try again in a little
    // while." for a technical one).
    std::optional<QString> problemWords() const;
    bool rosterFailed() const;
    bool rosterRetrying() const;
    bool showingSaved() const;
    bool hasAgents() const;
    bool hasHidden() const;
    bool waitingToSend() const;
    bool hasBackend() const;
    std::shared_ptr<AgentBackend> backend() const override;
    const std::optional<QString>& openChat() const;
    void setOpenChat(const std::optional<QString>& chatId);
    const std::optional<QString>& windowSelection() const;
    void setWindowSelection(const std::optional<QString>& chatId);
    // The window is in front; going to the back writes the chat cache.
    bool isForeground() const;
    void setForeground(bool foreground);
    const std::optional<CanceledDraft>& canceledDraft() const;
    const std::optional<ComposerNotice>& composerNotice() const;
    void clearComposerNotice();
    // Posts a notice under a chat's composer for `seconds`.
    void postComposerNotice(const QString& agentId, const QString& text, double seconds);

    // Platform hooks and switches, set by the session before connecting.
    std::function<void(const RosterNews&)> rosterNews;
    std::function<void(const QString& chatId)> promptSent;
    void setReportsRosterFailure(bool on);
    void setFollowsRebuild(bool on);
    void setReadsServerCopy(bool on);
    void setStartsDiskSaver(bool on);
    bool followsRebuild() const;
    bool readsServerCopy() const override;
    // The on-disk chat cache; none by default.
    void setSaved(std::shared_ptr<SavedChats> saved);
    const std::shared_ptr<SavedChats>& saved() const;

    // --- Roster -------------------------------------------------------------

    // Most recent activity first.
    const QList<Agent>& agents() const;
    QStringList agentIds() const override;
    // The first agent with the id, or nullptr; valid until the roster changes.
    const Agent* agent(const QString& id) const;
    qsizetype agentIndex(const QString& id) const;
    QList<Agent> members(const Agent& group) const;
    QList<Agent> pinnedAgents() const;
    QList<Agent> unpinnedAgents() const;
    QList<Agent> hiddenAgents() const;
    const QList<Mentions::AgentName>& mentionNames() const;
    QSet<QString> groupIds() const;
    // Re-derives the mention names, group ids and the has-agents and
    // has-hidden flags from the roster.
    void refreshRosterFacts();
    // Reads the roster; a failure sets `rosterFailed` (and the banner when
    // reported). Only the newest of overlapping reads is applied.
    QCoro::Task<> refreshRoster() override;
    // The rebuild driver's hard-lock hook: releases a roster held back
    // during the lock.
    void hardLockChanged(bool locked);

    // --- Transcripts --------------------------------------------------------

    bool hasTranscript(const QString& chatId) const;
    QList<Entry> transcript(const QString& chatId) const;
    qint64 transcriptsVersion() const;
    // Stores a chat's lines and re-derives what depends on them; the rows
    // follow at once, or within 90 ms when `streaming`.
    void setTranscript(const QString& chatId, QList<Entry> entries, bool streaming);
    // Fetches the newest page of a chat and merges it with what is shown.
    QCoro::Task<> fetchTranscript(QString chatId, std::optional<qint64> unreadCount = std::nullopt);
    // A fetched page followed by the kept lines it does not hold that are
    // not older than its newest line.
    static QList<Entry> mergeEntries(const QList<Entry>& fetched, const QList<Entry>& kept);
    // Where the unread divider of `count` unread lines stands.
    static std::optional<double> unreadBoundary(const QList<Entry>& entries, qint64 count);
    std::optional<double> unreadAfter(const QString& chatId) const;
    bool isFetching(const QString& chatId) const;
    bool loadFailed(const QString& chatId) const;
    std::optional<qint64> olderBefore(const QString& chatId) const;
    bool isLoadingOlder(const QString& chatId) const;

    // --- Rows and threads ---------------------------------------------------

    QList<ChatRow> rows(const QString& chatId) const;
    QHash<QString, RunFlags> runFlags(const QString& chatId) const;
    QList<ChatRow> threadRows(const QString& chatId) const;
    std::optional<QString> openThread(const QString& chatId) const;
    void rebuildRows(const QString& chatId);
    void scheduleRows(const QString& chatId);
    void openThread(const QString& rootId, const QString& chatId);
    void closeThread(const QString& chatId);
    std::optional<QString> threadRoot(const QString& replyId, const QString& chatId) const;
    QString threadTitle(const QString& rootId, const QString& chatId) const;
    // The entries the chat shows (main line or open thread), pending ones
    // included: what the find bar searches.
    QList<Entry> entriesWithOutbox(const QString& chatId) const;
    // Full rebuilds of chats above this many entries run on the layout
    // worker; smaller ones inline.
    void setLayoutWorkerThreshold(qsizetype entries);

    // --- Outbox -------------------------------------------------------------

    QList<Outgoing> outbox(const QString& chatId) const;
    // Queues a message and starts sending it; false when nothing was queued
    // (no backend, or no text and no file), so the composer keeps the text.
    // The send itself goes on as its own task.
    bool sendMessage(QString text, QString agentId, QList<OutgoingFile> files = {},
                     std::optional<QString> replyTo = std::nullopt, bool thread = false,
                     std::optional<QString> richText = std::nullopt, std::optional<QString> clientNonce = std::nullopt);
    QCoro::Task<> deliverMessage(QString messageId, QString agentId);
    QCoro::Task<> flushOutbox(QString agentId);
    QCoro::Task<> sendQueued(QString agentId);
    void resumeSending();
    QCoro::Task<> resend(QString messageId, QString agentId);
    // Takes a queued message back into `canceledDraft`; false (with a
    // composer notice) when it is already on its way.
    bool cancelMessage(const QString& messageId, const QString& agentId);
    void discardMessage(const QString& messageId, const QString& agentId);
    void clearCanceledDraft(const std::optional<QUuid>& id);
    void setCanceledDraft(const QString& scope, const QString& text, const QList<OutgoingFile>& files,
                          const std::optional<QString>& richText);
    static QString composerScope(const QString& agentId, const std::optional<QString>& threadRootId);
    static QList<Entry> pendingEntries(const Outgoing& message);
    static QString newClientNonce();
    static QString outboxFileKey(const QString& messageId, qsizetype index);
    void keepSentFile(const QStringList& keys, const QByteArray& data);
    std::optional<SentFile> sentFile(const QString& key) const;

    // --- Host settings, pins, trays -----------------------------------------

    const QStringList& pinnedIds() const;
    const std::optional<QList<SidebarSection>>& sidebarSections() const;
    const TrayList& trayList() const;
    QCoro::Task<> loadPins();
    QCoro::Task<> loadTrays();
    QCoro::Task<> dismissTray(QString trayId, bool removeNow);
    QCoro::Task<> clearTrays();
    QCoro::Task<> setPinned(QString agentId, bool pinned);
    QCoro::Task<> movePin(QString agentId, qsizetype position);
    QCoro::Task<> writePins(QStringList pins, QString failureText);
    QCoro::Task<> refreshPinsIfKept();
    void applyPinnedSetting(const JSON& hostSettings);
    // Tells the service the application's language: the host setting
    // "userLanguage", then the profile's "language". Failures are silent.
    QCoro::Task<> sendUserLanguage(QString code);

    // --- Agent actions ------------------------------------------------------

    // A gateway call on the user's behalf: the answer, or none after setting
    // the banner to the failure text (default "That didn't work"), ": " and
    // the error.
    QCoro::Task<std::optional<JSON>> rpc(QString method, JSON params,
                                         std::optional<QString> failureText = std::nullopt);
    QCoro::Task<> setAgentUnread(QString agentId, bool isUnread);
    QCoro::Task<> setAgentHiddenFromSidebar(QString agentId, bool hidden);
    QCoro::Task<bool> deleteAgents(QStringList ids);
    // Removes the agents and what the store keeps under their ids.
    void forgetAgents(const QStringList& ids);
    QCoro::Task<std::optional<QString>> duplicateAgent(QString agentId);
    // In-place roster patches; nothing for an index outside the roster or a
    // patch that changes nothing.
    void setAgentProfileAt(qsizetype index, const QString& name, const QString& description,
                           const std::optional<QString>& title);
    void setAgentMembersAt(qsizetype index, const QStringList& memberIds);
    void setAgentVoiceAt(qsizetype index, const std::optional<QString>& voiceId);
    void setAgentFaceAt(qsizetype index, const AgentFace& face, const std::optional<QString>& voiceId);

    // --- Opening and reading chats, paging, drafts --------------------------

    QCoro::Task<> enterChat(QString chatId);
    QCoro::Task<> peekChat(QString chatId);
    void leaveChat(const QString& chatId);
    void markChatSeen(const QString& chatId);
    void markRead(const QString& chatId);
    QCoro::Task<> loadOlderLines(QString chatId);
    const QHash<QString, QString>& drafts() const;
    QString draft(const QString& chatId) const;
    // Blank text removes the chat's draft; kept under "pelmar.drafts".
    void saveDraft(const QString& text, const QString& chatId);
    // One connected-apps load shared by every caller while it runs.
    QCoro::Task<> loadApps(bool force);
    QCoro::Task<JSON> agentWorkflows(QString agentId, bool wake);
    QCoro::Task<std::optional<CloudAgentInfo>> cloudAgentInfo(QString codingAgentId);

    // --- Steps, local asks, routines, cards ----------------------------------

    std::optional<QString> step(const QString& agentId) const;
    std::optional<LocalAsk> localAsk(const QString& chatId) const;
    std::optional<QList<Routine>> routines(const QString& agentId) const override;
    // Card answers kept until the lines confirm them (written by the card
    // operations).
    std::optional<QString> pendingAnswer(const QString& entryId) const;
    std::optional<qint64> pressedProduct(const QString& entryId) const;
    std::optional<QString> answeredPurchase(const QString& entryId) const;

    // --- Computers and the rebuild driver -----------------------------------

    const ComputerBook& computer() const;
    RebuildDriver& rebuild() const;
    // Sending is held: the store follows the rebuild driver and an update,
    // reset or recovery holds the computer.
    bool sendingPaused() const;
    // The chat the window shows: the selection, else the open chat.
    std::optional<QString> currentChatId() const;
    std::optional<QString> currentBoxId() const;

    // --- Hooks filled by the service-call subsystem --------------------------
    // Each does the least the store needs until its owner builds it.

    void saveChatsSoon();
    void saveChatsNow();
    void saveRosterSoon();
    void saveLayoutSoon();
    void resetSaving();
    void restoreSavedRoster();
    void restoreSavedLayout();
    void restoreSavedCatalog();
    void restoreSavedLines(const QString& chatId);
    bool savedLinesAreStale(const QString& chatId) const;
    void reconcileSavedChats();
    QCoro::Task<> listAgents() override;
    QCoro::Task<> readServerLines(QString chatId);
    QCoro::Task<> getHostSettings();
    void catchUpComputers();
    void applyComputerEvent(const BackendEvent& event);
    void noteDiskPressure();
    void giveMissingFaces();
    QCoro::Task<> finishGivingFaces();
    QList<Agent> applyPendingFaces(QList<Agent> agents);
    void attachRebuild(const std::shared_ptr<AgentBackend>& backend);
    QCoro::Task<> catchUpMigration(std::shared_ptr<AgentBackend> backend);
    QCoro::Task<> assignVoices();
    QCoro::Task<> refreshApps(bool force);
    QCoro::Task<std::optional<Routine>> createAgentAutomation(QString agentId, JSON spec) override;
    QCoro::Task<bool> updateAgentAutomation(QString agentId, QString routineId, JSON spec) override;
    QCoro::Task<bool> setAgentAutomationEnabled(QString agentId, QString routineId, bool isEnabled) override;
    QCoro::Task<> deleteAgentAutomation(QString agentId, QString routineId) override;
    QCoro::Task<bool> runAgentAutomationNow(QString agentId, QString routineId) override;

    // --- Subsystem 14: card answers, purchases, flights, file reads, apps,
    //     profiles, voices, groups, settings (added here) ---------------------

    // --- Subsystem 15: computers, chat cache, sections, creation, faces,
    //     rebuilds, routines, usage, billing (added here) ---------------------

Q_SIGNALS:
    // One per applied batch of service events, and per event-loop turn of
    // other changes: the areas that changed.
    void changed(pelmar::StoreChanges changes);

    void isLiveChanged();
    void isAsleepChanged();
    void isDownChanged();
    void isLoadingChanged();
    void accountChanged();
    void accessBlockedChanged();
    void hasReachedBoxChanged();
    void problemChanged();
    void rosterFailedChanged();
    void rosterRetryingChanged();
    void showingSavedChanged();
    void hasAgentsChanged();
    void hasHiddenChanged();
    void waitingToSendChanged();
    void backendChanged();
    void openChatChanged();
    void windowSelectionChanged();
    void canceledDraftChanged();
    void composerNoticeChanged();
    void pinnedIdsChanged();
    void sidebarSectionsChanged();
    void trayListChanged();
    void mentionNamesChanged();
    void groupIdsChanged();
    void computerChanged();
    void callChanged();
    void sendingPausedChanged();
    void callLevelsChanged();

    // The roster's order or membership changed.
    void agentsChanged();
    // One agent changed in place.
    void agentChanged(const QString& id);
    void transcriptChanged(const QString& chatId);
    void rowsChanged(const QString& chatId, const pelmar::RowsChange& change);
    void runFlagsChanged(const QString& chatId);
    void threadRowsChanged(const QString& chatId);
    void openThreadChanged(const QString& chatId);
    void draftChanged(const QString& chatId);
    void stepChanged(const QString& agentId);
    void localAskChanged(const QString& chatId);
    // The chat's unread divider moved.
    void unreadChanged(const QString& chatId);
    // Fetching, paging or failed-load state of the chat.
    void chatStateChanged(const QString& chatId);
    void outboxChanged(const QString& chatId);
    // A card's local answer state (pending answer, purchase, product).
    void cardStateChanged(const QString& entryId);

private:
    friend struct AppStorePrivate;
    std::unique_ptr<AppStorePrivate> d;
};

} // namespace pelmar
