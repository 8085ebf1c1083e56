#pragma once

#include "app/ui/MenuBlocks.h"

#include <QIcon>
#include <QList>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

class QMenu;

namespace pelmar {

class RoutineEditing;
class RoutineStore;

// The trigger editor's menus: the trigger-source menu with its cadence and
// time submenus, and the check-box menus of months, numbered days and Git
// events. Each showing builds a fresh menu; the `build…` functions give the
// menu without showing it.
namespace RoutineMenus {

// Shared by the items of one trigger-source menu: whether one was chosen.
struct Picked {
    bool value = false;
};

// The image of a source in menus (the drawn glyph or the brand mark).
QIcon sourceImage(const QString& sourceId, bool dark, qreal side);

QMenu* buildAddTrigger(RoutineEditing& model, RoutineStore& store, bool dark, const std::shared_ptr<Picked>& picked);
// Shows the trigger-source menu at `rect`; a dismissal settles the rows
// (unless the only row was just removed).
void addTrigger(RoutineEditing& model, RoutineStore& store, bool dark, const QRect& rect);
// An item with a submenu of the 96 quarter hours, each adding a schedule
// at that time with `dayField` as its day-of-week field.
QAction* timeItem(const QString& title, const QString& dayField, const std::shared_ptr<Picked>& picked,
                  RoutineEditing& model, RoutineStore& store, QMenu* parent);

using MonthsSave = std::function<void(std::optional<QList<int>>)>;
QMenu* buildMonths(const std::optional<QList<int>>& months, MonthsSave save);
void months(const std::optional<QList<int>>& months, MonthsSave save, const QRect& rect);

using NumberOptions = QList<std::pair<int, QString>>;
QMenu* buildPickNumbers(const NumberOptions& options, const QList<int>& chosen, std::function<void(QList<int>)> save);
void pickNumbers(const NumberOptions& options, const QList<int>& chosen, std::function<void(QList<int>)> save,
                 const QRect& rect);

// The Git events in their groups; each toggle hands its id to `toggle`,
// then every box shows whether `current` holds its id.
QMenu* buildGitEvents(std::function<void(QString)> toggle, std::function<QStringList()> current);
void gitEvents(std::function<void(QString)> toggle, std::function<QStringList()> current, const QRect& rect);

} // namespace RoutineMenus

} // namespace pelmar
