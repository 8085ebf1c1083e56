#pragma once

namespace pelmar {

struct ViewHooks;

// Puts the message actions on the transcript's rows: the hover bar beside
// the message under the pointer, the menu of an exchange line's agents and
// the reactions bar's "More emoji" (the emoji popover at the same anchor);
// and the agents' pictures in the mention pills of message text.
// The rows reach them through the window's `ViewHooks`, which the
// composition root has this fill once per window.
namespace RowActions {
void install(ViewHooks& hooks);
}

} // namespace pelmar
