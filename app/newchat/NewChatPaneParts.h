#pragma once

#include "app/chat/ChatPaneParts.h"
#include "app/newchat/NewChatModels.h"

namespace pelmar {

// What the new-chat pane reads: the models of its To line and menu (the
// roster, the theme, the new-chat state, the window, the sidebar and the
// keyboard's hooks, which it reads too), and the parts of the chosen
// agent's chat it shows under the line, whose composer's parts its draft
// composer takes.
struct NewChatPaneParts {
    NewChatModels models;
    ChatPaneParts chat;
};

} // namespace pelmar
