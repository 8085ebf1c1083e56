#pragma once

#include <QAccessible>

namespace pelmar::AccessibleHandlers {

// Accessibility update handlers stand in a chain, each installed ahead of
// the one before it: what one lets through goes on to that one, or, for
// the first, to the platform's own delivery, as with no handler installed.
void forward(QAccessible::UpdateHandler previous, QAccessibleEvent* event);

} // namespace pelmar::AccessibleHandlers
