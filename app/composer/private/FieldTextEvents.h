#pragma once

#include <memory>

class QAccessibleEvent;

namespace pelmar {

// What a screen reader hears as the message field changes: Qt's text
// control tells of each edit and caret move in the document's positions,
// where a chip is one object character. These are told again in the
// field's accessible text (a chip as its title, `FieldAccessible`): the
// caret's offset, an edit's offset and its inserted and removed words, a
// selection's ends. Every other event goes on untouched.
namespace FieldTextEvents {

// Makes the translation one the window's update handler asks; the
// field's view calls it as it is made, and any call after the first does
// nothing.
void install();

// The event as the handler passes it on: a caret, edit or selection event
// of a message field told in its spoken text; none for any other event.
std::unique_ptr<QAccessibleEvent> told(QAccessibleEvent* event);

} // namespace FieldTextEvents

} // namespace pelmar
