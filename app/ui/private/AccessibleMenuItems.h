#pragma once

#include <QString>

class QAccessibleInterface;
class QObject;

namespace pelmar::AccessibleMenuItems {

// An item of a menu or of the menu bar, read as Qt's own item is but with
// its key binding in the three parts screen readers parse,
// "<mnemonic>;<path>;<accelerator>", so that an item's shortcut is spoken
// with it (Qt's item gives the shortcut alone, which Orca takes for the
// path and keeps quiet about). Null for any other object.
QAccessibleInterface* factory(const QString& className, QObject* object);

} // namespace pelmar::AccessibleMenuItems
