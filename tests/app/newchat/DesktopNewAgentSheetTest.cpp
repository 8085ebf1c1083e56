#include "NewChatFixture.h"

#include "app/newchat/DesktopNewAgentSheet.h"
#include "app/shell/AvatarEditorHosts.h"
#include "app/shell/ChatParts.h"
#include "app/ui/Controls.h"
#include "app/ui/ProminentButton.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

namespace DesktopNewAgentSheetTests {

using namespace pelmar;
using namespace pelmar::test;
using namespace std::chrono_literals;

namespace {

struct SheetFixture : NewChatFixture {
    QWidget host;
    DesktopNewAgentSheet* sheet = nullptr;
    QStringList createdIds;
    bool shownAtCreated = true;

    void SetUp() override
    {
        NewChatFixture::SetUp();
        host.resize(800, 600);
        host.show();
        sheet = new DesktopNewAgentSheet(h.context->store(), h.context->theme(), &host);
        QObject::connect(sheet, &DesktopNewAgentSheet::created, sheet, [this](const QString& id) {
            createdIds.append(id);
            shownAtCreated = sheet->isVisible();
        });
        sheet->show();
        QApplication::setActiveWindow(sheet);
        drainEvents();
    }
    void TearDown() override
    {
        delete sheet;
        NewChatFixture::TearDown();
    }
    QLineEdit& name() { return *sheet->nameField(); }
    QLineEdit& title() { return *sheet->titleField(); }
    void clickOutside()
    {
        QTest::mouseClick(host.windowHandle(), Qt::LeftButton, {}, QPoint(20, 20));
        drainEvents();
    }
};

} // namespace

TEST_F(SheetFixture, NamesAndTitlesAreCutTo60AndCleanedForTheDraft)
{
    EXPECT_EQ(sheet->width(), 440);
    EXPECT_TRUE(name().hasFocus()) << "the Name field has the keyboard on opening";
    const QString long61 = QString(QStringLiteral("a")).repeated(61);
    QTest::keyClicks(&name(), long61);
    EXPECT_EQ(name().text(), long61.left(60));
    name().clear();
    name().insert(QStringLiteral("é").repeated(30) + QString(QStringLiteral("e\u0301")).repeated(31));
    EXPECT_EQ(name().text(), QStringLiteral("é").repeated(30) + QString(QStringLiteral("e\u0301")).repeated(30))
        << "pasted, by characters";
    title().insert(long61);
    EXPECT_EQ(title().text(), long61.left(60));

    name().clear();
    QTest::keyClicks(&name(), "  Ann   Lee ");
    EXPECT_EQ(name().text(), "  Ann   Lee ");
    EXPECT_EQ(sheet->draft().name, "Ann Lee");
    title().clear();
    QTest::keyClicks(&title(), "Chief   of  Staff");
    EXPECT_EQ(sheet->draft().title, "Chief of Staff");
    EXPECT_TRUE(sheet->draft().given) << "the face follows the name";
}

TEST_F(SheetFixture, ABlankNameCannotBeCreated)
{
    QTest::keyClicks(&name(), "   ");
    EXPECT_FALSE(sheet->createButton()->isEnabled());
    title().setFocus();
    QTest::keyClick(&title(), Qt::Key_Return);
    drainEvents();
    EXPECT_EQ(backend->count("createAgent"), 0);
    EXPECT_FALSE(sheet->busy());

    QTest::keyClicks(&name(), "Ann");
    EXPECT_TRUE(sheet->createButton()->isEnabled());
    name().setFocus();
    QTest::keyClick(&name(), Qt::Key_Return);
    EXPECT_TRUE(title().hasFocus()) << "Return in Name moves on to Title";
    EXPECT_EQ(backend->count("createAgent"), 0);
}

TEST_F(SheetFixture, AFailureBeepsShowsTheFooterAndTheNextCreateHidesIt)
{
    QTest::keyClicks(&name(), "Ann");
    backend->fail("createAgent", GatewayError("limit reached", true));
    QTest::mouseClick(sheet->createButton(), Qt::LeftButton);
    drainEvents();
    EXPECT_TRUE(sheet->failed());
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_TRUE(sheet->footer()->isVisible());
    EXPECT_EQ(sheet->footer()->text(), "Couldn’t create the agent. Try again.");
    EXPECT_EQ(name().text(), "Ann") << "the texts stay";

    auto held = backend->hold("createAgent");
    sheet->create();
    EXPECT_FALSE(sheet->footer()->isVisible());
    EXPECT_TRUE(sheet->busy());
    EXPECT_TRUE(sheet->createButton()->busy());
    EXPECT_FALSE(sheet->closeButton()->isEnabled());
    title().setFocus();
    QTest::keyClick(&title(), Qt::Key_Return);
    sheet->create();
    drainEvents();
    EXPECT_EQ(backend->count("createAgent"), 2) << "a second Create while one runs is ignored";

    // While it runs, neither Escape nor a click outside closes the sheet.
    QTest::keyClick(sheet, Qt::Key_Escape);
    clickOutside();
    EXPECT_TRUE(sheet->isVisible());

    held->answer(JSON("n7"));
    drainEvents();
    EXPECT_EQ(createdIds, QStringList{"n7"});
    EXPECT_FALSE(shownAtCreated) << "the sheet closes before it reports";
    EXPECT_EQ(backend->lastArgs("createAgent").value(u"name"), JSON("Ann"));
}

TEST_F(SheetFixture, EscapeAndClicksOutsideClose)
{
    QTest::keyClick(&name(), Qt::Key_Escape);
    EXPECT_FALSE(sheet->isVisible());
    sheet->show();
    drainEvents();
    clickOutside();
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_TRUE(createdIds.isEmpty());
}

TEST_F(SheetFixture, TheAvatarEditorTakesTheKeyboardAndKeepsTheSheetOpen)
{
    EXPECT_TRUE(sheet->editButton()->isHidden()) << "nothing to edit with";
    QPointer<QWidget> editor;
    sheet->setEditorMaker([&editor](AgentDraft& draft, QWidget* parent, std::function<void()>) {
        draft.voiceId = QStringLiteral("v1");
        editor = new QWidget(parent);
        editor->setFixedSize(294, 100);
        return editor.data();
    });
    EXPECT_FALSE(sheet->editButton()->isHidden());
    QTest::mouseClick(sheet->editButton(), Qt::LeftButton);
    drainEvents();
    EXPECT_TRUE(sheet->editingAvatar());
    EXPECT_FALSE(name().hasFocus());
    EXPECT_EQ(sheet->draft().voiceId, "v1");
    EXPECT_EQ(sheet->popover()->width(), 302);
    clickOutside();
    sheet->popover()->hide();
    EXPECT_TRUE(sheet->isVisible());
}

TEST_F(SheetFixture, TheWindowShowsTheSheetWhileAskedAndOpensWhatItCreated)
{
    delete sheet;
    sheet = nullptr;
    presentNewAgentSheets(newAgentSheetParts(*h.context), &host, AvatarEditorHosts::sheetEditorMaker(*h.context));
    state().setOpen(true);
    state().openNewAgent();
    drainEvents();
    EXPECT_FALSE(state().isOpen());
    auto* shown = host.findChild<DesktopNewAgentSheet*>();
    ASSERT_TRUE(shown);
    EXPECT_TRUE(shown->isVisible());
    QTest::keyClicks(shown->nameField(), "Dee");
    backend->answer("createAgent", JSON("d1"));
    const qint64 opened = window().opened();
    shown->create();
    drainEvents();
    EXPECT_FALSE(state().newAgent());
    EXPECT_EQ(window().selected(), "d1");
    EXPECT_EQ(window().opened(), opened + 1);
}

} // namespace DesktopNewAgentSheetTests
