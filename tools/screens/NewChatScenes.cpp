#include "Scenes.h"

#include "app/newchat/DesktopNewAgentSheet.h"
#include "app/newchat/NewChatState.h"
#include "app/shell/AppContext.h"
#include "app/shell/MainWindow.h"
#include "core/base/Clock.h"
#include "core/base/Detach.h"
#include "core/store/AppStore.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>

using namespace std::chrono_literals;

namespace pelmar::screens {

namespace {

void newChatSignIn(Stage& stage)
{
    runDetached(stage.context().session().start());
    stage.advance(500ms);
}

// The sheet is a window of its own: its picture is painted into a label
// over the window, where the sheet would stand.
QWidget* newChatSheetShot(Stage& s)
{
    auto* sheet = s.window().findChild<DesktopNewAgentSheet*>();
    if (!sheet)
        return &s.window();
    s.settle();
    QPixmap under = s.window().grab();
    {
        QPainter painter(&under);
        painter.fillRect(under.rect(), QColor(0, 0, 0, 60));
        const QPixmap picture = sheet->grab();
        painter.drawPixmap((under.width() - picture.width()) / 2, 40, picture);
    }
    auto* shot = new QWidget(&s.window());
    shot->hide();
    shot->resize(under.size());
    shot->setAutoFillBackground(true);
    QPalette palette;
    palette.setBrush(QPalette::Window, QBrush(under));
    shot->setPalette(palette);
    return shot;
}

} // namespace

QList<Scene> newChatScenes()
{
    return {
        {"new-chat-menu-with-caps", [](Stage& s) {
             newChatSignIn(s);
             NewChatState& state = s.context().newChat();
             state.setOpen(true);
             s.advance(100ms);
             state.updateQuery(QString(), s.context().store());
             state.setHighlight(1);
             state.setShortcutsShown(true);
             s.settle();
         }, {}},
        {"new-chat-one-chip", [](Stage& s) {
             newChatSignIn(s);
             NewChatState& state = s.context().newChat();
             AppStore& store = s.context().store();
             state.setOpen(true);
             s.advance(100ms);
             store.saveDraft(QStringLiteral("Can you pull the numbers for Thursday?"), NewChatState::draftKey);
             state.updateQuery(QStringLiteral("book"), store);
             state.handleCommand(NewChatState::Command::of(NewChatState::Command::Kind::tab), store,
                                 s.context().window(), s.context().sidebar());
             s.advance(300ms);
         }, {}},
        {"new-chat-typed-name", [](Stage& s) {
             newChatSignIn(s);
             NewChatState& state = s.context().newChat();
             state.setOpen(true);
             s.advance(100ms);
             state.updateQuery(QStringLiteral("Re"), s.context().store());
             s.settle();
         }, {}},
        {"new-chat-creating", [](Stage& s) {
             newChatSignIn(s);
             s.context().newChat().setCreating(QStringLiteral("Launch planner"));
             s.advance(100ms);
         }, {}},
        {"new-agent-sheet", [](Stage& s) {
             newChatSignIn(s);
             s.context().newChat().openNewAgent();
             s.advance(100ms);
             if (auto* sheet = s.window().findChild<DesktopNewAgentSheet*>())
                 sheet->nameField()->setText(QStringLiteral("Maya"));
             s.settle();
         }, newChatSheetShot},
    };
}

} // namespace pelmar::screens
