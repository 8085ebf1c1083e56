#pragma once

#include <QList>

class QWidget;

namespace pelmar {

// What the window needs to know to give the keyboard a sound place when
// something in front of it closes: the controls the keyboard never comes
// back to (those that end or destroy something), the layers and sheets
// that hold the keyboard while they show, and the control an overlay gave
// the keyboard back to on purpose, as against one Qt moved it to because
// what had it went away.
namespace FocusReturn {

// The keyboard never lands on `widget` (nor inside it) when something
// closes: "Log out", a destructive action.
void markNeverReturn(QWidget* widget, bool never = true);
bool neverReturn(const QWidget* widget);

// The keyboard comes back to `widget` (or inside it) only when the keys had
// taken it there: a transcript row reached by arrows, not one a click left
// it on, which is no place the person chose to type from.
void markReturnByKeysOnly(QWidget* widget);
// Whether the keyboard may come back to `widget`, which had it before
// something opened in front of it; `byKeys` says the keys had taken it
// there.
bool mayReturn(const QWidget* widget, bool byKeys);

// A layer or sheet that keeps the keyboard while it shows (no more once
// unmarked: one on its way out).
void markHolder(QWidget* widget, bool holds = true);
bool isHolder(const QWidget* widget);
// The holders of `window` that show now, outermost first.
QList<QWidget*> shownHolders(const QWidget* window);

// Says that `widget` is taking the keyboard back from something that
// closes: what opened it, chosen on purpose.
void noteReturning(QWidget* widget);
// The control last named so, while it lives.
QWidget* returning();

} // namespace FocusReturn

} // namespace pelmar
