/*
 * Checks the overlay viewers through the state they follow. The first test uses Viewers alone; the
 * others put a file into that state, press keys or click, and then look at the widgets or at
 * whether the state was cleared. The fixture holds a started app harness, a window and a layer
 * over it, and openFile stores the bytes under an address before showing the file there. Loading
 * finishes later, so text is read only after a wait.
 */
#include "app/shell/MainScreen.h"
#include "app/shell/ViewParts.h"
#include "app/state/SearchState.h"
#include "app/state/ViewerKeys.h"
#include "app/state/Viewers.h"
#include "app/viewers/private/DiagramViewer.h"
#include "app/viewers/FileViewer.h"
#include "app/viewers/ViewerLayer.h"
#include "app/viewers/private/ViewerState.h"
#include "app/ui/Theme.h"
#include "core/store/ChatBook.h"

#include "app/AppHarness.h"

#include <QKeyEvent>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace ViewerOverlayTests {

using namespace pelmar;

// The name's ending picks the kind, since the items are otherwise alike: photo.PNG shows that
// upper case is accepted, and notes, with no ending, goes to the file viewer.
TEST(Viewers, PicturesAndFilmsOpenTheMediaViewerEverythingElseTheFileViewer)
{
    Viewers viewers;
    QSignalSpy changes(&viewers, &Viewers::shownChanged);
    for (const char* name : {"photo.PNG", "clip.mov"}) {
        viewers.open(FileItem{QString::fromLatin1(name), QStringLiteral("file:///w/") + name, QStringLiteral("a1")});
        ASSERT_TRUE(viewers.shown());
        EXPECT_EQ(viewers.shown()->kind, Viewers::Shown::Kind::media) << name;
        ASSERT_EQ(viewers.shown()->media.size(), 1);
        const MediaItem& item = viewers.shown()->media.first();
        EXPECT_EQ(item.name, QString::fromLatin1(name));
        EXPECT_EQ(item.caption, std::nullopt);
        EXPECT_EQ(viewers.shown()->start, 0);
    }
    for (const char* name : {"notes", "archive.zip"}) {
        const FileItem item{QString::fromLatin1(name), QStringLiteral("file:///w/%1").arg(name), QStringLiteral("a1")};
        viewers.open(item);
        EXPECT_EQ(viewers.shown()->kind, Viewers::Shown::Kind::file) << name;
        EXPECT_EQ(viewers.shown()->fileItem(), item);
    }
    // The loop ended with archive.zip shown, so this opens an equal item and then writes the
    // current value back. Neither is a change, so the count must stay put.
    const qsizetype before = changes.count();
    viewers.open(FileItem{QStringLiteral("archive.zip"), QStringLiteral("file:///w/archive.zip"), QStringLiteral("a1")});
    viewers.setShown(viewers.shown());
    EXPECT_EQ(changes.count(), before) << "writing the same value notifies nobody";
}

class ViewerOverDemo : public ::testing::Test {
protected:
    void SetUp() override
    {
        app.start();
        window.resize(900, 700);
        layer = new ViewerLayer(viewerModels(*app.context), &window);
        // The window has no layout to size the layer, so it takes the window's rectangle here,
        // after the resize to 900 by 700. The click positions used later depend on that size.
        layer->setGeometry(window.rect());
        window.show();
    }

    void openFile(const QString& name, const QString& url, const QByteArray& bytes)
    {
        app.chats().keepSentFile({url}, bytes);
        // Sets the file kind outright instead of going through open, so the ending of the name
        // plays no part.
        app.context->viewers().setShown(Viewers::Shown::file(FileItem{name, url, QStringLiteral("agent")}));
    }

    // Members are destroyed in reverse order: window goes first and takes its child layer along,
    // while the context behind the layer's models still exists. Keep app declared above window.
    test::AppHarness app;
    QWidget window;
    ViewerLayer* layer = nullptr;
};

TEST_F(ViewerOverDemo, AnotherAddressMakesAFreshViewerAndClosingLeavesNothing)
{
    EXPECT_FALSE(layer->isVisible());
    openFile(QStringLiteral("a.txt"), QStringLiteral("file:///one/a.txt"), "one");
    // A QPointer turns null once its widget is deleted, so the later check can see the deletion
    // without following a dangling pointer.
    QPointer<FileViewer> first = layer->fileViewer();
    ASSERT_TRUE(first);
    EXPECT_TRUE(layer->isVisible());
    ASSERT_TRUE(test::waitUntil([&] { return first->read().has_value(); }));
    EXPECT_EQ(first->previewText(), "one");

    openFile(QStringLiteral("a.txt"), QStringLiteral("file:///two/a.txt"), "two");
    FileViewer* second = layer->fileViewer();
    ASSERT_NE(second, first.data()) << "the same name at another address is a fresh viewer";
    EXPECT_FALSE(second->read()) << "it starts loading afresh";
    ASSERT_TRUE(test::waitUntil([&] { return second->read().has_value(); }));
    EXPECT_EQ(second->previewText(), "two");
    // A widget released with deleteLater goes only when its DeferredDelete event is handled.
    // Sending those events here settles the matter before the check, whether or not the waiting
    // above got to them.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(first) << "the first viewer went";

    app.context->viewers().setShown(std::nullopt);
    EXPECT_FALSE(layer->isVisible());
    EXPECT_FALSE(layer->viewer());
}

TEST_F(ViewerOverDemo, EscapeBackdropAndCloseButtonCloseTheFileViewer)
{
    Viewers& viewers = app.context->viewers();
    openFile(QStringLiteral("a.txt"), QStringLiteral("file:///k/a.txt"), "keys");
    FileViewer* viewer = layer->fileViewer();
    ASSERT_TRUE(test::waitUntil([&] { return viewer->read().has_value(); }));
    // The key goes to the body, not to the viewer around it, so Escape has to work from inside the
    // text part.
    QTest::keyClick(viewer->body(), Qt::Key_Escape);
    EXPECT_FALSE(viewers.shown());

    openFile(QStringLiteral("b.txt"), QStringLiteral("file:///k/b.txt"), "keys");
    viewer = layer->fileViewer();
    // QTest delivers the click to the viewer itself even where the card lies, so the viewer must
    // tell card from backdrop by position. The centre of the card keeps the file open, while (5,
    // 5) falls outside it.
    QTest::mouseClick(viewer, Qt::LeftButton, {}, viewer->card()->geometry().center());
    EXPECT_TRUE(viewers.shown()) << "a click inside the card keeps it";
    QTest::mouseClick(viewer, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_FALSE(viewers.shown()) << "a click on the backdrop closes";

    openFile(QStringLiteral("c.txt"), QStringLiteral("file:///k/c.txt"), "keys");
    layer->fileViewer()->closeButton()->click();
    EXPECT_FALSE(viewers.shown());
}

TEST_F(ViewerOverDemo, KeysStayWithAPaletteAboveAndNeverComeFromAnotherWindow)
{
    int seen = 0;
    bool answer = true;
    QWidget* target = new QWidget(&window);
    target->setFocusPolicy(Qt::StrongFocus);
    // The handler's result decides what becomes of the key: false lets it through to the widget,
    // as the Catcher below shows.
    auto* keys = new ViewerKeys(viewerLocks(*app.context), target, false, [&](QKeyEvent&) {
        ++seen;
        return answer;
    });
    QTest::keyClick(target, Qt::Key_Escape);
    EXPECT_EQ(seen, 1) << "one press, one call";

    app.context->search().setOpen(true);
    QTest::keyClick(target, Qt::Key_Escape);
    EXPECT_EQ(seen, 1) << "the palette holds the keys";
    // The palette is still open and nothing but this flag has changed since the last press, so the
    // step from 1 to 2 comes from the flag.
    keys->setAboveLocks(true);
    QTest::keyClick(target, Qt::Key_Escape);
    EXPECT_EQ(seen, 2) << "above the locks it still hears";
    app.context->search().setOpen(false);

    // A widget without a parent is a window of its own. With the palette closed and the flag still
    // set, no lock can explain a count that stays at 2.
    QWidget other;
    other.show();
    QTest::keyClick(&other, Qt::Key_Escape);
    EXPECT_EQ(seen, 2) << "another window's key never reaches it";

    // A key the handler leaves goes on to the window.
    answer = false;
    struct Catcher : QWidget {
        int presses = 0;
        void keyPressEvent(QKeyEvent*) override { ++presses; }
    } catcher;
    catcher.setParent(&window);
    new ViewerKeys(viewerLocks(*app.context), &catcher, false, [&](QKeyEvent&) { return false; });
    QTest::keyClick(&catcher, Qt::Key_A);
    EXPECT_EQ(catcher.presses, 1);
    // A parent deletes its children, and catcher is a local object, so the tie to window is undone
    // before the scope ends.
    catcher.setParent(nullptr);
}

TEST_F(ViewerOverDemo, ThePaletteOverAViewerTakesEscape)
{
    MainScreen screen(*app.context);
    screen.resize(1040, 760);
    screen.show();
    Viewers& viewers = app.context->viewers();
    app.chats().keepSentFile({QStringLiteral("file:///p/a.txt")}, "x");
    viewers.setShown(Viewers::Shown::file(FileItem{"a.txt", "file:///p/a.txt", "agent"}));
    // The screen has its own viewer layer, and this local hides the fixture's member of the same
    // name. Both follow the one Viewers state.
    auto* layer = static_cast<ViewerLayer*>(screen.layer(MainScreen::Layer::viewer));
    ASSERT_TRUE(layer && layer->fileViewer());
    app.context->search().setOpen(true);
    QTest::keyClick(&screen, Qt::Key_Escape);
    EXPECT_TRUE(viewers.shown()) << "the viewer stays while the palette is up";
    // Closes the palette through its state, so the second press does not depend on what the first
    // one did to it.
    app.context->search().setOpen(false);
    QTest::keyClick(&screen, Qt::Key_Escape);
    EXPECT_FALSE(viewers.shown());
}

TEST_F(ViewerOverDemo, TheDiagramViewerSendsItsCommands)
{
    const QString source = QStringLiteral("graph TD\nA[\"</script><b>\"] --> B['q']");
    // Never shown, so the web engine stays out of the test; a file stands
    // for what the overlay shows.
    app.context->viewers().setShown(Viewers::Shown::file(FileItem{"a.txt", "file:///d/a.txt", "agent"}));
    auto diagram = std::make_unique<DiagramViewer>(app.context->theme(), app.context->viewers(),
                                                  viewerLocks(*app.context), source);
    QWidget* focus = diagram.get();
    QTest::keyClick(focus, Qt::Key_Equal, {}, 0);
    QTest::keyClick(focus, Qt::Key_Underscore, Qt::ShiftModifier);
    QTest::keyClick(focus, Qt::Key_F, Qt::ShiftModifier);
    QTest::keyClick(focus, Qt::Key_X);
    // One step in is 1.4 and one step out is 1 / 1.4 = 0.7142857142857143, so a step each way
    // returns to the same scale. Shift does not stop F from fitting, and X adds no entry.
    EXPECT_EQ(diagram->sent(), (QStringList{"zoomBy(1.4)", "zoomBy(0.7142857142857143)", "fit()"}));
    QTest::keyClick(focus, Qt::Key_Escape);
    EXPECT_FALSE(app.context->viewers().shown());

    const QString page = DiagramViewer::pageHTML(source, app.context->theme().look());
    EXPECT_FALSE(page.contains(QStringLiteral("</script><b>"))) << "the source cannot end the script";
    // This compares exact text, so even a change of spacing or quotes around the setting in the
    // page makes it fail.
    EXPECT_TRUE(page.contains(QStringLiteral("securityLevel:'strict'")));
    EXPECT_FALSE(page.contains(QStringLiteral("mermaid.initialize({startOnLoad:true")));
}

} // namespace ViewerOverlayTests
