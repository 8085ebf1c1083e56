#include "app/kit/SettingsBlocks.h"

#include "../AppHarness.h"
#include "app/ui/DialogKeyboard.h"
#include "app/ui/Look.h"
#include "app/ui/Spinner.h"
#include "app/ui/Theme.h"
#include "core/store/ServiceLink.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace pelmar::test {

class SettingsBlocksTest : public ::testing::Test {
protected:
    AppHarness h{false};
    Theme& theme() { return h.context->theme(); }
};

TEST_F(SettingsBlocksTest, GroupsAndLinesDrawOnlyWhatTheyAreGiven)
{
    SettingsGroup untitled(theme(), std::nullopt);
    SettingsGroup titled(theme(), QString());
    untitled.setFooter(QString());
    titled.setFooter(QStringLiteral("A note."));
    for (SettingsGroup* group : {&untitled, &titled}) {
        group->addRow(new SettingsLine(theme(), QStringLiteral("Row")));
        group->resize(500, group->sizeHint().height());
        group->show();
    }
    // An empty title keeps its line; an empty footer draws none.
    EXPECT_FALSE(untitled.titleLabel()->isVisible());
    EXPECT_TRUE(titled.titleLabel()->isVisible());
    EXPECT_GT(titled.titleLabel()->height(), 0);
    EXPECT_FALSE(untitled.footerShown());
    EXPECT_TRUE(titled.footerShown());

    SettingsLine line(theme(), QStringLiteral("Label"));
    line.setDetail(QString());
    line.show();
    EXPECT_FALSE(line.detailShown());
    EXPECT_GE(line.height(), theme().look().px(56));

    SettingsLinkRow link(theme(), QStringLiteral("Open"));
    link.setExternal(true);
    EXPECT_EQ(link.markSymbol(), "arrow.up.right");
    link.setTrailingSymbol(QStringLiteral("lock"));
    EXPECT_EQ(link.markSymbol(), "lock");
    link.setValue(QString());
    EXPECT_FALSE(link.valueShown());
    QSignalSpy clicks(&link, &SettingsLinkRow::clicked);
    link.resize(400, 56);
    link.show();
    QTest::mouseClick(&link, Qt::LeftButton);
    EXPECT_EQ(clicks.size(), 1);
    // Tab reaches it, and Space, Return and Enter act on it; a letter or
    // a held key does not.
    EXPECT_TRUE(link.focusPolicy() & Qt::TabFocus);
    EXPECT_EQ(link.accessibleName(), "Open");
    for (Qt::Key key : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter})
        QTest::keyClick(&link, key);
    EXPECT_EQ(clicks.size(), 4);
    QTest::keyClick(&link, Qt::Key_A);
    QTest::keyClick(&link, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(clicks.size(), 4);
}

TEST_F(SettingsBlocksTest, ABusyRowSpinsAndIgnoresClicksADisabledOneFades)
{
    SettingsActionRow row(theme(), QStringLiteral("Relaunch"));
    row.resize(400, 56);
    row.show();
    QSignalSpy clicks(&row, &SettingsActionRow::clicked);
    QTest::mouseClick(&row, Qt::LeftButton);
    EXPECT_EQ(clicks.size(), 1);

    row.setBusy(true);
    QTest::mouseClick(&row, Qt::LeftButton);
    EXPECT_EQ(clicks.size(), 1);
    EXPECT_TRUE(row.findChild<Spinner*>()->isVisible());
    EXPECT_EQ(row.titleColour(), theme().look().action());
    EXPECT_EQ(row.cursor().shape(), Qt::ArrowCursor);

    row.setBusy(false);
    row.setDisabled(true);
    QTest::mouseClick(&row, Qt::LeftButton);
    EXPECT_EQ(clicks.size(), 1);
    EXPECT_NEAR(row.titleColour().alphaF(), 0.4, 0.01);
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(&row, &enter);
    EXPECT_FALSE(row.showsHoverFill());
}

// An action row is a button to the keyboard and to assistive technology:
// a stop of Tab, named by its title (following it), pressed by Space,
// Return and Enter as by a click; neither busy nor disabled takes a press,
// and a disabled row is no stop.
TEST_F(SettingsBlocksTest, AnActionRowIsAButtonTheKeysPress)
{
    SettingsActionRow row(theme(), QStringLiteral("Add Credits"));
    row.resize(400, 56);
    row.show();
    QSignalSpy clicks(&row, &SettingsActionRow::clicked);
    EXPECT_TRUE(DialogKeyboard::isStop(&row));
    QAccessibleInterface* element = QAccessible::queryAccessibleInterface(&row);
    ASSERT_TRUE(element);
    EXPECT_EQ(element->role(), QAccessible::Button);
    EXPECT_EQ(element->text(QAccessible::Name), "Add Credits");
    for (Qt::Key key : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter})
        QTest::keyClick(&row, key);
    EXPECT_EQ(clicks.size(), 3);
    QTest::keyClick(&row, Qt::Key_A);
    QTest::keyClick(&row, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(clicks.size(), 3);
    row.setTitle(QStringLiteral("Opening…"));
    EXPECT_EQ(element->text(QAccessible::Name), "Opening…");

    for (const bool busy : {true, false}) {
        SCOPED_TRACE(busy ? "busy" : "disabled");
        busy ? row.setBusy(true) : row.setDisabled(true);
        // No key reaches it, nor a click, nor a reader's press.
        EXPECT_FALSE(row.isEnabled());
        QTest::mouseClick(&row, Qt::LeftButton);
        if (QAccessibleActionInterface* actions = element->actionInterface())
            actions->doAction(QAccessibleActionInterface::pressAction());
        EXPECT_EQ(clicks.size(), 3);
        EXPECT_TRUE(element->state().disabled);
        EXPECT_FALSE(DialogKeyboard::isStop(&row));
        busy ? row.setBusy(false) : row.setDisabled(false);
    }
    QTest::keyClick(&row, Qt::Key_Space);
    EXPECT_EQ(clicks.size(), 4);
}

TEST_F(SettingsBlocksTest, TheMenuPicksOnlyAnotherEnabledValue)
{
    SettingsMenu menu(theme(), QStringLiteral("Language"),
                      {{QStringLiteral("system"), QStringLiteral("System")},
                       {QStringLiteral("de"), QStringLiteral("Deutsch")},
                       {QStringLiteral("fr"), QStringLiteral("Français")}},
                      QStringLiteral("system"));
    menu.setDisabledValues({QStringLiteral("fr")});
    QSignalSpy picks(&menu, &SettingsMenu::picked);
    EXPECT_EQ(menu.faceText(), "System");
    std::unique_ptr<QMenu> popup(menu.buildMenu(nullptr));
    const QList<QAction*> actions = popup->actions();
    ASSERT_EQ(actions.size(), 3);
    EXPECT_TRUE(actions[0]->isChecked());
    EXPECT_FALSE(actions[2]->isEnabled());
    actions[0]->trigger();
    EXPECT_EQ(picks.size(), 0);
    actions[1]->trigger();
    ASSERT_EQ(picks.size(), 1);
    EXPECT_EQ(picks[0][0].toString(), "de");
    // The menu keeps its value until its owner changes it.
    EXPECT_EQ(menu.value().toString(), "system");

    menu.setShown(QStringLiteral("Changing…"));
    menu.setPending(true);
    EXPECT_EQ(menu.faceText(), "Changing…");
    EXPECT_FALSE(menu.button()->isEnabled());
    EXPECT_EQ(menu.popUp(), nullptr);

    // Unmatched: an empty face, no mark, any entry picks.
    SettingsMenu lost(theme(), QStringLiteral("Zone"), {{1, QStringLiteral("One")}}, 7);
    EXPECT_EQ(lost.faceText(), QString());
    std::unique_ptr<QMenu> lostPopup(lost.buildMenu(nullptr));
    EXPECT_FALSE(lostPopup->actions()[0]->isChecked());
}

TEST_F(SettingsBlocksTest, TheSymbolPickerReportsOtherCells)
{
    SettingsSymbolPicker picker(theme(),
                                {{QStringLiteral("light"), QStringLiteral("sun.max"), QStringLiteral("Light")},
                                 {QStringLiteral("dark"), QStringLiteral("moon"), QStringLiteral("Dark")}},
                                QStringLiteral("light"));
    picker.resize(picker.sizeHint());
    picker.show();
    QSignalSpy picks(&picker, &SettingsSymbolPicker::picked);
    QTest::mouseClick(&picker, Qt::LeftButton, {}, picker.cellRect(0).center());
    EXPECT_EQ(picks.size(), 0);
    QTest::mouseClick(&picker, Qt::LeftButton, {}, picker.cellRect(1).center());
    ASSERT_EQ(picks.size(), 1);
    EXPECT_EQ(picks[0][0].toString(), "dark");
}

// Read as radio buttons under the title: an arrow moves the keyboard with
// the choice, so a screen reader hears the new choice as it is made (what
// Orca says of it is the settings journey's).
TEST_F(SettingsBlocksTest, TheSymbolPickerIsReadAsRadioButtonsFollowingTheArrows)
{
    SettingsSymbolPicker picker(theme(),
                                {{QStringLiteral("light"), QStringLiteral("sun.max"), QStringLiteral("Light")},
                                 {QStringLiteral("dark"), QStringLiteral("moon"), QStringLiteral("Dark")},
                                 {QStringLiteral("system"), QStringLiteral("display"), QStringLiteral("System")}},
                                QStringLiteral("light"));
    picker.setTitle(QStringLiteral("Mode"));
    // As the settings page does: the choice is taken when it is reported.
    QObject::connect(&picker, &SettingsSymbolPicker::picked, &picker,
                     [&picker](const QVariant& value) { picker.setValue(value); });
    picker.resize(picker.sizeHint());
    picker.show();
    QApplication::setActiveWindow(&picker);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&picker));

    QAccessibleInterface* group = QAccessible::queryAccessibleInterface(&picker);
    ASSERT_TRUE(group);
    EXPECT_EQ(group->role(), QAccessible::Grouping);
    EXPECT_EQ(group->text(QAccessible::Name), "Mode");
    ASSERT_EQ(group->childCount(), 3);
    // The checked radio buttons, and the one the keyboard is on.
    auto checked = [&](bool focused) {
        QStringList names;
        for (int i = 0; i < group->childCount(); ++i) {
            QAccessibleInterface* radio = group->child(i);
            EXPECT_EQ(radio->role(), QAccessible::RadioButton);
            if (focused ? radio->state().focused : radio->state().checked)
                names << radio->text(QAccessible::Name);
        }
        return names.join(u',');
    };
    picker.clearFocus();
    EXPECT_EQ(checked(false), "Light");
    EXPECT_EQ(checked(true), "");

    picker.setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(picker.hasFocus());
    EXPECT_EQ(checked(true), "Light") << "Tab lands on the chosen one";
    QTest::keyClick(&picker, Qt::Key_Right);
    EXPECT_EQ(checked(false), "Dark");
    EXPECT_EQ(checked(true), "Dark") << "the keyboard goes with the choice";
    QTest::keyClick(&picker, Qt::Key_Right);
    QTest::keyClick(&picker, Qt::Key_Right);
    EXPECT_EQ(checked(false), "System") << "the arrows stop at the end";

    // A press on a radio button picks it, as a click on its cell does.
    group->child(0)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(picker.value().toString(), "light");
}

TEST_F(SettingsBlocksTest, TheAccountFaceShowsInitialsOrAQuestionMark)
{
    SettingsAccountFace face(theme(), h.service(), h.context->pictures(), 44);
    EXPECT_EQ(face.initialsText(), "?");
    h.service().setAccount(Account{QString(), "zoe.quinn@example.com", std::nullopt, std::nullopt});
    EXPECT_EQ(face.initialsText(), Account({QString(), "zoe.quinn@example.com", std::nullopt, std::nullopt}).initials());
    EXPECT_FALSE(face.initialsText().isEmpty());
    EXPECT_EQ(face.size(), QSize(theme().look().px(44), theme().look().px(44)));
}


// A line's content that outgrows the room beside its name while the line
// keeps its width (a status that turns long) stands under the name, and
// back beside it once short again: no resize tells the line.
TEST_F(SettingsBlocksTest, ContentGrownInPlaceStandsUnderTheNameAndComesBack)
{
    QWidget column;
    auto* layout = new QVBoxLayout(&column);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* line = new SettingsLine(theme(), QStringLiteral("Name"));
    auto* value = new QLabel(QStringLiteral("Short"));
    line->setTrailing(value);
    layout->addWidget(line);
    column.resize(line->sizeHint().width() + 40, 200);
    column.show();
    QApplication::processEvents();
    const int width = line->width();
    ASSERT_FALSE(line->stacked());

    value->setText(QStringLiteral("A value far too long to stand beside its name"));
    QApplication::processEvents();
    ASSERT_EQ(line->width(), width);
    EXPECT_TRUE(line->stacked());
    EXPECT_LE(QRect(value->mapTo(line, QPoint()), value->size()).right(), line->width() - 1);

    value->setText(QStringLiteral("Short"));
    QApplication::processEvents();
    EXPECT_FALSE(line->stacked());
}

} // namespace pelmar::test
