#pragma once

// The state of `AppStore`, shared by its implementation files and nothing
// else. One section per concern; the user-action and service-call
// subsystems add theirs at the marked places at the end.

#include "core/agents/Agent.h"
#include "core/agents/AgentFace.h"
#include "core/agents/Entry.h"
#include "core/agents/Mentions.h"
#include "core/agents/VoiceChoice.h"
#include "core/account/UsageLoad.h"
#include "core/cache/SavedChatsValues.h"
#include "core/base/CancelToken.h"
#include "core/base/SerialQueue.h"
#include "core/base/SharedTask.h"
#include "core/computer/AgentPointer.h"
#include "core/computer/ComputerBook.h"
#include "core/computer/RebuildDriver.h"
#include "core/computer/RebuildWords.h"
#include "core/connectors/CatalogApp.h"
#include "core/connectors/Connecting.h"
#include "core/connectors/ConnectorStore.h"
#include "core/backend/AttachmentRef.h"
#include "core/backend/BackendEvent.h"
#include "core/backend/TranscriptChange.h"
#include "core/localexec/LocalAsk.h"
#include "core/onboarding/FirstRunState.h"
#include "core/plugins/AppsComingSoon.h"
#include "core/plugins/PluginEntry.h"
#include "core/routines/Routine.h"
#include "core/sidebar/SidebarSection.h"
#include "core/store/AppStore.h"
#include "core/store/ChatLayout.h"
#include "core/store/ConnectedApp.h"
#include "core/store/DraftSaver.h"
#include "core/transcript/ChatRow.h"
#include "core/transcript/RunFlags.h"
#include "core/transcript/TrayList.h"
#include "core/voice/CallEngine.h"

#include <QDateTime>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QSettings>

#include <atomic>
#include <functional>
#include <limits>
#include <memory>

namespace pelmar {

class AgentBackend;
class Clock;
class RebuildDriver;
class SavedChats;
class Sleeper;
class StoreConnectors;
namespace Search {
class LinksRead;
}

struct AppStorePrivate {
    explicit AppStorePrivate(AppStore* store) : q(store) {}

    AppStore* q;

    // --- What the store runs on ---------------------------------------------

    QSettings* settings = nullptr;
    std::unique_ptr<QSettings> ownSettings;
    // Writes the drafts record off the keystroke (after it, as it's made
    // from the settings).
    std::unique_ptr<DraftSaver> draftSaver;
    const Clock* clock = nullptr;
    Sleeper* sleeper = nullptr;
    // Cancelled when the store goes.
    CancelToken lifetime;
    // Cancelled and replaced by every reset: the timers and the listener of
    // one connection sleep on it.
    CancelToken connection;

    // --- Announcements ------------------------------------------------------

    StoreChanges pendingChanges;
    bool flushPosted = false;
    // Above 0 while `listen` applies a batch: the batch announces at its end.
    int batchDepth = 0;

    // Records what changed and makes sure one `changed` follows.
    void touch(StoreChanges changes);
    // Emits the pending `changed` now.
    void flushChanges();

    // Runs a task to its end without anyone awaiting it; its failure is
    // dropped (each operation handles its own).
    static void detach(QCoro::Task<> task);
    // Starts `work` as its own task after the current event, as long as the
    // store lives: follow-ups never run inside the code that asked for them.
    void later(std::function<QCoro::Task<>()> work);

    // --- Connection and scalar state ----------------------------------------

    std::shared_ptr<AgentBackend> backend;
    bool isLive = false;
    bool isAsleep = false;
    bool isDown = false;
    bool isLoading = false;
    std::optional<Account> account;
    std::optional<QString> problem;
    bool isForeground = true;
    std::function<void()> onListShown;
    // The listener's own token, a child of `connection`.
    CancelToken listening;
    // Counts connects: only the newest finishes its loading state.
    qint64 connects = 0;
    std::unique_ptr<FirstRunState> firstRun = std::make_unique<FirstRunState>();
    std::optional<CallState> call;
    // The engine's number of the state in `call`.
    std::optional<quint64> callSequence;
    QList<double> callLevels;

    void setBackend(std::shared_ptr<AgentBackend> backend);
    void setLive(bool live);
    void setAsleep(bool asleep);
    void setDownValue(bool down);
    void setLoading(bool loading);
    void setRosterRetrying(bool retrying);

    // --- Roster -------------------------------------------------------------

    QList<Agent> agents;
    QList<Mentions::AgentName> mentionNames;
    QSet<QString> groupIds;
    bool hasAgents = false;
    bool hasHidden = false;
    bool accessBlocked = false;
    bool hasReachedBox = false;
    bool rosterFailed = false;
    bool rosterRetrying = false;
    bool rosterHeld = false;
    bool reportsRosterFailure = true;
    bool followsRebuild = false;
    // Numbers the roster reads: only the newest read's answer is applied.
    qint64 rosterReads = 0;
    // What the roster's facts read, kept by every write of it so that one
    // agent's change touches its own slot only: each id's index (the first
    // one, when ids repeat), whether the roster stands sorted by recent
    // activity, the hidden and running agents' numbers, and the agents a
    // face run may give a face (no picture of their own).
    QHash<QString, qsizetype> agentSlots;
    bool agentIdsRepeat = false;
    bool rosterSorted = true;
    qsizetype hiddenAgents = 0;
    qsizetype runningAgents = 0;
    QSet<QString> facelessAgents;
    // Reads the whole roster into the above.
    void indexRoster();
    std::optional<QString> windowSelection;
    std::optional<QString> openChat;

    // Stores a roster through the setter rule: announces order and
    // membership, then each agent changed in place, and always runs the
    // roster's side effects.
    void setAgents(QList<Agent> agents);
    // One agent's change: `agent`, with the id of the agent at `index`,
    // takes its place there and then stands at `to`, the others keeping
    // their order. Announced and followed by the side effects as
    // `setAgents` would, but only the changed agent is compared and only
    // the facts it touches are derived again.
    void changeAgentAt(qsizetype index, Agent agent, qsizetype to);
    // `changeAgentAt` in place; a roster whose ids repeat is written whole.
    void replaceAgent(qsizetype index, Agent agent);
    // Where an agent at `index` whose last activity became `activityMs`
    // stands once the roster is sorted again (most recent first, a tie
    // going after the others, as a stable sort of the roster with the agent
    // put last does).
    qsizetype sortedPlace(qsizetype index, double activityMs) const;
    // Whether one agent's change can go in place: its slot is known and
    // no id repeats.
    bool changesInPlace() const { return !agentIdsRepeat; }
    // The roster with the open chat shown read (and its read mark sent)
    // while the window is in front.
    QList<Agent> clearOpenChatUnread(QList<Agent> agents);
    // The same for one agent.
    void clearOpenChatUnread(Agent& agent);
    // `AppStore::applyPendingFaces` for one agent.
    void applyPendingFace(Agent& agent);
    void catchUpOpenChat();
    // Reads again the roster and the open chat, then, when asked, the pins and
    // the host settings, stopping as soon as the store is gone.
    static QCoro::Task<> refreshFromServer(QPointer<AppStore> store, bool pinsAndSettings);
    void setRosterFailed(bool failed);
    void setAccessBlocked(bool blocked);
    void setHasReachedBox(bool reached);
    void setShowingSaved(bool showing);

    // --- Transcripts --------------------------------------------------------

    QHash<QString, QList<Entry>> transcripts;
    qint64 transcriptsVersion = 0;
    // Per chat, the last page fetched when merging it left the lines held as
    // they were, with those lines: the same page fetched again over the
    // same list (one storage, so unchanged) leaves it again, unread. Gone
    // with every other write of the chat's lines.
    struct HeldMerge {
        QList<Entry> page;
        QList<Entry> lines;
    };
    QHash<QString, HeldMerge> heldMerges;
    // Filled on the first read of the links; a plain cache, seen by no view.
    std::shared_ptr<Search::LinksRead> linksRead;
    QHash<QString, Entry> streamingOnly;
    // Per chat, the id of its last entry once a look found no earlier entry
    // with it: the patches of a line streaming at the end skip the look.
    // Gone with every other write of the chat's lines.
    QHash<QString, QString> lastIdAlone;
    QSet<QString> refreshing;
    QSet<QString> peeking;
    QHash<QString, QString> caughtUp;
    QHash<QString, double> unreadAfter;
    QHash<QString, qint64> olderBefore;
    QSet<QString> loadingOlder;
    QSet<QString> paged;
    QSet<QString> loadFailed;
    QSet<QString> marking;
    QSet<QString> markAgain;

    static QCoro::Task<> markLoop(QPointer<AppStore> store, std::shared_ptr<AgentBackend> backend, QString chatId);

    // Applies the backend's events until the stream ends, the store goes or
    // `token` is cancelled; each batch of queued events is applied at once
    // and announced with one `changed`.
    static QCoro::Task<> listen(QPointer<AppStore> store, BackendEventStream stream, CancelToken token);

    void applyTranscriptChange(const TranscriptChange& change);
    // Set by a pushed change that changed one line (its index) for the
    // store of the lines that follows at once.
    std::optional<qsizetype> changedLine;
    // Set by a pushed change for the store of the lines that follows: the
    // first line it changed (an upsert's, or a removal's first).
    std::optional<qsizetype> changedFrom;
    void setUnreadAfter(const QString& chatId, std::optional<double> boundary);
    void endRefresh(const QString& chatId);
    void endOlderLoad(const QString& chatId);
    void setOlderBefore(const QString& chatId, std::optional<qint64> position);
    void setLoadFailed(const QString& chatId, bool failed);

    // --- Rows, threads and the layout worker ---------------------------------

    QHash<QString, QList<ChatRow>> chatRows;
    QHash<QString, QHash<QString, RunFlags>> runFlags;
    QHash<QString, QString> openThreads;
    QHash<QString, QList<ChatRow>> threadRows;
    QHash<QString, QHash<QString, QString>> threadRoots;
    QSet<QString> pendingLayout;
    // The waiting layout task's token; none when no task waits.
    std::optional<CancelToken> layoutTask;
    qsizetype workerThreshold = 1000;
    std::unique_ptr<SerialQueue> layoutQueue;
    // Per chat, the newest full rebuild asked for; a worker result of an
    // older one is dropped. Shared with the worker so it can skip stale jobs.
    QHash<QString, std::shared_ptr<std::atomic<qint64>>> layoutGeneration;
    // Per chat, the streaming entry patched in while a worker rebuild ran:
    // laid on top of the result when it lands.
    QHash<QString, Entry> patchedDuringLayout;
    // Chats rebuilt while a batch of events is applied: laid out once, at
    // the batch's end.
    QSet<QString> batchRebuilds;
    // Chats whose worker rebuild has not landed yet.
    QSet<QString> workerPending;

    // Per chat, the tail of its last layout (and the settings it was laid
    // out under), which lays a change at the chat's end out again alone;
    // and the first line of its transcript that may have changed since
    // that layout read the lines (none: no line did).
    struct KeptTail {
        std::shared_ptr<Chat::Tail> tail;
        ChatLayout::Settings settings;
    };
    QHash<QString, KeptTail> layoutTails;
    QHash<QString, qsizetype> changedSince;
    // Notes that the chat's lines may have changed from `line` on.
    void noteLinesChanged(const QString& chatId, qsizetype line);
    // The change at the chat's end laid out again from its kept tail and
    // published; false when a full rebuild has to.
    bool relayOutTail(const QString& chatId);
    void publishTail(const QString& chatId, Chat::TailChange change);

    // Per chat, the newest worker rebuild that was published: a result
    // lands unless a newer one already has, so rebuilds asked for faster
    // than the worker lays out still show, one after the other.
    QHash<QString, qint64> publishedGeneration;
    // The chats whose streaming line waits for the next frame's patch, and
    // the task that waits for that frame (none while none waits).
    QSet<QString> patchWaiting;
    std::optional<CancelToken> patchTask;
    // When the last frame of patches went out; the next waits a frame.
    qint64 lastPatchNs = std::numeric_limits<qint64>::min() / 2;

    static QCoro::Task<> layoutTaskBody(QPointer<AppStore> store, Sleeper* sleeper, CancelToken token);
    static QCoro::Task<> patchTaskBody(QPointer<AppStore> store, Sleeper* sleeper, std::chrono::milliseconds wait,
                                       CancelToken token);
    // The streaming line of the chat patched into its bubble at once, or,
    // when patches went out less than a frame ago, with the next frame's.
    void patchSoon(const QString& chatId);
    void sendPatches();

    // The input of a chat's full rebuild, read now.
    ChatLayout::Input layoutInput(const QString& chatId) const;
    // Writes a built layout, announcing only what changed.
    // Its tail is kept when `keepTail`.
    void publishLayout(const QString& chatId, ChatLayout::Output output, bool keepTail);
    void publishRows(const QString& chatId, QList<ChatRow> rows);
    // The streaming patch of the last bubble; false when it does not fit.
    bool patchLastBubble(const QString& chatId, const Entry& entry);
    void runLayoutWorker(const QString& chatId, ChatLayout::Input input);
    // Drops a chat's rows and thread caches (a deleted agent).
    void dropRows(const QString& chatId);

    // --- Outbox -------------------------------------------------------------

    QHash<QString, QList<Outgoing>> outbox;
    bool waitingToSend = false;
    QHash<QString, double> sentOffline;
    QSet<QString> arrived;
    QSet<QString> handingToServer;
    std::optional<CanceledDraft> canceledDraft;
    std::optional<ComposerNotice> composerNotice;
    QList<SentFile> sentFiles;

    Outgoing* findOutgoing(const QString& chatId, const QString& messageId);
    void refreshWaitingToSend();
    void setOutgoingState(const QString& messageId, const QString& chatId, Outgoing::State state);
    std::optional<Outgoing> nextToHandOver(const QString& chatId) const;
    // Removes the outbox messages the entries show delivered; true when the
    // chat's list changed.
    bool pruneOutbox(const QString& chatId, const QList<Entry>& entries);
    void removeOutgoing(const QString& chatId, const QString& messageId);
    QSet<QString> chatsWithQueued() const;
    // Uploads a message's files in order: the attachments for
    // "sendPrompt". Fails at the first failed upload.
    static QCoro::Task<QList<AttachmentRef>> uploadFiles(QPointer<AppStore> store,
                                                        std::shared_ptr<AgentBackend> backend, Outgoing message,
                                                        QString chatId);
    static QCoro::Task<> settleSentMessage(QPointer<AppStore> store, QString messageId, QString chatId,
                                           CancelToken token);

    // --- Host settings, pins, trays -----------------------------------------

    QStringList pinnedIds;
    qint64 pinWrites = 0;
    qint64 pinWritesInFlight = 0;
    // A pin write is out; an edit made meanwhile waits here, the latest
    // one only.
    bool pinWriteRunning = false;
    std::optional<std::pair<QStringList, QString>> pinsToWrite;
    std::optional<QList<SidebarSection>> sidebarSections;
    TrayList trayList;

    void setPinnedIds(const QStringList& pins);
    void setTrayList(const TrayList& list);

    // --- Steps, local asks, routines, cards ----------------------------------

    QHash<QString, QString> running;
    QHash<QString, QString> steps;
    QHash<QString, LocalAsk> localAsks;
    QHash<QString, QList<Routine>> routinesByAgent;
    QHash<QString, QString> pendingAnswers;
    QHash<QString, QString> answeredPurchases;
    QHash<QString, qint64> pressedProducts;

    // --- Drafts -------------------------------------------------------------

    // Each chat's text with its chips; only the texts are written to disk.
    QHash<QString, ComposerDraft> drafts;

    // --- Computers and the rebuild driver -----------------------------------

    ComputerBook computer;
    RebuildDriver* rebuild = nullptr;
    QDateTime lastComputerCatchUp;
    QHash<QString, QList<JSON>> subagentsByAgent;
    QHash<QString, AgentPointer> pointers;

    bool sendingPaused = false;
    void refreshSendingPaused();

    RebuildDriver::Inputs rebuildInputs() const;
    void feedDriverInputs();
    void feedDriverTransport();
    void applyComputerBook(const ComputerBook& previous);

    // --- Chat cache and the service's copy (filled by the service-call
    //     subsystem; the store keeps their marks) ----------------------------

    std::shared_ptr<SavedChats> saved;
    bool showingSaved = false;
    QHash<QString, QSet<QString>> savedLines;
    QSet<QString> savedOlder;
    bool rosterToSave = false;
    QSet<QString> chatsToSave;
    bool layoutToSave = false;
    qint64 saveEpoch = 0;
    bool readsServerCopy = false;
    bool listFromServer = false;
    QSet<QString> serverLinesAsked;
    bool pinsKept = false;
    bool sectionsKept = false;
    qint64 sectionWrites = 0;
    qint64 sectionSeed = 0;
    bool startsDiskSaver = true;
    bool diskAuditDone = false;

    // --- Faces (filled by the service-call subsystem) ------------------------

    QHash<QString, AgentFace> pendingFaces;
    QSet<QString> facesSent;

    // --- Connected apps -----------------------------------------------------

    std::optional<SharedTask<void>> appsLoad;
    qint64 appsLoads = 0;
    std::optional<QDateTime> appsLoadedAt;

    // The connect flow's state (StoreConnectors.cpp): each app's accounts by
    // slug, the sign-ins waiting for their return link (memory only), and
    // the adapter the connector operations get.
    QHash<QString, AppAccounts> appAccounts;
    QHash<QString, ReturnedSignIn> returnedSignIns;
    std::shared_ptr<StoreConnectors> connectors;
    void resetConnectors();

    // --- Subsystem 14: card answers, purchases, flights, file reads, apps,
    //     profiles, voices, groups, settings (added here) ---------------------

    // The resolution the service took for an approval card, by entry id
    // ("approved", "always", "denied", or "expired" for a stale request).
    QHash<QString, QString> answeredApprovals;
    // The payment card picked on a purchase card, by entry id.
    QHash<QString, QString> pickedPurchaseCards;
    // Purchase cards already asked to resume: entry id, "#", shown state.
    QSet<QString> watchedPurchases;
    // What the computer said of each file address.
    QHash<QString, QString> fileLines;
    QHash<QString, bool> fileReadsAsText;

    // Connected apps and the catalogue.
    QList<ConnectedApp> apps;
    QList<CatalogApp> catalog;
    QList<PluginEntry> catalogEntries;
    QSet<QString> appsComingSoon = AppsComingSoon::ids();
    // A catalogue read has succeeded since the last reset.
    bool catalogFresh = false;
    // The catalogue read every caller shares while it runs, numbered so
    // only the caller that started it clears it.
    std::optional<SharedTask<std::optional<QList<PluginEntry>>>> catalogRead;
    qint64 catalogReads = 0;

    void setApps(QList<ConnectedApp> list);
    void setCatalog(QList<CatalogApp> list, QList<PluginEntry> entries);
    void setAppsComingSoon(QSet<QString> ids);
    // "desktopMcp" with the action and its arguments; `plain` false fails at
    // once while the computer rests instead of reaching it.
    static QCoro::Task<JSON> desktopMcp(std::shared_ptr<AgentBackend> backend, QString action, JSON::Array args,
                                        bool plain = true);
    static QCoro::Task<std::optional<JSON>> listServersAnswer(QPointer<AppStore> store, bool force);
    static QCoro::Task<std::optional<QList<PluginEntry>>> readCatalog(QPointer<AppStore> store, bool force);
    // The sign-in page of an "authenticateServer" answer; an answer that
    // says the app is signed in already reads the apps again.
    static QCoro::Task<std::optional<QUrl>> authorizationURL(QPointer<AppStore> store, JSON answer, QString name);
    static QCoro::Task<> removeAddedPlugin(QPointer<AppStore> store, QString pluginId, QString key);

    // Voices: the list last read and when, and the assignment every caller
    // shares while it runs (numbered so only its starter clears it).
    std::optional<std::pair<QDateTime, QList<VoiceChoice>>> voiceList;
    std::optional<SharedTask<QHash<QString, QString>>> assigning;
    qint64 assignments = 0;

    static QCoro::Task<QHash<QString, QString>> assignPass(QPointer<AppStore> store);
    // One roster change of one agent; nothing when it is not in the roster.
    void changeAgent(const QString& agentId, const std::function<void(Agent&)>& change);

    // An address from the service that may be opened: https with a host;
    // anything else counts as none.
    static std::optional<QUrl> serviceAddress(const QString& text);
    // Clears what the user actions keep for one connection.
    void resetActions();
    // Marks a card's local answer state as changed.
    void cardChanged(const QString& entryId);
    // The user-facing description of a failure.
    static QString errorText(const std::exception_ptr& error);
    // `AppStore::rpc` for calls that carry secrets: a failure's reason that
    // repeats one of `secrets` is not shown; the banner gives the plain
    // sentence instead.
    static QCoro::Task<std::optional<JSON>> secretRpc(QPointer<AppStore> store, QString method, JSON params,
                                                      QString failureText, QStringList secrets);

    // --- Subsystem 15: computers, chat cache, sections, creation, faces,
    //     rebuilds, routines, usage, billing (added here) ---------------------

    // The hooks only the store's own files call. Saving soon marks what
    // changed and lets the cache's next save write it; restoring paints the
    // kept roster, layout and catalogue of the signed-in account.
    void saveChatsSoon();
    void saveRosterSoon();
    void saveLayoutSoon();
    void resetSaving();
    // The cached paint of a connect: roster, layout and catalogue in that
    // order, each read on the cache's worker and applied here. False when
    // the connect was overtaken during a read (another connect, a reset, a
    // sign-out, another cache or account): nothing stale is applied then.
    static QCoro::Task<bool> restoreSavedView(QPointer<AppStore> store, qint64 connectNumber);
    void restoreSavedRoster(const std::optional<SavedChatsRoster>& roster);
    void restoreSavedLayout(const std::optional<SavedChatsLayout>& layout);
    void restoreSavedCatalog(const std::optional<JSON>& answer);
    // Starts the owner check of the cache for the current account; the
    // records are read on the cache's worker.
    void reconcileSavedChats();
    static QCoro::Task<> reconcileLater(QPointer<AppStore> store, std::shared_ptr<SavedChats> saved,
                                        SavedChatsOwner owner);
    void dropCacheOfAnotherOwner();
    void catchUpComputers();
    void applyComputerEvent(const BackendEvent& event);
    void noteDiskPressure();
    void giveMissingFaces();
    QList<Agent> applyPendingFaces(QList<Agent> agents);
    void attachRebuild(const std::shared_ptr<AgentBackend>& backend);
    QCoro::Task<> catchUpMigration(std::shared_ptr<AgentBackend> backend);
    // One status read or start of a computer, followed by the book; 15 s
    // each, a late answer still counting unless something newer came.
    void startStatusRead(const QString& agentId, qint64 token, const std::shared_ptr<AgentBackend>& backend);
    void startEnsure(const QString& agentId, qint64 generation, const std::shared_ptr<AgentBackend>& backend);

    // Computers: one change of the book, announced once (the whole book and
    // each agent whose entry changed), then `applyComputerBook`.
    void changeComputer(const std::function<void(ComputerBook&)>& change);
    void announceComputer(const ComputerBook& previous);
    void announceComputerOf(const QString& agentId);
    // What a computer call does to the book at each of its ends: answered in
    // time; failed or past its deadline; answered after the deadline; failed
    // after the deadline (nothing when empty).
    struct BoxCallEnds {
        std::function<void(ComputerBook&, const std::optional<BoxStatus>&)> answered;
        std::function<void(ComputerBook&)> missed;
        std::function<void(ComputerBook&, const std::optional<BoxStatus>&)> late;
        std::function<void(ComputerBook&)> lateFailure;
    };
    // Waits for a computer call with its deadline and keeps listening past it,
    // for a late answer still counts. A new backend means another account or
    // connection: its book is not this call's to change.
    static QCoro::Task<> followBoxCall(QPointer<AppStore> store, std::shared_ptr<AgentBackend> backend,
                                       SharedTask<JSON> call, BoxCallEnds ends);

    // Chat cache: the pending save sleeps on this token; none when idle.
    std::optional<CancelToken> saving;
    void scheduleSave();
    static QCoro::Task<> saveLater(QPointer<AppStore> store, CancelToken token, qint64 epoch);
    // Drops the lines shown from the cache or the service's copy.
    void dropProvisionalLines();

    void setSidebarSections(const std::optional<QList<SidebarSection>>& sections);

    // Sidebar sections: one write out at a time; an edit made meanwhile
    // replaces the list to send next.
    bool sectionWriteRunning = false;
    std::optional<QList<SidebarSection>> sectionsToWrite;
    static QCoro::Task<> writeSidebarSections(QPointer<AppStore> store, QList<SidebarSection> edited, bool kept,
                                              QList<SidebarSection> before, AppStore::SectionEdit edit);
    static QCoro::Task<> sendSections(QPointer<AppStore> store, QList<SidebarSection> sections);

    // Faces: the run in flight and a number per run (a reset drops the run
    // and its end must not clear a newer one).
    std::optional<SharedTask<void>> givingFaces;
    CancelToken faceRunToken;
    qint64 faceRuns = 0;
    std::shared_ptr<const FacesCatalogue> faces;
    const FacesCatalogue& facesCatalogue() const;
    // Starts a face run after the current event; it clears `givingFaces`
    // itself when it ends.
    SharedTask<void> startFaceRun();
    static QCoro::Task<> faceRun(QPointer<AppStore> store, CancelToken token);
    static QCoro::Task<> faceRunThenClear(QPointer<AppStore> store, CancelToken token, qint64 run);
    // The voice list the face rules read.
    QCoro::Task<QList<VoiceChoice>> faceVoices();

    // The Disk Saver's creation in flight, and its number.
    std::optional<SharedTask<std::optional<QString>>> diskSaverCreation;
    qint64 diskSaverCreations = 0;

    // Usage.
    UsageLoad usage;
    std::optional<QDateTime> usageReadAt;
    qint64 usageReads = 0;
    void setUsage(const UsageLoad& load);

    // Clears what a connection of this subsystem holds (called by `reset`).
    void resetServiceCalls();
};

} // namespace pelmar
