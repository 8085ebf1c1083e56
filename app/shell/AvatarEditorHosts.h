#pragma once

#include "app/newchat/DesktopNewAgentSheet.h"

class QWidget;

namespace pelmar {

class AppContext;

// The two places the avatar editor opens from.
namespace AvatarEditorHosts {

// The side pane's editor: a card floating under the pane head's picture,
// over `host` (the main screen), as wide as the pane allows up to 294
// points; a click outside it or Escape closes it.
void installPaneEditor(AppContext& context, QWidget* host);

// The new-agent sheet's editor, inside its popup, editing its draft.
DesktopNewAgentSheet::EditorMaker sheetEditorMaker(AppContext& context);

} // namespace AvatarEditorHosts

} // namespace pelmar
