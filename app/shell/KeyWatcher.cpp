/*
 * Watches the whole application's events and turns the keys of one window into calls on its state.
 * A key comes twice: as a ShortcutOverride, where `claims` only foretells whether the window will
 * take it, and as a KeyPress, where `handleKeyDown` walks the same rules and `perform` acts. Both
 * read a fresh snapshot, so their answers must be kept in step when a rule or an action changes.
 * Between events the watcher remembers a press answered elsewhere, the widget a press first came
 * to and the widget an input method is composing in. Modifier keys bypass the rules: letting go of
 * Ctrl ends the sidebar's cycle.
 */
#include "app/shell/KeyWatcher.h"

#include "app/shell/AppContext.h"
#include "app/state/FeedbackSheets.h"
#include "app/state/NewChatState.h"
#include "app/state/PaneState.h"
#include "app/state/PluginsState.h"
#include "app/state/SearchState.h"
#include "app/state/SettingsState.h"
#include "app/state/SidebarLayout.h"
#include "app/state/SidebarState.h"
#include "app/state/Viewers.h"
#include "app/state/WindowState.h"
#include "app/ui/Theme.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QHash>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

#include <xkbcommon/xkbcommon.h>

namespace pelmar {

namespace {

// Such keys go to `handleModifiers` and never to the rules, where an open palette or a focused
// composer would otherwise be asked about a lone Ctrl.
bool isModifierKey(int key)
{
    return key == Qt::Key_Control || key == Qt::Key_Shift || key == Qt::Key_Alt || key == Qt::Key_Meta
        || key == Qt::Key_AltGr || key == Qt::Key_Super_L || key == Qt::Key_Super_R;
}

// The rules compare modifiers with ==, so the keypad flag left on a keypad digit would keep Ctrl+1
// from matching.
Qt::KeyboardModifiers keyWatcherModifiers(Qt::KeyboardModifiers modifiers)
{
    return modifiers & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier | Qt::MetaModifier);
}

// Counts read-only text as well, unlike `isEditableText`: a read-only QTextEdit has text focus but
// isn't editable, so it keeps its Escape while Ctrl+V may still go to the composer. Null gives
// false.
bool isTextWidget(const QWidget* widget)
{
    return qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QTextEdit*>(widget)
        || qobject_cast<const QPlainTextEdit*>(widget) || qobject_cast<const QAbstractSpinBox*>(widget);
}

bool isEditableText(const QWidget* widget)
{
    if (const auto* line = qobject_cast<const QLineEdit*>(widget))
        return !line->isReadOnly();
    if (const auto* text = qobject_cast<const QTextEdit*>(widget))
        return !text->isReadOnly();
    if (const auto* plain = qobject_cast<const QPlainTextEdit*>(widget))
        return !plain->isReadOnly();
    return qobject_cast<const QAbstractSpinBox*>(widget) != nullptr;
}

// The keycode of the B key's place, as xkb names the keys by place
// ("AB05": the fifth key of the lowest letter row), whatever letter the
// layout puts there; evdev's B (48) + 8 when no keymap can be made.
quint32 physicalBKeycode()
{
    // The keymap is compiled on the first call and the number kept for the rest of the run. A
    // key's place name doesn't depend on the layout, so a later switch of layout leaves it valid.
    static const quint32 code = [] {
        quint32 found = 48 + 8;
        if (xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS)) {
            if (xkb_keymap* keymap = xkb_keymap_new_from_names(context, nullptr, XKB_KEYMAP_COMPILE_NO_FLAGS)) {
                // An unknown name leaves `found` at 48 + 8 = 56.
                if (const xkb_keycode_t key = xkb_keymap_key_by_name(keymap, "AB05"); key != XKB_KEYCODE_INVALID)
                    found = key;
                xkb_keymap_unref(keymap);
            }
            xkb_context_unref(context);
        }
        return found;
    }();
    return code;
}

bool isWebViewClass(const QMetaObject* meta)
{
    // Matched by name: the web engine loads only when a web view opens.
    // The answer is kept per class, as each key asks it of every widget
    // around the focus and a match by name walks the class's ancestry.
    static QHash<const QMetaObject*, bool> known;
    const auto found = known.constFind(meta);
    if (found != known.cend())
        return *found;
    bool web = false;
    // Goes up through the base classes, so a subclass of the web view counts too.
    for (const QMetaObject* at = meta; at && !web; at = at->superClass())
        web = qstrcmp(at->className(), "QWebEngineView") == 0;
    known.insert(meta, web);
    return web;
}

// The keyboard usually sits on a child widget inside the web view, not on the view itself, hence
// the climb through the parents.
bool insideWebView(const QWidget* widget)
{
    for (const QWidget* at = widget; at; at = at->parentWidget()) {
        if (isWebViewClass(at->metaObject()))
            return true;
    }
    return false;
}

} // namespace

// Installed on the application, the filter sees a key before the widget it is sent to. The hook
// captures `this` and notes which key was answered elsewhere, so that a copy of it posted later
// can be dropped.
KeyWatcher::KeyWatcher(AppContext& context, QWidget* scope, QObject* parent)
    : QObject(parent), m_context(context), m_scope(scope)
{
    qApp->installEventFilter(this);
    context.keyHooks().pressAnswered = [this](const QKeyEvent& answered) {
        m_answered = Answered{answered.key(), answered.modifiers()};
    };
}

KeyWatcher::~KeyWatcher()
{
    // The context may outlive the watcher; a hook left in place would write into a destroyed
    // object.
    m_context.keyHooks().pressAnswered = nullptr;
    qApp->removeEventFilter(this);
}

// A copy is told by what a real press has and it lacks: it didn't come from the window system and
// carries no timestamp. Key and modifiers are compared unfiltered, as both sides come straight
// from events.
bool KeyWatcher::answeredCopy(const QKeyEvent& event) const
{
    return m_answered && event.timestamp() == 0 && !event.spontaneous() && event.key() == m_answered->key
        && event.modifiers() == m_answered->modifiers;
}

KeyRules::KeyInput KeyWatcher::input(const QKeyEvent& event)
{
    KeyRules::KeyInput in;
    in.key = event.key();
    in.modifiers = keyWatcherModifiers(event.modifiers());
    // The character of the key itself: with Ctrl held the event's text is a
    // control character, so it is read from the key.
    char16_t raw = 0;
    // Qt's codes in this range equal ASCII, with letters in upper case: Ctrl+B has key 0x42, which
    // gives raw 'B' and below it 'b'. Other keys fall back on their text; with no printable text
    // both characters stay 0 and match no character rule.
    if (in.key >= 0x20 && in.key < 0x7f)
        raw = char16_t(in.key);
    else if (!event.text().isEmpty() && event.text().at(0).isPrint())
        raw = event.text().at(0).unicode();
    in.rawCharacter = raw;
    in.character = (raw >= u'A' && raw <= u'Z') ? char16_t(raw - u'A' + u'a') : raw;
    // The window system's keycode tells the key's place; an event made in
    // the application has none and goes by its key.
    in.bKey = event.nativeScanCode() ? event.nativeScanCode() == physicalBKeycode() : in.key == Qt::Key_B;
    return in;
}

// Reads everything at one moment for one key. A hook that isn't set reads as false, and without a
// focused widget all the keyboard fields are false.
KeyRules::Snapshot KeyWatcher::snapshot(QWidget* focus, const KeyRules::KeyInput& in) const
{
    const OverlayFlags& flags = m_context.flags();
    const KeyHooks& hooks = m_context.keyHooks();
    KeyRules::Snapshot now;
    now.aboutOpen = flags.aboutIsOpen;
    now.computerDialogShown = flags.computerDialogShown;
    now.sheetShown = flags.hiddenAgentsShown || flags.productSheetShown || flags.travellersSheetShown
                     || m_context.newChat().newAgent() || m_context.feedback().showing().has_value();
    now.consentAsking = hooks.consentAsking && hooks.consentAsking();
    now.computerOpen = flags.computerIsOpen;
    now.webViewFocused = focus && insideWebView(focus);
    now.textFocus = focus && isTextWidget(focus);
    now.editableTextFocused = focus && isEditableText(focus);
    // Compared with the focus, so a composition noted for another widget doesn't hold back Escape
    // here.
    now.markedText = focus && m_composing == focus;
    now.composerFieldFocused = focus && hooks.isComposerField && hooks.isComposerField(focus);
    now.recipientFieldFocused = focus && hooks.isRecipientField && hooks.isRecipientField(focus);
    now.paletteOpen = m_context.search().isOpen();
    now.pluginsOpen = m_context.plugins().isOpen();
    now.pluginsPathEmpty = m_context.plugins().model().path().isEmpty();
    now.pluginsQueryEmpty = m_context.plugins().model().query().isEmpty();
    now.pluginsSearchFocused = focus && focus->objectName() == u"pluginsSearchField";
    now.settingsOpen = m_context.settingsState().isOpen();
    now.coveringOverlayOpen = flags.coveringOverlayOpen();
    now.avatarEditorOpen = m_context.pane().avatarEditor() != nullptr;
    now.paneVisible = m_context.pane().isVisible();
    now.routinePopoverOpen = m_context.pane().routineEditor() && m_context.pane().routineEditor()->popoverOpen();
    now.newChatOpen = m_context.newChat().isOpen();
    now.orgChart = m_context.window().orgChart();
    now.viewerShown = m_context.viewers().shown().has_value();
    now.chatOverlayShown = flags.chatOverlayShown;
    now.deepLinkInfoShown = hooks.deepLinkInfoShown && hooks.deepLinkInfoShown();
    now.packAskShown = hooks.packAskShown && hooks.packAskShown();
    now.localAskDocks = m_context.localAskDocks();
    // Finding the window's one message field walks every widget in it: only
    // a paste asks, so that typing doesn't pay for it with every key.
    now.soleComposerField =
        KeyRules::isPaste(in) && window() && hooks.soleComposerField && hooks.soleComposerField(window()) != nullptr;
    const SidebarState& sidebar = m_context.sidebar();
    now.cycleInProgress = sidebar.cycle().has_value();
    // Any selected id sets this, a single one included.
    now.multiSelection = !sidebar.selection().ids.isEmpty();
    now.renaming = sidebar.renamingAgent().has_value() || sidebar.renamingSection().has_value();
    return now;
}

// Returns whether the press stops here; false lets it go on to the focused widget. The focus and
// the snapshot are read once, so all the rules tried for one press judge the same state, even
// after a hook has been asked.
bool KeyWatcher::handleKeyDown(QKeyEvent& event)
{
    const KeyRules::KeyInput in = input(event);
    // The zoom keys are the window's zoom's (ZoomKeys), before any rule.
    if (Theme::zoomStep(in.key, in.modifiers, event.text()))
        return false;
    QWidget* focus = QApplication::focusWidget();
    const KeyRules::Snapshot now = snapshot(focus, in);
    int from = 1;
    while (from <= 30) {
        const KeyRules::Decision decision = KeyRules::decide(in, now, from);
        bool taken = false;
        if (perform(decision, event, focus, taken))
            return taken;
        // A decision's rule is never below `from`, so the walk moves on each time and ends. A key
        // the composer declines at rule 15 continues at 16.
        from = decision.rule + 1;
    }
    return false;
}

// Gives two answers: the return value says whether the decision is final, `taken` whether the key
// is used up. A pass is final but not taken; a composer that declines is neither, and the next
// rule gets its turn.
bool KeyWatcher::perform(const KeyRules::Decision& decision, QKeyEvent& event, QWidget* focus, bool& taken)
{
    using KeyRules::Action;
    AppContext& c = m_context;
    AppStore& store = c.store();
    KeyHooks& hooks = c.keyHooks();
    // True from the start, so the plain actions below needn't set it; a case that can decline has
    // to.
    taken = true;
    switch (decision.action) {
    case Action::pass:
        taken = false;
        return true;
    case Action::swallow:
        return true;
    case Action::cycleHelper:
        c.window().cycleHelper(decision.step, store);
        return true;
    case Action::toggleSidebar:
        c.pane().makeRoomForSidebar(c.layout());
        c.layout().toggle();
        return true;
    case Action::openSettings:
        c.settingsState().open(SettingsState::Page::general);
        return true;
    case Action::openMarketplace:
        c.plugins().openMarketplace();
        return true;
    case Action::focusPluginsSearch:
        c.plugins().focusSearch();
        return true;
    case Action::clearPluginsQuery:
        c.plugins().model().setQuery(QString());
        return true;
    case Action::endEditing:
        endEditing(focus);
        return true;
    case Action::closePlugins:
        c.plugins().close();
        return true;
    case Action::closeSettings:
        c.settingsState().close();
        return true;
    case Action::closeAvatarEditor:
        c.pane().closeAvatarEditor();
        return true;
    case Action::pasteIntoAvatarEditor:
        // The handle is fetched anew and may be null; the key counts as taken either way.
        if (AvatarEditorHandle* editor = c.pane().avatarEditor())
            editor->paste();
        return true;
    // `taken` doubles as the return value: declined means not final.
    case Action::composerEditingKey:
        taken = hooks.composerEditingKey && hooks.composerEditingKey(focus, event);
        return taken;
    case Action::copyTranscriptSelection:
        taken = hooks.copyTranscriptSelection && hooks.copyTranscriptSelection(focus);
        return taken;
    // The field gets the keyboard first and then the same event, as if the paste had been pressed
    // in it. With no such field the key goes on to whatever has the focus, and the rules after
    // this one aren't tried.
    case Action::focusComposerAndPaste: {
        QWidget* field = hooks.soleComposerField && window() ? hooks.soleComposerField(window()) : nullptr;
        if (!field) {
            taken = false;
            return true;
        }
        field->setFocus(Qt::ShortcutFocusReason);
        taken = hooks.composerEditingKey && hooks.composerEditingKey(field, event);
        return true;
    }
    case Action::togglePaneVisible:
        c.pane().toggleVisible(c.layout());
        return true;
    case Action::togglePane:
        c.pane().toggle(c.layout());
        return true;
    case Action::togglePalette:
        c.search().toggle(store, c.window());
        return true;
    case Action::openPalette:
        c.search().open(store, c.window());
        return true;
    // Ctrl+N ranks above the palette's own rule, so the palette can be open here and is closed
    // before the new agent's sheet opens.
    case Action::newAgent:
        if (c.search().isOpen())
            c.search().close();
        c.newChat().openNewAgent();
        return true;
    case Action::paletteKey:
        taken = c.search().handleKey(event, store, c.window(), c.sidebar());
        return true;
    case Action::pickRecipient:
        taken = c.newChat().pickShortcut(decision.number, store, c.window(), c.sidebar());
        return true;
    case Action::advanceCycle:
        c.sidebar().advanceCycle(decision.step, c.sidebar().shownSections(store, store), c.window().selected());
        return true;
    // The ids are copied into a list before the call, so a change of the selection during it can't
    // disturb them. A set has no order, so neither does the list.
    case Action::deleteSelection: {
        const QSet<QString>& ids = c.sidebar().selection().ids;
        c.sidebar().confirmDelete(QStringList(ids.begin(), ids.end()), store);
        return true;
    }
    case Action::clearCycle:
        c.sidebar().setCycle(std::nullopt);
        return true;
    // The field gives up the keyboard before the popover closes: `clearFocus` delivers its
    // focus-out at once, while the editor is still open.
    case Action::closeRoutinePopover:
        endEditing(focus);
        if (RoutineEditorHandle* editor = c.pane().routineEditor())
            editor->closePopover(store);
        return true;
    case Action::closeNewChat:
        c.newChat().close();
        return true;
    case Action::closePane:
        c.pane().close(c.layout());
        return true;
    // Changed on a copy and handed back through the setter, which is the way the sidebar learns of
    // it.
    case Action::clearSelection: {
        SidebarSelection selection = c.sidebar().selection();
        selection.clear();
        c.sidebar().setSelection(selection);
        return true;
    }
    }
    // The switch has no default, so the compiler can warn of an action without a case; such an
    // action would end here, final and not taken.
    taken = false;
    return true;
}

// A dry run of `handleKeyDown` that must change nothing, as the press still follows. True keeps
// the menus' shortcuts from firing: Ctrl+K is claimed here and toggles the palette at its press.
// Where the answer can't be known yet it is false, so a menu with the same key would get it first.
// A new action falls under `default` and is claimed, so one that can decline needs its own case.
bool KeyWatcher::claims(const QKeyEvent& event) const
{
    const KeyRules::KeyInput in = input(event);
    if (Theme::zoomStep(in.key, in.modifiers, event.text()))
        return false;
    const KeyRules::Snapshot now = snapshot(QApplication::focusWidget(), in);
    using KeyRules::Action;
    for (int from = 1; from <= 30;) {
        const KeyRules::Decision decision = KeyRules::decide(in, now, from);
        switch (decision.action) {
        case Action::pass:
            return false;
        case Action::composerEditingKey:
        case Action::copyTranscriptSelection:
            // Whether the field or the transcript takes it only the press
            // tells; if they don't, the rules after them decide.
            from = decision.rule + 1;
            continue;
        // Asked through `takesKey` here; the key is handed over by `handleKey` when the press
        // comes.
        case Action::paletteKey:
            return m_context.search().takesKey(event);
        case Action::focusComposerAndPaste:
        case Action::pickRecipient:
            // Their answer is the composer's or the pick's, at the press.
            return false;
        default:
            return true;
        }
    }
    return false;
}

// Qt offers an ignored press to the parents as the same event object, so the same address at an
// ancestor of the first widget means it was already decided. Without this a declined key would run
// through the rules once per parent. A new press can reuse an old address, which is why the record
// is cleared at each override and release in the window's stream. The first widget stays recorded
// during the climb.
bool KeyWatcher::propagated(const QKeyEvent& event, QObject* watched)
{
    auto* widget = qobject_cast<QWidget*>(watched);
    if (m_delivered.event == &event && m_delivered.widget && widget && m_delivered.widget != widget
        && widget->isAncestorOf(m_delivered.widget))
        return true;
    m_delivered = {&event, widget};
    return false;
}

void KeyWatcher::endEditing(QWidget* focus)
{
    if (focus)
        focus->clearFocus();
}

// Takes the modifiers as they are after the key event. Letting go of Shift while Ctrl is down
// keeps the cycle running, so Ctrl+Shift+Tab can turn into Ctrl+Tab midway.
void KeyWatcher::handleModifiers(Qt::KeyboardModifiers modifiers)
{
    const bool ctrl = modifiers.testFlag(Qt::ControlModifier);
    if (m_context.search().isOpen())
        m_context.search().setModifierHeld(ctrl);
    if (m_context.newChat().isOpen())
        m_context.newChat().setShortcutsShown(ctrl);
    SidebarState& sidebar = m_context.sidebar();
    if (!ctrl && sidebar.cycle()) {
        // Letting go of Ctrl opens the agent the cycle stopped at.
        const QString next = sidebar.cycle()->next;
        // `next` was copied out above, because clearing the cycle discards the value it came from.
        sidebar.setCycle(std::nullopt);
        SidebarSelection selection = sidebar.selection();
        selection.reset(next);
        sidebar.setSelection(selection);
        m_context.window().select(next, m_context.store());
        m_context.window().countOpened();
    }
}

// The release of Ctrl will go to another window, so the cycle is dropped here, without opening the
// agent it stopped at.
void KeyWatcher::handleFocusLoss()
{
    m_context.sidebar().setCycle(std::nullopt);
    m_context.newChat().setShortcutsShown(false);
}

QWidget* KeyWatcher::window() const
{
    return m_scope ? m_scope->window() : nullptr;
}

// Dialogs and menus are windows of their own, so their keys are left alone. So are events sent to
// objects that aren't widgets, such as the native window a key passes through first.
bool KeyWatcher::belongsToWindow(QObject* object) const
{
    QWidget* top = window();
    if (!top)
        return false;
    auto* widget = qobject_cast<QWidget*>(object);
    return widget && widget->window() == top;
}

// True stops an event before its receiver sees it, false lets it through.
bool KeyWatcher::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::ShortcutOverride: {
        if (!belongsToWindow(watched))
            return false;
        auto& key = static_cast<QKeyEvent&>(*event);
        if (isModifierKey(key.key()))
            return false;
        // The window system's next press: nothing a viewer answered is
        // still on its way. A copy of one that was answered goes to nobody,
        // not even the menus.
        if (key.timestamp() != 0)
            m_answered.reset();
        // The note is kept here, since the press that follows this override has to be recognised
        // by it as well.
        if (answeredCopy(key)) {
            event->accept();
            return true;
        }
        // A key the window will take is claimed here, before the menus'
        // shortcuts can trigger on it, and acted on when its press comes.
        // Nothing is done yet: with a screen reader listening, Qt's
        // accessibility bridge holds the press and posts it again, and the
        // posted press brings a second override with it.
        m_delivered = {};
        // Accepting tells Qt to send the key as a press instead of trying shortcuts; returning
        // true keeps the focused widget from answering the override itself.
        if (claims(key)) {
            event->accept();
            return true;
        }
        return false;
    }
    case QEvent::KeyPress: {
        auto& key = static_cast<QKeyEvent&>(*event);
        if (isModifierKey(key.key())) {
            // The modifiers of a Ctrl press may not yet include Ctrl, so it is added by hand; the
            // release takes it off in the same way. `propagated` keeps the parents from repeating
            // the work.
            if (belongsToWindow(watched) && !propagated(key, watched))
                handleModifiers(key.modifiers() | (key.key() == Qt::Key_Control ? Qt::ControlModifier : Qt::NoModifier));
            return false;
        }
        if (!belongsToWindow(watched))
            return false;
        if (answeredCopy(key)) {
            // One note drops one press; a later posted press of the same key is handled as usual.
            m_answered.reset();
            return true;
        }
        // A press the focused widget left goes on to its parents: it was
        // decided when it first came.
        if (propagated(key, watched))
            return false;
        return handleKeyDown(key);
    }
    case QEvent::KeyRelease: {
        auto& key = static_cast<QKeyEvent&>(*event);
        m_delivered = {};
        if (isModifierKey(key.key()) && belongsToWindow(watched)) {
            Qt::KeyboardModifiers left = key.modifiers();
            if (key.key() == Qt::Key_Control)
                left &= ~Qt::ControlModifier;
            // A release may climb to the parents and come through here again; by then the cycle is
            // gone, so the agent is opened once.
            handleModifiers(left);
        }
        return false;
    }
    case QEvent::InputMethod: {
        const auto& method = static_cast<const QInputMethodEvent&>(*event);
        // Text in composition marks the widget; an empty preedit, sent when it is committed or
        // cancelled, clears the mark, but only for the widget that holds it.
        if (!method.preeditString().isEmpty())
            m_composing = watched;
        else if (m_composing == watched)
            m_composing = nullptr;
        return false;
    }
    case QEvent::WindowDeactivate:
        // Qt passes this event on to the child widgets too, so it is acted on just for the window
        // itself.
        if (watched && watched == window())
            handleFocusLoss();
        return false;
    default:
        return false;
    }
}

} // namespace pelmar

#include "moc_KeyWatcher.cpp"
