#include "app/ui/AccessibleRoles.h"

#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QMainWindow>

#include <gtest/gtest.h>

namespace AccessiblePopupTests {

using namespace pelmar;

bool listedBy(QAccessibleInterface& parent, QObject* object)
{
    for (int index = 0; index < parent.childCount(); ++index)
        if (QAccessibleInterface* child = parent.child(index); child && child->object() == object)
            return true;
    return false;
}

// A picker's popup is read as a part of the window it opens from while it
// shows, both ways (its parent lists it where it says it is), and is no
// window of its own: a reader following the keyboard into its field stays
// in the window it was reading, so the window coming back as the popup
// closes is nothing new to it. Opened from no window, it is the
// application's.
TEST(AccessiblePopup, APickersPopupIsReadInsideTheWindowItOpensFrom)
{
    AccessibleRoles::install();
    QMainWindow window;
    window.setCentralWidget(new QLineEdit);
    window.show();
    QWidget popup(&window, Qt::Popup);
    AccessibleRoles::markPopupWindow(&popup);
    auto* field = new QLineEdit(&popup);
    popup.show();

    QAccessibleInterface* frame = QAccessible::queryAccessibleInterface(&window);
    QAccessibleInterface* read = QAccessible::queryAccessibleInterface(&popup);
    QAccessibleInterface* app = QAccessible::queryAccessibleInterface(qApp);
    ASSERT_TRUE(frame && read && app);
    EXPECT_EQ(frame->role(), QAccessible::Window);
    EXPECT_NE(read->role(), QAccessible::Window);
    ASSERT_TRUE(read->parent());
    EXPECT_EQ(read->parent()->object(), &window);
    const int at = frame->indexOfChild(read);
    ASSERT_GE(at, 0);
    ASSERT_TRUE(frame->child(at));
    EXPECT_EQ(frame->child(at)->object(), &popup);
    EXPECT_FALSE(listedBy(*app, &popup));
    // The field's way up ends in the window, as a reader walks it.
    QAccessibleInterface* up = QAccessible::queryAccessibleInterface(field);
    while (up && up->object() != &window && up->object() != qApp)
        up = up->parent();
    ASSERT_TRUE(up);
    EXPECT_EQ(up->object(), &window);

    popup.hide();
    EXPECT_EQ(frame->indexOfChild(read), -1);
    EXPECT_FALSE(listedBy(*frame, &popup));

    QWidget lone(nullptr, Qt::Popup);
    AccessibleRoles::markPopupWindow(&lone);
    lone.show();
    QAccessibleInterface* loneRead = QAccessible::queryAccessibleInterface(&lone);
    ASSERT_TRUE(loneRead && loneRead->parent());
    EXPECT_EQ(loneRead->parent()->object(), qApp);
    EXPECT_TRUE(listedBy(*app, &lone));
}

} // namespace AccessiblePopupTests
