#pragma once

#include <QString>

class QAccessibleInterface;
class QObject;

namespace pelmar::AccessibleLineEdit {

// A one-line text field, read as Qt's own field is, but whose text is one
// run of attributes from its first character to its last. Qt's field
// answers an empty run at every offset; a screen reader that reads a line
// run by run (Orca does, to choose a voice per language) then ends the
// line a character early and says "Bookkeepe selected" for "Bookkeeper".
// Null for any other object.
QAccessibleInterface* factory(const QString& className, QObject* object);

} // namespace pelmar::AccessibleLineEdit
