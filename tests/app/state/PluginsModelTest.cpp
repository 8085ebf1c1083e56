/*
 * Tests the plugins window's model and state against a scripted backend, with the harness clock
 * moved by hand and a browser that records what it was asked to open. A test scripts its answers
 * first, then starts a task on the model, advances the clock and reads back the model's lists,
 * notice and busy count. An answer scripted after the task has asked for it comes too late, so
 * that order matters. Answers that must arrive late are held and let go by hand, which is how
 * sign-outs and window closings are placed in the middle of a read. The browser double and the
 * tests share one slot for the pending end callback, kept in the fixture.
 */
#include "app/AppHarness.h"

#include "app/connectors/private/PluginIcon.h"
#include "app/state/BrowserSignIn.h"
#include "app/state/DesktopConnector.h"
#include "app/state/PluginsState.h"
#include "app/state/SettingsState.h"
#include "app/state/WindowState.h"
#include "core/base/Detach.h"
#include "core/gateway/GatewayError.h"
#include "core/store/ServiceLink.h"
#include "support/FakeBackend.h"
#include "support/TempDir.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>

#include <gtest/gtest.h>

namespace PluginsModelTests {

using namespace std::chrono_literals;
using namespace pelmar;
using namespace pelmar::test;
using Page = PluginsModel::Page;

// A browser that opens and waits until the test ends it.
class PluginsTestBrowser final : public BrowserSignIn {
public:
    // Both pointers are borrowed from the fixture, because the model owns the browser object and
    // the test must still reach the address list and the callback without it. They must outlive
    // every browser made from them.
    explicit PluginsTestBrowser(QList<QUrl>* opened, std::optional<Ended>* ended) : m_opened(opened), m_ended(ended) {}
    bool start(const QUrl& url, Ended ended) override
    {
        m_opened->append(url);
        *m_ended = std::move(ended);
        return true;
    }
    void cancel() override
    {
        if (*m_ended) {
            // The callback is moved out and the slot emptied before the call. If the callback
            // started another sign-in, a reset after the call would wipe the new callback.
            auto ended = std::move(**m_ended);
            m_ended->reset();
            ended(std::nullopt);
        }
    }

private:
    QList<QUrl>* m_opened;
    std::optional<Ended>* m_ended;
};

// Builds one row of a listServers answer. Two accounts of one server share id and
// rowServerIdentifier and differ in accountKey and serverIdentifier: server("gh", "needsAuth",
// "work") gives the id "gh" and the serverIdentifier "gh-work". The name is the id in capitals,
// which is why notices later in these tests say "GH" or "TEAM".
JSON server(const QString& id, const QString& status, const QString& account = QStringLiteral("default"),
            std::optional<QString> pluginId = std::nullopt)
{
    JSON::Object row;
    row.insert(QStringLiteral("id"), id);
    row.insert(QStringLiteral("name"), id.toUpper());
    row.insert(QStringLiteral("status"), status);
    row.insert(QStringLiteral("serverIdentifier"), QString(id + QStringLiteral("-") + account));
    row.insert(QStringLiteral("rowServerIdentifier"), id);
    row.insert(QStringLiteral("accountKey"), account);
    // Without a plugin id the key is left out altogether, not written as null or as an empty
    // string.
    if (pluginId)
        row.insert(QStringLiteral("pluginId"), *pluginId);
    return JSON(std::move(row));
}

// Builds a catalogue entry. The connectors key is written only for an entry that has none, as an
// empty array; leaving the key out stands for an entry that may bring connectors. One required
// field, "token", is enough to make the entry need a setup form.
JSON entryJSON(const QString& id, bool withConnectors = true, bool withFields = false)
{
    JSON::Object entry;
    entry.insert(QStringLiteral("id"), id);
    entry.insert(QStringLiteral("name"), id);
    entry.insert(QStringLiteral("displayName"), id.toUpper());
    if (!withConnectors)
        entry.insert(QStringLiteral("connectors"), JSON::array({}));
    if (withFields)
        entry.insert(QStringLiteral("fields"),
                     JSON::array({JSON::object({{"key", "token"}, {"label", "Token"}, {"isRequired", true}})}));
    return JSON(std::move(entry));
}

PluginEntry entry(const QString& id, bool withConnectors = true, bool withFields = false)
{
    // The decode result is dereferenced unchecked, so the JSON built above must stay decodable
    // when its keys are changed.
    return *PluginEntry::decode(entryJSON(id, withConnectors, withFields));
}

class PluginsModelTest : public ::testing::Test {
protected:
    // Declaration order matters here. The backend takes the harness clock, and the two references
    // point into the harness context, so the harness has to be built first; being first, it is
    // also destroyed last.
    AppHarness h{false};
    std::shared_ptr<FakeBackend> backend = std::make_shared<FakeBackend>(&h.time);
    PluginsState& state = h.context->plugins();
    PluginsModel& model = state.model();
    QList<QUrl> opened;
    std::optional<BrowserSignIn::Ended> browserEnded;

    void SetUp() override
    {
        // Nothing is connected yet, so a test starts signed out until it calls signIn(). The
        // browser maker captures the fixture and hands out the addresses of its two members, so
        // all browsers of one test write to the same list and the same slot.
        model.setStore(&h.store());
        h.context->connector().setBrowserMaker(
            [this] { return std::make_unique<PluginsTestBrowser>(&opened, &browserEnded); });
    }

    void TearDown() override
    {
        // A sign-in still open is ended as if its browser had been closed, while the fixture
        // members it writes to are alive. The long advance afterwards lets timers and polling
        // tasks run on before the harness is destroyed.
        if (browserEnded)
            (*browserEnded)(std::nullopt);
        // Let every waiting task see the end.
        h.advance(1h);
    }

    void signIn()
    {
        run(h.service().connect(backend));
        h.advance(0ms);
    }

    // Scripts an answer for one desktopMcp action. Methods outside that group, such as
    // getAgentWorkflows or createAgent, have other names and are scripted on the backend directly.
    void answer(const QString& action, JSON value, std::chrono::milliseconds delay = {})
    {
        backend->answer(QStringLiteral("rpc:desktopMcp:") + action, std::move(value), delay);
    }

    // Counts by the "action" argument of the recorded calls, not by their names. Calls whose
    // arguments are no object or hold no action are passed over, so methods outside the desktopMcp
    // group are counted with backend->count() instead.
    int calls(const QString& action) const
    {
        int n = 0;
        for (const FakeBackend::Call& call : backend->calls) {
            if (const JSON::Object* object = call.args.objectPtr()) {
                const JSON* named = object->find(u"action");
                if (named && named->stringValue() == action)
                    ++n;
            }
        }
        return n;
    }

    // Starts a task without waiting for its end; the zero advance lets work that is already due
    // run. A task stopped at a held or delayed answer is therefore still under way when this
    // returns, which the tests of intermediate states depend on.
    void start(QCoro::Task<> task)
    {
        runDetached(std::move(task));
        h.advance(0ms);
    }

    QString noticeText() const { return model.notice() ? model.notice()->text : QStringLiteral("<none>"); }
};

TEST_F(PluginsModelTest, NoticesKeepTheirOwnTimer)
{
    int changes = 0;
    QObject::connect(&model, &PluginsModel::noticeChanged, [&] { ++changes; });
    model.showNotice(Plugins::Notice{false, "one"});
    h.advance(2000ms);
    // "one" began at 0 ms and "two" replaces it at 2000 ms. At 5000 ms "two" still shows, so the
    // timer of "one" did not clear it, and at 5500 ms, 3500 ms after its own start, it is gone.
    model.showNotice(Plugins::Notice{false, "two"});
    h.advance(3000ms);
    EXPECT_EQ(noticeText(), "two");
    h.advance(500ms);
    EXPECT_EQ(noticeText(), "<none>");

    // An equal notice restarts the timer without a change.
    model.showNotice(Plugins::Notice{true, "bad"});
    // Error notices stay longer. Shown at 0 ms and again at 5000 ms, "bad" is still there at 10000
    // ms and gone at 11000 ms, which is 6000 ms after the second showing. Without the restart it
    // would have gone at 6000 ms.
    h.advance(5000ms);
    changes = 0;
    model.showNotice(Plugins::Notice{true, "bad"});
    EXPECT_EQ(changes, 0);
    h.advance(5000ms);
    EXPECT_EQ(noticeText(), "bad");
    h.advance(1000ms);
    EXPECT_EQ(noticeText(), "<none>");

    // A reset clears it at once and the old timer never fires a change.
    model.showNotice(Plugins::Notice{false, "three"});
    model.resetBrowsing();
    EXPECT_EQ(noticeText(), "<none>");
    // The count is zeroed after the reset, whose own clearing may signal a change. What is counted
    // is a late timer signalling again for a notice that is no longer there.
    changes = 0;
    h.advance(10s);
    EXPECT_EQ(changes, 0);
}

TEST_F(PluginsModelTest, BrowsingFoldsSectionsOnlyWhenGoingBack)
{
    model.setExpanded({"a"});
    model.setTab(PluginsModel::Tab::marketplace);
    EXPECT_EQ(model.expanded().size(), 1);
    model.setPath({Page{Page::Kind::plugin, "p"}});
    // Replacing one page by another keeps the path one page deep, so it is no step back and the
    // open section stays open. Emptying the path is a step back and folds it, as does returning
    // from the marketplace tab to the "yours" tab.
    model.setPath({Page{Page::Kind::installed, "s"}});
    EXPECT_EQ(model.expanded().size(), 1);
    model.setPath({});
    EXPECT_TRUE(model.expanded().isEmpty());
    model.setExpanded({"a"});
    model.setTab(PluginsModel::Tab::yours);
    EXPECT_TRUE(model.expanded().isEmpty());
}

TEST_F(PluginsModelTest, ALoadBegunBeforeASignOutAppliesNothingAfterIt)
{
    signIn();
    // Holding the first read stops the refresh there. The plugin and skill answers are ready all
    // along, so the empty lists at the end show that the refresh dropped the late rows and also
    // applied nothing from the reads after them.
    auto held = backend->hold(QStringLiteral("rpc:desktopMcp:listServers"));
    answer("listEffectivePlugins", JSON::array({JSON::object({{"pluginId", "p"}})}));
    backend->answer(QStringLiteral("rpc:getAgentWorkflows"), JSON::array({JSON::object({{"id", "k"}, {"name", "K"}})}));
    start(model.refresh(QStringLiteral("agent")));
    // The sign-out comes while the read is still waiting. The held call can still be answered
    // afterwards, as a slow service would, and a result that belongs to the old session must not
    // fill the model.
    h.service().resetAll();
    EXPECT_FALSE(h.service().backend());
    held->answer(JSON::array({server("s", "connected")}));
    h.advance(1s);
    EXPECT_TRUE(model.servers().isEmpty());
    EXPECT_TRUE(model.plugins().isEmpty());
    EXPECT_TRUE(model.skills().isEmpty());
}

TEST_F(PluginsModelTest, ARefreshReadsEverythingInTurnAndSkillsOnlyWithAnAgent)
{
    signIn();
    answer("listServers", JSON::array({server("s", "connected")}));
    answer("getCatalog", JSON::array({entryJSON("p")}));
    // Two rows with the same plugin id check both views of the answer: plugins() keeps both in the
    // list, while pluginsById() has room for one.
    answer("listEffectivePlugins", JSON::array({JSON::object({{"pluginId", "p"}, {"displayName", "One"}}),
                                                JSON::object({{"pluginId", "p"}, {"displayName", "Two"}})}));
    // authBlocked() is built from the pluginName values in this answer, so the single row gives
    // the list with just "x".
    backend->setFallback(QStringLiteral("rpc:getPluginSyncStatus"),
                         {JSON::object({{"authBlocked", JSON::array({JSON::object({{"pluginName", "x"}})})}}),
                          nullptr, 0ms, nullptr});
    start(model.refresh(std::nullopt));
    h.advance(1s);
    EXPECT_EQ(model.servers().size(), 1);
    EXPECT_TRUE(model.catalogLoaded());
    EXPECT_EQ(model.plugins().size(), 2);
    // The later of two plugins of one id wins.
    EXPECT_EQ(model.pluginsById().value("p").displayName, "Two");
    EXPECT_EQ(backend->count(QStringLiteral("rpc:getAgentWorkflows")), 0);
    EXPECT_TRUE(model.skills().isEmpty());
    EXPECT_EQ(model.authBlocked(), QStringList{"x"});
}

TEST_F(PluginsModelTest, TheCatalogueShowsWithoutWaitingForTheEffectivePlugins)
{
    signIn();
    answer("getCatalog", JSON::array({entryJSON("p")}));
    // With the effective plugins held, the catalogue has to arrive by itself. If the refresh
    // published its results together at the end, catalogLoaded() would still be false here and the
    // window would go on showing its loading state.
    auto held = backend->hold(QStringLiteral("rpc:desktopMcp:listEffectivePlugins"));
    start(model.refresh(std::nullopt));
    h.advance(1s);
    EXPECT_TRUE(model.catalogLoaded()) << "the list leaves its loading state";
    ASSERT_EQ(model.catalog().size(), 1);
    EXPECT_EQ(model.catalog().first().id, "p");
    EXPECT_TRUE(model.plugins().isEmpty());

    held->answer(JSON::array({JSON::object({{"pluginId", "p"}})}));
    h.advance(1s);
    EXPECT_EQ(model.plugins().size(), 1);
}

TEST_F(PluginsModelTest, LogosAreAskedOnceAndDecodedFromDataAddresses)
{
    // The uneven size of 3 by 2 lets the final check tell this picture from any square placeholder
    // and catches swapped sides.
    QImage red(3, 2, QImage::Format_ARGB32);
    red.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    red.save(&buffer, "PNG");
    const QString pngAddress = QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.toBase64());
    const QString svgAddress = QStringLiteral(
        "data:image/svg+xml,%3Csvg xmlns='http://www.w3.org/2000/svg' width='8' height='4'%3E%3C/svg%3E");

    // The data address rules, alone.
    EXPECT_EQ(PluginsModel::dataBytes(pngAddress), png);
    // The rules for text data: "%20" becomes a space, and a percent sign without two hex digits
    // after it stays as written, so "100%" comes through whole. Broken base64, another scheme and
    // an address without a comma give no bytes at all, which is different from empty bytes.
    EXPECT_EQ(PluginsModel::dataBytes("data:text/plain,a%20b"), QByteArray("a b"));
    EXPECT_EQ(PluginsModel::dataBytes("data:text/plain,100%"), QByteArray("100%"));
    EXPECT_EQ(PluginsModel::dataBytes("data:;base64,!!!!"), std::nullopt);
    EXPECT_EQ(PluginsModel::dataBytes("https://x/logo.png"), std::nullopt);
    EXPECT_EQ(PluginsModel::dataBytes("data:image/png"), std::nullopt);
    EXPECT_EQ(PluginsModel::decodeLogo(*PluginsModel::dataBytes(svgAddress)).size(), QSize(8, 4));

    signIn();
    // The two answers are taken in the order of the requests: "a" gets the picture after 100 ms
    // and "b" gets the text that is no data address. Swapping the loadLogo calls below would swap
    // the results.
    answer("resolvePluginLogo", JSON(pngAddress), 100ms);
    answer("resolvePluginLogo", JSON(QStringLiteral("no comma")));
    // A tile without a picture shows the letter until its logo lands, in
    // the same widget.
    PluginIcon icon(h.context->theme(), &model, 40);
    // The icon is given a key and no picture of its own, so it must draw a letter first, the
    // capital of the name's first character. It is not set again later; the change to the logo has
    // to reach it through the model.
    icon.set(QStringLiteral("zzq tool"), QStringLiteral("a"), std::nullopt);
    EXPECT_EQ(icon.picture().letter, QStringLiteral("Z"));
    start(model.loadLogo("a"));
    start(model.loadLogo("b"));
    h.advance(200ms);
    // This wait uses real time as well as the harness clock, so work that does not run on virtual
    // time can finish. It is bounded at 50 rounds of 10 ms, so a logo that never lands fails the
    // checks below instead of hanging the test.
    for (int i = 0; i < 50 && !model.logos().contains("a"); ++i) {
        QThread::msleep(10);
        h.advance(0ms);
    }
    EXPECT_EQ(icon.picture().kind, PluginIcon::Picture::Kind::logo);
    EXPECT_EQ(calls("resolvePluginLogo"), 2);
    ASSERT_TRUE(model.logos().contains("a"));
    EXPECT_EQ(model.logos().value("a").size(), QSize(3, 2));
    EXPECT_FALSE(model.logos().contains("b"));
    // A failed source is not asked again, and a reset keeps what was decoded.
    model.clearLoaded();
    start(model.loadLogo("b"));
    EXPECT_EQ(calls("resolvePluginLogo"), 2);
    EXPECT_TRUE(model.logos().contains("a"));
}

// The service's answer is a document anyone may have written: what QtSvg
// would open on its own (a style sheet named by a processing instruction,
// beside the working folder or absolute, one naming a device that never
// ends, and an <image> whose "Data:" only looks inline and names a file
// relative to the working folder) draws no logo, and nothing of this
// computer colours one; the same logo without them draws.
TEST_F(PluginsModelTest, SvgLogosDrawNothingTheirDocumentNames)
{
    TempDir dir;
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    // Puts the working folder back even when an ASSERT leaves the test early. Locals are destroyed
    // in reverse order, so this runs before the TempDir goes and the process does not stay in a
    // deleted folder.
    struct Restore {
        QString path;
        ~Restore() { QDir::setCurrent(path); }
    } restore{previous};
    QFile css(dir.filePath("blue.css"));
    ASSERT_TRUE(css.open(QIODevice::WriteOnly));
    css.write("rect { fill: blue }");
    css.close();
    // The colours tell where a picture came from: red is the logo's own rectangle, green is the
    // data inside the address, and blue is what the style sheet or the file on disk would bring.
    QImage green(8, 8, QImage::Format_ARGB32);
    green.fill(Qt::green);
    QByteArray greenPng;
    QBuffer greenBuffer(&greenPng);
    greenBuffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(green.save(&greenBuffer, "PNG"));
    // The file "Data:image/png;base64,..." names, relative to the working
    // folder: a blue picture.
    const QString lookAlike = "Data:image/png;base64," + QString::fromLatin1(greenPng.toBase64());
    // Read as a path, the address has folders in it: the slash in "image/png" makes one, and
    // base64 text may contain more. They must exist before the picture can be saved under that
    // name.
    ASSERT_TRUE(QDir(dir.path()).mkpath(QFileInfo(lookAlike).path()));
    QImage blue(8, 8, QImage::Format_ARGB32);
    blue.fill(Qt::blue);
    ASSERT_TRUE(blue.save(dir.filePath(lookAlike), "PNG"));

    const QByteArray body = "<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' "
                            "width='8' height='8'><rect width='8' height='8' fill='red'/></svg>";
    // The first three documents keep the red rectangle, so they would draw something even if the
    // style sheet were merely ignored. The expected result is stricter: a document that names an
    // outside resource gives no logo at all.
    const QByteArray hostile[] = {
        "<?xml-stylesheet type=\"text/css\" href=\"" + QFile::encodeName(css.fileName()) + "\"?>" + body,
        "<?xml-stylesheet type=\"text/css\" href=\"blue.css\"?>" + body,
        "<?xml version='1.0'?><?xml-stylesheet type=\"text/css\" href=\"/dev/zero\"?>" + body,
        "<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' width='8' height='8'>"
        "<image width='8' height='8' xlink:href='" + lookAlike.toLatin1() + "'/></svg>",
    };
    signIn();
    int source = 0;
    for (const QByteArray& svg : hostile) {
        // A new name for each document is needed because a source that failed is not asked again;
        // with one shared name the later documents would not be loaded. Calling decodeLogo() as
        // well shows that the refusal happens in decoding, not just in loading.
        const QString name = QString::number(source++);
        answer("resolvePluginLogo", JSON(QString("data:image/svg+xml;base64," + QString::fromLatin1(svg.toBase64()))));
        run(model.loadLogo(name));
        EXPECT_FALSE(model.logos().contains(name)) << svg.constData();
        EXPECT_TRUE(PluginsModel::decodeLogo(svg).isNull()) << svg.constData();
    }
    answer("resolvePluginLogo", JSON(QString("data:image/svg+xml;base64," + QString::fromLatin1(body.toBase64()))));
    run(model.loadLogo("plain"));
    ASSERT_TRUE(model.logos().contains("plain"));
    EXPECT_EQ(model.logos().value("plain").size(), QSize(8, 8));
    // The centre pixel proves that the document was really drawn. Size alone would also fit an
    // empty picture of 8 by 8.
    EXPECT_EQ(model.logos().value("plain").pixelColor(4, 4), QColor(Qt::red));
    // Four refused documents and the plain one make five requests, so none was skipped or
    // repeated.
    EXPECT_EQ(calls("resolvePluginLogo"), 5);
}

TEST_F(PluginsModelTest, FlowKeysFollowTheAccountsRows)
{
    signIn();
    answer("listServers", JSON::array({server("gh", "connected"), server("gh", "needsAuth", "work")}));
    run(model.reloadServers());
    const PluginServer row = model.servers().first();
    // An account with a row takes its key from that row's serverIdentifier without the dash:
    // "gh-work" becomes "ghwork". Two accounts of one server thus have separate flows, although
    // their rows share an id.
    EXPECT_EQ(model.flowKey(row, "default"), "ghdefault");
    EXPECT_EQ(model.flowKey(row, "work"), "ghwork");
    // No row of its own: the server's row identifier, with the account kept
    // as written.
    EXPECT_EQ(model.flowKey(row, "Home"), "gh--Home");
    PluginServer lone = row;
    lone.id = "other";
    lone.rowServerIdentifier = "Other-Server";
    // The default account without a row gets no account part. The identifier alone is put in lower
    // case and loses its dash, so "Other-Server" gives "otherserver".
    EXPECT_EQ(model.flowKey(lone, "default"), "otherserver");
}

TEST_F(PluginsModelTest, AStartedSignInWaitsTimesOutAndReopensWithoutTheService)
{
    signIn();
    answer("listServers", JSON::array({server("gh", "needsAuth")}));
    run(model.reloadServers());
    const PluginServer row = model.servers().first();
    answer("authenticateServer",
           JSON::object({{"status", "started"}, {"authorizationUrl", "https://auth.example/start"}}));
    start(model.signInAccount(row, "default"));
    h.advance(1s);
    EXPECT_EQ(model.flowState(row, "default"), PluginsModel::SignInState::waiting);
    EXPECT_EQ(opened.size(), 1);
    // Waiting for the user in the browser does not count as busy; the flow state carries that
    // wait, so other actions are not blocked for its whole length.
    EXPECT_EQ(model.busy(), 0);

    // A reopen at 599 s renews the wait; no service call is made.
    h.advance(598s);
    const int asked = calls("authenticateServer");
    // While the flow is waiting, connectAccount() reuses the address it already has. The first
    // call opens the browser at once; the second comes inside the 0.9 s pause, so 300 ms later
    // there are still two openings and after a full second there are three.
    model.connectAccount(row, "default");
    h.advance(0ms);
    model.connectAccount(row, "default");
    h.advance(0ms);
    h.advance(300ms);
    EXPECT_EQ(calls("authenticateServer"), asked);
    // The second reopen waited for the rest of the 0.9 s.
    EXPECT_EQ(opened.size(), 2);
    h.advance(700ms);
    EXPECT_EQ(opened.size(), 3);
    // The clock now stands near 1190 s. A wait counted from the first opening would have ended at
    // about 600 s; counted from the reopen near 599 s it still runs here and is over at 1210 s.
    h.advance(590s);
    EXPECT_EQ(model.flowState(row, "default"), PluginsModel::SignInState::waiting);
    h.advance(20s);
    EXPECT_EQ(model.flowState(row, "default"), PluginsModel::SignInState::timedOut);

    // Connected rows end the flow.
    answer("listServers", JSON::array({server("gh", "connected")}));
    run(model.reloadServers());
    EXPECT_EQ(model.flowState(row, "default"), PluginsModel::SignInState::none);
}

TEST_F(PluginsModelTest, SignInAnswersWithoutAUsableAddressOpenNothing)
{
    signIn();
    answer("listServers", JSON::array({server("gh", "needsAuth")}));
    run(model.reloadServers());
    const PluginServer row = model.servers().first();
    struct Case {
        JSON answer;
        bool isError;
        QString text;
    };
    // The first three answers say "started" but carry no address, a file address or a plain http
    // one. They give the general notice and open nothing. An answer without a status is an error
    // told in its own message, and an account already signed in counts as connected.
    const QList<Case> cases{
        {JSON::object({{"status", "started"}}), false,
         "Opened the OAuth flow in your browser. Return here once it completes."},
        {JSON::object({{"status", "started"}, {"authorizationUrl", "file:///etc/passwd"}}), false,
         "Opened the OAuth flow in your browser. Return here once it completes."},
        {JSON::object({{"status", "started"}, {"authorizationUrl", "http://example.com/x"}}), false,
         "Opened the OAuth flow in your browser. Return here once it completes."},
        {JSON::object({{"message", "Nope"}}), true, "Nope"},
        {JSON::object({{"status", "already-authenticated"}}), false, "Connected GH"},
    };
    for (const Case& c : cases) {
        answer("authenticateServer", c.answer);
        start(model.signInAccount(row, "default"));
        h.advance(1s);
        ASSERT_TRUE(model.notice());
        EXPECT_EQ(model.notice()->isError, c.isError) << c.text.toStdString();
        EXPECT_EQ(model.notice()->text, c.text);
        // No case may leave a flow behind. A leftover flow would show a wait for a page that was
        // not opened, and it would also change how the next case begins, since all cases use the
        // same row.
        EXPECT_TRUE(model.flows().isEmpty());
    }
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(PluginsModelTest, AddingFollowsTheEntrysNeeds)
{
    signIn();
    // Setup fields without team variables: the form opens, nothing is called.
    start(model.addEntry(entry("form", true, true), QStringLiteral("agent")));
    // The second value tells the two uses of the form apart: false for a first setup, whose save
    // installs, and true for editing, whose save updates the existing install.
    EXPECT_EQ(model.setup(), (PluginsModel::Setup{"form", false}));
    EXPECT_EQ(model.path().last(), (Page{Page::Kind::setup, "form"}));
    EXPECT_EQ(calls("installEntry"), 0);

    // Skills only, without an agent.
    start(model.addEntry(entry("skills", false), std::nullopt));
    EXPECT_EQ(noticeText(), "Open an agent to add skills");
    EXPECT_EQ(calls("installEntry"), 0);

    // Skills only, with one: the synced count words the notice.
    backend->answer(QStringLiteral("rpc:syncPluginSkills"),
                    JSON::array({JSON::object({{"pluginId", "skills"}}), JSON::object({{"pluginId", "skills"}}),
                                 JSON::object({{"pluginId", "skills"}}), JSON::object({{"pluginId", "other"}})}));
    start(model.addEntry(entry("skills", false), QStringLiteral("agent")));
    h.advance(1s);
    EXPECT_EQ(calls("installEntry"), 1);
    EXPECT_FALSE(model.adding());
    EXPECT_EQ(model.busy(), 0);
    EXPECT_EQ(noticeText(), "Added 3 skills from SKILLS");
}

TEST_F(PluginsModelTest, SetupFormsInstallOrSaveThenClose)
{
    signIn();
    // Team-configured variables: no form, the install goes at once.
    answer("listEffectivePlugins",
           JSON::array({JSON::object({{"pluginId", "team"}, {"hasTeamConfiguredVariables", true}})}));
    run(model.reloadPlugins());
    // An empty answer names no vendor server, so the add finishes without a sign-in. The entry
    // still has fields; it is the team's flag on the loaded plugin that skips the form, which is
    // why the plugins are reloaded first.
    answer("vendorServerIdForPlugin", JSON());
    start(model.addEntry(entry("team", true, true), std::nullopt));
    h.advance(1s);
    EXPECT_EQ(calls("installEntry"), 1);
    EXPECT_FALSE(model.setup());

    // A first setup: saved values install, the form closes.
    start(model.addEntry(entry("form", true, true), std::nullopt));
    // saveSetup() gets values but no entry: it works on the form that addEntry() has just opened,
    // so the order of these two calls matters.
    start(model.saveSetup({{"token", "sk-secret"}}, std::nullopt));
    h.advance(1s);
    // The counts run through the whole test: one install came from the team entry and this is the
    // second. The edit below must go through updatePluginInstall and leave this number alone.
    EXPECT_EQ(calls("installEntry"), 2);
    EXPECT_FALSE(model.setup());
    EXPECT_TRUE(model.path().isEmpty());
    EXPECT_EQ(noticeText(), "Added the plugin");
    EXPECT_EQ(model.busy(), 0);

    // Editing: new values replace the old, the form closes with its notice.
    model.editSetup(entry("form", true, true));
    EXPECT_EQ(model.setup(), (PluginsModel::Setup{"form", true}));
    start(model.saveSetup({{"token", "sk-new"}}, std::nullopt));
    h.advance(1s);
    EXPECT_EQ(calls("updatePluginInstall"), 1);
    EXPECT_EQ(noticeText(), "Saved the plugin's setup values");
    EXPECT_TRUE(model.path().isEmpty());
    // An entry without fields has nothing to edit.
    model.editSetup(entry("plain"));
    EXPECT_FALSE(model.setup());

    // Deleting the skill whose page shows closes the page.
    AgentSkill skill;
    skill.id = "k";
    skill.name = "Weekly report";
    // The skill's page has to be the one showing, since the test checks that deleting it also
    // takes its page off the path.
    model.setPath({Page{Page::Kind::skill, "k"}});
    backend->answer(QStringLiteral("rpc:deleteAgentWorkflow"), JSON::array({}));
    start(model.deleteSkill(skill, "agent"));
    h.advance(1s);
    EXPECT_EQ(noticeText(), "Deleted Weekly report");
    EXPECT_TRUE(model.path().isEmpty());
    // Switching a skill without an agent does nothing.
    start(model.setSkillEnabled(skill, std::nullopt));
    EXPECT_EQ(backend->count(QStringLiteral("rpc:setAgentWorkflowEnabled")), 0);
}

TEST_F(PluginsModelTest, AFreshAddWhoseSignInIsCancelledIsUninstalled)
{
    signIn();
    answer("installEntry", JSON::object({{"servers", JSON::array({server("vendor", "needsAuth", "default", "app")})}}));
    answer("vendorServerIdForPlugin", JSON(QStringLiteral("vendor")));
    answer("authenticateServer",
           JSON::object({{"status", "started"}, {"authorizationUrl", "https://auth.example/app"}}));
    // The service goes on reporting "needsAuth", so no check made after the browser closes can
    // find a connection and the add has to be undone.
    backend->setFallback(QStringLiteral("rpc:desktopMcp:listServers"),
                         {JSON::array({server("vendor", "needsAuth", "default", "app")}), nullptr, 0ms, nullptr});
    answer("uninstallPlugin", JSON::object({{"removed", true}}));
    start(model.addEntry(entry("app"), QStringLiteral("agent")));
    h.advance(1s);
    EXPECT_EQ(model.adding(), QStringLiteral("app"));
    ASSERT_EQ(opened.size(), 1);
    (*browserEnded)(std::nullopt);
    // Calling the callback does not empty the slot. It is cleared by hand so that TearDown does
    // not end the same sign-in a second time.
    browserEnded.reset();
    h.advance(5s);
    EXPECT_EQ(calls("uninstallPlugin"), 1);
    EXPECT_EQ(noticeText(), "APP wasn't connected");
    EXPECT_FALSE(model.adding());
    EXPECT_EQ(model.busy(), 0);
}

TEST_F(PluginsModelTest, RemovalsAndSwitches)
{
    signIn();
    answer("listServers", JSON::array({server("team", "connected", "default", "t")}));
    answer("getCatalog", JSON::array({entryJSON("t")}));
    start(model.refresh(QStringLiteral("agent")));
    h.advance(1s);
    // Kept by the team: said so, and the agent's copies of its skills go all the same.
    answer("removeServer", JSON::object({{"removed", false}, {"reason", "team-server"}}));
    // Counts by the end of the call name, because syncPluginSkills is a method of its own and
    // calls() looks for an action argument. The number before the removal is kept, since the
    // refresh above may already have synced.
    auto syncCalls = [this] {
        int n = 0;
        for (const QString& name : backend->callNames())
            n += name.endsWith(u":syncPluginSkills");
        return n;
    };
    const int syncs = syncCalls();
    start(model.removeServer("team", QStringLiteral("agent")));
    h.advance(1s);
    EXPECT_EQ(noticeText(), "TEAM is provided by your team and can't be removed here");
    EXPECT_GT(syncCalls(), syncs);
    EXPECT_EQ(model.busy(), 0);

    // A refused tool switch moves, moves back after the reload and shows
    // its failure line; a later success clears it.
    answer("listServerTools", JSON::array({JSON::object({{"name", "read"}, {"isDisabled", false}})}));
    run(model.listServerTools("team"));
    // The 100 ms delay leaves a moment in which the switch has already moved and the refusal has
    // not arrived. An immediate failure would hide that step.
    backend->fail(QStringLiteral("rpc:desktopMcp:toggleMcpToolDisabled"), GatewayError("Policy says no", true),
                  100ms);
    // Scripts the reload that follows the refusal. The switch returns to what the service reports
    // here, so the row must still say that the tool is enabled.
    answer("listServerTools", JSON::array({JSON::object({{"name", "read"}, {"isDisabled", false}})}));
    start(model.toggleTool(model.tools().value("team").first(), "team"));
    EXPECT_TRUE(model.tools().value("team").first().isDisabled);
    h.advance(1s);
    EXPECT_FALSE(model.tools().value("team").first().isDisabled);
    EXPECT_EQ(model.toolFailures().value("team"), "Policy says no");
    answer("toggleMcpToolDisabled", JSON::array({JSON::object({{"name", "read"}, {"isDisabled", true}})}));
    start(model.toggleTool(model.tools().value("team").first(), "team"));
    h.advance(1s);
    EXPECT_TRUE(model.toolFailures().isEmpty());
}

TEST_F(PluginsModelTest, BusyBodiesAfterASignOutShowNothing)
{
    signIn();
    auto held = backend->hold(QStringLiteral("rpc:desktopMcp:removeServer"));
    answer("listServers", JSON::array({server("s", "connected")}));
    run(model.reloadServers());
    start(model.removeServer("s", std::nullopt));
    // The held removal keeps the busy count at 1 across the sign-out. Its late failure must still
    // bring the count back to 0, or the window would stay busy, but it must not show a notice to a
    // session that has ended.
    EXPECT_EQ(model.busy(), 1);
    h.service().resetAll();
    held->fail(GatewayError("Gone", true));
    h.advance(1s);
    EXPECT_EQ(model.busy(), 0);
    EXPECT_FALSE(model.notice());

    // Signed out, an action says why.
    model.removeServer("s", std::nullopt);
    start(model.uninstallPlugin("p", std::nullopt));
    EXPECT_EQ(noticeText(), "Sign in to Pelmar first.");
}

TEST_F(PluginsModelTest, FixWithAgentStartsOneAgentAtATime)
{
    signIn();
    auto held = backend->hold(QStringLiteral("rpc:createAgent"));
    // The outer optional says whether the task has ended and the inner one is its result. That
    // lets the test tell "still running" from "ended without an agent".
    std::optional<std::optional<QString>> first;
    std::optional<std::optional<QString>> second;
    // The pointers are passed as parameters, not captured. A coroutine keeps its parameters in its
    // own frame, while captures live in the lambda object, which is gone at the end of this
    // statement although the task is still waiting.
    runDetached([](PluginsModel* model, std::optional<std::optional<QString>>* out) -> QCoro::Task<> {
        *out = co_await model->fixWithAgent();
    }(&model, &first));
    h.advance(0ms);
    EXPECT_TRUE(model.launchingFix());
    runDetached([](PluginsModel* model, std::optional<std::optional<QString>>* out) -> QCoro::Task<> {
        *out = co_await model->fixWithAgent();
    }(&model, &second));
    h.advance(0ms);
    // The second call must end while createAgent is still held for the first, and with no agent.
    // Had it waited its turn, this check would fail.
    ASSERT_TRUE(second);
    EXPECT_EQ(*second, std::nullopt);
    held->fail(GatewayError("Nope", true));
    h.advance(1s);
    ASSERT_TRUE(first);
    EXPECT_FALSE(model.launchingFix());
    EXPECT_TRUE(noticeText().startsWith("Couldn't start the agent: ")) << noticeText().toStdString();
}

TEST_F(PluginsModelTest, TheWindowOpensRetargetsAndCloses)
{
    SettingsState& settings = h.context->settingsState();
    settings.open(SettingsState::Page::general);
    ASSERT_TRUE(settings.isOpen());
    model.setQuery("kept");
    state.open(PluginsState::Target{PluginsState::Target::Kind::plugin, "x"});
    EXPECT_FALSE(settings.isOpen());
    EXPECT_TRUE(state.isOpen());
    EXPECT_TRUE(h.context->flags().pluginsWindowIsOpen);
    // opening() counts the times the window goes from closed to open. Opening an already open
    // window changes the page and leaves the count, and with it the typed query, as they were.
    EXPECT_EQ(state.opening(), 1);
    EXPECT_EQ(model.query(), "");
    EXPECT_EQ(model.path(), (QList<Page>{Page{Page::Kind::plugin, "x"}}));

    // Open again on a page: back to the list, the query kept, no new opening.
    model.setQuery("kept");
    state.open();
    EXPECT_EQ(state.opening(), 1);
    EXPECT_TRUE(model.path().isEmpty());
    EXPECT_EQ(model.query(), "kept");
    state.focusSearch();
    EXPECT_EQ(state.searchFocus(), 1);
    state.open(PluginsState::Target{PluginsState::Target::Kind::skill, "k"});
    EXPECT_EQ(model.tab(), PluginsModel::Tab::yours);
    // A skill's page is showing now, so a request for the search field is ignored and the count
    // stays at 1.
    state.focusSearch();
    EXPECT_EQ(state.searchFocus(), 1);

    state.close();
    EXPECT_FALSE(state.isOpen());
    EXPECT_FALSE(h.context->flags().pluginsWindowIsOpen);
    int changes = 0;
    // Connected after the first close, so the count covers the second one alone: closing a closed
    // window must signal nothing.
    QObject::connect(&state, &PluginsState::isOpenChanged, [&] { ++changes; });
    state.close();
    EXPECT_EQ(changes, 0);
}

// The opening's load takes the selected agent as it is then, and hands
// that copy back whole: the id the window keeps reads the same afterwards.
TEST_F(PluginsModelTest, TheWindowTaskLoadsTheSelectedAgentsSkills)
{
    signIn();
    backend->setFallback(QStringLiteral("rpc:getAgentWorkflows"),
                         {JSON::array({JSON::object({{"id", "w"}, {"name", "Weekly"}, {"source", "workflow"}})}),
                          nullptr, 0ms, nullptr});
    // Built at run time, so it is counted, not a literal's static text.
    const QString agent = QStringLiteral("agent-%1").arg(7);
    // The agent is chosen before the window opens, because the opening's load reads the selection.
    // The id sent to the service is checked below to be this one.
    h.context->window().setSelected(agent);
    state.open();
    h.advance(1s);
    EXPECT_EQ(backend->count(QStringLiteral("rpc:getAgentWorkflows")), 1);
    EXPECT_EQ(backend->lastArgs(QStringLiteral("rpc:getAgentWorkflows")).value(u"id"), JSON("agent-7"));
    ASSERT_EQ(model.skills().size(), 1);
    EXPECT_EQ(model.skills().first().id, "w");
    // The window's own copy of the id is whole after the load let go of its.
    EXPECT_EQ(h.context->window().selected(), QStringLiteral("agent-7"));
    state.close();
    h.context->window().setSelected(std::nullopt);
    h.advance(1s);
}

TEST_F(PluginsModelTest, AClosedWindowsTaskAppliesNoServerList)
{
    signIn();
    state.open();
    h.advance(1s);
    auto held = backend->hold(QStringLiteral("rpc:desktopMcp:listServers"));
    // An open window reads the server list again by itself, and 15 s is long enough for the next
    // read to begin. The check that the held call was reached matters, since otherwise the late
    // answer would belong to no read and the test would prove nothing.
    h.advance(15s);
    ASSERT_TRUE(held->reached());
    // Closing and opening without moving the clock leaves the old task still inside its read while
    // a new opening begins. The old task must notice that its opening is over, as the window being
    // open again is not enough to go by.
    state.close();
    state.open();
    h.advance(0ms);
    EXPECT_EQ(state.opening(), 2);
    // The new opening's own read answers empty; the old task's late rows stay out.
    held->answer(JSON::array({server("late", "connected")}));
    h.advance(1s);
    for (const PluginServer& row : model.servers())
        EXPECT_NE(row.id, "late");
    state.close();
}

} // namespace PluginsModelTests
