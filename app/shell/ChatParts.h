#pragma once

namespace pelmar {

class AppContext;
struct ActivitySlotParts;
struct CallChatParts;
struct ChatPaneParts;
struct ComposerParts;
struct ExchangeListParts;
struct ExchangeViewParts;
struct NewAgentSheetParts;
struct NewChatModels;
struct NewChatPaneParts;
struct PeekParts;
struct RightClickParts;
struct RowServices;
struct TapbackParts;
struct ThreadHeaderParts;
struct TranscriptParts;

// The parts of the window's context the chat's views read, gathered for
// the views of a chat, its transcript's rows and cards, the composer, the
// call view and the new-chat pane: each view is handed the whole tree of
// its own and its children's parts, filled here once.
RowServices rowServices(AppContext& context);
PeekParts peekParts(AppContext& context);
ActivitySlotParts activitySlotParts(AppContext& context);
TapbackParts tapbackParts(AppContext& context);
TranscriptParts transcriptParts(AppContext& context);
ThreadHeaderParts threadHeaderParts(AppContext& context);
RightClickParts rightClickParts(AppContext& context);
ExchangeListParts exchangeListParts(AppContext& context);
ExchangeViewParts exchangeViewParts(AppContext& context);
ComposerParts composerParts(AppContext& context);
CallChatParts callChatParts(AppContext& context);
ChatPaneParts chatPaneParts(AppContext& context);
NewChatModels newChatModels(AppContext& context);
NewChatPaneParts newChatPaneParts(AppContext& context);
NewAgentSheetParts newAgentSheetParts(AppContext& context);

} // namespace pelmar
