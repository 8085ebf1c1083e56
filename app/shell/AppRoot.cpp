/*
 * Shows one screen at a time for the session's phase and keeps the overlays stacked above it. A
 * phase change runs follow(), which swaps the screen only when its kind changes and then restacks.
 * There is no layout, so screen and overlays get their geometry by hand when they are added and on
 * every resize.
 */
#include "app/shell/AppRoot.h"

#include "app/shell/MainScreen.h"
#include "app/shell/ViewParts.h"
#include "app/shell/ZoomKeys.h"
#include "app/signin/AboutLayer.h"
#include "app/signin/ConnectConsentLayer.h"
#include "app/signin/FirstRunScreen.h"
#include "app/signin/SignInScreen.h"
#include "app/shell/AppContext.h"
#include "app/state/DesktopSession.h"
#include "app/ui/Theme.h"


namespace pelmar {

namespace {

enum ScreenKind { signInScreen, firstRunScreen, mainScreen };

// Any phase not named here, signedOut among them, falls to the sign-in screen.
int screenFor(DesktopSession::Phase phase)
{
    switch (phase) {
    case DesktopSession::Phase::firstRun:
        return firstRunScreen;
    case DesktopSession::Phase::signedIn:
        return mainScreen;
    default:
        return signInScreen;
    }
}

} // namespace

AppRoot::AppRoot(AppContext& context, QWidget* parent) : QWidget(parent), m_context(context)
{
    setObjectName(QStringLiteral("appRoot"));
    setMinimumSize(minimumContent);
    // The zoom keys work on every screen of the window.
    new ZoomKeys(context.theme(), this, this);
    connect(&context.session(), &DesktopSession::phaseChanged, this, &AppRoot::follow);
    // The signal reports only later changes, so the first screen is made by this call;
    // m_screenKind starts at -1, which matches no kind.
    follow();
    setOverlay(Overlay::about, new AboutLayer(context.theme(), context.sleeper(), context.account(), this));
    setOverlay(Overlay::connectConsent,
               new ConnectConsentLayer(context.theme(), context.keyHooks(), context.connector(),
                                       context.browserSignIns(), this));
}

void AppRoot::follow()
{
    const int kind = screenFor(m_context.session().phase());
    // Two phases of the same kind keep the screen, and with it whatever the user has entered
    // there.
    if (kind == m_screenKind)
        return;
    m_screenKind = kind;
    // The old screen may be the one that moved the phase on (the first
    // run's last click): it goes once that has returned.
    if (m_screen) {
        m_screen->hide();
        m_screen->deleteLater();
    }
    switch (kind) {
    case mainScreen:
        m_screen = new MainScreen(m_context, this);
        break;
    case firstRunScreen:
        m_screen = new FirstRunScreen(firstRunParts(m_context), this);
        break;
    default:
        m_screen = new SignInScreen(signInParts(m_context), this);
        break;
    }
    m_screen->setGeometry(rect());
    // A child added to a parent that is already visible stays hidden until shown.
    m_screen->show();
    // The starter-team dialog belongs to the signed-in window.
    if (QWidget* pack = overlay(Overlay::starterPack))
        pack->setVisible(kind == mainScreen);
    restack();
}

void AppRoot::setOverlay(Overlay which, QWidget* widget)
{
    const int index = int(which);
    // Setting the same widget again must not delete it; null just empties the slot.
    if (QWidget* old = m_overlays[index]; old && old != widget)
        old->deleteLater();
    m_overlays[index] = widget;
    if (widget) {
        // setParent() hides the widget, so its visibility is settled afterwards.
        widget->setParent(this);
        widget->setGeometry(rect());
        if (which == Overlay::starterPack)
            widget->setVisible(m_screenKind == mainScreen);
        else
            widget->show();
    }
    restack();
}

QWidget* AppRoot::overlay(Overlay which) const
{
    return m_overlays[int(which)];
}

void AppRoot::restack()
{
    // The last one raised ends on top, so the enum's order is the stacking order: connectConsent
    // (3) lies over about (0). An overlay deleted elsewhere reads as null and is skipped.
    for (const QPointer<QWidget>& overlay : m_overlays) {
        if (overlay)
            overlay->raise();
    }
}

void AppRoot::resizeEvent(QResizeEvent*)
{
    if (m_screen)
        m_screen->setGeometry(rect());
    for (const QPointer<QWidget>& overlay : m_overlays) {
        if (overlay)
            overlay->setGeometry(rect());
    }
}

} // namespace pelmar

#include "moc_AppRoot.cpp"
