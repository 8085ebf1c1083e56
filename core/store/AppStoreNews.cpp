/*
 * Lets code that holds only a const store listen to its signals through a std::function: each
 * method connects one signal and returns the connection's handle. The connection ends when the
 * context object or the store is destroyed; the handle serves to end it sooner, and dropping it
 * disconnects nothing. Connecting calls no slot, so a subscriber reads the current state itself. A
 * slot runs in the context's thread: within the emission if that is the emitting thread, otherwise
 * later, from the context's event loop.
 */
#include "core/store/AppStore.h"

// The views' subscriptions to the store's announcements, for those that
// see the store through one of its narrow interfaces.

namespace pelmar {

// The context must not be null: Qt then makes no connection and returns an invalid handle. It
// should be the object the slot touches. A lambda that captures a panel but names a longer-lived
// context could still run after the panel is deleted.
QMetaObject::Connection AppStore::onAgentsChanged(QObject* context, std::function<void()> slot) const
{
    // The slot arrives by value and is moved on into the connection, which owns it, with
    // everything it captured, until the connection ends.
    return QObject::connect(this, &AppStore::agentsChanged, context, std::move(slot));
}

// The string is a reference that holds only during the call. A slot that starts a coroutine must
// hand it a copy, or it may dangle after the first wait.
QMetaObject::Connection AppStore::onAgentChanged(QObject* context, std::function<void(const QString&)> slot) const
{
    return QObject::connect(this, &AppStore::agentChanged, context, std::move(slot));
}

QMetaObject::Connection AppStore::onMentionNamesChanged(QObject* context, std::function<void()> slot) const
{
    return QObject::connect(this, &AppStore::mentionNamesChanged, context, std::move(slot));
}

// Repeated subscriptions are not merged, since two std::function objects can't be compared:
// subscribing twice with the same context runs the slot twice for one signal.
QMetaObject::Connection AppStore::onGroupIdsChanged(QObject* context, std::function<void()> slot) const
{
    return QObject::connect(this, &AppStore::groupIdsChanged, context, std::move(slot));
}

QMetaObject::Connection AppStore::onHasAgentsChanged(QObject* context, std::function<void()> slot) const
{
    return QObject::connect(this, &AppStore::hasAgentsChanged, context, std::move(slot));
}

QMetaObject::Connection AppStore::onHasHiddenChanged(QObject* context, std::function<void()> slot) const
{
    return QObject::connect(this, &AppStore::hasHiddenChanged, context, std::move(slot));
}

// Nothing is filtered here: the slot runs for each emission, whatever string it carries, so a view
// concerned with one value must compare it and return early on the others.
QMetaObject::Connection AppStore::onTranscriptChanged(QObject* context, std::function<void(const QString&)> slot) const
{
    return QObject::connect(this, &AppStore::transcriptChanged, context, std::move(slot));
}

// The std::function type demands a slot that accepts both arguments; a lambda taking only the
// string won't compile here, though QObject::connect itself would take a shorter one. When the
// context lives in another thread, Qt copies both arguments for the later call.
QMetaObject::Connection AppStore::onRowsChanged(QObject* context, std::function<void(const QString&, const pelmar::RowsChange&)> slot) const
{
    return QObject::connect(this, &AppStore::rowsChanged, context, std::move(slot));
}

// To keep the list after the call, copy it: Qt's lists share their data until one is modified, so
// the copy is cheap.
QMetaObject::Connection AppStore::onRunFlagsChanged(QObject* context,
                                                   std::function<void(const QString&, const QStringList&)> slot) const
{
    return QObject::connect(this, &AppStore::runFlagsChanged, context, std::move(slot));
}

QMetaObject::Connection AppStore::onThreadRowsChanged(QObject* context, std::function<void(const QString&)> slot) const
{
    return QObject::connect(this, &AppStore::threadRowsChanged, context, std::move(slot));
}

QMetaObject::Connection AppStore::onOpenThreadChanged(QObject* context, std::function<void(const QString&)> slot) const
{
    return QObject::connect(this, &AppStore::openThreadChanged, context, std::move(slot));
}

QMetaObject::Connection AppStore::onDraftChanged(QObject* context, std::function<void(const QString&)> slot) const
{
    return QObject::connect(this, &AppStore::draftChanged, context, std::move(slot));
}

QMetaObject::Connection AppStore::onStepChanged(QObject* context, std::function<void(const QString&)> slot) const
{
    return QObject::connect(this, &AppStore::stepChanged, context, std::move(slot));
}

QMetaObject::Connection AppStore::onLocalAskChanged(QObject* context, std::function<void(const QString&)> slot) const
{
    return QObject::connect(this, &AppStore::localAskChanged, context, std::move(slot));
}

QMetaObject::Connection AppStore::onUnreadChanged(QObject* context, std::function<void(const QString&)> slot) const
{
    return QObject::connect(this, &AppStore::unreadChanged, context, std::move(slot));
}

QMetaObject::Connection AppStore::onChatStateChanged(QObject* context, std::function<void(const QString&)> slot) const
{
    return QObject::connect(this, &AppStore::chatStateChanged, context, std::move(slot));
}

QMetaObject::Connection AppStore::onOutboxChanged(QObject* context, std::function<void(const QString&)> slot) const
{
    return QObject::connect(this, &AppStore::outboxChanged, context, std::move(slot));
}

// Passes no value, unlike onOpenThreadChanged, so the slot has to ask the store what is open now.
QMetaObject::Connection AppStore::onOpenChatChanged(QObject* context, std::function<void()> slot) const
{
    return QObject::connect(this, &AppStore::openChatChanged, context, std::move(slot));
}

QMetaObject::Connection AppStore::onWindowSelectionChanged(QObject* context, std::function<void()> slot) const
{
    return QObject::connect(this, &AppStore::windowSelectionChanged, context, std::move(slot));
}

QMetaObject::Connection AppStore::onCanceledDraftChanged(QObject* context, std::function<void()> slot) const
{
    return QObject::connect(this, &AppStore::canceledDraftChanged, context, std::move(slot));
}

QMetaObject::Connection AppStore::onComposerNoticeChanged(QObject* context, std::function<void()> slot) const
{
    return QObject::connect(this, &AppStore::composerNoticeChanged, context, std::move(slot));
}

// The changes come by value, so the slot may keep or move its argument without regard to the
// emission.
QMetaObject::Connection AppStore::onChanged(QObject* context, std::function<void(pelmar::StoreChanges)> slot) const
{
    return QObject::connect(this, &AppStore::changed, context, std::move(slot));
}

// The slot isn't told the new value. If the context is in another thread and the state goes on and
// off again before its event loop runs, the slot is called twice and may read "off" both times; it
// should set the view from what it reads, not toggle it.
QMetaObject::Connection AppStore::onIsLiveChanged(QObject* context, std::function<void()> slot) const
{
    return QObject::connect(this, &AppStore::isLiveChanged, context, std::move(slot));
}

QMetaObject::Connection AppStore::onIsAsleepChanged(QObject* context, std::function<void()> slot) const
{
    return QObject::connect(this, &AppStore::isAsleepChanged, context, std::move(slot));
}

QMetaObject::Connection AppStore::onIsDownChanged(QObject* context, std::function<void()> slot) const
{
    return QObject::connect(this, &AppStore::isDownChanged, context, std::move(slot));
}

QMetaObject::Connection AppStore::onIsLoadingChanged(QObject* context, std::function<void()> slot) const
{
    return QObject::connect(this, &AppStore::isLoadingChanged, context, std::move(slot));
}

QMetaObject::Connection AppStore::onAccountChanged(QObject* context, std::function<void()> slot) const
{
    return QObject::connect(this, &AppStore::accountChanged, context, std::move(slot));
}

QMetaObject::Connection AppStore::onAccessBlockedChanged(QObject* context, std::function<void()> slot) const
{
    return QObject::connect(this, &AppStore::accessBlockedChanged, context, std::move(slot));
}

QMetaObject::Connection AppStore::onHasReachedBoxChanged(QObject* context, std::function<void()> slot) const
{
    return QObject::connect(this, &AppStore::hasReachedBoxChanged, context, std::move(slot));
}

// A slot must be copyable to fit a std::function: a lambda that captures a std::unique_ptr is
// refused at compile time.
QMetaObject::Connection AppStore::onProblemChanged(QObject* context, std::function<void()> slot) const
{
    return QObject::connect(this, &AppStore::problemChanged, context, std::move(slot));
}

QMetaObject::Connection AppStore::onRosterFailedChanged(QObject* context, std::function<void()> slot) const
{
    return QObject::connect(this, &AppStore::rosterFailedChanged, context, std::move(slot));
}

QMetaObject::Connection AppStore::onRosterRetryingChanged(QObject* context, std::function<void()> slot) const
{
    return QObject::connect(this, &AppStore::rosterRetryingChanged, context, std::move(slot));
}

// Slots of one signal run in the order they were connected when they share the emitting thread.
// Between different signals the order is that of the store's emissions, so a slot here can't count
// on an onAgentsChanged slot having run first.
QMetaObject::Connection AppStore::onShowingSavedChanged(QObject* context, std::function<void()> slot) const
{
    return QObject::connect(this, &AppStore::showingSavedChanged, context, std::move(slot));
}

QMetaObject::Connection AppStore::onWaitingToSendChanged(QObject* context, std::function<void()> slot) const
{
    return QObject::connect(this, &AppStore::waitingToSendChanged, context, std::move(slot));
}

QMetaObject::Connection AppStore::onSendingPausedChanged(QObject* context, std::function<void()> slot) const
{
    return QObject::connect(this, &AppStore::sendingPausedChanged, context, std::move(slot));
}

QMetaObject::Connection AppStore::onBackendChanged(QObject* context, std::function<void()> slot) const
{
    return QObject::connect(this, &AppStore::backendChanged, context, std::move(slot));
}

QMetaObject::Connection AppStore::onCardStateChanged(QObject* context, std::function<void(const QString&)> slot) const
{
    return QObject::connect(this, &AppStore::cardStateChanged, context, std::move(slot));
}

QMetaObject::Connection AppStore::onComputersChanged(QObject* context, std::function<void()> slot) const
{
    // computerChanged has two overloads, so its bare address would be ambiguous; the empty
    // qOverload picks the one without arguments.
    return QObject::connect(this, qOverload<>(&AppStore::computerChanged), context, std::move(slot));
}

// Shares its signal's name with onComputersChanged but connects the overload that carries a
// string. Qt treats the two as separate signals: emitting one doesn't run the other's slots, so a
// view that needs both subscribes to both.
QMetaObject::Connection AppStore::onComputerChanged(QObject* context, std::function<void(const QString&)> slot) const
{
    return QObject::connect(this, qOverload<const QString&>(&AppStore::computerChanged), context, std::move(slot));
}

QMetaObject::Connection AppStore::onCallChanged(QObject* context, std::function<void()> slot) const
{
    return QObject::connect(this, &AppStore::callChanged, context, std::move(slot));
}

// Kept apart from onCallChanged, so a view that only follows the call itself needn't run on
// changes of level.
QMetaObject::Connection AppStore::onCallLevelsChanged(QObject* context, std::function<void()> slot) const
{
    return QObject::connect(this, &AppStore::callLevelsChanged, context, std::move(slot));
}

QMetaObject::Connection AppStore::onPinnedIdsChanged(QObject* context, std::function<void()> slot) const
{
    return QObject::connect(this, &AppStore::pinnedIdsChanged, context, std::move(slot));
}

QMetaObject::Connection AppStore::onSidebarSectionsChanged(QObject* context, std::function<void()> slot) const
{
    return QObject::connect(this, &AppStore::sidebarSectionsChanged, context, std::move(slot));
}

QMetaObject::Connection AppStore::onTrayListChanged(QObject* context, std::function<void()> slot) const
{
    return QObject::connect(this, &AppStore::trayListChanged, context, std::move(slot));
}

// Apps, the catalogue and the coming-soon state are announced by three signals; a view that draws
// them together needs three subscriptions, which may share one context and then end with it.
QMetaObject::Connection AppStore::onAppsChanged(QObject* context, std::function<void()> slot) const
{
    return QObject::connect(this, &AppStore::appsChanged, context, std::move(slot));
}

QMetaObject::Connection AppStore::onCatalogChanged(QObject* context, std::function<void()> slot) const
{
    return QObject::connect(this, &AppStore::catalogChanged, context, std::move(slot));
}

QMetaObject::Connection AppStore::onAppsComingSoonChanged(QObject* context, std::function<void()> slot) const
{
    return QObject::connect(this, &AppStore::appsComingSoonChanged, context, std::move(slot));
}

// To stop just this subscription while the context lives on, pass the returned handle to
// QObject::disconnect; disconnecting by context instead would also end the context's other
// subscriptions to the store.
QMetaObject::Connection AppStore::onUsageChanged(QObject* context, std::function<void()> slot) const
{
    return QObject::connect(this, &AppStore::usageChanged, context, std::move(slot));
}
} // namespace pelmar
