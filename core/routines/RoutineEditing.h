#pragma once

#include "core/routines/Routine.h"
#include "core/routines/TriggerRow.h"

#include <QObject>

#include <memory>
#include <optional>

namespace pelmar {

class RoutineStore;
class RoutineTestRuns;

// The editor state of one routine of one agent: its name, prompt and
// trigger rows as the user edits them, kept in step with the store's copy
// without overwriting the user's edits. Each committed edit becomes a
// create or an update through the store.
//
// A new routine is a draft that exists only here until a commit finds it
// complete (a name, a prompt and rows that convert); edits committed while
// that create is in flight are held and sent once it returns. At most one
// update is in flight: commits made meanwhile replace one pending spec,
// sent when the update in flight answers, so the service never receives an
// older spec after a newer one.
//
// The editor never holds the store; operations that need it take it. Work
// started here keeps its state alive and finishes even when the editor is
// destroyed first, so no committed edit is dropped. Main thread only.
class RoutineEditing : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
    Q_PROPERTY(QString prompt READ prompt WRITE setPrompt NOTIFY promptChanged)
    Q_PROPERTY(bool activeDraft READ activeDraft NOTIFY activeDraftChanged)
    Q_PROPERTY(bool toggling READ toggling NOTIFY togglingChanged)
    Q_PROPERTY(bool creating READ creating NOTIFY creatingChanged)
    Q_PROPERTY(bool testing READ testing NOTIFY testingChanged)
    Q_PROPERTY(bool saveFailed READ saveFailed NOTIFY saveFailedChanged)
    Q_PROPERTY(int addMenuRequests READ addMenuRequests NOTIFY addMenuRequested)
    Q_PROPERTY(int historyRequests READ historyRequests NOTIFY historyRequested)

public:
    // An editor on the routine, or on a new draft without one.
    RoutineEditing(const QString& agentId, const std::optional<Routine>& routine, QObject* parent = nullptr);
    ~RoutineEditing() override;

    QString agentId() const;
    std::optional<QString> routineId() const;
    bool isNew() const;
    QString name() const;
    QString prompt() const;
    QList<TriggerRow> rows() const;
    bool activeDraft() const;
    bool toggling() const;
    bool creating() const;
    bool testing() const;
    bool saveFailed() const;
    std::optional<int> openRow() const;
    int addMenuRequests() const;
    int historyRequests() const;

    // The fields as the user types them; nothing is saved until a commit.
    void setName(const QString& name);
    void setPrompt(const QString& prompt);
    void setOpenRow(std::optional<int> index);

    // The store's copy of the routine.
    std::optional<Routine> routine(const RoutineStore& store) const;
    // Takes in the store's copy; call it whenever that copy changes.
    void absorb(const std::optional<Routine>& routine);

    void commitName(RoutineStore& store);
    void commitPrompt(RoutineStore& store);
    // Replaces all rows and saves them when they convert.
    void setRows(const QList<TriggerRow>& rows, RoutineStore& store);
    void replaceRow(qsizetype index, const TriggerRow& row, bool commit, RoutineStore& store);
    // Adds a row; saved at once only when it converts on its own, else it
    // waits in the editor until it is filled in. Returns its index.
    qsizetype appendRow(const TriggerRow& row, RoutineStore& store);
    void addSchedule(const QString& cron, bool open, RoutineStore& store);
    void addSource(const QString& sourceId, RoutineStore& store);
    // Removing the only row empties the editor and asks for the add menu;
    // nothing is sent, so the service keeps the routine's trigger.
    void removeRow(qsizetype index, RoutineStore& store);
    void closeRow(RoutineStore& store);
    void addMenuClosed(bool picked, RoutineStore& store);
    // Keeps rows that convert (saving them), else puts back the last good
    // rows or the store's.
    void settle(RoutineStore& store);

    bool isEnabled(const RoutineStore& store) const;
    void setEnabled(bool enabled, RoutineStore& store);
    void deleteRoutine(RoutineStore& store);
    void testRun(RoutineStore& store, RoutineTestRuns& testRuns);
    bool isRunning(const RoutineStore& store, const RoutineTestRuns& testRuns) const;

    // The add-trigger menu's vocabulary.
    struct SchedulePreset {
        QString label;
        std::optional<QString> cron;
        // For presets that still need a time: the cron's day-of-week field.
        std::optional<QString> dayField;
        bool needsDetail = false;
    };
    static QString sourceTitle(const QString& sourceId);
    static const QList<SchedulePreset>& schedulePresets();
    static QString dailyCron(int hour, int minute, const QString& dayField);

    struct State;

Q_SIGNALS:
    void routineIdChanged();
    void nameChanged();
    void promptChanged();
    void rowsChanged();
    void activeDraftChanged();
    void togglingChanged();
    void creatingChanged();
    void testingChanged();
    void saveFailedChanged();
    void openRowChanged();
    // Asks the view to open the add-trigger menu.
    void addMenuRequested();
    // Asks the view to show the run history.
    void historyRequested();

private:
    void commitRows(const QList<TriggerRow>& rows, RoutineStore& store);

    std::shared_ptr<State> d;
};

} // namespace pelmar
