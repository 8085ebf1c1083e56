#include "app/shell/KeyRules.h"

#include <gtest/gtest.h>

namespace KeyRulesTests {

using namespace pelmar::KeyRules;

KeyInput keyOf(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    KeyInput in;
    in.key = key;
    in.modifiers = modifiers;
    // A US keyboard: B is in the B key's place.
    in.bKey = key == Qt::Key_B;
    if (key >= 0x20 && key < 0x7f) {
        in.rawCharacter = char16_t(key);
        in.character = (key >= 'A' && key <= 'Z') ? char16_t(key - 'A' + 'a') : char16_t(key);
    }
    return in;
}

constexpr auto ctrl = Qt::ControlModifier;
const auto ctrlShift = Qt::ControlModifier | Qt::ShiftModifier;

TEST(KeyRules, TheGateAndTheComputerView)
{
    Snapshot about;
    about.aboutOpen = true;
    for (const int key : {int(Qt::Key_Escape), int(Qt::Key_K), int(Qt::Key_Tab)})
        EXPECT_EQ(decide(keyOf(key, key == Qt::Key_K ? ctrl : Qt::NoModifier), about).action, Action::pass);

    // Under the deep-link help and the starter-team card nothing behind the
    // dim answers: not the pane's Escape, not a shortcut.
    for (const bool pack : {false, true}) {
        Snapshot dialog;
        dialog.paneVisible = true;
        dialog.multiSelection = true;
        (pack ? dialog.packAskShown : dialog.deepLinkInfoShown) = true;
        const KeyInput keys[] = {keyOf(Qt::Key_Escape),          keyOf(Qt::Key_K, ctrl),
                                 keyOf(Qt::Key_N, ctrl),          keyOf(Qt::Key_B, ctrl),
                                 keyOf(Qt::Key_Comma, ctrl),      keyOf(Qt::Key_I, ctrlShift),
                                 keyOf(Qt::Key_Tab, ctrl),        keyOf(Qt::Key_Delete)};
        for (const KeyInput& key : keys)
            EXPECT_EQ(decide(key, dialog).action, Action::pass) << (pack ? "team" : "help") << ", key " << key.key;
    }

    Snapshot computer;
    computer.computerOpen = true;
    EXPECT_EQ(decide(keyOf(Qt::Key_Tab), computer).action, Action::swallow);
    EXPECT_EQ(decide(keyOf(Qt::Key_Tab, ctrl), computer).action, Action::swallow);
    EXPECT_EQ(decide(keyOf(Qt::Key_Left), computer), (Decision{Action::cycleHelper, -1, 0, 5}));
    EXPECT_EQ(decide(keyOf(Qt::Key_Up), computer).step, -1);
    EXPECT_EQ(decide(keyOf(Qt::Key_Down), computer).step, +1);
    EXPECT_EQ(decide(keyOf(Qt::Key_B, ctrl), computer).action, Action::pass);
    EXPECT_EQ(decide(keyOf(Qt::Key_Comma, ctrl), computer).action, Action::pass);
    EXPECT_EQ(decide(keyOf(Qt::Key_Escape), computer).action, Action::pass);
    computer.webViewFocused = true;
    EXPECT_EQ(decide(keyOf(Qt::Key_Right), computer).action, Action::pass) << "the live screen has the arrows";
}

TEST(KeyRules, Shortcuts)
{
    const Snapshot plain;
    struct Case {
        KeyInput in;
        Action want;
    };
    KeyInput shiftComma = keyOf(Qt::Key_Less, ctrlShift);
    // On a Dvorak layout the B key's place types "x", and "b" lies where N
    // is: Ctrl+Alt keeps to the place.
    KeyInput dvorakPlaceOfB = keyOf(Qt::Key_X, Qt::ControlModifier | Qt::AltModifier);
    dvorakPlaceOfB.bKey = true;
    KeyInput dvorakLetterB = keyOf(Qt::Key_B, Qt::ControlModifier | Qt::AltModifier);
    dvorakLetterB.bKey = false;
    const Case cases[] = {
        {keyOf(Qt::Key_B, ctrl), Action::toggleSidebar},
        {keyOf(Qt::Key_Comma, ctrl), Action::openSettings},
        {keyOf(Qt::Key_M, ctrlShift), Action::openMarketplace},
        {keyOf(Qt::Key_W, ctrlShift), Action::openMarketplace},
        {shiftComma, Action::togglePaneVisible},
        {keyOf(Qt::Key_Comma, ctrlShift), Action::togglePaneVisible},
        {keyOf(Qt::Key_I, ctrlShift), Action::togglePane},
        {keyOf(Qt::Key_B, Qt::ControlModifier | Qt::AltModifier), Action::togglePane},
        {dvorakPlaceOfB, Action::togglePane},
        {dvorakLetterB, Action::pass},
        {keyOf(Qt::Key_K, ctrl), Action::togglePalette},
        {keyOf(Qt::Key_F, ctrlShift), Action::openPalette},
        {keyOf(Qt::Key_N, ctrl), Action::newAgent},
        {keyOf(Qt::Key_Tab, ctrl), Action::advanceCycle},
        {keyOf(Qt::Key_Backtab, ctrlShift), Action::advanceCycle},
        {keyOf(Qt::Key_C, ctrl), Action::copyTranscriptSelection},
        // Shortcuts nobody names pass.
        {keyOf(Qt::Key_J, ctrl), Action::pass},
        {keyOf(Qt::Key_K, Qt::ControlModifier | Qt::AltModifier), Action::pass},
        {keyOf(Qt::Key_Escape), Action::pass},
    };
    for (const Case& c : cases)
        EXPECT_EQ(decide(c.in, plain).action, c.want) << "key " << c.in.key << " mods " << int(c.in.modifiers);
    EXPECT_EQ(decide(keyOf(Qt::Key_Backtab, ctrlShift), plain).step, -1);

    Snapshot palette;
    palette.paletteOpen = true;
    EXPECT_EQ(decide(keyOf(Qt::Key_F, ctrlShift), palette).action, Action::swallow);
    EXPECT_EQ(decide(keyOf(Qt::Key_N, ctrl), palette).action, Action::newAgent);
    EXPECT_EQ(decide(keyOf(Qt::Key_Down), palette).action, Action::paletteKey);
    EXPECT_EQ(decide(keyOf(Qt::Key_Comma, ctrlShift), palette).action, Action::paletteKey)
        << "the pane keys wait while the palette is open";
    palette.markedText = true;
    EXPECT_EQ(decide(keyOf(Qt::Key_Escape), palette).action, Action::pass);
}

TEST(KeyRules, AskingRulesContinueAfterThemselves)
{
    Snapshot composer;
    composer.composerFieldFocused = true;
    const KeyInput k = keyOf(Qt::Key_K, ctrl);
    const Decision first = decide(k, composer);
    EXPECT_EQ(first.action, Action::composerEditingKey);
    EXPECT_TRUE(asks(first.action));
    EXPECT_EQ(decide(k, composer, first.rule + 1).action, Action::togglePalette);

    Snapshot paste;
    paste.soleComposerField = true;
    EXPECT_EQ(decide(keyOf(Qt::Key_V, ctrl), paste).action, Action::focusComposerAndPaste);
    paste.editableTextFocused = true;
    EXPECT_EQ(decide(keyOf(Qt::Key_V, ctrl), paste).action, Action::pass);
    Snapshot two;
    EXPECT_EQ(decide(keyOf(Qt::Key_V, ctrl), two).action, Action::pass) << "no sole field";
}

TEST(KeyRules, EscapeClosesTheInnermostThing)
{
    const KeyInput esc = keyOf(Qt::Key_Escape);
    struct Case {
        const char* what;
        Snapshot now;
        Action want;
    };
    auto with = [](auto set) {
        Snapshot now;
        set(now);
        return now;
    };
    const Case cases[] = {
        {"connectors, query typed", with([](Snapshot& s) { s.pluginsOpen = true; s.textFocus = true; s.pluginsQueryEmpty = false; }), Action::clearPluginsQuery},
        {"connectors, empty query", with([](Snapshot& s) { s.pluginsOpen = true; s.textFocus = true; }), Action::endEditing},
        {"connectors, empty search", with([](Snapshot& s) { s.pluginsOpen = true; s.textFocus = true; s.pluginsSearchFocused = true; }), Action::closePlugins},
        {"connectors, search typed in", with([](Snapshot& s) { s.pluginsOpen = true; s.textFocus = true; s.pluginsSearchFocused = true; s.pluginsQueryEmpty = false; }), Action::clearPluginsQuery},
        {"connectors, no focus", with([](Snapshot& s) { s.pluginsOpen = true; }), Action::closePlugins},
        {"connectors, composing", with([](Snapshot& s) { s.pluginsOpen = true; s.textFocus = true; s.markedText = true; }), Action::pass},
        {"settings with a field", with([](Snapshot& s) { s.settingsOpen = true; s.textFocus = true; }), Action::pass},
        {"settings", with([](Snapshot& s) { s.settingsOpen = true; }), Action::closeSettings},
        {"avatar editor", with([](Snapshot& s) { s.avatarEditorOpen = true; }), Action::closeAvatarEditor},
        {"avatar editor under the palette", with([](Snapshot& s) { s.avatarEditorOpen = true; s.paletteOpen = true; }), Action::paletteKey},
        {"a cycle", with([](Snapshot& s) { s.cycleInProgress = true; s.paneVisible = true; }), Action::clearCycle},
        {"routine popover", with([](Snapshot& s) { s.paneVisible = true; s.routinePopoverOpen = true; }), Action::closeRoutinePopover},
        {"chart", with([](Snapshot& s) { s.orgChart = true; s.paneVisible = true; }), Action::pass},
        {"new chat", with([](Snapshot& s) { s.newChatOpen = true; }), Action::closeNewChat},
        {"pane", with([](Snapshot& s) { s.paneVisible = true; }), Action::closePane},
        {"pane with a dock up", with([](Snapshot& s) { s.paneVisible = true; s.localAskDocks = 1; }), Action::pass},
        {"pane, dock under a viewer", with([](Snapshot& s) { s.paneVisible = true; s.localAskDocks = 1; s.viewerShown = true; }), Action::pass},
        {"pane with text focus", with([](Snapshot& s) { s.paneVisible = true; s.textFocus = true; }), Action::pass},
        {"selection", with([](Snapshot& s) { s.multiSelection = true; }), Action::clearSelection},
        {"selection while renaming", with([](Snapshot& s) { s.multiSelection = true; s.renaming = true; }), Action::pass},
        {"selection with a dock", with([](Snapshot& s) { s.multiSelection = true; s.localAskDocks = 2; }), Action::pass},
        {"selection under the exchange view", with([](Snapshot& s) { s.multiSelection = true; s.chatOverlayShown = true; }), Action::pass},
        {"new chat under the call view", with([](Snapshot& s) { s.newChatOpen = true; s.chatOverlayShown = true; }), Action::pass},
    };
    for (const Case& c : cases)
        EXPECT_EQ(decide(esc, c.now).action, c.want) << c.what;
}

TEST(KeyRules, DeleteActsOnlyOnASelectionOutsideText)
{
    Snapshot now;
    EXPECT_EQ(decide(keyOf(Qt::Key_Backspace), now).action, Action::pass);
    now.multiSelection = true;
    EXPECT_EQ(decide(keyOf(Qt::Key_Backspace), now).action, Action::deleteSelection);
    EXPECT_EQ(decide(keyOf(Qt::Key_Delete), now).action, Action::deleteSelection);
    now.textFocus = true;
    EXPECT_EQ(decide(keyOf(Qt::Key_Backspace), now).action, Action::pass);
}

TEST(KeyRules, RecipientShortcutsAreDigitsWithCtrl)
{
    Snapshot now;
    now.newChatOpen = true;
    now.recipientFieldFocused = true;
    EXPECT_EQ(decide(keyOf(Qt::Key_3, ctrl), now), (Decision{Action::pickRecipient, 0, 3, 26}));
    EXPECT_EQ(decide(keyOf(Qt::Key_0, ctrl), now).action, Action::pass);
}

} // namespace KeyRulesTests
