#pragma once

class QWidget;

namespace pelmar {

// What assistive technology is told about plain widgets beyond their own
// kind: a layer or card that is a dialog (and whether it is modal), a
// title that is a heading, and a button that has no name of its own but a
// tooltip (its name is then the tooltip's text, kept up with it).
namespace AccessibleRoles {

// Once per application, before the first window.
void install();

void markDialog(QWidget* widget, bool modal);
void markHeading(QWidget* widget);

} // namespace AccessibleRoles

} // namespace pelmar
