/*
 * Holds the state of one routine editor and turns its edits into store calls. The coroutines share
 * that state and check that the store still exists, so they can finish after the editor has
 * closed. Until the routine has an id, a commit leads to a create, and edits committed during that
 * call are queued and follow as one update. Afterwards sendUpdate lets one update run at a time
 * with only the newest spec waiting. absorb goes the other way and takes in what the store
 * reports, leaving alone what the user has changed.
 */
#include "core/routines/RoutineEditing.h"

#include "core/routines/RoutineDraft.h"
#include "core/routines/RoutineStore.h"
#include "core/routines/RoutineTestRuns.h"

#include <QPointer>

namespace pelmar {

// Everything the editor holds. Shared with the work it starts, so that a
// create's held-back edits, a pending update and the flags they clear
// outlive an editor closed while the work is under way; observers hear of
// changes only while the editor exists.
struct RoutineEditing::State {
    QPointer<RoutineEditing> owner;

    QString agentId;
    // Empty until a create succeeds. sendUpdate, setEnabled, deleteRoutine and testRun all decide
    // by it.
    std::optional<QString> routineId;
    // Set at construction and left alone, so it stays true after the create has given the routine
    // an id.
    bool isNew = false;
    QString name;
    QString prompt;
    // The stored values last taken in. A field still equal to its seen value has not been edited,
    // which is how absorb knows it may replace it.
    QString seenName;
    QString seenPrompt;
    JSON seenTrigger; // null when the routine has none
    QList<TriggerRow> rows;
    // What settle returns to when the rows give no trigger and there is no stored routine to read
    // them from.
    QList<TriggerRow> lastValid;
    // Keeps addMenuClosed from bringing back the last row the user just removed; appendRow clears
    // it.
    bool removedLast = false;
    // The switch of a routine that is not made yet. It goes out with the create.
    bool activeDraft = true;
    bool toggling = false;
    bool creating = false;
    // Edits committed while the create was in flight.
    struct Queued {
        // A member left unset was not edited during the create, and the created routine's own
        // value is used for it.
        std::optional<QString> name;
        std::optional<QString> prompt;
        std::optional<JSON> trigger;
    };
    std::optional<Queued> queued;
    // A delete asked for while the create is under way has no id to work with, so runCreate
    // carries it out afterwards.
    bool deleteAfterCreate = false;
    bool testing = false;
    bool saveFailed = false;
    std::optional<int> openRow;
    int addMenuRequests = 0;
    int historyRequests = 0;
    // One update in flight at a time; the newest spec committed meanwhile
    // waits here.
    bool updating = false;
    // Kept so that setEnabled can build a follow-up that differs only in the switch.
    std::optional<JSON> inFlightSpec;
    std::optional<JSON> pendingUpdate;
    // The switch as the user last set it while updates were under way: an
    // update built before the switch must not turn it back.
    std::optional<bool> enabledChoice;

    // Stores the value before the signal goes out, so a handler reads the new one, and stays
    // silent when nothing changed. T is deduced from both arguments, so the value must have
    // exactly the field's type; that is why runCreate wraps the id in an optional.
    template <typename T>
    void set(T& field, T value, void (RoutineEditing::*changed)())
    {
        if (field == value)
            return;
        field = std::move(value);
        notify(changed);
    }

    void notify(void (RoutineEditing::*changed)())
    {
        if (RoutineEditing* editor = owner.data())
            Q_EMIT(editor->*changed)();
    }

    void setRows(QList<TriggerRow> list) { set(rows, std::move(list), &RoutineEditing::rowsChanged); }
    void setSaveFailed(bool failed) { set(saveFailed, failed, &RoutineEditing::saveFailedChanged); }
    void setOpenRow(std::optional<int> index) { set(openRow, index, &RoutineEditing::openRowChanged); }
};

namespace {

using EditingState = RoutineEditing::State;

// An id alone is not enough: callers also treat the routine as not stored when the store gives
// none for it.
std::optional<Routine> storedRoutine(const EditingState& s, const RoutineStore& store)
{
    if (!s.routineId)
        return std::nullopt;
    return store.routine(s.agentId, *s.routineId);
}

// The spec a save sends: a create spec while the routine exists only here,
// else an update spec of the stored routine.
std::optional<JSON> specFor(const EditingState& s, const JSON& trigger, const RoutineStore& store)
{
    // The user's latest switch goes before the stored one, which may not have caught up while
    // calls are under way.
    if (const std::optional<Routine> stored = storedRoutine(s, store))
        return RoutineDraft::updateSpecWithEnabled(*stored, s.name, s.prompt, trigger,
            s.enabledChoice.value_or(stored->isEnabled));
    return RoutineDraft::createSpec(s.name, s.prompt, trigger, s.activeDraft);
}

// The arguments are taken by value because the coroutine goes on after its caller has returned and
// dropped the task.
QCoro::Task<> runToggle(std::shared_ptr<EditingState> s, QPointer<RoutineStore> store, QString routineId, bool enabled)
{
    // Stays false when the store is gone, which drops the choice just as a failed call does. After
    // a success during updates the choice is kept, because specs built meanwhile still need it,
    // and runUpdates clears it.
    bool switched = false;
    if (store) {
        auto call = store->setAgentAutomationEnabled(s->agentId, routineId, enabled);
        switched = co_await std::move(call);
    }
    // The store shows the new value at once and puts its copy back when the
    // call fails; the switch reads the store.
    if (!switched || !s->updating)
        s->enabledChoice.reset();
    s->set(s->toggling, false, &RoutineEditing::togglingChanged);
}

QCoro::Task<> runDelete(QPointer<RoutineStore> store, QString agentId, QString routineId)
{
    if (store) {
        auto call = store->deleteAgentAutomation(agentId, routineId);
        co_await std::move(call);
    }
}

QCoro::Task<> runUpdates(std::shared_ptr<EditingState> s, QPointer<RoutineStore> store, QString routineId, JSON spec)
{
    for (;;) {
        // Set anew each round, so that a switch flipped now builds on the spec being sent and not
        // on an older one.
        s->inFlightSpec = spec;
        bool saved = false;
        if (store) {
            auto call = store->updateAgentAutomation(s->agentId, routineId, spec);
            saved = co_await std::move(call);
        }
        // A failure is shown but does not end the loop; a waiting spec is still sent.
        if (!saved)
            s->setSaveFailed(true);
        if (!s->pendingUpdate)
            break;
        // The slot is emptied before the next call, so that a commit made during that call can
        // wait in it. With A in flight and B, then C committed, A and C are sent and B is skipped.
        spec = *std::exchange(s->pendingUpdate, std::nullopt);
    }
    // Nothing is awaited between finding no pending spec and this line, so a commit cannot slip in
    // between and be left waiting.
    s->updating = false;
    s->inFlightSpec.reset();
    // A switch call still under way clears the choice itself when it ends.
    if (!s->toggling)
        s->enabledChoice.reset();
}

void sendUpdate(const std::shared_ptr<EditingState>& s, RoutineStore& store, JSON spec)
{
    if (!s->routineId)
        return;
    if (s->updating) {
        // Replacing is enough, because each spec carries name, prompt, trigger and switch in full.
        s->pendingUpdate = std::move(spec);
        return;
    }
    // Must come before runUpdates, which starts at once and may reach its end, clearing the flag,
    // before it returns here.
    s->updating = true;
    runUpdates(s, &store, *s->routineId, std::move(spec));
}

QCoro::Task<> runCreate(std::shared_ptr<EditingState> s, QPointer<RoutineStore> store, JSON spec)
{
    std::optional<Routine> created;
    if (store) {
        auto call = store->createAgentAutomation(s->agentId, spec);
        created = co_await std::move(call);
    }
    s->set(s->creating, false, &RoutineEditing::creatingChanged);

    // The queued edits can go because the same text and rows are still in the editor's fields, and
    // the next commit builds a new create spec from those.
    if (!created) {
        s->queued.reset();
        s->deleteAfterCreate = false;
        s->setSaveFailed(true);
        co_return;
    }
    if (s->deleteAfterCreate) {
        // Deleted while it was being made: remove it and stay a draft.
        s->queued.reset();
        s->deleteAfterCreate = false;
        auto removal = runDelete(store, s->agentId, created->id);
        co_await std::move(removal);
        co_return;
    }

    const Routine routine = *created;
    // The spec carried the switch as it was when the create began. If the user has flipped it
    // since, a separate call brings the service into line.
    if (s->activeDraft != routine.isEnabled) {
        s->set(s->toggling, true, &RoutineEditing::togglingChanged);
        runToggle(s, store, routine.id, s->activeDraft);
    }
    const std::optional<EditingState::Queued> queue = std::exchange(s->queued, std::nullopt);
    s->set(s->routineId, std::optional<QString>(routine.id), &RoutineEditing::routineIdChanged);
    // The created routine becomes the baseline, so absorb does not take the same values for a
    // change when the store reports them.
    s->seenName = routine.name;
    s->seenPrompt = routine.prompt;
    s->seenTrigger = routine.trigger.value_or(JSON());
    if (!queue || !store)
        co_return;
    // For a routine created as "Digest" with only a prompt queued, this sends "Digest", the queued
    // prompt, the created trigger and the current switch.
    const JSON followUp = JSON::object({{"name", queue->name.value_or(routine.name)},
        {"prompt", queue->prompt.value_or(routine.prompt)},
        {"trigger", queue->trigger ? *queue->trigger : routine.trigger.value_or(JSON())},
        {"isEnabled", s->activeDraft}});
    // matches leaves the switch out, and the toggle above has already dealt with that.
    if (!RoutineDraft::matches(routine, followUp))
        sendUpdate(s, *store, followUp);
}

void create(const std::shared_ptr<EditingState>& s, RoutineStore& store, const JSON& trigger)
{
    // Every commit of an unsaved routine may come here, and a second create would make a second
    // routine.
    if (s->routineId || s->creating)
        return;
    // None until name, prompt and trigger are all there, so nothing is sent for a half-filled
    // draft and the next commit tries again.
    const std::optional<JSON> spec = specFor(*s, trigger, store);
    if (!spec)
        return;
    s->set(s->creating, true, &RoutineEditing::creatingChanged);
    runCreate(s, &store, *spec);
}

QCoro::Task<> runTest(std::shared_ptr<EditingState> s, QPointer<RoutineStore> store, QPointer<RoutineTestRuns> testRuns,
                      QString routineId)
{
    if (store && testRuns) {
        auto run = testRuns->start(s->agentId, routineId, store);
        co_await std::move(run);
    }
    // Reset even when the store or the test runs are gone; otherwise isRunning would stay true.
    s->set(s->testing, false, &RoutineEditing::testingChanged);
}

void commitText(const std::shared_ptr<EditingState>& s, RoutineStore& store, bool isName)
{
    s->setSaveFailed(false);
    QString& field = isName ? s->name : s->prompt;
    const QString text = field.trimmed();
    const std::optional<Routine> stored = storedRoutine(*s, store);
    if (!stored) {
        if (s->creating) {
            // Emptied text is not queued, so the created routine keeps the text it was sent with.
            if (!text.isEmpty()) {
                if (!s->queued)
                    s->queued = EditingState::Queued{};
                (isName ? s->queued->name : s->queued->prompt) = text;
            }
        } else if (const std::optional<JSON> trigger = TriggerRow::triggerJSON(s->rows)) {
            create(s, store, *trigger);
        }
        return;
    }

    const QString& storedText = isName ? stored->name : stored->prompt;
    // Puts the stored text back in the field, which undoes a blanked field and drops surrounding
    // spaces: " Digest " becomes "Digest" again.
    const auto showStored = [&] {
        s->set(field, storedText, isName ? &RoutineEditing::nameChanged : &RoutineEditing::promptChanged);
    };
    // Unchanged text is not sent, unless an update is under way: that one
    // may carry an older text, and this commit must land after it.
    if (text.isEmpty() || (text == storedText && !s->updating)) {
        showStored();
        return;
    }
    if (text == storedText)
        showStored();
    // A row still being filled in must not hold back a text edit, so the stored trigger goes along
    // when the rows give none. With neither, nothing is sent.
    std::optional<JSON> trigger = TriggerRow::triggerJSON(s->rows);
    if (!trigger)
        trigger = stored->trigger;
    if (trigger && s->routineId)
        sendUpdate(s, store, *specFor(*s, *trigger, store));
}

} // namespace

RoutineEditing::RoutineEditing(const QString& agentId, const std::optional<Routine>& routine, QObject* parent)
    : QObject(parent), d(std::make_shared<EditingState>())
{
    d->owner = this;
    d->agentId = agentId;
    d->isNew = !routine;
    if (routine) {
        // Fields and seen values start out equal, which marks everything as not edited.
        d->routineId = routine->id;
        d->name = d->seenName = routine->name;
        d->prompt = d->seenPrompt = routine->prompt;
        d->seenTrigger = routine->trigger.value_or(JSON());
        d->rows = d->lastValid = TriggerRow::rows(routine->trigger);
    }
}

RoutineEditing::~RoutineEditing()
{
    // QPointer turns null by itself only in the QObject destructor, after this body has run.
    // Clearing it here stops signals from an editor already being taken down.
    d->owner.clear();
}

QString RoutineEditing::agentId() const
{
    return d->agentId;
}

std::optional<QString> RoutineEditing::routineId() const
{
    return d->routineId;
}

bool RoutineEditing::isNew() const
{
    return d->isNew;
}

QString RoutineEditing::name() const
{
    return d->name;
}

QString RoutineEditing::prompt() const
{
    return d->prompt;
}

QList<TriggerRow> RoutineEditing::rows() const
{
    return d->rows;
}

bool RoutineEditing::activeDraft() const
{
    return d->activeDraft;
}

bool RoutineEditing::toggling() const
{
    return d->toggling;
}

bool RoutineEditing::creating() const
{
    return d->creating;
}

bool RoutineEditing::testing() const
{
    return d->testing;
}

bool RoutineEditing::saveFailed() const
{
    return d->saveFailed;
}

std::optional<int> RoutineEditing::openRow() const
{
    return d->openRow;
}

int RoutineEditing::addMenuRequests() const
{
    return d->addMenuRequests;
}

int RoutineEditing::historyRequests() const
{
    return d->historyRequests;
}

void RoutineEditing::setName(const QString& name)
{
    // Changes only the text in the editor; commitName is what sends it.
    d->set(d->name, name, &RoutineEditing::nameChanged);
}

void RoutineEditing::setPrompt(const QString& prompt)
{
    d->set(d->prompt, prompt, &RoutineEditing::promptChanged);
}

void RoutineEditing::setOpenRow(std::optional<int> index)
{
    d->setOpenRow(index);
}

std::optional<Routine> RoutineEditing::routine(const RoutineStore& store) const
{
    return storedRoutine(*d, store);
}

void RoutineEditing::absorb(const std::optional<Routine>& routine)
{
    if (!routine)
        return;
    // With "A" seen and "B" now stored, a field still at "A" becomes "B", while one edited to "C"
    // stays "C". The seen value moves on in both cases, but only after the comparison, which needs
    // the old one.
    if (routine->name != d->seenName) {
        if (d->name == d->seenName)
            setName(routine->name);
        d->seenName = routine->name;
    }
    if (routine->prompt != d->seenPrompt) {
        if (d->prompt == d->seenPrompt)
            setPrompt(routine->prompt);
        d->seenPrompt = routine->prompt;
    }
    const JSON trigger = routine->trigger.value_or(JSON());
    if (trigger != d->seenTrigger) {
        // Rows the user has changed since keep their changes.
        if (const std::optional<JSON> described = TriggerRow::triggerJSON(d->rows); described && *described == d->seenTrigger)
            d->setRows(TriggerRow::rows(routine->trigger));
        d->seenTrigger = trigger;
    }
}

void RoutineEditing::commitName(RoutineStore& store)
{
    commitText(d, store, true);
}

void RoutineEditing::commitPrompt(RoutineStore& store)
{
    commitText(d, store, false);
}

void RoutineEditing::commitRows(const QList<TriggerRow>& rows, RoutineStore& store)
{
    d->setSaveFailed(false);
    // The rows are shown even when they give no trigger; in that case they are just not sent.
    d->setRows(rows);
    const std::optional<JSON> trigger = TriggerRow::triggerJSON(rows);
    if (!trigger)
        return;
    const std::optional<Routine> stored = storedRoutine(*d, store);
    if (!stored) {
        if (d->creating) {
            if (!d->queued)
                d->queued = EditingState::Queued{};
            // Whole row lists are committed, so the latest trigger replaces one queued earlier.
            d->queued->trigger = trigger;
        } else {
            create(d, store, *trigger);
        }
        return;
    }
    // During an update even the stored trigger is sent: if that update carries T2 and the user has
    // gone back to the stored T1, skipping it would leave T2 in place.
    if (*trigger == stored->trigger.value_or(JSON()) && !d->updating)
        return;
    // With a stored routine specFor takes its update branch, which always gives a spec; only the
    // create branch can give none.
    sendUpdate(d, store, *specFor(*d, *trigger, store));
}

void RoutineEditing::setRows(const QList<TriggerRow>& rows, RoutineStore& store)
{
    // Remembered before the commit, and only when the rows give a trigger, so settle has something
    // complete to return to.
    if (TriggerRow::triggerJSON(rows))
        d->lastValid = rows;
    commitRows(rows, store);
}

void RoutineEditing::settle(RoutineStore& store)
{
    if (TriggerRow::triggerJSON(d->rows)) {
        d->lastValid = d->rows;
        commitRows(d->rows, store);
        return;
    }
    // Incomplete rows are given up: the stored routine's rows come back, or the last valid ones
    // for a draft.
    if (const std::optional<Routine> stored = storedRoutine(*d, store))
        d->setRows(TriggerRow::rows(stored->trigger));
    else
        d->setRows(d->lastValid);
}

void RoutineEditing::replaceRow(qsizetype index, const TriggerRow& row, bool commit, RoutineStore& store)
{
    if (index < 0 || index >= d->rows.size())
        return;
    QList<TriggerRow> rows = d->rows;
    rows[index] = row;
    // Without commit the row is only shown, and neither the store nor lastValid learns of it until
    // the rows are settled or committed.
    if (commit)
        setRows(rows, store);
    else
        d->setRows(rows);
}

qsizetype RoutineEditing::appendRow(const TriggerRow& row, RoutineStore& store)
{
    d->removedLast = false;
    QList<TriggerRow> rows = d->rows;
    rows.append(row);
    // The new row is judged alone. One that gives no trigger yet is shown but not sent.
    if (TriggerRow::triggerJSON({row}))
        setRows(rows, store);
    else
        d->setRows(rows);
    return rows.size() - 1;
}

void RoutineEditing::addSchedule(const QString& cron, bool open, RoutineStore& store)
{
    // Eight rows at most: with seven one more is added, with eight the call does nothing.
    if (d->rows.size() > 7)
        return;
    const qsizetype index = appendRow(TriggerRow{TriggerRow::Schedule{cron}}, store);
    d->setOpenRow(open ? std::optional<int>(int(index)) : std::nullopt);
}

void RoutineEditing::addSource(const QString& sourceId, RoutineStore& store)
{
    if (d->rows.size() > 7)
        return;
    const qsizetype index = appendRow(TriggerRow::blank(sourceId), store);
    d->setOpenRow(int(index));
}

void RoutineEditing::removeRow(qsizetype index, RoutineStore& store)
{
    // openRow is an index, and after a removal it could point to a different row.
    d->setOpenRow(std::nullopt);
    if (d->rows.size() > 1) {
        if (index < 0 || index >= d->rows.size())
            return;
        QList<TriggerRow> rows = d->rows;
        rows.removeAt(index);
        setRows(rows, store);
        return;
    }
    // Removing the only row sends nothing, so a stored routine keeps its trigger. lastValid is
    // cleared because settle would otherwise put the row back into a draft.
    d->lastValid.clear();
    d->setRows({});
    d->removedLast = true;
    // Counted before the signal, so a handler reads the new number.
    ++d->addMenuRequests;
    Q_EMIT addMenuRequested();
}

void RoutineEditing::closeRow(RoutineStore& store)
{
    // With no row open there is nothing to settle, so a second close does not commit again.
    if (!d->openRow)
        return;
    d->setOpenRow(std::nullopt);
    settle(store);
}

void RoutineEditing::addMenuClosed(bool picked, RoutineStore& store)
{
    // After a pick the new row is still being worked on, and after removing the last row the list
    // is meant to stay empty.
    if (!picked && !d->removedLast)
        settle(store);
}

bool RoutineEditing::isEnabled(const RoutineStore& store) const
{
    if (const std::optional<Routine> stored = storedRoutine(*d, store))
        return stored->isEnabled;
    return d->activeDraft;
}

void RoutineEditing::setEnabled(bool enabled, RoutineStore& store)
{
    if (!d->routineId) {
        // Sent with the create.
        d->set(d->activeDraft, enabled, &RoutineEditing::activeDraftChanged);
        return;
    }
    // The update under way carries the switch as it was; the spec that
    // follows it carries the new one, so the service ends with the user's.
    d->enabledChoice = enabled;
    // Only the switch changes in the waiting spec, or in a copy of the one in flight. With
    // {"name": "B", "isEnabled": true} in flight, switching off queues the same spec with false,
    // so the other edits survive.
    if (d->updating) {
        const JSON base = d->pendingUpdate ? *d->pendingUpdate : d->inFlightSpec.value_or(JSON());
        d->pendingUpdate = base.setting(QStringLiteral("isEnabled"), enabled);
    }
    d->set(d->toggling, true, &RoutineEditing::togglingChanged);
    runToggle(d, &store, *d->routineId, enabled);
}

void RoutineEditing::deleteRoutine(RoutineStore& store)
{
    // A draft with neither an id nor a create under way exists only here, so there is nothing to
    // delete.
    if (d->routineId)
        runDelete(&store, d->agentId, *d->routineId);
    else if (d->creating)
        d->deleteAfterCreate = true;
}

void RoutineEditing::testRun(RoutineStore& store, RoutineTestRuns& testRuns)
{
    if (!d->routineId)
        return;
    ++d->historyRequests;
    Q_EMIT historyRequested();
    // Set before runTest, which starts at once and clears the flag when it ends.
    d->set(d->testing, true, &RoutineEditing::testingChanged);
    runTest(d, &store, &testRuns, *d->routineId);
}

bool RoutineEditing::isRunning(const RoutineStore& store, const RoutineTestRuns& testRuns) const
{
    if (!d->routineId)
        return false;
    // Checked before the stored runs, so a test counts as running even while the store does not
    // yet list a run for it.
    if (d->testing || testRuns.isBlocked(d->agentId, *d->routineId))
        return true;
    const std::optional<Routine> stored = storedRoutine(*d, store);
    return stored && stored->isRunning();
}

} // namespace pelmar
