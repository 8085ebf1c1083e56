#pragma once

#include <Qt>

namespace pelmar {

// The main window's own shortcuts as a pure decision over one key press and
// what the window shows at that moment. The watcher turns the decision into
// calls; a rule that asks another part (the composer, the transcript, the
// palette, the recipient field) whether it took the key continues with the
// next rule when it did not (`decide` again from `next`).
namespace KeyRules {

// One key press, reduced to what the rules read.
struct KeyInput {
    // Qt's key (Qt::Key_Tab, Qt::Key_Escape, …); letters are Qt::Key_A….
    int key = 0;
    // Ctrl, Shift, Alt and Meta only (keypad and group switches dropped).
    Qt::KeyboardModifiers modifiers;
    // The character the key gives without modifiers, lower-cased ("," for
    // Ctrl+Shift+comma gives "<" only where the layout puts it there).
    char16_t character = 0;
    // The same before lower-casing.
    char16_t rawCharacter = 0;
    // The key in the B key's place on the keyboard, whatever the layout
    // types with it (Ctrl+Alt+B keeps to the place, not the letter).
    bool bKey = false;
};

// What covers the window and where the keyboard is, read synchronously.
struct Snapshot {
    // Gate.
    bool aboutOpen = false;
    bool computerDialogShown = false;
    // An in-window sheet (the hidden agents) is up.
    bool sheetShown = false;
    // The deep-link help dialog or the starter-team card is up.
    bool deepLinkInfoShown = false;
    bool packAskShown = false;
    bool consentAsking = false;
    // The computer view.
    bool computerOpen = false;
    bool webViewFocused = false;
    // The keyboard focus.
    bool textFocus = false;
    bool markedText = false;
    bool composerFieldFocused = false;
    bool recipientFieldFocused = false;
    bool editableTextFocused = false;
    // Overlays and panes.
    bool paletteOpen = false;
    bool pluginsOpen = false;
    bool pluginsPathEmpty = true;
    bool pluginsQueryEmpty = true;
    // The keyboard is in the connectors window's search field, where the
    // window puts it as it opens.
    bool pluginsSearchFocused = false;
    bool settingsOpen = false;
    bool coveringOverlayOpen = false;
    bool avatarEditorOpen = false;
    bool paneVisible = false;
    bool routinePopoverOpen = false;
    bool newChatOpen = false;
    bool orgChart = false;
    bool viewerShown = false;
    bool chatOverlayShown = false;
    int localAskDocks = 0;
    // Read for a paste only (`isPaste`): false for every other key.
    bool soleComposerField = false;
    // The sidebar.
    bool cycleInProgress = false;
    bool multiSelection = false;
    bool renaming = false;
};

enum class Action {
    pass,
    // Swallowed, nothing done.
    swallow,
    cycleHelper,           // `step`
    toggleSidebar,
    openSettings,
    openMarketplace,
    focusPluginsSearch,
    clearPluginsQuery,
    endEditing,
    closePlugins,
    closeSettings,
    closeAvatarEditor,
    pasteIntoAvatarEditor,
    composerEditingKey,    // ask; continue when not taken
    copyTranscriptSelection, // ask; continue when nothing copied
    focusComposerAndPaste, // answer is the composer's
    togglePaneVisible,
    togglePane,
    togglePalette,
    openPalette,
    newAgent,
    paletteKey,            // answer is the palette's
    pickRecipient,         // `number`; answer is the pick's
    advanceCycle,          // `step`
    deleteSelection,
    clearCycle,
    closeRoutinePopover,
    closeNewChat,
    closePane,
    clearSelection,
};

struct Decision {
    Action action = Action::pass;
    int step = 0;
    int number = 0;
    // The rule that decided, 1 to 30; asking rules continue after it.
    int rule = 0;
    bool operator==(const Decision&) const = default;
};

// Ctrl+V: the one key whose rule reads `Snapshot::soleComposerField`.
bool isPaste(const KeyInput& input);

// The first rule from `from` on that decides. Allocates nothing.
Decision decide(const KeyInput& input, const Snapshot& now, int from = 1);

// Whether an action's answer is final (the key is taken or passed as it
// says), or asks another part and continues when that part declines.
bool asks(Action action);

} // namespace KeyRules

} // namespace pelmar
