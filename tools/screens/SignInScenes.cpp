/*
 * Builds the pictures of the sign-in, the first run, the browser strip, the consent, the about box
 * and the account menu. Some scenes only set the session's phase; the others start the session and
 * then drive one part of the application. The first run's status line is shown on a ground of its
 * own, a separate window fed by made-up computer events. Scenes that return such a widget do all
 * their work in the shot function and leave the set-up empty.
 */
#include "Scenes.h"

#include "app/shell/AppRoot.h"
#include "app/shell/MainWindow.h"
#include "app/shell/ViewParts.h"
#include "app/signin/AccountMenuPopup.h"
#include "app/signin/FirstRunScreen.h"
#include "app/state/AccountState.h"
#include "app/shell/AppContext.h"
#include "app/state/BrowserSignIn.h"
#include "app/state/DesktopConnector.h"
#include "app/state/DesktopSession.h"
#include "app/ui/Look.h"
#include "app/ui/Theme.h"
#include "core/backend/BackendEvent.h"
#include "core/base/Detach.h"
#include "core/store/AccountStore.h"
#include "core/store/AgentRoster.h"
#include "core/store/ServiceLink.h"

#include <QBoxLayout>
#include <QCoreApplication>
#include <QMenu>
#include <QPainter>

namespace pelmar::screens {

namespace {

using Phase = DesktopSession::Phase;

void signInScenesStart(Stage& stage)
{
    runDetached(stage.context().session().start());
    stage.advance(std::chrono::milliseconds(500));
}

// The first run's ground with one status line on it, as the screen shows it
// once the name is in.
class SignInScenesGround final : public QWidget {
public:
    SignInScenesGround(AppContext& context, bool failed) : m_context(context)
    {
        // Nothing lays this window out, so it takes its size here.
        resize(1040, 760);
        auto* column = new QVBoxLayout(this);
        // The ground is the line's parent and deletes it, so m_line is a plain pointer.
        m_line = new HandOffLine(context.theme(), context.clock(), context.computers(), this);
        column->addWidget(m_line);
        if (failed)
            m_line->setError(QStringLiteral("Can't reach your computer right now. Check your connection and try again."));
    }
    HandOffLine* line() const { return m_line; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        // The colour is read from the theme at each paint and not kept, so a change of theme shows
        // at the next paint.
        painter.fillRect(rect(), m_context.theme().look().ground());
    }

private:
    AppContext& m_context;
    HandOffLine* m_line = nullptr;
};

QWidget* signInScenesStatus(Stage& stage, bool failed)
{
    AgentRoster& roster = stage.context().roster();
    ServiceLink& service = stage.context().link();
    // Every computer reports the same download, so the latest one does too.
    for (const Agent& agent : roster.agents()) {
        // The percentage is deliberately not a whole number: the event says 42.5, while the
        // scene's name has 43.
        service.apply(BackendEvent::Computer{JSON::object({{QStringLiteral("agentId"), agent.id},
                                                         {QStringLiteral("state"), QStringLiteral("pulling")},
                                                         {QStringLiteral("pull"),
                                                          JSON::object({{QStringLiteral("percent"), 42.5}})}})});
    }
    auto* ground = new SignInScenesGround(stage.context(), failed);
    // The main window owns the ground, but the flag keeps it a window of its own. Giving a widget
    // a new parent hides it, so show() has to come after.
    ground->setParent(&stage.window(), Qt::Window);
    ground->show();
    // Time for the line to take in the events and settle before the ground is grabbed.
    stage.advance(std::chrono::milliseconds(600));
    return ground;
}

} // namespace

QList<Scene> signInScenes()
{
    return {
        {"signin-expired", [](Stage& s) {
             s.context().session().setPhase(Phase::signedOut, DesktopSession::expiredMessage());
             s.advance(std::chrono::seconds(3));
         }, {}},
        {"firstrun-name", [](Stage& s) {
             s.context().session().setPhase(Phase::firstRun);
             s.advance(std::chrono::milliseconds(600));
         }, {}},
        {"firstrun-name-typed", [](Stage& s) {
             s.context().session().setPhase(Phase::firstRun);
             s.advance(std::chrono::milliseconds(600));
             // The cast gives null when another screen is up; the name is then not typed and the
             // picture shows that screen.
             auto* screen = qobject_cast<FirstRunScreen*>(s.window().root()->screen());
             if (screen)
                 screen->nameScreen()->field()->setText(QStringLiteral("Mira Vale"));
             s.settle();
         }, {}},
        {"firstrun-status-43", [](Stage&) {}, [](Stage& s) -> QWidget* {
             signInScenesStart(s);
             return signInScenesStatus(s, false);
         }},
        {"firstrun-failed", [](Stage&) {}, [](Stage& s) -> QWidget* {
             signInScenesStart(s);
             return signInScenesStatus(s, true);
         }},
        {"signin-browser-strip", [](Stage& s) {
             signInScenesStart(s);
             // Static, because the sign-in has to outlive this function: the picture is taken
             // after it returns. Running the scene again replaces the one held.
             static std::unique_ptr<BrowserSignIn> held;
             BrowserSignIns& browsers = s.context().browserSignIns();
             // Says that the page was opened without opening any, so no real browser starts. It is
             // set before the sign-in is made and started.
             browsers.setOpener([](const QUrl&) { return true; });
             held = browsers.make();
             held->start(QUrl(QStringLiteral("https://auth.example/authorize")), [](std::optional<QUrl>) {});
             s.advance(std::chrono::milliseconds(300));
         }, {}},
        {"connect-consent", [](Stage& s) {
             signInScenesStart(s);
             // The scene pictures the question only, so the task to run on consent does nothing.
             s.context().connector().askConsent(QStringLiteral("Notion"), &s.context().store(),
                                                []() -> QCoro::Task<> { co_return; });
             s.advance(std::chrono::milliseconds(300));
         }, {}},
        {"about", [](Stage& s) {
             // Set only when the program has no version yet. It holds for the whole process, so
             // later scenes see it too.
             if (QCoreApplication::applicationVersion().isEmpty())
                 QCoreApplication::setApplicationVersion(QStringLiteral("0.1.0"));
             signInScenesStart(s);
             s.context().account().showAbout();
             s.advance(std::chrono::milliseconds(300));
         }, {}},
        {"account-menu", [](Stage&) {}, [](Stage& s) -> QWidget* {
             signInScenesStart(s);
             // The usage is fetched and given its 500 ms before the menu's models are built from
             // the context below.
             runDetached(s.context().accountStore().refreshUsage());
             s.advance(std::chrono::milliseconds(500));
             QWidget* window = &s.window();
             // Stands in for the account button: a 32 by 32 square near the bottom left, its top
             // at 700 in a window 760 high.
             QMenu* menu = AccountMenu::openMenu(QRect(16, window->height() - 60, 32, 32), window,
                                                    accountMenuModels(s.context()));
             s.advance(std::chrono::milliseconds(500));
             return menu;
         }},
    };
}

} // namespace pelmar::screens
