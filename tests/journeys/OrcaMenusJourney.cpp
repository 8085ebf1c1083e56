#include "OrcaJourney.h"

#include "app/composer/MessageField.h"

#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

// The menu bar with Orca listening, by keys alone: F10 and Alt with a
// menu's letter each open a menu heard by its first item, an item's
// shortcut is heard with it, and one Escape closes the menu and leaves the
// bar, giving the keyboard back to the composer, heard there.
namespace OrcaMenusJourneys {

using namespace pelmar;
using namespace pelmar::journey;
using namespace std::chrono_literals;

class OrcaMenus : public OrcaJourney {
protected:
    static QMenu* openMenu() { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); }
    static QString plain(QString text) { return text.remove(u'&'); }
};

// (I) From the composer, F10 and then Alt with each menu's letter: the
// menu opens with its first item lit, heard; the View menu's Reload is
// heard with its shortcut. One Escape comes back to the composer, heard by
// its name, with nothing of the bar left lit; no key reached the field.
TEST_F(OrcaMenus, EachMenuByF10AndByAltWithItsLetterIsHeard)
{
    const QString chat = QStringLiteral("bookkeeper");
    openChat(chat);
    MessageField* field = composerField();
    ASSERT_TRUE(field);
    if (!field->hasFocus())
        input.click(*field);
    ASSERT_TRUE(waitFor([&] { return field->hasFocus(); }, "the composer focused"));
    waitForQuiet();
    QMenuBar* bar = window().menuBar();

    struct Way {
        std::initializer_list<const char*> keys;
        const char16_t* menu;
    };
    const Way ways[] = {{{"F10"}, u"Pelmar"},
                        {{"Alt_L", "p"}, u"Pelmar"},
                        {{"Alt_L", "f"}, u"File"},
                        {{"Alt_L", "v"}, u"View"},
                        {{"Alt_L", "a"}, u"Agent"}};
    for (const Way& way : ways) {
        const QString name = QString::fromUtf16(way.menu);
        SCOPED_TRACE(name.toStdString() + (way.keys.size() == 1 ? " by F10" : " by Alt and its letter"));
        Mark mark = heardCount();
        input.chord(way.keys);
        ASSERT_TRUE(waitFor([&] { return openMenu() && openMenu()->isVisible(); }, "the menu open"));
        QMenu* menu = openMenu();
        EXPECT_EQ(plain(menu->title()), name);
        ASSERT_TRUE(waitFor([&] { return menu->activeAction() != nullptr; }, "the first item lit"));
        QAction* first = menu->activeAction();
        EXPECT_EQ(first, menu->actions().constFirst());
        waitToHear(plain(first->text()), mark, "the menu's first item");
        if (name == u"View")
            waitToHear(QStringLiteral("Ctrl+R"), mark, "Reload with its shortcut");
        waitForQuiet();

        mark = heardCount();
        ASSERT_TRUE(pressAndDeliver({"Escape"}, "Escape in the menu"));
        ASSERT_TRUE(waitFor([&] { return !openMenu() && !bar->activeAction() && field->hasFocus(); },
                            "the menu and the bar left, the keyboard back in the field"));
        waitToHear(field->accessibleName(), mark, "the composer, the menu left", Sent::focus);
        waitForQuiet();
    }
    EXPECT_TRUE(field->toPlainText().isEmpty()) << "a key reached the field: " << field->toPlainText().toStdString();
}

} // namespace OrcaMenusJourneys
