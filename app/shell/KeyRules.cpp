/*
 * Turns one key press and one snapshot of the window into a single decision, keeping no state and
 * calling nothing in the application. `decide` walks numbered rules from top to bottom and returns
 * at the first match, so the order of the tests is their precedence. The caller can start further
 * down with `from`, which is how a press goes on after the composer or the transcript declined it.
 * Plain Escape is spread over the rules of the windows that claim it first, and what is left
 * reaches `escapeCascade`.
 */
#include "app/shell/KeyRules.h"

namespace pelmar::KeyRules {

namespace {

// The rules compare modifiers with ==, so these are exact sets: Ctrl+Shift+B is not Ctrl+B and
// matches no rule for it.
constexpr Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
constexpr Qt::KeyboardModifiers ctrlShift = Qt::ControlModifier | Qt::ShiftModifier;
constexpr Qt::KeyboardModifiers ctrlAlt = Qt::ControlModifier | Qt::AltModifier;

// The rule number travels with the action because the caller resumes at `rule + 1`; a number that
// differs from its `at(...)` guard would skip rules or ask one twice.
Decision decided(Action action, int rule, int step = 0, int number = 0)
{
    return Decision{action, step, number, rule};
}

// Bare Escape only: Shift+Escape gets past rules 11, 12, 13 and 29.
bool isEscape(const KeyInput& in)
{
    return in.key == Qt::Key_Escape && in.modifiers == Qt::NoModifier;
}

// One Escape undoes one thing, the first that applies from the top. With a cycle running and the
// pane open, the first press clears the cycle and the next closes the pane. Each answer here is
// final.
Decision escapeCascade(const Snapshot& now)
{
    constexpr int rule = 29;
    // The exchange or call view over the chat takes Escape itself.
    if (now.chatOverlayShown)
        return decided(Action::pass, rule);
    if (now.cycleInProgress)
        return decided(Action::clearCycle, rule);
    // While an input method is composing, Escape cancels the composition, so the popover stays for
    // that press.
    if (now.paneVisible && now.routinePopoverOpen)
        return now.markedText ? decided(Action::pass, rule) : decided(Action::closeRoutinePopover, rule);
    // The chart handles Escape itself.
    if (now.orgChart)
        return decided(Action::pass, rule);
    // With the keyboard in a text field this falls through, and the tests below then end in a
    // pass: the field gets the Escape.
    if (now.newChatOpen && !now.textFocus)
        return decided(Action::closeNewChat, rule);
    // An approval dock on screen owns Escape.
    const bool dockUp = now.localAskDocks >= 1 && !now.viewerShown && !now.chatOverlayShown;
    if (now.paneVisible && !now.viewerShown && !now.chatOverlayShown && !dockUp && !now.textFocus)
        return decided(Action::closePane, rule);
    // While a name is being edited or a dock is up, the selection stays and the key passes on.
    if (now.multiSelection && !now.renaming && !dockUp)
        return now.textFocus ? decided(Action::pass, rule) : decided(Action::clearSelection, rule);
    return decided(Action::pass, rule);
}

} // namespace

// The same two actions for which `KeyWatcher::perform` can answer "not final"; the two must agree.
// The palette's, the recipient pick's and the paste's answers end the walk even when they decline.
bool asks(Action action)
{
    switch (action) {
    case Action::composerEditingKey:
    case Action::copyTranscriptSelection:
        return true;
    default:
        return false;
    }
}

// The watcher fills in `soleComposerField` by this same test, so rule 17 has to use it too: a
// wider rule would read false for the added keys.
bool isPaste(const KeyInput& in)
{
    return in.modifiers == ctrl && in.character == u'v';
}

// Rules below `from` are skipped, the rest keep their order. Ctrl+C in the composer, with nothing
// open, gives rule 15; declined, the call with 16 gives the transcript's copy; declined again, the
// call with 17 ends at the final pass, 30.
Decision decide(const KeyInput& in, const Snapshot& now, int from)
{
    const Qt::KeyboardModifiers mods = in.modifiers;
    const char16_t ch = in.character;
    auto at = [from](int rule) { return rule >= from; };

    // The gate: the About card, a computer dialog, a sheet, the deep-link
    // help, the starter-team card and the consent card keep every key for
    // themselves; nothing under their dim answers a shortcut.
    if (at(1) && (now.aboutOpen || now.computerDialogShown || now.sheetShown || now.deepLinkInfoShown
                  || now.packAskShown))
        return decided(Action::pass, 1);
    if (at(2) && now.consentAsking)
        return decided(Action::pass, 2);

    // The computer view: Tab never leaves it, the arrows switch helpers.
    if (now.computerOpen) {
        // Stands before the Tab and arrow rules, so that a focused page gets those keys itself.
        if (at(3) && now.webViewFocused)
            return decided(Action::pass, 3);
        if (at(4) && (in.key == Qt::Key_Tab || in.key == Qt::Key_Backtab))
            return decided(Action::swallow, 4);
        if (at(5) && mods == Qt::NoModifier) {
            if (in.key == Qt::Key_Left || in.key == Qt::Key_Up)
                return decided(Action::cycleHelper, 5, -1);
            if (in.key == Qt::Key_Right || in.key == Qt::Key_Down)
                return decided(Action::cycleHelper, 5, +1);
        }
        // Ends the walk for the computer view: none of the shortcuts below, Ctrl+K included, works
        // while it is open.
        return decided(Action::pass, 6);
    }

    if (at(7) && mods == ctrl && ch == u'b')
        return decided(Action::toggleSidebar, 7);
    if (at(8) && mods == ctrl && in.rawCharacter == u',')
        return decided(Action::openSettings, 8);
    if (at(9) && mods == ctrlShift && (ch == u'm' || ch == u'w'))
        return decided(Action::openMarketplace, 9);
    if (at(10) && mods == ctrl && ch == u'f' && now.pluginsOpen && !now.paletteOpen)
        return decided(Action::focusPluginsSearch, 10);
    // Escape backs out in steps. On the top page with a query typed in the search field, the first
    // press clears the query and the second closes the window. On a deeper page a focused field
    // first loses the keyboard, and the next press closes.
    if (at(11) && isEscape(in) && now.pluginsOpen && !now.paletteOpen) {
        if (now.markedText)
            return decided(Action::pass, 11);
        if (now.textFocus) {
            if (now.pluginsPathEmpty && !now.pluginsQueryEmpty)
                return decided(Action::clearPluginsQuery, 11);
            // The empty search holds the keyboard from the opening on: one
            // Escape closes the window, as a dialog's search does.
            if (now.pluginsPathEmpty && now.pluginsSearchFocused)
                return decided(Action::closePlugins, 11);
            return decided(Action::endEditing, 11);
        }
        return decided(Action::closePlugins, 11);
    }
    if (at(12) && isEscape(in) && now.settingsOpen && !now.paletteOpen)
        return now.textFocus ? decided(Action::pass, 12) : decided(Action::closeSettings, 12);
    // With the palette open, Escape is the palette's (the editor stays).
    if (at(13) && isEscape(in) && now.avatarEditorOpen && !now.coveringOverlayOpen && !now.paletteOpen)
        return now.markedText ? decided(Action::pass, 13) : decided(Action::closeAvatarEditor, 13);
    if (at(14) && mods == ctrl && ch == u'v' && now.avatarEditorOpen && !now.coveringOverlayOpen && !now.textFocus)
        return decided(Action::pasteIntoAvatarEditor, 14);
    // Matches any key, so the composer is asked before everything below, while the shortcuts above
    // (Ctrl+B, for one) never reach it.
    if (at(15) && now.composerFieldFocused)
        return decided(Action::composerEditingKey, 15);
    if (at(16) && mods == ctrl && ch == u'c')
        return decided(Action::copyTranscriptSelection, 16);
    // Read-only text with the keyboard doesn't hinder this, as only editable text is excluded: a
    // paste there still goes to the composer.
    if (at(17) && isPaste(in) && !now.paletteOpen && !now.coveringOverlayOpen && !now.consentAsking
        && !now.deepLinkInfoShown && !now.packAskShown && !now.viewerShown && !now.chatOverlayShown && !now.orgChart
        && !now.avatarEditorOpen && !now.webViewFocused && !now.editableTextFocused && now.soleComposerField)
        return decided(Action::focusComposerAndPaste, 17);
    const bool paneKeys = !now.paletteOpen && !now.coveringOverlayOpen;
    if (at(18) && mods == ctrlShift && (ch == u',' || ch == u'<') && paneKeys)
        return decided(Action::togglePaneVisible, 18);
    if (at(19) && mods == ctrlShift && ch == u'i' && paneKeys)
        return decided(Action::togglePane, 19);
    if (at(20) && mods == ctrlAlt && in.bKey && paneKeys)
        return decided(Action::togglePane, 20);
    if (at(22) && mods == ctrl && ch == u'k')
        return decided(Action::togglePalette, 22);
    // Rules 22 to 24 stand before the palette's own, so Ctrl+K can close it again and Ctrl+N can
    // leave it. Here the open palette makes the key a no-op rather than input for its field.
    if (at(23) && mods == ctrlShift && ch == u'f')
        return now.paletteOpen ? decided(Action::swallow, 23) : decided(Action::openPalette, 23);
    if (at(24) && mods == ctrl && ch == u'n')
        return decided(Action::newAgent, 24);
    // An open palette gets what is left, and the rules below don't run for it.
    if (at(25) && now.paletteOpen)
        return now.markedText ? decided(Action::pass, 25) : decided(Action::paletteKey, 25);
    // The digit itself is the number: '3' - '0' gives 3. Ctrl+0 is outside the range.
    if (at(26) && mods == ctrl && now.newChatOpen && now.recipientFieldFocused && in.rawCharacter >= u'1'
        && in.rawCharacter <= u'9')
        return decided(Action::pickRecipient, 26, 0, int(in.rawCharacter - u'0'));
    // Shift decides the direction, not the key, since Shift+Tab may arrive as Key_Backtab or as
    // Key_Tab.
    if (at(27) && (in.key == Qt::Key_Tab || in.key == Qt::Key_Backtab) && (mods == ctrl || mods == ctrlShift)
        && !now.coveringOverlayOpen)
        return decided(Action::advanceCycle, 27, mods == ctrlShift ? -1 : +1);
    if (at(28) && (in.key == Qt::Key_Backspace || in.key == Qt::Key_Delete) && mods == Qt::NoModifier) {
        if (!now.multiSelection || now.textFocus || now.coveringOverlayOpen)
            return decided(Action::pass, 28);
        return decided(Action::deleteSelection, 28);
    }
    if (at(29) && isEscape(in))
        return escapeCascade(now);
    return decided(Action::pass, 30);
}

} // namespace pelmar::KeyRules
