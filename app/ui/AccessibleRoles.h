#pragma once

class QWidget;

namespace pelmar {

// What assistive technology is told about plain widgets beyond their own
// kind: a layer or card that is a dialog (and whether it is modal), a
// title that is a heading, a bar that is a named group of buttons, a row
// that is one element in place of its parts, a picture that is not read
// at all, a choice that is the chosen one, and a button that has no name
// of its own but a tooltip (its name is then the tooltip's text, kept up
// with it).
namespace AccessibleRoles {

// Once per application, before the first window.
void install();

void markDialog(QWidget* widget, bool modal);
void markHeading(QWidget* widget);
// A container whose buttons stay elements of their own, read under its
// name.
void markGroup(QWidget* widget);
// One element whose own name carries all its parts say: its children are
// not read (so nothing is heard twice).
void markCombined(QWidget* widget);
// Left out of what is read, with everything inside it.
void markHidden(QWidget* widget);
// A choice among others (a face, a tab): selectable, and selected while
// `chosen`; a button keeps its press.
void markChosen(QWidget* widget, bool chosen);
// One choice of a question: a radio button when one is chosen of several,
// a check box when several may be; checked while `checked`.
void markOption(QWidget* widget, bool several, bool checked);
// A control that shows or hides a part: expanded while `expanded`.
void markExpander(QWidget* widget, bool expanded);
// A popup window (a picker) read while it shows as a part of the window
// it opens from, as a menu is (or of the application, opened from none).
void markPopupWindow(QWidget* window);

} // namespace AccessibleRoles

} // namespace pelmar
