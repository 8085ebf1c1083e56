#include "app/feedback/DesktopFeedbackSheet.h"
#include "app/feedback/FeedbackSheetParts.h"
#include "app/ui/Controls.h"
#include "app/ui/ProminentButton.h"
#include "core/account/PelmarAPIError.h"
#include "core/store/AppStore.h"

#include "app/AppHarness.h"
#include "support/FakeBackend.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QLayout>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace FeedbackSheetTests {

using namespace pelmar;
using namespace pelmar::test;
using namespace std::chrono_literals;
using Page = DesktopFeedbackSheet::Page;
using Kind = FeedbackSheets::Kind;

TEST(FeedbackFlow, RowsWrapAndTheFirstItemAlwaysFits)
{
    using Row = DesktopFeedbackFlow::Row;
    struct Case {
        QList<QSize> sizes;
        int width;
        QList<Row> rows;
    };
    const Case cases[] = {
        {{{100, 28}, {100, 30}, {100, 28}}, 300, {Row{{0, 1}, 208, 30}, Row{{2}, 100, 28}}},
        {{{400, 28}, {50, 28}}, 300, {Row{{0}, 400, 28}, Row{{1}, 50, 28}}},
        {{{100, 28}, {100, 28}}, std::numeric_limits<int>::max(), {Row{{0, 1}, 208, 28}}},
        {{}, 300, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DesktopFeedbackFlow::rows(c.sizes, c.width, 8), c.rows) << c.width;

    QWidget host;
    auto* flow = new DesktopFeedbackFlow(&host);
    flow->setFlowSpacing(8);
    for (int i = 0; i < 3; ++i) {
        auto* item = new QWidget(&host);
        item->setFixedSize(100, 28);
        flow->addWidget(item);
    }
    EXPECT_EQ(flow->heightForWidth(300), 28 + 8 + 28);
}

class FeedbackSheetTest : public ::testing::Test {
protected:
    AppHarness h{false};
    std::shared_ptr<FakeBackend> backend = std::make_shared<FakeBackend>(&h.time);
    QTemporaryDir files;
    QWidget window;

    void SetUp() override
    {
        window.resize(900, 700);
        window.show();
    }

    void signIn(JSON agents)
    {
        backend->setFallback("listAgents", {JSON::object({{"agents", std::move(agents)}}), nullptr, 0ms, nullptr});
        run(h.store().connect(backend));
        h.advance(0ms);
    }

    std::unique_ptr<DesktopFeedbackSheet> open(Kind kind)
    {
        auto sheet = std::make_unique<DesktopFeedbackSheet>(*h.context, kind, &window);
        sheet->show();
        return sheet;
    }

    QString picture(const QString& name, QSize size = {40, 30})
    {
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::red);
        const QString path = files.filePath(name);
        image.save(path, "PNG");
        return path;
    }

    void key(QWidget* at, int code, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QTest::keyClick(at, Qt::Key(code), mods);
    }

    bool settle(DesktopFeedbackSheet& sheet)
    {
        return QTest::qWaitFor([&] {
            h.advance(0ms);
            return !sheet.sending() && sheet.readingScreenshots() == 0;
        }, 5000);
    }
};

TEST_F(FeedbackSheetTest, TheFeedbackKindOpensOnItsPageWithoutAnAgentQuestionForJobAgents)
{
    signIn(JSON::array({JSON::object({{"id", "g"}, {"name", "Team"}, {"isGroup", true}}),
                        JSON::object({{"id", "h"}, {"name", "Hid"}, {"isHiddenFromSidebar", true}}),
                        JSON::object({{"id", "s"}, {"name", "Saver"}, {"purpose", "disk-saver"}})}));
    auto sheet = open(Kind::feedback);
    EXPECT_EQ(sheet->page(), Page::feedback);
    EXPECT_TRUE(sheet->backButton()->isHidden());
    EXPECT_FALSE(sheet->closeButton()->isHidden());
    EXPECT_EQ(sheet->agentMenu(), nullptr);
    EXPECT_EQ(sheet->titleLabel()->text(), "Send Feedback");
    EXPECT_FALSE(sheet->primaryButton()->isEnabled()) << "nothing written";
    sheet->editor()->setText(QStringLiteral("   "));
    EXPECT_FALSE(sheet->primaryButton()->isEnabled());
    sheet->editor()->setText(QStringLiteral("Nice"));
    EXPECT_TRUE(sheet->primaryButton()->isEnabled());

    // Text beyond 5000 characters is cut.
    sheet->editor()->setText(QString(6000, u'x'));
    EXPECT_EQ(sheet->editor()->text().size(), 5000);
    EXPECT_EQ(sheet->report().message.size(), 5000);
    EXPECT_FALSE(sheet->editor()->placeholderShown());
}

TEST_F(FeedbackSheetTest, TheIssueKindAsksFirstAndBackKeepsWhatWasWritten)
{
    signIn(JSON::array({}));
    auto sheet = open(Kind::issue);
    EXPECT_EQ(sheet->page(), Page::question);
    EXPECT_TRUE(sheet->backButton()->isHidden());
    key(sheet.get(), Qt::Key_Return);
    EXPECT_EQ(sheet->page(), Page::issue);
    EXPECT_TRUE(sheet->report().includesDiagnostics) << "Return includes";
    EXPECT_TRUE(sheet->showsBack());
    EXPECT_FALSE(sheet->backButton()->isHidden());
    sheet->editor()->setText(QStringLiteral("It froze"));
    sheet->toggleTopic(QStringLiteral("Chats"));
    sheet->addScreenshots({picture("a.png")});
    ASSERT_TRUE(settle(*sheet));

    QTest::mouseClick(sheet->backButton(), Qt::LeftButton);
    EXPECT_EQ(sheet->page(), Page::question);
    ASSERT_TRUE(sheet->secondaryButton());
    QTest::mouseClick(sheet->secondaryButton(), Qt::LeftButton);
    EXPECT_EQ(sheet->page(), Page::issue);
    EXPECT_FALSE(sheet->report().includesDiagnostics);
    EXPECT_EQ(sheet->editor()->text(), "It froze");
    EXPECT_EQ(sheet->report().topics, QStringList({"Chats"}));
    EXPECT_EQ(sheet->report().screenshots.size(), 1);
}

TEST_F(FeedbackSheetTest, SendingOnceAndTheOutcomes)
{
    signIn(JSON::array({JSON::object({{"id", "a1"}, {"name", "Ada"}})}));
    auto sheet = open(Kind::feedback);
    ASSERT_TRUE(sheet->agentMenu());
    sheet->editor()->setText(QStringLiteral("Hello"));

    backend->fail("api:feedback", PelmarAPIError(QStringLiteral("Too <b>long</b>"), 400));
    key(sheet->editor()->field(), Qt::Key_Return, Qt::ControlModifier);
    key(sheet->editor()->field(), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_TRUE(sheet->sending());
    QSignalSpy closed(sheet.get(), &QDialog::finished);
    sheet->closeUnlessSending();
    EXPECT_TRUE(closed.isEmpty()) << "nothing closes the sheet during a send";
    ASSERT_TRUE(settle(*sheet));
    EXPECT_EQ(backend->count("api:feedback"), 1);
    EXPECT_EQ(sheet->failure(), "Too <b>long</b>");
    EXPECT_TRUE(sheet->pageTexts().contains("Too <b>long</b>"));

    backend->fail("api:feedback", PelmarAPIError(QStringLiteral("Server down"), 503));
    sheet->submit();
    ASSERT_TRUE(settle(*sheet));
    EXPECT_EQ(sheet->failure(), QStringLiteral("Couldn\u2019t send it. Check your connection and try again."));

    backend->answer("api:feedback", JSON::object({}));
    sheet->submit();
    ASSERT_TRUE(settle(*sheet));
    EXPECT_EQ(sheet->page(), Page::done);
    EXPECT_EQ(backend->lastArgs("api:feedback").value(u"body")->value(u"message"), JSON("Hello"));
    EXPECT_TRUE(sheet->pageTexts().contains("Feedback sent"));
    key(sheet.get(), Qt::Key_Return);
    EXPECT_EQ(closed.size(), 1);
}

TEST_F(FeedbackSheetTest, ScreenshotsTakeOnlyWhatFits)
{
    signIn(JSON::array({}));
    auto sheet = open(Kind::issue);
    sheet->chooseDiagnostics(false);
    QList<QUrl> six;
    for (int i = 0; i < 6; ++i)
        six.append(QUrl::fromLocalFile(picture(QStringLiteral("p%1.png").arg(i))));
    ASSERT_TRUE(sheet->screenshotsRow());
    EXPECT_TRUE(sheet->screenshotsRow()->acceptDrops());
    EXPECT_TRUE(sheet->takeDrop(six));
    ASSERT_TRUE(settle(*sheet));
    EXPECT_EQ(sheet->report().screenshots.size(), 4);
    EXPECT_EQ(sheet->addTile(), nullptr) << "no room, no add tile";

    // With four, a drop still counts as taken and adds nothing; one of no
    // files is not taken.
    EXPECT_TRUE(sheet->takeDrop(six));
    EXPECT_FALSE(sheet->takeDrop({QUrl(QStringLiteral("https://example.com/a.png"))}));

    sheet->removeScreenshot(0);
    EXPECT_NE(sheet->addTile(), nullptr);
    EXPECT_EQ(sheet->report().screenshots.size(), 3);
    sheet->addScreenshots({picture("x.png"), picture("y.png"), picture("z.png")});
    ASSERT_TRUE(settle(*sheet));
    EXPECT_EQ(sheet->report().screenshots.size(), 4) << "with three, only one more";

    // Of the four files taken one is no picture: three come in and the
    // fifth is never tried.
    sheet->removeScreenshot(0);
    sheet->removeScreenshot(0);
    sheet->removeScreenshot(0);
    sheet->removeScreenshot(0);
    QFile text(files.filePath("notes.png"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("just words");
    text.close();
    sheet->addScreenshots({picture("1.png"), text.fileName(), picture("2.png"), picture("3.png"), picture("4.png")});
    ASSERT_TRUE(settle(*sheet));
    EXPECT_EQ(sheet->report().screenshots.size(), 3);
}

TEST_F(FeedbackSheetTest, PagesKeepTheSheetsWidthAndEaseToTheirHeight)
{
    signIn(JSON::array({}));
    auto sheet = open(Kind::issue);
    const int width = h.context->theme().look().px(DesktopFeedbackSheet::sheetWidth);
    EXPECT_EQ(sheet->width(), width);
    const int asking = sheet->height();

    sheet->chooseDiagnostics(true);
    // The topic chips wrap inside the sheet instead of widening it.
    EXPECT_EQ(sheet->width(), width);
    EXPECT_EQ(sheet->height(), asking) << "the change starts from the old height";
    // The old page goes while the change runs; the layout must not keep it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    sheet->settle();
    EXPECT_EQ(sheet->width(), width);
    EXPECT_GT(sheet->height(), asking);
    EXPECT_EQ(sheet->height(), sheet->layout()->totalHeightForWidth(width));
    for (const QAbstractButton* chip : sheet->findChildren<DesktopFeedbackChip*>()) {
        const QRect at(chip->mapTo(sheet.get(), QPoint(0, 0)), chip->size());
        EXPECT_TRUE(sheet->rect().contains(at)) << chip->text().toStdString();
    }
}

} // namespace FeedbackSheetTests
