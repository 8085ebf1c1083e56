#pragma once

#include "core/account/Account.h"
#include "core/base/Error.h"
#include "core/computer/RebuildLock.h"
#include "core/localexec/LocalPermissionStore.h"
#include "core/onboarding/FirstRunStore.h"
#include "core/requests/PurchaseApproval.h"
#include "core/routines/RoutineStore.h"
#include "core/store/StoreValues.h"
#include "core/store/TypingField.h"
#include "core/transcript/CloudAgentInfo.h"
#include "core/wire/JSON.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>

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
struct AgentDraft;
struct AgentFace;
struct BackendEvent;
struct CallState;
struct ChatRow;
struct LinkHit;

struct ComputerBook;
struct Entry;
struct FlightBookingAnswer;
struct LocalAsk;
struct PluginEntry;
struct RunFlags;
struct ScreenState;
struct SidebarSection;
struct Traveller;
struct TrayList;
struct VoiceChoice;
struct AppStorePrivate;

namespace Mentions {
struct AgentName;
}
namespace RebuildWords {
enum class Availability;
}

struct AgentPointer;
struct ApplePlans;
class FacesCatalogue;
struct BoxStatus;
struct ComputerHelper;
struct RebuildInputs;
struct RebuildSteps;
class UsageLoad;
class ConnectorStore;
struct AppAccounts;
struct AppTool;
struct CatalogApp;
struct ConnectOutcome;
struct ConnectStart;
struct ConnectedApp;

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
class AppStore final : public RoutineStore, public FirstRunStore, public LocalPermissionStore {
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
    // The links written or shared in every chat, newest first, kept until
    // a transcript changes. Built by the search models, beside their readers.
    QList<LinkHit> links();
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
    void keepSentFile(const QStringList& keys, const FileSource& data);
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
    // Blank text removes the chat's draft; kept under "pelmar.drafts". The
    // draft is the store's at once; the settings file gets it after a pause
    // in typing, off this thread (see DraftSaver), when the open chat or
    // the window's selection changes, and when the store goes.
    void saveDraft(const QString& text, const QString& chatId);
    // Writes a draft still waiting for its pause, and waits for the write.
    void flushDrafts();
    // One connected-apps load shared by every caller while it runs.
    QCoro::Task<> loadApps(bool force);
    // What the connect flow's operations take: safe to keep and call after
    // the store is gone (it then has no backend and ignores writes).
    std::shared_ptr<ConnectorStore> connectors();
    std::optional<AppAccounts> appAccounts(const QString& slug) const;
    QCoro::Task<JSON> agentWorkflows(QString agentId, bool wake);
    QCoro::Task<std::optional<CloudAgentInfo>> cloudAgentInfo(QString codingAgentId);
    // The same read telling apart an answer that is no object (`Empty`: the
    // card stops asking) from a failed call (`Failed`: no backend, or the
    // gateway failed).
    QCoro::Task<CloudAgentInfo::Read> cloudAgentRead(QString codingAgentId);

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
    // Each does the least the store needs until its owner builds it; those
    // only the store's own files call are on its private side.

    void saveChatsNow();
    QCoro::Task<> restoreSavedLines(QString chatId);
    bool savedLinesAreStale(const QString& chatId) const;
    QCoro::Task<> listAgents() override;
    QCoro::Task<> readServerLines(QString chatId);
    QCoro::Task<> getHostSettings();
    QCoro::Task<> finishGivingFaces();
    // The shared voice assignment: agent id to voice id.
    QCoro::Task<QHash<QString, QString>> assignVoices();
    QCoro::Task<> refreshApps(bool force);
    QCoro::Task<std::optional<Routine>> createAgentAutomation(QString agentId, JSON spec) override;
    QCoro::Task<bool> updateAgentAutomation(QString agentId, QString routineId, JSON spec) override;
    QCoro::Task<bool> setAgentAutomationEnabled(QString agentId, QString routineId, bool isEnabled) override;
    QCoro::Task<> deleteAgentAutomation(QString agentId, QString routineId) override;
    QCoro::Task<bool> runAgentAutomationNow(QString agentId, QString routineId) override;

    // --- Subsystem 14: card answers, purchases, flights, file reads, apps,
    //     profiles, voices, groups, settings (added here) ---------------------

    // Card answers (AppStoreCards.cpp). Each takes the chat's agent id and
    // the card's entry id; the answered card repaints through
    // `cardStateChanged(entryId)`. A String result is none on success, else
    // the text the card shows under itself.

    // Shows the answer at once (`pendingAnswer`) and sends it; a failure
    // takes it back and names the agent in the banner.
    QCoro::Task<> respondToWidget(QString agentId, QString entryId, QString answer);
    QCoro::Task<> dismissQuestion(QString agentId, QString entryId);
    QCoro::Task<> sendDraft(QString agentId, QString entryId, JSON draft);
    QCoro::Task<> discardDraft(QString agentId, QString entryId);
    // Toggles the user's own reaction at once; a failed call toggles back.
    QCoro::Task<> reactToMessage(QString agentId, QString entryId, QString emoji);
    // The local half of a reaction: false when the chat holds no such entry.
    bool toggleOwnReaction(const QString& emoji, const QString& entryId, const QString& agentId);
    // "approved", "always" or "denied"; "always" first saves the proposed
    // rule and goes out as "approved" when it can't be saved. The accepted
    // resolution (or "expired" for a stale request) is kept in
    // `answeredApproval`. Nothing reaches the banner.
    QCoro::Task<> resolveAutoReviewApproval(QString agentId, QString entryId, QString requestId, QString resolution,
                                            std::optional<QString> proposedRule);
    // Adds the cleaned rule to the auto-review allow list: "always" when it
    // was written, else "approved".
    QCoro::Task<QString> alwaysAllowRule(std::optional<QString> proposedRule);
    QCoro::Task<std::optional<QString>> submitUserForm(QString agentId, QString entryId, JSON values);
    QCoro::Task<> dismissUserForm(QString agentId, QString entryId);
    QCoro::Task<std::optional<QString>> answerCredentialRequest(QString agentId, QString entryId, bool allow);
    // The ids go out only when both are given. The token is forwarded, never
    // kept, and never shown, even in a failure's banner.
    QCoro::Task<std::optional<QString>> connectOnePassword(QString token, QString vaultId, QString vaultName,
                                                           std::optional<QString> accountEmail,
                                                           std::optional<QString> entryId,
                                                           std::optional<QString> agentId);
    QCoro::Task<> dismissOnePasswordConnect(QString agentId, QString entryId);
    // The value is forwarded, never kept, and never shown, even in a
    // failure's banner.
    QCoro::Task<> submitSecret(QString agentId, QString entryId, QString value);
    // The agent's computer screen; throws the backend's error, or "Not signed
    // in." without a backend.
    QCoro::Task<ScreenState> ensureScreen(QString agentId);
    std::optional<QString> answeredApproval(const QString& entryId) const;

    // Purchases and products (AppStorePurchases.cpp). Purchase states are
    // the card's state names ("sending", "denied", "approving"…).

    // Marks the product pressed and tells the agent to buy it; a failure
    // takes the mark back. Pressing the marked product again does nothing.
    QCoro::Task<> buyProduct(QString agentId, QString entryId, qint64 index);
    // The payment card the user picked; it travels with the approval.
    void pickPurchaseCard(const QString& entryId, const QString& cardId);
    std::optional<QString> pickedPurchaseCard(const QString& entryId) const;
    // The approval record of the owner's confirmation for the signed-in
    // account; none without an account that has an id or an e-mail.
    std::optional<PurchaseApproval> purchaseApproval(const PurchaseApproval::Confirmed& confirmed,
                                                     const QDateTime& time) const;
    // Allowing needs the owner's confirmation: without one nothing is sent.
    // While an answer is recorded, further answers send nothing.
    QCoro::Task<> answerPurchase(QString agentId, QString entryId, bool allow,
                                 std::optional<PurchaseApproval::Confirmed> confirmed);
    // Asks the agent once per card and shown state to go on with a waiting
    // purchase.
    QCoro::Task<> resumePurchase(QString agentId, QString entryId, QString state);

    // Flight bookings (AppStorePurchases.cpp): the agent's verdict, never a
    // banner.
    QCoro::Task<FlightBookingAnswer> startFlightBooking(QString agentId, QString entryId, qint64 offerIndex);
    QCoro::Task<FlightBookingAnswer> submitFlightPassengers(QString agentId, QString entryId,
                                                            QList<Traveller> travellers);
    QCoro::Task<> cancelFlightBooking(QString agentId, QString entryId);

    // Reads of files on an agent's computer (AppStoreFiles.cpp). Files the
    // user sent since the last reset are answered from memory without a
    // call; failures never reach the banner. `plainCall` false wakes a
    // resting computer first.

    // How a file shows in a chat: its size line ("Couldn't read file" for
    // an answer without a size, empty when nothing could be read) and
    // whether it reads as text (none when unknown).
    struct FileFacts {
        QString line;
        std::optional<bool> readsAsText;
        bool operator==(const FileFacts&) const = default;
    };
    // A preview's bytes, or the size of a file too large to preview, or
    // nothing at all.
    struct PreviewRead {
        enum class Kind { ready, tooLarge, missing };
        Kind kind = Kind::missing;
        QByteArray data;
        qint64 size = 0;

        static PreviewRead ready(QByteArray data) { return {Kind::ready, std::move(data), 0}; }
        static PreviewRead tooLarge(qint64 size) { return {Kind::tooLarge, {}, size}; }
        static PreviewRead missing() { return {}; }
        bool operator==(const PreviewRead&) const = default;
    };
    // Pieces of the chunked read, and the largest file a preview reads.
    static constexpr qint64 fileChunkBytes = 4194304;
    static constexpr qint64 previewCapBytes = 26214400;

    // A file's bytes: in 4 MiB pieces until `maxBytes` (the cap is checked
    // between pieces) when it is positive, else in one read. A failed piece
    // ends the read with what came before it; none when nothing came. A
    // file the user sent is read from the store's copy, at most `maxBytes`
    // of it when that is positive.
    QCoro::Task<std::optional<QByteArray>> readAttachmentImage(QString address, QString agentId, qint64 maxBytes,
                                                               bool plainCall);
    // Read from the computer once per address and kept until the reset; a
    // failed read is asked again next time.
    QCoro::Task<FileFacts> readAttachmentText(QString address, bool plainCall);
    // A file above 25 MiB is reported by its size, unread.
    QCoro::Task<PreviewRead> readPreview(QString address, QString agentId);

    // Connected apps and the catalogue (AppStoreApps.cpp). A key is a
    // connector's name or id as a view holds it. Failures show in the
    // banner, never as thrown errors.

    // The server rows of the last list read.
    const QList<ConnectedApp>& apps() const;
    const QList<CatalogApp>& catalog() const;
    // The same catalogue as plugin entries.
    const QList<PluginEntry>& catalogEntries() const;
    // Apps listed but not yet connectable: the built-in ids until the
    // service sends its own list.
    const QSet<QString>& appsComingSoon() const;
    // Concurrent callers share one read; a forced caller whose shared read
    // gave nothing reads once more.
    QCoro::Task<std::optional<QList<PluginEntry>>> loadCatalog(bool force);
    // The catalogue answer into `catalog` and `catalogEntries`; a non-empty
    // one is saved in the chat cache when `save` is set.
    void applyCatalog(const JSON& answer, bool save);
    QCoro::Task<> loadComingSoon();
    // The first catalogue app whose title, name or id is the key, any case.
    std::optional<CatalogApp> catalogApp(const QString& key) const;
    bool isAppConnected(const QString& key) const;
    bool isAppComingSoon(const QString& key) const;
    // Installs an offered app that has no row yet, then asks for its
    // sign-in page (https only). A refused attempt removes what it
    // installed unless the app shows connected by then.
    QCoro::Task<ConnectOutcome> connectApp(QString key);
    QCoro::Task<std::optional<ConnectStart>> connectStart(QString key);
    QCoro::Task<std::optional<QUrl>> connectURL(QString key);
    // The browser sign-in of a started attempt ended without the app.
    QCoro::Task<> abandonConnect(ConnectStart start, QString key);
    QCoro::Task<std::optional<QUrl>> signInURL(ConnectedApp row);
    QCoro::Task<> removeServer(ConnectedApp row);
    QCoro::Task<QList<AppTool>> listServerTools(QString serverId);
    // The server's tools after the switch; none after a failure.
    QCoro::Task<std::optional<QList<AppTool>>> toggleTool(QString serverId, QString toolName);

    // Listener integrations and app accounts (AppStoreApps.cpp).

    // Whether the platform is connected; none when it can't be told.
    QCoro::Task<std::optional<bool>> listenerConnected(QString platform);
    // The platform's connect page (https only).
    QCoro::Task<std::optional<QUrl>> listenerConnectURL(QString platform);
    // The first row of each server.
    QList<ConnectedApp> uniqueApps() const;
    // The rows (accounts) of one server.
    QList<ConnectedApp> appRows(const QString& serverId) const;
    // Nothing for a blank or unchanged key; the apps are read again after.
    QCoro::Task<> renameAccount(ConnectedApp row, QString newKey);
    QCoro::Task<> removeAccount(ConnectedApp row);

    // Agent profiles and voices (AppStoreVoices.cpp). Roster edits show at
    // once (`agentChanged(id)`) and stay when the service refuses them, until
    // the next roster read.

    // The voice the avatar editor turns to for an agent without a usable
    // voice of its own.
    static inline const QString defaultVoiceId = QStringLiteral("ljX1ZrXuDIIRVcmiVSyR");
    // The voice provider's voices, read at most once per 600 seconds while
    // the list is not empty; an empty list on any failure. A sample is
    // kept only at an https address.
    QCoro::Task<QList<VoiceChoice>> loadVoiceChoices();
    // The voice an agent speaks with: its own when usable, else the one the
    // shared assignment gives it.
    QCoro::Task<std::optional<QString>> agentVoice(QString agentId);
    QCoro::Task<> updateAgent(QString agentId, QString name, QString title, QString description,
                              std::optional<QString> colour = std::nullopt,
                              std::optional<QString> voiceId = std::nullopt);
    // Through the backend's own profile call; the roster is read again after.
    QCoro::Task<> updateAgentDetails(QString agentId, QString name, QString title, QString description);
    QCoro::Task<> setAgentNotifyOnUpdates(QString agentId, bool enabled);
    // Creates the agent with the draft's face, voice and own picture; its id,
    // or none after a failure shown in the banner.
    QCoro::Task<std::optional<QString>> createAgentFromDraft(QString name, AgentDraft draft);

    // Groups, settings, dictation, quota and the voice call
    // (AppStoreGroups.cpp).

    // A group of two or more agents, named after its members (60 characters
    // at most); its id, or none.
    QCoro::Task<std::optional<QString>> startGroup(QStringList memberIds);
    // The host settings as answered; none on failure, silently.
    QCoro::Task<std::optional<JSON>> readHostSettings();
    // The recorded speech as text, trimmed. Throws the backend's error, or
    // "Voice transcription source is unavailable." without a backend.
    QCoro::Task<QString> transcribe(QByteArray audio, QString mimeType);
    // The account's quota as answered; none on failure.
    QCoro::Task<std::optional<JSON>> fetchQuota();
    // The backend has a call engine.
    bool canCall() const;
    void startCall(const Agent& agent);
    void setCallMuted(bool muted);
    void hangUp();
    void dismissCall();

Q_SIGNALS:
    void appsChanged();
    // `catalog` and `catalogEntries`.
    void catalogChanged();
    void appsComingSoonChanged();

public:

    // --- Subsystem 15: computers, chat cache, sections, creation, faces,
    //     rebuilds, routines, usage, billing (added here) ---------------------

    // Computers. Status reads and starts are bounded by 15 s each; a late
    // answer still counts unless a newer read, a pushed status or a new
    // connection came first. Nothing here sets the banner.
    void readComputerStatus(const QString& agentId);
    void ensureZezidudBox(const QString& agentId);
    // A status read, then a start when the computer was asked for.
    void retryComputer(const QString& agentId);
    QCoro::Task<> handBackZezidudBox(QString agentId, bool dismissed);
    // The live-screen socket for a computer's screen address (its "vncUrl").
    QCoro::Task<std::optional<QUrl>> screenURL(QString screenAddress);
    // Views watch the computers they show; only watched ones are refreshed.
    void watchComputer(const QString& agentId);
    void unwatchComputer(const QString& agentId);
    QCoro::Task<> loadSubagents(QString agentId);
    // The application became active: watched, asked-for computers start
    // again; at most once a minute (and never during a hard lock) the
    // watched computers, the roster, the open chat, pins and sections are
    // read again.
    void refreshComputersOnActivation(bool hardLocked);
    std::optional<BoxStatus> latestComputerStatus() const;
    QList<ComputerHelper> runningSubagents(const QString& agentId) const;
    std::optional<AgentPointer> pointer(const QString& agentId) const;
    std::optional<QList<JSON>> subagents(const QString& agentId) const;
    QCoro::Task<std::optional<TypingField>> typingFocus(QString agentId);
    QCoro::Task<> prepareTyping(QString agentId);
    QCoro::Task<bool> takeComputerControl(QString agentId);
    QCoro::Task<bool> stopAgentTask(QString agentId);

    // Chat cache and the service's copy of chats.
    // Sign-out: stops saving and clears the cache.
    void forgetSavedChats();
    // A chat whose lines are provisional, missing or empty.
    bool needsServerLines(const QString& chatId) const;

    // Sidebar sections. An edit shows at once and is written in the
    // background, one write at a time; false (none) while the sections are
    // not known yet.
    using SectionEdit = std::function<QList<SidebarSection>(const QList<SidebarSection>&)>;
    void applyHostSettings(const JSON& answer);
    bool editSidebarSections(SectionEdit edit);
    std::optional<QString> addSidebarSection(QStringList agentIds);

    // Creation of agents and groups: the new id once the roster holds it.
    // The views' forms throw only `CreateFailure`; the plain forms throw the
    // service's error as it comes.
    class CreateFailure : public Error {
    public:
        enum class Kind {
            // `text` is what the user is shown.
            other,
            // The account holds the service's maximum number of agents.
            limit,
        };
        static CreateFailure other(const QString& text) { return CreateFailure(Kind::other, text); }
        static CreateFailure limit() { return CreateFailure(Kind::limit, {}); }
        Kind kind() const { return m_kind; }
        QString text() const { return m_message; }
        bool operator==(const CreateFailure& other) const
        {
            return m_kind == other.m_kind && m_message == other.m_message;
        }

    private:
        CreateFailure(Kind kind, const QString& text) : Error(text), m_kind(kind) {}
        Kind m_kind;
    };
    QCoro::Task<QString> createAgent(QString name, bool isKickstartRequested, bool isIntroductionSuppressed);
    QCoro::Task<QString> createGroup(QString name, QStringList memberIds);
    static CreateFailure createFailure(const std::exception_ptr& error);
    QCoro::Task<QString> createAgentDirect(QString name, QString description,
                                           std::optional<bool> isKickstartRequested = std::nullopt,
                                           bool isIntroductionSuppressed = false);
    QCoro::Task<QString> createGroupDirect(QString name, QStringList memberIds);
    QCoro::Task<> kickstartAgent(QString agentId);
    QCoro::Task<> deleteAgentsDirect(QStringList ids);
    QCoro::Task<bool> trySaveUserName(QString name);

    // Faces: stock faces for agents without a picture, and the avatar
    // editor's face changes. The changes throw the send's error.
    QCoro::Task<> sendFace(AgentFace face, Agent agent, std::optional<QString> voiceId,
                           std::shared_ptr<AgentBackend> backend);
    QCoro::Task<> setAgentFace(QString agentId, AgentFace face);
    QCoro::Task<std::optional<AgentFace>> nextAgentFace(QString agentId, QString gender);
    QCoro::Task<std::optional<AgentFace>> restoreDefaultFace(QString agentId);
    const QHash<QString, AgentFace>& pendingFaces() const;
    // The catalogue faces are taken from: the shipped one unless another is
    // set (a test's own, say).
    void setFacesCatalogue(std::shared_ptr<const FacesCatalogue> faces);

    // Profiles, pictures, voices and members.
    QCoro::Task<> updateAgentProfile(QString agentId, QString name, QString description,
                                     std::optional<QString> title = std::nullopt);
    QCoro::Task<> renameAgent(QString agentId, QString name);
    QCoro::Task<> setAgentVoice(QString agentId, QString voiceId);
    QCoro::Task<> setAgentAvatarBytes(QString agentId, std::optional<QByteArray> png);
    QCoro::Task<QByteArray> generateAvatarPicture(QString description);
    QCoro::Task<> setGroupMembers(QString groupId, QStringList memberIds);

    // The rebuild driver's inputs and what the views ask of it.
    std::optional<QString> boxId(const QString& chatId) const;
    RebuildInputs rebuildInputs() const;
    bool computerLocked() const;
    QStringList runningAgents() const;
    std::optional<RebuildWords::Availability> computerUpdateAvailability() const;
    bool imageUpdateAvailable() const;
    RebuildSteps rebuildSteps(RebuildLock::Kind kind) const;

    // The Disk Saver agent, created or asked for an audit once per episode
    // of disk pressure.
    std::optional<QString> diskPressureLevel() const;
    std::optional<Agent> diskSaverAgent() const;
    QCoro::Task<std::optional<QString>> ensureDiskSaver();
    QCoro::Task<std::optional<QString>> createDiskSaver();
    QCoro::Task<> requestDiskSaverAudit(Agent agent);

    // Routines: every answer replaces the agent's whole list.
    QCoro::Task<bool> getAgentAutomations(QString agentId);
    void applyAutomations(const QString& agentId, const JSON& answer);

    // Usage figures: only the newest read applies; figures read less than
    // 30 s ago are not read again on display.
    const UsageLoad& usage() const;
    std::optional<QDateTime> usageReadAt() const;
    QCoro::Task<> refreshUsageIfStale(QDateTime now);
    QCoro::Task<> refreshUsage();

    // The account. None means done; else the message to show.
    QCoro::Task<std::optional<QString>> changeUserName(QString name);
    QCoro::Task<std::optional<bool>> passwordIsSet();
    QCoro::Task<std::optional<QString>> setPassword(QString password);
    QCoro::Task<std::optional<QString>> cancelTrial();

    // Billing.
    struct ApplePurchaseAnswer {
        std::optional<QString> message;
        bool finish = false;
        bool operator==(const ApplePurchaseAnswer&) const = default;
    };
    // Exactly one of the two is set.
    struct BillingPortal {
        std::optional<QUrl> url;
        std::optional<QString> message;
        bool operator==(const BillingPortal&) const = default;
    };
    QCoro::Task<std::optional<ApplePlans>> loadApplePlans();
    QCoro::Task<ApplePurchaseAnswer> confirmApplePurchase(QStringList signedTransactions,
                                                          QStringList signedRenewalInfos);
    QCoro::Task<BillingPortal> requestBillingPortal(std::optional<QString> flow, std::optional<QString> tier,
                                                    std::optional<QString> back);
    QCoro::Task<> settleBilling(bool settle);

    // Host settings and the team's settings; none or false on any failure.
    QCoro::Task<bool> writeHostSettings(JSON settings);
    // Writes one key and reads it back, up to three times.
    QCoro::Task<bool> setHostSetting(QString key, JSON value) override;
    QCoro::Task<bool> setTimeZone(std::optional<QString> override, QString zone);
    QCoro::Task<bool> setAutoReviewInstructions(bool isEnabled, QStringList allow, QStringList ask);
    QCoro::Task<std::optional<JSON>> getTeamAdminSettings() override;

Q_SIGNALS:
    // What the store holds of one agent's computer changed (its book entry,
    // pointer or subagents).
    void computerChanged(const QString& agentId);
    void usageChanged();

public:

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
    friend class StoreConnectors;
    std::unique_ptr<AppStorePrivate> d;
};

} // namespace pelmar
