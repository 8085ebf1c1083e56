/*
 * Gathers fourteen narrow interfaces into one QObject that holds the application's view of the
 * service. Hooks and switches are set first, then `connect` supplies a backend; service events
 * come in through `apply` and `applyBatch`, and user actions go out through methods that are
 * mostly coroutines. Both paths change state kept behind `AppStorePrivate`, and the change leaves
 * as private signals that views receive through the `on…` subscriptions. `reset` takes the store
 * back at sign-out. Qt's moc treats the first base as the QObject one, so `RoutineStore` must stay
 * first in the base list and no other base may derive from QObject.
 */
#pragma once

#include "core/localexec/LocalPermissionStore.h"
#include "core/onboarding/FirstRunStore.h"
#include "core/routines/RoutineStore.h"
#include "core/store/AgentRoster.h"
#include "core/store/ServiceLink.h"
#include "core/store/ChatBook.h"
#include "core/store/CardAnswers.h"
#include "core/store/FileReads.h"
#include "core/store/ComputerStore.h"
#include "core/store/CallStore.h"
#include "core/store/SidebarStore.h"
#include "core/store/AppCatalog.h"
#include "core/store/AgentEditing.h"
#include "core/store/AccountStore.h"
#include "core/store/StoreValues.h"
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

// Declared outside `pelmar` on purpose of meaning: inside the namespace this line would introduce
// a separate `pelmar::QSettings`, and `Setup::settings` could no longer take Qt's class. A pointer
// needs no more than this declaration.
class QSettings;

namespace pelmar {

// `AgentBackend`, `SavedChats` and the other types held by `shared_ptr` can stay incomplete in
// this header, because a `shared_ptr` fixes its deleter when it is created. Code that calls into
// them includes their own headers.
class AgentBackend;
class Clock;
class RebuildDriver;
class SavedChats;
class Sleeper;
// Declaring a function that takes or returns an incomplete type by value is legal; calling or
// defining it is not. `createAgentFromDraft` takes an `AgentDraft` by value, so its callers have
// to include that type's definition. Adding a member of such a type, or an inline body that uses
// one, would force the include into this header.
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
// Holds the store's state, so fields can be added or removed without changing this header or
// rebuilding what includes it. It is incomplete here, which is why no inline body in this class
// may reach into it.
struct AppStorePrivate;

namespace Mentions {
struct AgentName;
}
namespace RebuildWords {
// A scoped enum declared without a base has `int` as its underlying type, so it is already
// complete here and fits in the `std::optional` of `computerUpdateAvailability`. The definition
// has to keep `int`; giving it another base such as `quint8` would conflict with this line.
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
// What the views read and do is declared in narrow interfaces the store
// implements (AgentRoster, ServiceLink, ChatBook, CardAnswers, FileReads,
// ComputerStore, CallStore, SidebarStore, AppCatalog, AgentEditing,
// AccountStore, each in a header of its own): a view that takes only those
// it uses needs neither this header nor a rebuild when the store changes
// elsewhere. This header adds what the session sets up and what the store's
// own parts call.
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
// AppStoreChats.cpp (opening, reading, paging, drafts, apps, lookups),
// AppStoreNews.cpp (the interfaces' subscriptions to its signals) and one
// file for each further concern.
class AppStore final : public RoutineStore,
                       public FirstRunStore,
                       public LocalPermissionStore,
                       public AgentRoster,
                       public ServiceLink,
                       public ChatBook,
                       public CardAnswers,
                       public FileReads,
                       public ComputerStore,
                       public CallStore,
                       public SidebarStore,
                       public AppCatalog,
                       public AgentEditing,
                       public AccountStore {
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
        // The three pointers are independent of one another: a caller can pass its own clock and
        // leave `settings` null. `Setup` deletes none of them, so whoever creates the objects also
        // has to settle how long they live.
        QSettings* settings = nullptr;
        // Const, unlike the sleeper: through this pointer the time can be read but the clock
        // cannot be altered.
        const Clock* clock = nullptr;
        Sleeper* sleeper = nullptr;
    };

    // Reads the unsent drafts of the last run once.
    explicit AppStore(Setup setup, QObject* parent = nullptr);
    // Passes three null pointers and no parent. Without a QObject parent nothing deletes the store
    // on its creator's behalf, so the creator owns it.
    AppStore() : AppStore(Setup{}) {}
    // Has to be defined where `AppStorePrivate` is complete, because destroying the `unique_ptr`
    // deletes that struct. An inline or defaulted body here would not compile.
    ~AppStore() override;

    // --- What the session sets up -------------------------------------------

    // Platform hooks and switches, set by the session before connecting.
    std::function<void(const RosterNews&)> rosterNews;
    // Like `rosterNews`, a plain `std::function` with room for one receiver: a second assignment
    // replaces the first. Until it is assigned it is empty, and calling an empty `std::function`
    // throws `std::bad_function_call`, so the calling code tests it first.
    std::function<void(const QString& chatId)> promptSent;
    void setReportsRosterFailure(bool on);
    void setFollowsRebuild(bool on);
    // `readsServerCopy()` reads this switch back through the interface. No change signal goes with
    // these switches, so flipping one after views have read it would go unnoticed, which is one
    // more reason to set them before connecting.
    void setReadsServerCopy(bool on);
    void setStartsDiskSaver(bool on);
    bool followsRebuild() const;
    // The on-disk chat cache; none by default.
    void setSaved(std::shared_ptr<SavedChats> saved);
    // Returns a reference to the store's own pointer, which is null while there is no cache. A
    // coroutine that uses it across an await should copy the `shared_ptr`: `setSaved` may run
    // meanwhile, and the reference would then show the new cache or none.
    const std::shared_ptr<SavedChats>& saved() const;
    // The catalogue faces are taken from: the shipped one unless another is
    // set (a test's own, say).
    void setFacesCatalogue(std::shared_ptr<const FacesCatalogue> faces);
    // The application became active: watched, asked-for computers start
    // again; at most once a minute (and never during a hard lock) the
    // watched computers, the roster, the open chat, pins and sections are
    // read again.
    void refreshComputersOnActivation(bool hardLocked);
    // Sign-out: stops saving and clears the chat cache.
    void forgetSavedChats();
    // Writes the chat cache now.
    void saveChatsNow();

    // --- What the store's own parts call ------------------------------------

    qsizetype agentIndex(const QString& id) const;
    // Re-derives the mention names, group ids and the has-agents and
    // has-hidden flags from the roster.
    void refreshRosterFacts();
    // The rebuild driver's hard-lock hook: releases a roster held back
    // during the lock.
    void hardLockChanged(bool locked);
    // Coroutine parameters are taken by value because the arguments are copied into the
    // coroutine's frame. With `const QString&` only the reference would be kept, and it would
    // dangle once the caller's temporary is gone at the first suspension. The frame holds just a
    // plain `this`, so a suspended task does not keep the store alive either.
    QCoro::Task<> deliverMessage(QString messageId, QString agentId);
    // A `QCoro::Task` starts at once and runs up to its first suspension before the caller gets
    // control back, so state may already have changed when the call returns. Dropping the task
    // does not cancel it, but an exception it ends with then reaches nobody.
    QCoro::Task<> flushOutbox(QString agentId);
    QCoro::Task<> sendQueued(QString agentId);
    // Takes no agent id, in contrast to the calls above: `sendingPaused` is a single flag for the
    // whole store, not one for each chat.
    void resumeSending();
    void applyPinnedSetting(const JSON& hostSettings);
    void applyHostSettings(const JSON& answer);
    // Removes the agents and what the store keeps under their ids.
    void forgetAgents(const QStringList& ids);
    // In-place roster patches; nothing for an index outside the roster or a
    // patch that changes nothing.
    void setAgentProfileAt(qsizetype index, const QString& name, const QString& description,
                           const std::optional<QString>& title);
    // An index from `agentIndex` holds only until the roster changes. If agent A is at 3 and the
    // agent at 1 is removed during an await, 3 now means the agent after A, and the range check
    // would not notice. Look the index up again after every await, directly before the patch.
    void setAgentMembersAt(qsizetype index, const QStringList& memberIds);
    // `std::nullopt` and an empty string are different values: the first says there is no voice
    // id, the second is an id that happens to be empty. Pass on whichever the source gave instead
    // of turning one into the other.
    void setAgentVoiceAt(qsizetype index, const std::optional<QString>& voiceId);
    // Carries the face and the voice together, so both can change in one patch and a reader never
    // meets the new face with the old voice between two calls.
    void setAgentFaceAt(qsizetype index, const AgentFace& face, const std::optional<QString>& voiceId);
    QCoro::Task<> restoreSavedLines(QString chatId);
    // This and `needsServerLines` answer for the moment of the call. The coroutines around them
    // suspend, so an answer taken before an await has to be asked again afterwards, when the lines
    // may have been replaced.
    bool savedLinesAreStale(const QString& chatId) const;
    // A chat whose lines are provisional, missing or empty.
    bool needsServerLines(const QString& chatId) const;
    QCoro::Task<> readServerLines(QString chatId);
    QCoro::Task<> finishGivingFaces();
    // The shared voice assignment: agent id to voice id.
    QCoro::Task<QHash<QString, QString>> assignVoices();
    QCoro::Task<> refreshApps(bool force);
    // The catalogue answer into `catalog` and `catalogEntries`; a non-empty
    // one is saved in the chat cache when `save` is set.
    void applyCatalog(const JSON& answer, bool save);
    // Faces: stock faces for agents without a picture; throws the send's
    // error.
    QCoro::Task<> sendFace(AgentFace face, Agent agent, std::optional<QString> voiceId,
                           std::shared_ptr<AgentBackend> backend);
    // Synchronous, with the agent named apart from the answer: a caller that awaited the answer
    // must still hold the id it asked with, not the id of whichever agent is open by then.
    void applyAutomations(const QString& agentId, const JSON& answer);

    // --- The first run, the local permission and the routines ---------------

    FirstRunState& firstRun() override;
    void setAccountName(const QString& name) override;
    bool readsServerCopy() const override;
    // Returns a list of its own, so a loop over it can await or remove agents without disturbing
    // the iteration. Ids in it may have left the roster by the time they are reached.
    QStringList agentIds() const override;
    QCoro::Task<> listAgents() override;
    QCoro::Task<> refreshRoster() override;
    // Changes one key; `writeHostSettings` takes a JSON of settings instead. The `bool` arrives
    // only when the task is awaited, so a caller that drops the task never learns the outcome.
    QCoro::Task<bool> setHostSetting(QString key, JSON value) override;
    QCoro::Task<std::optional<JSON>> getTeamAdminSettings() override;
    // `std::nullopt` and an empty list are separate answers. Flattening them with `value_or({})`
    // would make an agent without an answer look like one that has no routines.
    std::optional<QList<Routine>> routines(const QString& agentId) const override;
    QCoro::Task<std::optional<Routine>> createAgentAutomation(QString agentId, JSON spec) override;
    QCoro::Task<bool> updateAgentAutomation(QString agentId, QString routineId, JSON spec) override;
    QCoro::Task<bool> setAgentAutomationEnabled(QString agentId, QString routineId, bool isEnabled) override;
    // Unlike creating, updating and running, this yields no result: the awaiting caller learns
    // that it ended, or receives an exception. To see what is left, read `routines(agentId)`
    // again.
    QCoro::Task<> deleteAgentAutomation(QString agentId, QString routineId) override;
    QCoro::Task<bool> runAgentAutomationNow(QString agentId, QString routineId) override;

    // --- The roster ---------------------------------------------------------

    const QList<Agent>& agents() const override;
    // A pointer so that null can stand for no such agent; test it before use. It gives no
    // ownership and no promise beyond the current step, so copy the `Agent` before an await.
    // `sendFace` and `requestDiskSaverAudit` take theirs by value for that reason.
    const Agent* agent(const QString& id) const override;
    QList<Agent> members(const Agent& group) const override;
    // This list and the two after it are returned by value, as snapshots. Keep ids from them
    // instead of positions: index 2 here is not index 2 in `agents()`.
    QList<Agent> pinnedAgents() const override;
    QList<Agent> unpinnedAgents() const override;
    QList<Agent> hiddenAgents() const override;
    // A reference to derived state that `refreshRosterFacts` rebuilds. A roster change that skips
    // that step leaves this list, the group ids and the two flags describing the previous roster.
    // Copy the list before a loop whose body could change the roster.
    const QList<Mentions::AgentName>& mentionNames() const override;
    QSet<QString> groupIds() const override;
    bool hasAgents() const override;
    bool hasHidden() const override;
    // The connection ends when `context` is destroyed, so a view that passes itself needs no
    // cleanup. The returned handle is for disconnecting sooner; dropping the handle does not
    // disconnect. This class declares a `connect` of its own, which hides Qt's by name, so code
    // inside the class has to write `QObject::connect`.
    QMetaObject::Connection onAgentsChanged(QObject* context, std::function<void()> slot) const override;
    // The slot hears about every agent, since the subscription takes no id to filter by: compare
    // the argument with the agent you show. The id comes as a reference that lasts for the call,
    // so capture a copy for work done later.
    QMetaObject::Connection onAgentChanged(QObject* context, std::function<void(const QString&)> slot) const override;
    QMetaObject::Connection onMentionNamesChanged(QObject* context, std::function<void()> slot) const override;
    QMetaObject::Connection onGroupIdsChanged(QObject* context, std::function<void()> slot) const override;
    QMetaObject::Connection onHasAgentsChanged(QObject* context, std::function<void()> slot) const override;
    QMetaObject::Connection onHasHiddenChanged(QObject* context, std::function<void()> slot) const override;

    // --- The connection -----------------------------------------------------

    QCoro::Task<> connect(std::shared_ptr<AgentBackend> backend, std::function<void()> onListShown = {}) override;
    // Coroutines that were suspended before a reset resume after it and find other state, or none.
    // This is the main case behind the rule to check the store again after every await.
    void reset(bool full) override;
    QCoro::Task<> retryRoster() override;
    void apply(const BackendEvent& event) override;
    // Ten events passed as one list lead to one `changed(flags)` that names the areas touched by
    // all ten, while the keyed signals still name each chat or agent. Passing a batch on whole
    // therefore saves followers of `changed` repeated work.
    void applyBatch(const QList<BackendEvent>& events) override;
    void setDown(bool down) override;
    // The connection is described by several separate flags, each with its own signal, not by one
    // enumerated state. A view that combines `isLive`, `isDown` and `isAsleep` has to follow all
    // three, or `onChanged`.
    bool isLive() const override;
    bool isAsleep() const override;
    bool isDown() const override;
    bool isLoading() const override;
    // A reference to an optional that may be empty, and dereferencing an empty one is undefined
    // behaviour. After an await test it again, since the account can have been replaced or cleared
    // in between.
    const std::optional<Account>& account() const override;
    // Setting the value already held announces nothing, so code must not wait for `accountChanged`
    // as proof that the call took place.
    void setAccount(const std::optional<Account>& account) override;
    bool accessBlocked() const override;
    bool hasReachedBox() const override;
    const std::optional<QString>& problem() const override;
    // `std::nullopt` clears the problem. An empty `QString` does not: the optional still holds a
    // value, so `problem().has_value()` stays true.
    void setProblem(const std::optional<QString>& problem) override;
    std::optional<QString> problemWords() const override;
    bool rosterFailed() const override;
    bool rosterRetrying() const override;
    bool showingSaved() const override;
    bool waitingToSend() const override;
    bool sendingPaused() const override;
    bool hasBackend() const override;
    // Returned by value, so the holder keeps the backend alive across an await. That does not mean
    // the store still uses it: after a reset or a new `connect` the held pointer and `backend()`
    // differ. Compare the two before writing an answer into the store.
    std::shared_ptr<AgentBackend> backend() const override;
    // No signal reports this flag, so code that depends on it reads it at the moment of use.
    bool isForeground() const override;
    void setForeground(bool foreground) override;
    // A default argument goes by the static type of the caller's pointer. Called through
    // `ServiceLink`, the default is the one declared there, not this one, so the two have to stay
    // equal here and in every other override with defaults. `std::nullopt` as the result is also
    // not the same as a JSON null.
    QCoro::Task<std::optional<JSON>> rpc(QString method, JSON params,
                                         std::optional<QString> failureText = std::nullopt) override;
    // The type is written as `pelmar::StoreChanges`, matching the signal. Moc records signal
    // argument types as they are spelled, so the namespace has to stay even though it is redundant
    // for the compiler.
    QMetaObject::Connection onChanged(QObject* context, std::function<void(pelmar::StoreChanges)> slot) const override;
    // The slot receives no value and has to call `isLive()` itself. A signal reports later changes
    // only, so read the current state once when subscribing, otherwise the view stays at its
    // initial guess until the next change. The same goes for the other subscriptions without
    // arguments.
    QMetaObject::Connection onIsLiveChanged(QObject* context, std::function<void()> slot) const override;
    QMetaObject::Connection onIsAsleepChanged(QObject* context, std::function<void()> slot) const override;
    QMetaObject::Connection onIsDownChanged(QObject* context, std::function<void()> slot) const override;
    QMetaObject::Connection onIsLoadingChanged(QObject* context, std::function<void()> slot) const override;
    QMetaObject::Connection onAccountChanged(QObject* context, std::function<void()> slot) const override;
    QMetaObject::Connection onAccessBlockedChanged(QObject* context, std::function<void()> slot) const override;
    QMetaObject::Connection onHasReachedBoxChanged(QObject* context, std::function<void()> slot) const override;
    QMetaObject::Connection onProblemChanged(QObject* context, std::function<void()> slot) const override;
    QMetaObject::Connection onRosterFailedChanged(QObject* context, std::function<void()> slot) const override;
    QMetaObject::Connection onRosterRetryingChanged(QObject* context, std::function<void()> slot) const override;
    QMetaObject::Connection onShowingSavedChanged(QObject* context, std::function<void()> slot) const override;
    QMetaObject::Connection onWaitingToSendChanged(QObject* context, std::function<void()> slot) const override;
    QMetaObject::Connection onSendingPausedChanged(QObject* context, std::function<void()> slot) const override;
    QMetaObject::Connection onBackendChanged(QObject* context, std::function<void()> slot) const override;

    // --- Chats --------------------------------------------------------------

    bool sendMessage(QString text, QString agentId, QList<OutgoingFile> files = {},
                     std::optional<QString> replyTo = std::nullopt, bool thread = false,
                     std::optional<QString> richText = std::nullopt,
                     std::optional<QString> clientNonce = std::nullopt) override;
    // Needed beside `transcript`, which returns a plain list and so cannot tell a chat without a
    // transcript from one whose transcript is empty.
    bool hasTranscript(const QString& chatId) const override;
    QList<Entry> transcript(const QString& chatId) const override;
    qint64 transcriptsVersion() const override;
    // Not const, unlike the reads around it, so it cannot be called through a const store. The
    // result is the caller's own copy.
    QList<LinkHit> links() override;
    // Takes the entries by value, so a caller that is done with its list can `std::move` it in and
    // avoid a deep copy.
    void setTranscript(const QString& chatId, QList<Entry> entries, bool streaming) override;
    QCoro::Task<> fetchTranscript(QString chatId, std::optional<qint64> unreadCount = std::nullopt) override;
    // Test for presence, not for a number above zero: an optional holding 0.0 is a position, and
    // `value_or(0)` would merge it with having no position.
    std::optional<double> unreadAfter(const QString& chatId) const override;
    // Fetching, failed loading and paging share the one signal `chatStateChanged`, which does not
    // say which of them moved. A slot should read all of them again.
    bool isFetching(const QString& chatId) const override;
    bool loadFailed(const QString& chatId) const override;
    std::optional<qint64> olderBefore(const QString& chatId) const override;
    bool isLoadingOlder(const QString& chatId) const override;
    // A snapshot of the rows at the time of the call. A view that keeps its copy in step through
    // `rowsChanged` has to handle every change for its chat in order; after missing one it should
    // take a fresh copy here.
    QList<ChatRow> rows(const QString& chatId) const override;
    QHash<QString, RunFlags> runFlags(const QString& chatId) const override;
    // Returns a plain `RunFlags`, so an entry without flags looks the same as one with default
    // flags; look in `runFlags` when that matters. Ids named by `runFlagsChanged` may just have
    // lost their flags, so do not expect each of them in the hash.
    RunFlags runFlagsOf(const QString& chatId, const QString& entryId) const override;
    QList<ChatRow> threadRows(const QString& chatId) const override;
    std::optional<QString> openThread(const QString& chatId) const override;
    // The number of arguments separates the question from the command: `openThread("c1")` asks
    // which thread is open in chat c1, `openThread("r7", "c1")` opens root r7 there. The root
    // comes first and the chat second, and as both are strings a swap would compile.
    void openThread(const QString& rootId, const QString& chatId) override;
    void rebuildRows(const QString& chatId) override;
    void scheduleRows(const QString& chatId) override;
    void closeThread(const QString& chatId) override;
    std::optional<QString> threadRoot(const QString& replyId, const QString& chatId) const override;
    QString threadTitle(const QString& rootId, const QString& chatId) const override;
    QList<Entry> entriesWithOutbox(const QString& chatId) const override;
    void setLayoutWorkerThreshold(qsizetype entries) override;
    QList<Outgoing> outbox(const QString& chatId) const override;
    QCoro::Task<> resend(QString messageId, QString agentId) override;
    // The message comes first and the agent second here, in `resend` and in `discardMessage`. Only
    // this one reports back: handle a `false` instead of assuming that the message was held.
    bool cancelMessage(const QString& messageId, const QString& agentId) override;
    void discardMessage(const QString& messageId, const QString& agentId) override;
    void clearCanceledDraft(const std::optional<QUuid>& id) override;
    void setCanceledDraft(const QString& scope, const QString& text, const QList<OutgoingFile>& files,
                          const std::optional<QString>& richText) override;
    void keepSentFile(const QStringList& keys, const FileSource& data) override;
    std::optional<SentFile> sentFile(const QString& key) const override;
    QCoro::Task<> enterChat(QString chatId) override;
    QCoro::Task<> peekChat(QString chatId) override;
    void leaveChat(const QString& chatId) override;
    void markChatSeen(const QString& chatId) override;
    void markRead(const QString& chatId) override;
    QCoro::Task<> loadOlderLines(QString chatId) override;
    QHash<QString, QString> drafts() const override;
    // A chat without a draft and one with an empty draft cannot be told apart from this string.
    // `drafts()` returns the hash, where the presence of the key can be checked.
    QString draft(const QString& chatId) const override;
    ComposerDraft composerDraft(const QString& chatId) const override;
    void saveDraft(const ComposerDraft& draft, const QString& chatId) override;
    // This overload carries text and nothing else. A composer that also holds files or formatting
    // has to use the `ComposerDraft` overload.
    void saveDraft(const QString& text, const QString& chatId) override;
    // Source first, target second. Both are chat ids of the same type, so the compiler does not
    // notice a swap.
    void moveDraft(const QString& from, const QString& to) override;
    void flushDrafts() override;
    std::optional<QString> step(const QString& agentId) const override;
    std::optional<LocalAsk> localAsk(const QString& chatId) const override;
    const std::optional<QString>& openChat() const override;
    void setOpenChat(const std::optional<QString>& chatId) override;
    const std::optional<QString>& windowSelection() const override;
    void setWindowSelection(const std::optional<QString>& chatId) override;
    // Returned by value and without a signal of its own. `openChat` and `windowSelection` are
    // separate states with a signal each, so do not take a change of one for a change of the
    // other.
    std::optional<QString> currentChatId() const override;
    const std::optional<CanceledDraft>& canceledDraft() const override;
    const std::optional<ComposerNotice>& composerNotice() const override;
    void clearComposerNotice() override;
    // The time is in seconds, whereas Qt timers count milliseconds: 1.5 here is 1500 there.
    void postComposerNotice(const QString& agentId, const QString& text, double seconds) override;
    QCoro::Task<> reactToMessage(QString agentId, QString entryId, QString emoji) override;
    // The order is emoji, entry, agent, exactly the reverse of `reactToMessage` above. All three
    // are strings, so arguments copied from one call to the other compile and address the wrong
    // things.
    bool toggleOwnReaction(const QString& emoji, const QString& entryId, const QString& agentId) override;
    QMetaObject::Connection onTranscriptChanged(QObject* context, std::function<void(const QString&)> slot) const override;
    QMetaObject::Connection onRowsChanged(QObject* context, std::function<void(const QString&, const pelmar::RowsChange&)> slot) const override;
    QMetaObject::Connection onRunFlagsChanged(QObject* context,
                                              std::function<void(const QString&, const QStringList&)> slot) const override;
    QMetaObject::Connection onThreadRowsChanged(QObject* context, std::function<void(const QString&)> slot) const override;
    QMetaObject::Connection onOpenThreadChanged(QObject* context, std::function<void(const QString&)> slot) const override;
    QMetaObject::Connection onDraftChanged(QObject* context, std::function<void(const QString&)> slot) const override;
    QMetaObject::Connection onStepChanged(QObject* context, std::function<void(const QString&)> slot) const override;
    QMetaObject::Connection onLocalAskChanged(QObject* context, std::function<void(const QString&)> slot) const override;
    QMetaObject::Connection onUnreadChanged(QObject* context, std::function<void(const QString&)> slot) const override;
    QMetaObject::Connection onChatStateChanged(QObject* context, std::function<void(const QString&)> slot) const override;
    QMetaObject::Connection onOutboxChanged(QObject* context, std::function<void(const QString&)> slot) const override;
    QMetaObject::Connection onOpenChatChanged(QObject* context, std::function<void()> slot) const override;
    QMetaObject::Connection onWindowSelectionChanged(QObject* context, std::function<void()> slot) const override;
    QMetaObject::Connection onCanceledDraftChanged(QObject* context, std::function<void()> slot) const override;
    QMetaObject::Connection onComposerNoticeChanged(QObject* context, std::function<void()> slot) const override;

    // --- Card answers -------------------------------------------------------

    QCoro::Task<> respondToWidget(QString agentId, QString entryId, QString answer) override;
    // Actions on cards name both the agent and the entry, while the local answer state further
    // down is looked up by entry alone.
    QCoro::Task<> dismissQuestion(QString agentId, QString entryId) override;
    QCoro::Task<> sendDraft(QString agentId, QString entryId, JSON draft) override;
    QCoro::Task<> discardDraft(QString agentId, QString entryId) override;
    QCoro::Task<> resolveAutoReviewApproval(QString agentId, QString entryId, QString requestId, QString resolution,
                                            std::optional<QString> proposedRule) override;
    QCoro::Task<QString> alwaysAllowRule(std::optional<QString> proposedRule) override;
    QCoro::Task<std::optional<QString>> submitUserForm(QString agentId, QString entryId, JSON values) override;
    QCoro::Task<> dismissUserForm(QString agentId, QString entryId) override;
    QCoro::Task<std::optional<QString>> answerCredentialRequest(QString agentId, QString entryId, bool allow) override;
    QCoro::Task<std::optional<QString>> connectOnePassword(QString token, QString vaultId, QString vaultName,
                                                           std::optional<QString> accountEmail,
                                                           std::optional<QString> entryId,
                                                           std::optional<QString> agentId) override;
    QCoro::Task<> dismissOnePasswordConnect(QString agentId, QString entryId) override;
    QCoro::Task<> submitSecret(QString agentId, QString entryId, QString value) override;
    // This and the next lookups take only an entry id, and `cardStateChanged` also sends only
    // that. The scheme rests on entry ids being distinct across chats: if two chats shared an id,
    // their cards would share an answer.
    std::optional<QString> answeredApproval(const QString& entryId) const override;
    std::optional<QString> pendingAnswer(const QString& entryId) const override;
    // Here 0 is an ordinary value. `value_or(0)` would make a card on which nothing was pressed
    // look as if product 0 had been.
    std::optional<qint64> pressedProduct(const QString& entryId) const override;
    std::optional<QString> answeredPurchase(const QString& entryId) const override;
    QCoro::Task<> buyProduct(QString agentId, QString entryId, qint64 index) override;
    void pickPurchaseCard(const QString& entryId, const QString& cardId) override;
    std::optional<QString> pickedPurchaseCard(const QString& entryId) const override;
    // `Confirmed` is nested in `PurchaseApproval`, so the full definition has to be included
    // above; a forward declaration cannot name a nested type. The time is passed in instead of
    // read inside, which lets a caller use one and the same moment for related steps.
    std::optional<PurchaseApproval> purchaseApproval(const PurchaseApproval::Confirmed& confirmed,
                                                     const QDateTime& time) const override;
    QCoro::Task<> answerPurchase(QString agentId, QString entryId, bool allow,
                                 std::optional<PurchaseApproval::Confirmed> confirmed) override;
    QCoro::Task<> resumePurchase(QString agentId, QString entryId, QString state) override;
    QCoro::Task<FlightBookingAnswer> startFlightBooking(QString agentId, QString entryId, qint64 offerIndex) override;
    // Names no offer: only the agent and entry ids tie this step to the `startFlightBooking` call
    // that received the `offerIndex`. Start comes first, and both steps have to use the same pair
    // of ids.
    QCoro::Task<FlightBookingAnswer> submitFlightPassengers(QString agentId, QString entryId,
                                                            QList<Traveller> travellers) override;
    QCoro::Task<> cancelFlightBooking(QString agentId, QString entryId) override;
    QCoro::Task<std::optional<CloudAgentInfo>> cloudAgentInfo(QString codingAgentId) override;
    QCoro::Task<CloudAgentInfo::Read> cloudAgentRead(QString codingAgentId) override;
    QCoro::Task<JSON> agentWorkflows(QString agentId, bool wake) override;
    QMetaObject::Connection onCardStateChanged(QObject* context, std::function<void(const QString&)> slot) const override;

    // --- File reads ---------------------------------------------------------

    QCoro::Task<std::optional<QByteArray>> readAttachmentImage(QString address, QString agentId, qint64 maxBytes,
                                                               bool plainCall) override;
    QCoro::Task<FileFacts> readAttachmentText(QString address, bool plainCall) override;
    QCoro::Task<PreviewRead> readPreview(QString address, QString agentId) override;
    std::optional<qint64> sentFileSize(const QString& address) const override;

    // --- Computers ----------------------------------------------------------

    const ComputerBook& computer() const override;
    // A const method that hands out a non-const reference: holding a const store does not stop a
    // caller from driving the rebuild. The driver belongs to the store, so do not keep the
    // reference beyond the store's life.
    RebuildDriver& rebuild() const override;
    std::optional<QString> currentBoxId() const override;
    // Returns nothing to await. A caller learns of news through `onComputerChanged` for this agent
    // and should not expect a fresh status right after the call.
    void readComputerStatus(const QString& agentId) override;
    void ensureZezidudBox(const QString& agentId) override;
    void retryComputer(const QString& agentId) override;
    QCoro::Task<> handBackZezidudBox(QString agentId, bool dismissed) override;
    QCoro::Task<std::optional<QUrl>> screenURL(QString screenAddress) override;
    // Give every watch its `unwatchComputer` with the same id. Watched computers are read again
    // when the application becomes active, so a forgotten one keeps causing reads after its view
    // has closed.
    void watchComputer(const QString& agentId) override;
    void unwatchComputer(const QString& agentId) override;
    QCoro::Task<> loadSubagents(QString agentId) override;
    std::optional<BoxStatus> latestComputerStatus() const override;
    QList<ComputerHelper> runningSubagents(const QString& agentId) const override;
    std::optional<AgentPointer> pointer(const QString& agentId) const override;
    // `std::nullopt` and an empty list differ here, whereas `runningSubagents` returns a plain
    // list and cannot express that difference.
    std::optional<QList<JSON>> subagents(const QString& agentId) const override;
    QCoro::Task<std::optional<TypingField>> typingFocus(QString agentId) override;
    QCoro::Task<> prepareTyping(QString agentId) override;
    // The `bool` says whether it worked and exists only after the await. Enable input on a true
    // result, not on the call having returned.
    QCoro::Task<bool> takeComputerControl(QString agentId) override;
    QCoro::Task<bool> stopAgentTask(QString agentId) override;
    QCoro::Task<ScreenState> ensureScreen(QString agentId) override;
    std::optional<QString> boxId(const QString& chatId) const override;
    RebuildInputs rebuildInputs() const override;
    bool computerLocked() const override;
    QStringList runningAgents() const override;
    std::optional<RebuildWords::Availability> computerUpdateAvailability() const override;
    bool imageUpdateAvailable() const override;
    RebuildSteps rebuildSteps(RebuildLock::Kind kind) const override;
    std::optional<QString> diskPressureLevel() const override;
    std::optional<Agent> diskSaverAgent() const override;
    QCoro::Task<std::optional<QString>> ensureDiskSaver() override;
    QCoro::Task<std::optional<QString>> createDiskSaver() override;
    // Works on a copy of the agent that survives a change of the roster during an await. Its
    // fields are as old as the copy, so look the agent up by id when current values matter.
    QCoro::Task<> requestDiskSaverAudit(Agent agent) override;
    // One letter apart from the next method: this slot gets no id and follows `computerChanged()`,
    // while `onComputerChanged` gets the agent's id and follows the overload that carries it.
    QMetaObject::Connection onComputersChanged(QObject* context, std::function<void()> slot) const override;
    QMetaObject::Connection onComputerChanged(QObject* context, std::function<void(const QString&)> slot) const override;

    // --- The call -----------------------------------------------------------

    const std::optional<CallState>& call() const override;
    // Announced by `callLevelsChanged`, apart from `callChanged`, so a level meter can follow the
    // levels without the rest of the call view being refreshed each time.
    const QList<double>& callLevels() const override;
    // The sequence is optional because 0 is a valid `quint64`: a caller without a number leaves it
    // out instead of passing 0.
    void applyCallState(const std::optional<CallState>& state, std::optional<quint64> sequence = std::nullopt) override;
    bool canCall() const override;
    void startCall(const Agent& agent) override;
    void setCallMuted(bool muted) override;
    void hangUp() override;
    void dismissCall() override;
    QCoro::Task<QString> transcribe(QByteArray audio, QString mimeType) override;
    QMetaObject::Connection onCallChanged(QObject* context, std::function<void()> slot) const override;
    QMetaObject::Connection onCallLevelsChanged(QObject* context, std::function<void()> slot) const override;

    // --- The sidebar --------------------------------------------------------

    const QStringList& pinnedIds() const override;
    // An empty optional is not an empty list of sections. Code that builds an edit on this value
    // should handle the empty optional separately, or it would treat sections that are not there
    // yet as none.
    const std::optional<QList<SidebarSection>>& sidebarSections() const override;
    const TrayList& trayList() const override;
    QCoro::Task<> loadPins() override;
    QCoro::Task<> loadTrays() override;
    QCoro::Task<> dismissTray(QString trayId, bool removeNow) override;
    QCoro::Task<> clearTrays() override;
    QCoro::Task<> setPinned(QString agentId, bool pinned) override;
    QCoro::Task<> movePin(QString agentId, qsizetype position) override;
    QCoro::Task<> writePins(QStringList pins, QString failureText) override;
    QCoro::Task<> refreshPinsIfKept() override;
    bool editSidebarSections(SectionEdit edit) override;
    std::optional<QString> addSidebarSection(QStringList agentIds) override;
    QCoro::Task<> setAgentUnread(QString agentId, bool isUnread) override;
    QCoro::Task<> setAgentHiddenFromSidebar(QString agentId, bool hidden) override;
    QMetaObject::Connection onPinnedIdsChanged(QObject* context, std::function<void()> slot) const override;
    QMetaObject::Connection onSidebarSectionsChanged(QObject* context, std::function<void()> slot) const override;
    QMetaObject::Connection onTrayListChanged(QObject* context, std::function<void()> slot) const override;

    // --- Apps ---------------------------------------------------------------

    const QList<ConnectedApp>& apps() const override;
    const QList<CatalogApp>& catalog() const override;
    // `applyCatalog` fills this list and `catalog()` from one answer, and one signal covers both.
    // Read the two together after `catalogChanged`; one list kept from before would not match the
    // other.
    const QList<PluginEntry>& catalogEntries() const override;
    const QSet<QString>& appsComingSoon() const override;
    QCoro::Task<> loadApps(bool force) override;
    QCoro::Task<std::optional<QList<PluginEntry>>> loadCatalog(bool force) override;
    QCoro::Task<> loadComingSoon() override;
    std::optional<CatalogApp> catalogApp(const QString& key) const override;
    bool isAppConnected(const QString& key) const override;
    bool isAppComingSoon(const QString& key) const override;
    QCoro::Task<ConnectOutcome> connectApp(QString key) override;
    QCoro::Task<std::optional<ConnectStart>> connectStart(QString key) override;
    QCoro::Task<std::optional<QUrl>> connectURL(QString key) override;
    // Needs the `ConnectStart` that `connectStart` returned, together with the same key. Keep that
    // value for as long as the connection is under way, since the key alone cannot end it here.
    QCoro::Task<> abandonConnect(ConnectStart start, QString key) override;
    QCoro::Task<std::optional<QUrl>> signInURL(ConnectedApp row) override;
    // The row is a copy, so it stays readable when `apps()` is reloaded during the await. It may
    // no longer be in the list by then.
    QCoro::Task<> removeServer(ConnectedApp row) override;
    QCoro::Task<QList<AppTool>> listServerTools(QString serverId) override;
    // The call does not say which state is wanted, so sending it twice is not the same as sending
    // it once. Show the tool from the returned list instead of flipping it locally, and leave the
    // display alone on `std::nullopt`.
    QCoro::Task<std::optional<QList<AppTool>>> toggleTool(QString serverId, QString toolName) override;
    // Three answers: `std::nullopt`, false and true. `if (co_await listenerConnected(p))` only
    // asks whether there is an answer and is entered for false as well; compare with true, as in
    // `== true`.
    QCoro::Task<std::optional<bool>> listenerConnected(QString platform) override;
    QCoro::Task<std::optional<QUrl>> listenerConnectURL(QString platform) override;
    QList<ConnectedApp> uniqueApps() const override;
    QList<ConnectedApp> appRows(const QString& serverId) const override;
    QCoro::Task<> renameAccount(ConnectedApp row, QString newKey) override;
    QCoro::Task<> removeAccount(ConnectedApp row) override;
    // Shared ownership: a view that holds this pointer keeps the connector store alive, possibly
    // longer than this object. That says nothing about the store itself being alive.
    std::shared_ptr<ConnectorStore> connectors() override;
    std::optional<AppAccounts> appAccounts(const QString& slug) const override;
    QMetaObject::Connection onAppsChanged(QObject* context, std::function<void()> slot) const override;
    QMetaObject::Connection onCatalogChanged(QObject* context, std::function<void()> slot) const override;
    QMetaObject::Connection onAppsComingSoonChanged(QObject* context, std::function<void()> slot) const override;

    // --- Agent edits --------------------------------------------------------

    QCoro::Task<> updateAgent(QString agentId, QString name, QString title, QString description,
                              std::optional<QString> colour = std::nullopt,
                              std::optional<QString> voiceId = std::nullopt) override;
    // The order is name, title, description. `updateAgentProfile` and `setAgentProfileAt` put the
    // description before the title, so arguments moved between them compile and land in the wrong
    // fields.
    QCoro::Task<> updateAgentDetails(QString agentId, QString name, QString title, QString description) override;
    QCoro::Task<> setAgentNotifyOnUpdates(QString agentId, bool enabled) override;
    QCoro::Task<std::optional<QString>> createAgentFromDraft(QString name, AgentDraft draft) override;
    QCoro::Task<std::optional<QString>> startGroup(QStringList memberIds) override;
    QCoro::Task<QList<VoiceChoice>> loadVoiceChoices() override;
    QCoro::Task<std::optional<QString>> agentVoice(QString agentId) override;
    QCoro::Task<QString> createAgent(QString name, bool isKickstartRequested, bool isIntroductionSuppressed) override;
    QCoro::Task<QString> createGroup(QString name, QStringList memberIds) override;
    // The kickstart argument has three states here: leaving it out gives `std::nullopt`, which is
    // not the same as passing false. `createAgent` takes a plain `bool`, so a caller there always
    // decides.
    QCoro::Task<QString> createAgentDirect(QString name, QString description,
                                           std::optional<bool> isKickstartRequested = std::nullopt,
                                           bool isIntroductionSuppressed = false) override;
    QCoro::Task<QString> createGroupDirect(QString name, QStringList memberIds) override;
    QCoro::Task<> kickstartAgent(QString agentId) override;
    QCoro::Task<bool> deleteAgents(QStringList ids) override;
    // Without the `bool` of `deleteAgents`, so an awaiting caller can learn of a failure only
    // through an exception.
    QCoro::Task<> deleteAgentsDirect(QStringList ids) override;
    QCoro::Task<std::optional<QString>> duplicateAgent(QString agentId) override;
    QCoro::Task<> setAgentFace(QString agentId, AgentFace face) override;
    QCoro::Task<std::optional<AgentFace>> nextAgentFace(QString agentId, QString gender) override;
    QCoro::Task<std::optional<AgentFace>> restoreDefaultFace(QString agentId) override;
    // A reference to a hash that can change while faces are being set. Copy the entry you need
    // before an await, and use `constFind` or `value`, since an agent without a pending face has
    // no entry.
    const QHash<QString, AgentFace>& pendingFaces() const override;
    QCoro::Task<> updateAgentProfile(QString agentId, QString name, QString description,
                                     std::optional<QString> title = std::nullopt) override;
    QCoro::Task<> renameAgent(QString agentId, QString name) override;
    QCoro::Task<> setAgentVoice(QString agentId, QString voiceId) override;
    // `std::nullopt` means no picture at all, while an empty `QByteArray` is a present value with
    // no bytes. Do not pass the second to mean the first.
    QCoro::Task<> setAgentAvatarBytes(QString agentId, std::optional<QByteArray> png) override;
    QCoro::Task<QByteArray> generateAvatarPicture(QString description) override;
    QCoro::Task<> setGroupMembers(QString groupId, QStringList memberIds) override;
    // The result is only a `bool`; the list itself is read with `routines(agentId)` after the
    // await.
    QCoro::Task<bool> getAgentAutomations(QString agentId) override;

    // --- The account --------------------------------------------------------

    const UsageLoad& usage() const override;
    std::optional<QDateTime> usageReadAt() const override;
    // The moment comes from the caller and not from a clock read inside, so staleness is judged
    // against exactly the time passed. Use the same source of time as for `usageReadAt`, or the
    // two cannot be compared.
    QCoro::Task<> refreshUsageIfStale(QDateTime now) override;
    QCoro::Task<> refreshUsage() override;
    QCoro::Task<std::optional<QString>> changeUserName(QString name) override;
    // As with `listenerConnected`, presence and value are two questions: an optional holding false
    // still counts as true in a plain `if`.
    QCoro::Task<std::optional<bool>> passwordIsSet() override;
    QCoro::Task<std::optional<QString>> setPassword(QString password) override;
    QCoro::Task<std::optional<QString>> cancelTrial() override;
    QCoro::Task<bool> trySaveUserName(QString name) override;
    QCoro::Task<std::optional<ApplePlans>> loadApplePlans() override;
    QCoro::Task<ApplePurchaseAnswer> confirmApplePurchase(QStringList signedTransactions,
                                                          QStringList signedRenewalInfos) override;
    // Three optional strings in a row: a lone argument always becomes the flow. To give only
    // `back`, pass `std::nullopt` for the first two.
    QCoro::Task<BillingPortal> requestBillingPortal(std::optional<QString> flow, std::optional<QString> tier,
                                                    std::optional<QString> back) override;
    QCoro::Task<> settleBilling(bool settle) override;
    QCoro::Task<bool> writeHostSettings(JSON settings) override;
    // `override` is a parameter name here, which C++ allows because the word is special only after
    // a function's declarator. The declaration itself does not end in `override`, so the compiler
    // does not check it against any interface.
    QCoro::Task<bool> setTimeZone(std::optional<QString> override, QString zone);
    QCoro::Task<bool> setAutoReviewInstructions(bool isEnabled, QStringList allow, QStringList ask) override;
    QCoro::Task<std::optional<JSON>> readHostSettings() override;
    QCoro::Task<std::optional<JSON>> fetchQuota() override;
    QCoro::Task<> sendUserLanguage(QString code) override;
    QMetaObject::Connection onUsageChanged(QObject* context, std::function<void()> slot) const override;
    // Hands nothing back, unlike `readHostSettings`, which yields the JSON. Await that one when
    // the values themselves are needed.
    QCoro::Task<> getHostSettings() override;

private:
    // The store's announcements are its own: the views follow them through
    // the narrow interfaces' `on…` subscriptions (AppStoreNews.cpp), the one
    // way to follow the store, and only the store emits them.

    // What the store holds of one agent's computer changed (its book entry,
    // pointer or subagents).
    Q_SIGNAL void computerChanged(const QString& agentId);
    // `Q_SIGNAL` marks a single declaration and leaves the access level as it is, while
    // `Q_SIGNALS:` would make the section public. Hence `&AppStore::usageChanged` does not compile
    // outside the class and its friends. Moc generates the bodies, so none may be written by hand.
    Q_SIGNAL void usageChanged();
    Q_SIGNAL void appsChanged();
    // `catalog` and `catalogEntries`.
    Q_SIGNAL void catalogChanged();
    Q_SIGNAL void appsComingSoonChanged();
    // One per applied batch of service events, and per event-loop turn of
    // other changes: the areas that changed.
    Q_SIGNAL void changed(pelmar::StoreChanges changes);

    Q_SIGNAL void isLiveChanged();
    Q_SIGNAL void isAsleepChanged();
    Q_SIGNAL void isDownChanged();
    Q_SIGNAL void isLoadingChanged();
    Q_SIGNAL void accountChanged();
    Q_SIGNAL void accessBlockedChanged();
    Q_SIGNAL void hasReachedBoxChanged();
    Q_SIGNAL void problemChanged();
    Q_SIGNAL void rosterFailedChanged();
    Q_SIGNAL void rosterRetryingChanged();
    Q_SIGNAL void showingSavedChanged();
    Q_SIGNAL void hasAgentsChanged();
    Q_SIGNAL void hasHiddenChanged();
    Q_SIGNAL void waitingToSendChanged();
    Q_SIGNAL void backendChanged();
    Q_SIGNAL void openChatChanged();
    Q_SIGNAL void windowSelectionChanged();
    Q_SIGNAL void canceledDraftChanged();
    Q_SIGNAL void composerNoticeChanged();
    Q_SIGNAL void pinnedIdsChanged();
    Q_SIGNAL void sidebarSectionsChanged();
    Q_SIGNAL void trayListChanged();
    Q_SIGNAL void mentionNamesChanged();
    Q_SIGNAL void groupIdsChanged();
    // Overloads the signal that carries an agent id. The bare `&AppStore::computerChanged` is
    // therefore ambiguous in a connection; choose with `qOverload<>(…)` or `qOverload<const
    // QString&>(…)`.
    Q_SIGNAL void computerChanged();
    Q_SIGNAL void callChanged();
    Q_SIGNAL void sendingPausedChanged();
    Q_SIGNAL void callLevelsChanged();

    // The roster's order or membership changed.
    Q_SIGNAL void agentsChanged();
    // One agent changed in place.
    Q_SIGNAL void agentChanged(const QString& id);
    // The keyed signals carry only the id, or the id and a change, never the content. A slot reads
    // the store again, and as signals are sent after the state is consistent it finds the new
    // values there.
    Q_SIGNAL void transcriptChanged(const QString& chatId);
    Q_SIGNAL void rowsChanged(const QString& chatId, const pelmar::RowsChange& change);
    // The run flags of these entries came, went or changed.
    Q_SIGNAL void runFlagsChanged(const QString& chatId, const QStringList& entryIds);
    Q_SIGNAL void threadRowsChanged(const QString& chatId);
    Q_SIGNAL void openThreadChanged(const QString& chatId);
    Q_SIGNAL void draftChanged(const QString& chatId);
    Q_SIGNAL void stepChanged(const QString& agentId);
    Q_SIGNAL void localAskChanged(const QString& chatId);
    // The chat's unread divider moved.
    Q_SIGNAL void unreadChanged(const QString& chatId);
    // Fetching, paging or failed-load state of the chat.
    Q_SIGNAL void chatStateChanged(const QString& chatId);
    Q_SIGNAL void outboxChanged(const QString& chatId);
    // A card's local answer state (pending answer, purchase, product).
    Q_SIGNAL void cardStateChanged(const QString& entryId);

    // Friendship lets the private struct emit the signals above and use private members. It is
    // neither inherited nor passed on, so a helper used by `AppStorePrivate` gets no access
    // through it.
    friend struct AppStorePrivate;
    // Not the `ConnectorStore` declared above: the words are reversed and the two are different
    // classes. This line refers to a `StoreConnectors` in `pelmar`, so the class has to be defined
    // in that namespace for the access to apply.
    friend class StoreConnectors;
    std::unique_ptr<AppStorePrivate> d;
};

} // namespace pelmar
