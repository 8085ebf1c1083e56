#include "app/computer/private/LiveScreen.h"
#include "app/computer/private/ScreenEvents.h"
#include "core/base/Clock.h"

#include "app/computer/FakeScreenWeb.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace LiveScreenTests {

using namespace pelmar;
using namespace std::chrono_literals;

// The JSON text of a text argument, read back as JSON would read it.
QString readBack(const QString& argument)
{
    EXPECT_TRUE(argument.endsWith("[0]"));
    const QJsonArray array = QJsonDocument::fromJson(argument.chopped(3).toUtf8()).array();
    return array.isEmpty() ? QString() : array.first().toString();
}

TEST(LiveScreenPage, TextArgumentsSurviveAnyCharacter)
{
    const QString hostile = QStringLiteral("a\"b\\c</script><script>x()</script>&amp;\u2028\u2029\n\t\U0001F600");
    const QString argument = LiveScreen::textArgument(hostile);
    for (const QChar bad : {QChar(u'<'), QChar(u'>'), QChar(u'&'), QChar(0x2028), QChar(0x2029), QChar(u'\n')})
        EXPECT_FALSE(argument.contains(bad)) << argument.toStdString();
    EXPECT_EQ(readBack(argument), hostile);
    EXPECT_EQ(LiveScreen::textArgument(QString()), "[\"\"][0]");
}

TEST(LiveScreenPage, PageHoldsTheClientTheBridgeAndTheAddressOnce)
{
    const QUrl socket(QStringLiteral("wss://box.example/websockify?token=a\"b\\c</script>&x=1"));
    const QString page = LiveScreen::buildPage(socket, true, true, false);
    EXPECT_TRUE(page.startsWith("<!doctype html><html><head><meta charset=\"utf-8\">\n<meta name=\"viewport\" "
                                "content=\"width=device-width,initial-scale=1,maximum-scale=1,user-scalable=no\">\n"));
    EXPECT_TRUE(page.contains("<body><div id=\"screen\"></div>"));
    // Three script elements, none ended early by the address.
    EXPECT_EQ(page.count("<script>"), 3);
    EXPECT_EQ(page.count("</script>"), 3);
    EXPECT_FALSE(LiveScreen::rfbScript().isEmpty());
    EXPECT_TRUE(page.contains(LiveScreen::rfbScript()));
    EXPECT_TRUE(page.contains("var address = " + LiveScreen::textArgument(socket.toString(QUrl::FullyEncoded)) + ";"));
    EXPECT_TRUE(page.contains("var viewOnly = true;"));
    EXPECT_TRUE(page.contains("var macKeys = false;"));
    EXPECT_FALSE(page.contains("__PELMAR_"));
    // An address holding a placeholder's name is taken as it is.
    const QUrl sly(QStringLiteral("ws://127.0.0.1:1/__PELMAR_MAC_KEYS__"));
    EXPECT_TRUE(LiveScreen::buildPage(sly, false, true, true).contains("/__PELMAR_MAC_KEYS__\"][0]"));
    // Well within what setHtml takes.
    EXPECT_LT(page.toUtf8().size(), 2 * 1024 * 1024);
}

class LiveScreenFixture : public ::testing::Test {
protected:
    test::FakeScreenWebs webs;
    VirtualTime time;
    std::shared_ptr<ScreenEvents> events = std::make_shared<ScreenEvents>();
    QStringList logs;
    QStringList order;

    void SetUp() override
    {
        events->onLog = [this](const QString& line) { logs << line; };
        events->onClipboard = [this](const QString& text) { order << "clipboard:" + text; };
        events->onHostKey = [this](const QString& key) { order << "key:" + key; };
    }

    std::unique_ptr<LiveScreen> make(const QUrl& socket, bool viewOnly = false, bool interactive = true)
    {
        auto screen = std::make_unique<LiveScreen>(socket, viewOnly, interactive, events, nullptr, time, &webs);
        QObject::connect(screen.get(), &LiveScreen::phaseWritten, [this](const QString& phase) {
            order << "phase:" + phase;
        });
        return screen;
    }
};

TEST_F(LiveScreenFixture, AttachesLoadsAndClosesThePage)
{
    {
        auto screen = make(QUrl("wss://box.example/websockify?token=t"));
        ASSERT_EQ(logs.value(0), "attach webview box=box.example interactive=true");
        ASSERT_TRUE(webs.last());
        EXPECT_EQ(webs.last()->loads, 1);
        EXPECT_TRUE(webs.last()->lastPage.contains("var macKeys = true;"));
        EXPECT_EQ(events->view, screen.get());
    }
    EXPECT_EQ(webs.records.first()->scripts.last(), "window.pelmarClose && window.pelmarClose()");
    // A socket without a host.
    auto bare = make(QUrl("ws:"), true, false);
    EXPECT_EQ(logs.last(), "attach webview box= interactive=false");
    EXPECT_TRUE(webs.last()->passive);
}

TEST_F(LiveScreenFixture, MessagesApplyInOrderAndOddShapesAreDropped)
{
    auto screen = make(QUrl("ws://127.0.0.1:5901/"));
    const auto post = [&](QVariantMap message) { webs.last()->callbacks.message(message); };
    post({{"phase", "connected"}, {"clipboard", "copied"}, {"hostKey", "ArrowUp"}});
    EXPECT_EQ(order, (QStringList{"clipboard:copied", "phase:connected", "key:ArrowUp"}));
    post({{"log", "boom"}, {"level", "error"}});
    EXPECT_EQ(logs.last(), "guest console[error] boom");
    post({{"log", "plain"}, {"level", 3}});
    EXPECT_EQ(logs.last(), "guest console[info] plain");
    order.clear();
    const int logged = int(logs.size());
    post({{"phase", 1}, {"clipboard", QVariantList{}}, {"log", QVariantMap{}}});
    post({});
    EXPECT_TRUE(order.isEmpty());
    EXPECT_EQ(logs.size(), logged);

    webs.last()->callbacks.loadFinished();
    EXPECT_EQ(logs.last(), "guest loaded url=about:screen");
    webs.last()->callbacks.loadFailed(-3, "Aborted");
    EXPECT_EQ(logs.last(), "guest load FAILED code=-3 (Aborted) url=about:screen mainFrame=true");
}

TEST_F(LiveScreenFixture, CrashesReloadByTheRule)
{
    struct Case {
        std::chrono::seconds apart;
        QStringList phases;
        int loads;
    };
    const Case cases[] = {
        {10s, {"phase:starting", "phase:starting", "phase:starting", "phase:unavailable"}, 4},
        {70s, {"phase:starting", "phase:starting", "phase:starting", "phase:starting"}, 5},
    };
    for (const Case& c : cases) {
        order.clear();
        auto screen = make(QUrl("ws://127.0.0.1:5901/"));
        for (int i = 0; i < 4; ++i) {
            time.advance(c.apart);
            webs.last()->callbacks.crashed();
        }
        EXPECT_EQ(order, c.phases);
        EXPECT_EQ(webs.last()->loads, c.loads);
        EXPECT_EQ(logs.last(), "guest renderer gone reason=crashed");
    }
}

TEST_F(LiveScreenFixture, ViewOnlyChangesReachThePageOnce)
{
    auto screen = make(QUrl("ws://127.0.0.1:5901/"), true, false);
    EXPECT_TRUE(webs.last()->passive);
    screen->setViewOnly(false);
    screen->setViewOnly(false);
    EXPECT_EQ(webs.last()->scripts, QStringList{"window.pelmarViewOnly(false)"});
    EXPECT_FALSE(webs.last()->passive);
    EXPECT_FALSE(screen->testAttribute(Qt::WA_TransparentForMouseEvents));
}

TEST_F(LiveScreenFixture, EventsCallIntoThePageWhileItLives)
{
    auto screen = make(QUrl("ws://127.0.0.1:5901/"));
    events->clipboardIn("a</script>");
    events->pasteKeys(std::nullopt, true);
    events->pasteKeys(QString("x"), false);
    EXPECT_EQ(webs.last()->scripts,
              (QStringList{"window.pelmarClipboardIn && window.pelmarClipboardIn([\"a\\u003c/script\\u003e\"][0])",
                           "window.pelmarPasteKeys && window.pelmarPasteKeys(null,true)",
                           "window.pelmarPasteKeys && window.pelmarPasteKeys([\"x\"][0],false)"}));
    auto record = webs.last();
    screen.reset();
    const qsizetype scripts = record->scripts.size();
    events->clipboardIn("late");
    EXPECT_EQ(record->scripts.size(), scripts);
}

} // namespace LiveScreenTests
