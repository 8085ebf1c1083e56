#include "Journey.h"

#include "app/call/private/BannerButton.h"
#include "app/call/private/CallBannerCard.h"
#include "app/call/CallBannerWindow.h"
#include "app/chat/ChatPane.h"
#include "app/chat/TranscriptView.h"
#include "app/kit/ChatHeader.h"
#include "app/sidebar/AgentList.h"
#include "core/store/CallStore.h"
#include "desktop/AllWorkspaces.h"
#include "desktop/X11Connection.h"

#include <QAbstractButton>
#include <QApplication>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdlib>

namespace CallJourneys {

using namespace pelmar;
using namespace pelmar::journey;
using namespace std::chrono_literals;

class CallJourney : public Journey {
protected:
    void TearDown() override
    {
        if (m_owner)
            xcb_disconnect(m_owner);
        if (m_reader)
            xcb_disconnect(m_reader);
    }

    // Claims the screen's compositing manager selection, as a compositing
    // manager does when it starts (through a connection of its own).
    void claimCompositing()
    {
        int screenNumber = 0;
        m_owner = xcb_connect(nullptr, &screenNumber);
        ASSERT_FALSE(xcb_connection_has_error(m_owner));
        xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(m_owner));
        for (int i = 0; i < screenNumber; ++i)
            xcb_screen_next(&screens);
        const xcb_window_t window = xcb_generate_id(m_owner);
        xcb_create_window(m_owner, XCB_COPY_FROM_PARENT, window, screens.data->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(screenNumber);
        xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
            m_owner, xcb_intern_atom(m_owner, 0, uint16_t(name.size()), name.constData()), nullptr);
        ASSERT_TRUE(atom);
        const xcb_atom_t selection = atom->atom;
        std::free(atom);
        xcb_set_selection_owner(m_owner, window, selection, XCB_CURRENT_TIME);
        xcb_get_selection_owner_reply_t* owner =
            xcb_get_selection_owner_reply(m_owner, xcb_get_selection_owner(m_owner, selection), nullptr);
        ASSERT_TRUE(owner);
        EXPECT_EQ(owner->owner, window);
        std::free(owner);
    }

    // Calls the open chat's agent from its header and waits for the banner.
    CallBannerPanel* call()
    {
        openChat(QStringLiteral("pelmar"));
        ChatHeader* header = chatPane() ? chatPane()->chatHeader() : nullptr;
        if (!header || !header->callButton()) {
            ADD_FAILURE() << "no call button in the chat's header";
            return nullptr;
        }
        input.click(*header->callButton());
        CallBannerWindow& banner = context().callBanner();
        if (!waitFor([&] { return banner.panel() && banner.panel()->isVisible() && banner.card(); }, "the call banner"))
            return nullptr;
        return banner.panel();
    }

    // A connection of the test's own to the journey's X server.
    xcb_connection_t* x11()
    {
        if (!m_reader) {
            m_reader = xcb_connect(nullptr, nullptr);
            EXPECT_FALSE(xcb_connection_has_error(m_reader));
        }
        return m_reader;
    }
    xcb_atom_t atom(const char* name) { return X11Connection::atom(x11(), QByteArray(name)); }
    // A window's 32-bit property, as the window manager left it.
    QList<uint32_t> property(xcb_window_t window, const char* name, xcb_atom_t type)
    {
        xcb_get_property_reply_t* reply = xcb_get_property_reply(
            x11(), xcb_get_property(x11(), 0, window, atom(name), type, 0, 1024), nullptr);
        QList<uint32_t> values;
        if (reply && reply->format == 32) {
            const auto* data = static_cast<const uint32_t*>(xcb_get_property_value(reply));
            for (int i = 0; i < xcb_get_property_value_length(reply) / 4; ++i)
                values.append(data[i]);
        }
        std::free(reply);
        return values;
    }
    bool viewable(xcb_window_t window)
    {
        xcb_get_window_attributes_reply_t* reply =
            xcb_get_window_attributes_reply(x11(), xcb_get_window_attributes(x11(), window), nullptr);
        const bool shown = reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
        std::free(reply);
        return shown;
    }

    xcb_connection_t* m_owner = nullptr;
    xcb_connection_t* m_reader = nullptr;
};

// Openbox composes nothing: an X server alone would paint the banner's
// transparent margin black, so the banner is the card alone.
TEST_F(CallJourney, WithoutACompositingManagerTheBannerHasNoMargin)
{
    CallBannerPanel* panel = call();
    ASSERT_TRUE(panel);
    const CallBannerCard* card = context().callBanner().card();
    EXPECT_FALSE(panel->testAttribute(Qt::WA_TranslucentBackground));
    EXPECT_EQ(card->geometry().topLeft(), QPoint(0, 0));
    EXPECT_EQ(panel->width(), card->QWidget::width());
    EXPECT_TRUE(waitFor([&] { return panel->height() == card->QWidget::height(); }, "the panel the card's height"))
        << panel->height() << " for a card " << card->QWidget::height() << " high";
}

// With a compositing manager the banner keeps its soft shadow around the
// card, on a transparent margin.
TEST_F(CallJourney, WithACompositingManagerTheBannerKeepsItsShadow)
{
    claimCompositing();
    CallBannerPanel* panel = call();
    ASSERT_TRUE(panel);
    const CallBannerCard* card = context().callBanner().card();
    EXPECT_TRUE(panel->testAttribute(Qt::WA_TranslucentBackground));
    EXPECT_EQ(card->geometry().topLeft(), QPoint(CallBannerWindow::sideMargin, CallBannerWindow::topMargin));
    EXPECT_EQ(panel->width(), card->QWidget::width() + 2 * CallBannerWindow::sideMargin);
}

// A call talked in and hung up leaves its lines in the chat, under the
// call's line ("Voice chat · 0:07"), once the banner has gone.
TEST_F(CallJourney, AFinishedCallLeavesItsCallLineInTheChat)
{
    CallBannerPanel* panel = call();
    ASSERT_TRUE(panel);
    auto voiceCalls = [&] {
        qsizetype count = 0;
        if (TranscriptView* rows = transcript())
            for (const ChatRow& row : rows->rows())
                count += row.is<ChatRow::VoiceCall>();
        return count;
    };
    const qsizetype before = voiceCalls();
    // The demo's script: connected, a greeting, the person's ask, the answer.
    ASSERT_TRUE(advanceUntil([&] { return calls().call() && calls().call()->lines.size() >= 3; }, "the call talked in",
                             30s, 100ms));
    BannerButton* end = context().callBanner().card()->button(QStringLiteral("End"));
    ASSERT_TRUE(end);
    // The banner is a window of its own beside the main one, which the
    // test's pointer can't be sure to reach: its button is pressed here.
    end->click();
    ASSERT_TRUE(advanceUntil([&] { return !calls().call(); }, "the call over", 10s, 100ms));
    ASSERT_TRUE(waitFor([&] { return voiceCalls() == before + 1; }, "the call's line in the chat"));
    TranscriptView* rows = transcript();
    const ChatRow::VoiceCall* filed = nullptr;
    for (const ChatRow& row : rows->rows())
        if (const auto* voice = row.get<ChatRow::VoiceCall>())
            filed = voice;
    ASSERT_TRUE(filed);
    EXPECT_FALSE(filed->live);
    EXPECT_GE(filed->lines.size(), 3);
}

// The banner is shown beside the window without taking the keyboard:
// neither its coming nor its going moves the keyboard in the window. Moved
// to the sidebar by Shift+F6 during the call, it is still there when the call
// ends and the banner goes, the window active all along.
TEST_F(CallJourney, TheBannerComingAndGoingLeavesTheKeyboardWhereItIs)
{
    CallBannerPanel* panel = call();
    ASSERT_TRUE(panel);
    EXPECT_TRUE(waitFor([&] { return window().isActiveWindow(); }, "the main window active beside the banner"));
    AgentList& list = sidebarList();
    for (int i = 0; i < 4 && !list.hasFocus(); ++i) {
        input.chord({"Shift_L", "F6"});
        test::waitUntil([&] { return list.hasFocus(); }, 500);
    }
    ASSERT_TRUE(list.hasFocus()) << "F6 never reached the sidebar";
    // "End" shows once the call is answered (a red disc while it rings).
    BannerButton* end = nullptr;
    ASSERT_TRUE(advanceUntil(
        [&] {
            CallBannerCard* card = context().callBanner().card();
            end = card ? card->button(QStringLiteral("End")) : nullptr;
            return end != nullptr;
        },
        "the call answered", 30s, 100ms));
    // The banner's own button, pressed here: see above.
    end->click();
    ASSERT_TRUE(advanceUntil([&] { return !calls().call(); }, "the call over", 10s, 100ms));
    ASSERT_TRUE(waitFor([&] { return !context().callBanner().panel(); }, "the banner gone"));
    // Whatever the window would do once the banner is gone has been done.
    advance(500ms);
    test::waitUntil([] { return false; }, 300);
    EXPECT_TRUE(window().isActiveWindow());
    EXPECT_TRUE(list.hasFocus()) << "the keyboard moved to "
                                 << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className()
                                                                 : "nothing");
}

// The banner shows on every workspace. What the client asks is read back
// from a window pinned before it maps (_NET_WM_DESKTOP all and
// _NET_WM_STATE_STICKY); the banner itself is then held on all desktops by
// the window manager, sticky where the window manager keeps that state
// (openbox doesn't: it leaves it out of the states it writes back), and
// moving to another desktop leaves it up while the main window goes.
TEST_F(CallJourney, TheBannerStaysOnEveryWorkspace)
{
    const xcb_atom_t sticky = atom("_NET_WM_STATE_STICKY");
    {
        QWindow unmapped;
        ASSERT_TRUE(AllWorkspaces::pin(unmapped));
        const auto id = xcb_window_t(unmapped.winId());
        EXPECT_EQ(property(id, "_NET_WM_DESKTOP", XCB_ATOM_CARDINAL), QList<uint32_t>{0xFFFFFFFF});
        EXPECT_TRUE(property(id, "_NET_WM_STATE", XCB_ATOM_ATOM).contains(sticky));
    }

    CallBannerPanel* panel = call();
    ASSERT_TRUE(panel);
    const auto banner = xcb_window_t(panel->winId());
    const auto main = xcb_window_t(window().winId());
    EXPECT_TRUE(waitFor([&] { return property(banner, "_NET_WM_DESKTOP", XCB_ATOM_CARDINAL) == QList<uint32_t>{0xFFFFFFFF}; },
                        "the banner on all desktops"))
        << "_NET_WM_DESKTOP " << property(banner, "_NET_WM_DESKTOP", XCB_ATOM_CARDINAL).value(0, 0);
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(x11())).data;
    if (property(screen->root, "_NET_SUPPORTED", XCB_ATOM_ATOM).contains(sticky)) {
        EXPECT_TRUE(waitFor([&] { return property(banner, "_NET_WM_STATE", XCB_ATOM_ATOM).contains(sticky); },
                            "the banner sticky"));
    }

    // To the second desktop, as a pager asks.
    xcb_client_message_event_t move{};
    move.response_type = XCB_CLIENT_MESSAGE;
    move.format = 32;
    move.window = screen->root;
    move.type = atom("_NET_CURRENT_DESKTOP");
    move.data.data32[0] = 1;
    xcb_send_event(x11(), 0, screen->root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&move));
    xcb_flush(x11());
    ASSERT_TRUE(waitFor([&] { return property(screen->root, "_NET_CURRENT_DESKTOP", XCB_ATOM_CARDINAL)
                                         == QList<uint32_t>{1}; },
                        "the second desktop shown"));
    EXPECT_TRUE(waitFor([&] { return !viewable(main); }, "the main window left behind"));
    EXPECT_TRUE(viewable(banner)) << "the banner went with the first desktop";
}

} // namespace CallJourneys
