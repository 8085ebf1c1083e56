#include "app/routines/private/RoutineMenus.h"

#include "app/routines/private/TriggerGlyph.h"
#include "app/ui/Look.h"
#include "core/routines/RoutineEditing.h"
#include "core/routines/RoutineSchedule.h"
#include "core/routines/RoutineStore.h"
#include "core/routines/RoutineWords.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QMenu>
#include <QPointer>

namespace pelmar::RoutineMenus {

namespace {

QString routineMenusText(const char* text)
{
    return QCoreApplication::translate("RoutineMenus", text);
}

} // namespace

QIcon sourceImage(const QString& sourceId, bool dark, qreal side)
{
    return TriggerGlyph::image(sourceId, Look::make(dark), side);
}

QAction* timeItem(const QString& title, const QString& dayField, const std::shared_ptr<Picked>& picked,
                  RoutineEditing& model, RoutineStore& store, QMenu* parent)
{
    QMenu* times = Menus::makeMenu(routineMenusText("Time"), 120, parent);
    QPointer<RoutineEditing> editor(&model);
    RoutineStore* target = &store;
    for (const RoutineSchedule::Time& time : RoutineSchedule::quarterHours()) {
        const RoutineSchedule::Time at = time;
        times->addAction(new BlockMenuItem(RoutineWords::timeText(time.hour, time.minute),
                                           [picked, editor, target, at, dayField] {
                                               picked->value = true;
                                               if (editor)
                                                   editor->addSchedule(
                                                       RoutineEditing::dailyCron(at.hour, at.minute, dayField),
                                                       false, *target);
                                           },
                                           times));
    }
    QAction* item = times->menuAction();
    item->setText(title);
    return item;
}

QMenu* buildAddTrigger(RoutineEditing& model, RoutineStore& store, bool dark, const std::shared_ptr<Picked>& picked)
{
    QMenu* menu = Menus::makeMenu(routineMenusText("Trigger source"), 240);
    QMenu* cadence = Menus::makeMenu(routineMenusText("Cadence"), 160, menu);
    QPointer<RoutineEditing> editor(&model);
    RoutineStore* target = &store;
    for (const RoutineEditing::SchedulePreset& preset : RoutineEditing::schedulePresets()) {
        if (preset.dayField) {
            cadence->addAction(timeItem(preset.label, *preset.dayField, picked, model, store, cadence));
            continue;
        }
        const QString cron = preset.cron.value_or(QString());
        const bool open = preset.needsDetail;
        cadence->addAction(new BlockMenuItem(preset.label,
                                             [picked, editor, target, cron, open] {
                                                 picked->value = true;
                                                 if (editor)
                                                     editor->addSchedule(cron, open, *target);
                                             },
                                             cadence));
    }
    QAction* schedule = cadence->menuAction();
    schedule->setText(RoutineEditing::sourceTitle(QStringLiteral("schedule")));
    schedule->setIcon(sourceImage(QStringLiteral("schedule"), dark, 18));
    menu->addAction(schedule);
    for (const auto& [id, title] : TriggerRow::sources()) {
        const QString source = id;
        auto* item = new BlockMenuItem(title,
                                       [picked, editor, target, source] {
                                           picked->value = true;
                                           if (editor)
                                               editor->addSource(source, *target);
                                       },
                                       menu);
        item->setIcon(sourceImage(source, dark, 18));
        menu->addAction(item);
    }
    return menu;
}

void addTrigger(RoutineEditing& model, RoutineStore& store, bool dark, const QRect& rect)
{
    auto picked = std::make_shared<Picked>();
    QPointer<RoutineEditing> editor(&model);
    QMenu* menu = buildAddTrigger(model, store, dark, picked);
    const bool chosen = Menus::popUp(menu, nullptr, rect);
    menu->deleteLater();
    if (editor)
        editor->addMenuClosed(chosen || picked->value, store);
}

namespace {

// The selection of one check-box menu and its rows, shared by the rows'
// toggles.
struct CheckMenuState {
    QList<int> selection;
    QList<std::pair<int, CheckMenuRow*>> rows;
    CheckMenuRow* any = nullptr;
};

void routineMenusResetMonths(CheckMenuState& state)
{
    if (state.any) {
        state.any->box()->setChecked(state.selection.isEmpty());
        state.any->box()->setEnabled(!state.selection.isEmpty());
    }
    for (const auto& [value, row] : state.rows)
        row->box()->setChecked(state.selection.contains(value));
}

void routineMenusResetNumbers(CheckMenuState& state)
{
    for (const auto& [value, row] : state.rows) {
        const bool on = state.selection.contains(value);
        row->box()->setChecked(on);
        row->box()->setEnabled(!(on && state.selection.size() == 1));
    }
}

} // namespace

QMenu* buildMonths(const std::optional<QList<int>>& months, MonthsSave save)
{
    QMenu* menu = Menus::makeMenu(routineMenusText("Months"), 160);
    auto state = std::make_shared<CheckMenuState>();
    state->selection = months.value_or(QList<int>());
    state->any = new CheckMenuRow(routineMenusText("Any month"), false, 180,
                                  [state, save](bool) {
                                      state->selection.clear();
                                      if (save)
                                          save(std::nullopt);
                                      routineMenusResetMonths(*state);
                                  },
                                  menu);
    menu->addAction(state->any);
    const QStringList& names = RoutineWords::monthNames();
    for (int month = 1; month <= 12; ++month) {
        auto* row = new CheckMenuRow(names.value(month - 1), false, 180,
                                     [state, save, month](bool) {
                                         state->selection = RoutineSchedule::toggleDay(state->selection, month);
                                         if (save)
                                             save(state->selection.isEmpty() ? std::nullopt
                                                                             : std::optional(state->selection));
                                         routineMenusResetMonths(*state);
                                     },
                                     menu);
        state->rows.append({month, row});
        menu->addAction(row);
    }
    routineMenusResetMonths(*state);
    return menu;
}

void months(const std::optional<QList<int>>& chosen, MonthsSave save, const QRect& rect)
{
    QMenu* menu = buildMonths(chosen, std::move(save));
    Menus::popUp(menu, nullptr, rect);
    menu->deleteLater();
}

QMenu* buildPickNumbers(const NumberOptions& options, const QList<int>& chosen, std::function<void(QList<int>)> save)
{
    QMenu* menu = Menus::makeMenu(QString(), 160);
    auto state = std::make_shared<CheckMenuState>();
    state->selection = chosen;
    for (const auto& [value, label] : options) {
        const int number = value;
        auto* row = new CheckMenuRow(label, false, 180,
                                     [state, save, number](bool) {
                                         const QList<int> next = RoutineSchedule::toggleDay(state->selection, number);
                                         if (!next.isEmpty()) {
                                             state->selection = next;
                                             if (save)
                                                 save(next);
                                         }
                                         routineMenusResetNumbers(*state);
                                     },
                                     menu);
        state->rows.append({number, row});
        menu->addAction(row);
    }
    routineMenusResetNumbers(*state);
    return menu;
}

void pickNumbers(const NumberOptions& options, const QList<int>& chosen, std::function<void(QList<int>)> save,
                 const QRect& rect)
{
    QMenu* menu = buildPickNumbers(options, chosen, std::move(save));
    Menus::popUp(menu, nullptr, rect);
    menu->deleteLater();
}

QMenu* buildGitEvents(std::function<void(QString)> toggle, std::function<QStringList()> current)
{
    QMenu* menu = Menus::makeMenu(routineMenusText("Git events"), 160);
    auto rows = std::make_shared<QList<std::pair<QString, CheckMenuRow*>>>();
    const QStringList now = current ? current() : QStringList();
    bool first = true;
    for (const TriggerRow::GitEventGroup& group : TriggerRow::gitEventGroups()) {
        if (!first)
            menu->addSeparator();
        first = false;
        menu->addSection(group.label);
        for (const auto& [id, label] : group.options) {
            const QString event = id;
            auto* row = new CheckMenuRow(label, now.contains(id), 200,
                                         [rows, toggle, current, event](bool) {
                                             if (toggle)
                                                 toggle(event);
                                             const QStringList after = current ? current() : QStringList();
                                             for (const auto& [rowId, box] : *rows)
                                                 box->box()->setChecked(after.contains(rowId));
                                         },
                                         menu);
            rows->append({event, row});
            menu->addAction(row);
        }
    }
    return menu;
}

void gitEvents(std::function<void(QString)> toggle, std::function<QStringList()> current, const QRect& rect)
{
    QMenu* menu = buildGitEvents(std::move(toggle), std::move(current));
    Menus::popUp(menu, nullptr, rect);
    menu->deleteLater();
}

} // namespace pelmar::RoutineMenus
