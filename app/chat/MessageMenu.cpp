/*
 * Builds the menus of a message, runs them and carries out the chosen command. fill() stores each
 * command in its action, commandOf() reads it back from the action that run() returns, and
 * perform() acts on it. While a menu is up, a MessageMenuHold keeps the message's id in the
 * control; its scope ends before the command runs. Rectangles passed between these functions are
 * in the coordinates of the top-level window, and menu positions are global.
 */
#include "app/chat/private/MessageMenu.h"

#include "app/chat/private/Tapback.h"
#include "app/state/ChatControl.h"
#include "app/ui/Icons.h"
#include "app/ui/MenuBlocks.h"
#include "app/ui/Theme.h"
#include "core/agents/Entry.h"
#include "core/store/ChatBook.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QMenu>
#include <QMimeData>
#include <QTimer>

namespace pelmar::MessageMenu {

namespace {

// Keeps `menuFor` on `id` while a menu is up, and clears it after.
struct MessageMenuHold {
    // A menu runs its own event loop, in which the control could be destroyed. The QPointer lets
    // the destructor notice that.
    MessageMenuHold(ChatControl& control, const QString& id) : control(&control)
    {
        control.setMenuFor(id);
    }
    ~MessageMenuHold()
    {
        if (control)
            control->setMenuFor(std::nullopt);
    }
    QPointer<ChatControl> control;
};

QWidget* messageMenuWindow(QWidget* window)
{
    // Any widget will do as the argument, as its top-level window is taken. Without one, the
    // active window is used, which may be null, so callers that map coordinates check the result.
    if (window)
        return window->window();
    return QApplication::activeWindow();
}

} // namespace

QAction* run(QMenu& menu, QPoint global)
{
    return Menus::exec(&menu, global);
}

void fill(QMenu& menu, const QList<MessageActions::MenuItem>& items, const QColor& ink)
{
    for (const MessageActions::MenuItem& item : items) {
        if (item.command == MessageActions::Command::separator) {
            // A separator gets no data, so commandOf() never reads a command from it.
            menu.addSeparator();
            continue;
        }
        // Titles are plain text: no "&" shortcut marks.
        QString title = item.title;
        // "Cut & paste" becomes "Cut && paste", which the menu draws with a single "&".
        title.replace(u'&', QStringLiteral("&&"));
        QAction* action = menu.addAction(Icons::icon(item.symbol, ink), title);
        action->setData(int(item.command));
    }
}

std::optional<MessageActions::Command> commandOf(const QAction* action)
{
    // A menu closed without a choice gives a null action. The validity check matters as well:
    // toInt() on missing data is 0, which would pass for the command with that value.
    if (!action || !action->data().isValid())
        return std::nullopt;
    return MessageActions::Command(action->data().toInt());
}

QRect windowRect(const QWidget* widget, const QRect& part)
{
    // Empty for a widget that isn't on show, which callers take as having no place to point at.
    if (!widget || !widget->isVisible() || !widget->window())
        return {};
    // An empty `part` stands for the whole widget.
    const QRect local = part.isEmpty() ? QRect(QPoint(0, 0), widget->size()) : part;
    const QWidget* top = widget->window();
    if (top == widget)
        return local;
    return QRect(widget->mapTo(top, local.topLeft()), local.size());
}

void copyText(const QString& text)
{
    auto* data = new QMimeData;
    data->setText(text);
    // The clipboard takes ownership of the data, so it isn't deleted here.
    QGuiApplication::clipboard()->setMimeData(data);
}

void perform(const Target& target, MessageActions::Command command)
{
    ChatBook& chats = target.parts.chats;
    switch (command) {
    case MessageActions::Command::react: {
        // The anchor: the spot's rectangle while it is in a window, empty
        // when it is not, none without a spot (the bar takes the pointer).
        std::optional<QRect> anchor;
        if (target.spot)
            anchor = windowRect(target.spot, target.spotRect);
        // Copies, because the timer runs after the caller's target may be gone. The window is held
        // by QPointer, so it turns null if it is destroyed meanwhile; the control is also the
        // timer's context, which drops the call if the control goes.
        const TapbackParts parts = target.parts;
        QPointer<ChatControl> control(&target.control);
        QPointer<QWidget> window = target.window;
        const Bubble bubble = target.bubble;
        const QString agentId = target.agentId;
        // After the menu has finished closing.
        QTimer::singleShot(0, &target.control, [parts, control, window, bubble, agentId, anchor] {
            if (control)
                TapbackBar::show(parts, *control, bubble, agentId, window, anchor);
        });
        return;
    }
    case MessageActions::Command::reply:
        target.control.startReply(target.bubble, chats.transcript(target.agentId));
        return;
    case MessageActions::Command::thread:
        chats.openThread(target.bubble.id, target.agentId);
        target.control.requestFocus();
        return;
    case MessageActions::Command::copy:
        copyText(target.bubble.text);
        return;
    // fill() gives separators no command, so the menus here don't lead to this case; it keeps the
    // switch complete.
    case MessageActions::Command::separator:
        return;
    }
}

void showMore(const Target& target, bool inThread, const QRect& button)
{
    QWidget* window = messageMenuWindow(target.window);
    const Look& look = target.parts.theme.look();
    QMenu menu(window);
    fill(menu, MessageActions::moreItems(inThread), look.ink(0.8));
    QPoint global;
    // Without a button to hang from, the menu opens at the pointer and no window is needed.
    if (button.isEmpty()) {
        global = QCursor::pos();
    } else {
        if (!window)
            return;
        // The width is asked from sizeHint() since the menu hasn't been laid out on screen yet.
        const QPointF at = MessageActions::menuTopLeft(button, menu.sizeHint().width(), target.bubble.fromPerson,
                                                       look.pt(4));
        global = window->mapToGlobal(at.toPoint());
    }
    std::optional<MessageActions::Command> command;
    {
        // The braces end the hold as soon as the menu closes, so menuFor is cleared before
        // perform() runs and can't overwrite what the command sets.
        MessageMenuHold hold(target.control, target.bubble.id);
        command = commandOf(run(menu, global));
    }
    if (command)
        perform(target, *command);
}

void showRightClick(const Target& target, bool inThread, QPoint global)
{
    QWidget* window = messageMenuWindow(target.window);
    QMenu menu(window);
    // Unlike in showMore(), the position is already global, so the menu opens there without
    // mapping.
    fill(menu, MessageActions::rightClickItems(inThread), target.parts.theme.look().ink(0.8));
    std::optional<MessageActions::Command> command;
    {
        MessageMenuHold hold(target.control, target.bubble.id);
        command = commandOf(run(menu, global));
    }
    if (command)
        perform(target, *command);
}

void showCopyMenu(Theme& theme, const QString& text, const QString& id, ChatControl& control, QWidget* window,
                  std::optional<QPoint> global, std::optional<QRect> anchor)
{
    QWidget* top = messageMenuWindow(window);
    QMenu menu(top);
    const Look& look = theme.look();
    fill(menu, {MessageActions::copyItem()}, look.ink(0.8));
    QPoint at;
    // The anchor wins over `global`; an empty anchor counts as none, and with neither given the
    // menu opens at the pointer.
    if (anchor && !anchor->isEmpty()) {
        if (!top)
            return;
        at = top->mapToGlobal(MessageActions::menuTopLeft(*anchor, 0, false, look.pt(4)).toPoint());
    } else {
        at = global.value_or(QCursor::pos());
    }
    std::optional<MessageActions::Command> command;
    {
        MessageMenuHold hold(control, id);
        command = commandOf(run(menu, at));
    }
    // A dismissed menu leaves `command` empty, which compares unequal to copy, so the clipboard
    // stays as it was.
    if (command == MessageActions::Command::copy)
        copyText(text);
}

} // namespace pelmar::MessageMenu
