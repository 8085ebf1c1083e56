#include "app/ui/AccessibleList.h"

#include "support/EventLoop.h"

#include <QApplication>
#include <QPushButton>
#include <QWidget>

#include <gtest/gtest.h>


namespace AccessibleListTests {

using namespace pelmar;
using namespace pelmar::test;

// A painted list of fruit, 20 pixels a row, a button listed after the
// first row; "b" holds two parts side by side, the left half and the right.
class FruitList final : public QWidget, public AccessibleRows {
public:
    QStringList fruit{"a", "b", "c"};
    // Rows the list holds but doesn't list (off the screen, say).
    QStringList unlisted;
    QPushButton* button = new QPushButton(QStringLiteral("Add"), this);
    std::optional<Key> focus;
    QStringList pressed;

    FruitList()
    {
        AccessibleList::install();
        resize(100, 200);
        button->setGeometry(0, 180, 100, 20);
    }

    QString listName() const override { return QStringLiteral("Fruit"); }
    QWidget* accessibleSurface() const override { return const_cast<FruitList*>(this); }
    qsizetype accessibleCount() const override { return fruit.size() + 1; }
    Entry accessibleEntry(qsizetype index) const override
    {
        if (index == 1)
            return {{}, button};
        return {fruit[index == 0 ? 0 : index - 1]};
    }
    qsizetype partCount(const QString& row) const override { return row == "b" ? 2 : 0; }
    QString partId(const QString&, qsizetype index) const override { return index == 0 ? "left" : "right"; }
    bool holds(const Key& key) const override
    {
        return (fruit.contains(key.row) || unlisted.contains(key.row)) && (key.part.isEmpty() || (key.row == "b" && (key.part == "left" || key.part == "right")));
    }
    QAccessible::Role elementRole(const Key& key) const override
    {
        return key.part.isEmpty() ? QAccessible::ListItem : QAccessible::Button;
    }
    QString elementText(const Key& key, QAccessible::Text kind) const override
    {
        return kind == QAccessible::Name ? key.row.toUpper() + key.part : QString();
    }
    QRect elementRect(const Key& key) const override
    {
        const QRect row(0, int(fruit.indexOf(key.row)) * 20, 100, 20);
        if (key.part.isEmpty())
            return row;
        return key.part == "left" ? row.adjusted(0, 0, -50, 0) : row.adjusted(50, 0, 0, 0);
    }
    QAccessible::State elementState(const Key& key) const override
    {
        QAccessible::State state;
        state.focusable = true;
        state.focused = focus == key;
        return state;
    }
    QStringList elementActions(const Key& key) const override
    {
        return key.row == "c" ? QStringList() : QStringList{QAccessibleActionInterface::pressAction()};
    }
    void doElementAction(const Key& key, const QString&) override { pressed.append(key.row + key.part); }
    bool readsAsText(const Key& key) const override { return key.row == "a"; }
    std::optional<Key> focusKey() const override { return focus; }
};

// The list is a container of its entries in reading order, each row an
// element known by its row's id: the same element however the rows move,
// its parts under it, and what a point meets found through the rows.
TEST(AccessibleList, ListsRowsAndWidgetsInOrderAndKnowsRowsByTheirIds)
{
    FruitList list;
    list.show();
    drainEvents();
    QAccessibleInterface* own = QAccessible::queryAccessibleInterface(&list);
    ASSERT_TRUE(own);
    EXPECT_EQ(own->role(), QAccessible::List);
    EXPECT_EQ(own->text(QAccessible::Name), "Fruit");
    ASSERT_EQ(own->childCount(), 4);
    QStringList names;
    for (int i = 0; i < own->childCount(); ++i) {
        QAccessibleInterface* child = own->child(i);
        names.append(child->text(QAccessible::Name));
        EXPECT_EQ(child->parent(), own) << i;
        EXPECT_EQ(own->indexOfChild(child), i) << i;
    }
    EXPECT_EQ(names, (QStringList{"A", "Add", "B", "C"}));
    EXPECT_EQ(own->child(1), QAccessible::queryAccessibleInterface(list.button));
    EXPECT_EQ(own->child(0)->role(), QAccessible::ListItem);
    EXPECT_FALSE(own->child(0)->object()) << "a painted row claims an object";

    QAccessibleInterface* b = own->child(2);
    ASSERT_EQ(b->childCount(), 2);
    EXPECT_EQ(b->child(1)->text(QAccessible::Name), "Bright");
    EXPECT_EQ(b->child(1)->role(), QAccessible::Button);
    EXPECT_EQ(b->child(1)->parent(), b);
    EXPECT_EQ(b->indexOfChild(b->child(1)), 1);
    EXPECT_EQ(b->child(0), AccessibleList::elementOf(&list, {"b", "left"}));

    // Places: a row's rectangle on the screen, and what a point meets.
    const QPoint origin = list.mapToGlobal(QPoint(0, 0));
    EXPECT_EQ(b->rect(), QRect(origin + QPoint(0, 20), QSize(100, 20)));
    EXPECT_EQ(own->childAt(origin.x() + 10, origin.y() + 45), own->child(3));
    EXPECT_EQ(own->childAt(origin.x() + 10, origin.y() + 190), own->child(1));
    EXPECT_FALSE(own->childAt(origin.x() + 10, origin.y() + 100));
    EXPECT_EQ(b->childAt(origin.x() + 75, origin.y() + 25), b->child(1));

    // The rows reordered: each keeps its element.
    QAccessibleInterface* a = own->child(0);
    list.fruit = {"c", "b", "a"};
    EXPECT_EQ(own->child(3), a);
    EXPECT_EQ(own->indexOfChild(a), 3);
    EXPECT_EQ(a->rect().top(), origin.y() + 40);
}

// A row gone from the list: its element says it is gone, and is let go
// once the list is read again, but for the keyboard's, which stays.
TEST(AccessibleList, ElementsOfRowsGoneAreInvalidAndLetGoButTheKeyboardsStays)
{
    FruitList list;
    list.show();
    drainEvents();
    QAccessibleInterface* own = QAccessible::queryAccessibleInterface(&list);
    ASSERT_EQ(own->childCount(), 4);
    QAccessibleInterface* c = own->child(3);
    QAccessibleInterface* right = own->child(2)->child(1);
    const QAccessible::Id cId = QAccessible::uniqueId(c);
    const QAccessible::Id rightId = QAccessible::uniqueId(right);
    const QAccessible::Id aId = QAccessible::uniqueId(own->child(0));

    list.fruit = {"a", "b"};
    EXPECT_FALSE(c->isValid());
    EXPECT_TRUE(c->state().invalid);
    EXPECT_TRUE(c->text(QAccessible::Name).isEmpty());
    // The keyboard on a row the list holds but no longer lists.
    list.focus = AccessibleRows::Key{"a", {}};
    list.fruit = {"b"};
    list.unlisted = {"a"};
    EXPECT_EQ(own->childCount(), 2);
    EXPECT_FALSE(QAccessible::accessibleInterface(cId)) << "a gone row's element was kept";
    EXPECT_TRUE(QAccessible::accessibleInterface(rightId)) << "a listed row's part was let go";
    QAccessibleInterface* a = QAccessible::accessibleInterface(aId);
    ASSERT_TRUE(a) << "the keyboard's row was let go";
    EXPECT_TRUE(a->state().focused);
    EXPECT_EQ(a, AccessibleList::elementOf(&list, {"a", {}}));
    // Once the keyboard leaves it, it goes too.
    list.focus.reset();
    list.unlisted.append("x");
    EXPECT_EQ(own->childCount(), 2);
    EXPECT_FALSE(QAccessible::accessibleInterface(aId));
}

// What an element does and says is the list's: its actions (none, no
// action interface), its words as text where the list says so, and it is
// invisible while the list is.
TEST(AccessibleList, ActionsTextAndVisibilityAreTheLists)
{
    FruitList list;
    list.show();
    drainEvents();
    QAccessibleInterface* own = QAccessible::queryAccessibleInterface(&list);
    QAccessibleInterface* a = AccessibleList::elementOf(&list, {"a", {}});
    QAccessibleInterface* right = AccessibleList::elementOf(&list, {"b", "right"});
    QAccessibleInterface* c = AccessibleList::elementOf(&list, {"c", {}});
    ASSERT_TRUE(a && right && c);
    ASSERT_TRUE(right->actionInterface());
    EXPECT_EQ(right->actionInterface()->actionNames(), QStringList{QAccessibleActionInterface::pressAction()});
    right->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    right->actionInterface()->doAction(QAccessibleActionInterface::showMenuAction());
    EXPECT_EQ(list.pressed, QStringList{"bright"}) << "an action the element lacks reached the list";
    EXPECT_FALSE(c->actionInterface());

    ASSERT_TRUE(a->textInterface());
    EXPECT_EQ(a->textInterface()->text(0, -1), "A");
    EXPECT_EQ(a->textInterface()->characterCount(), 1);
    EXPECT_FALSE(c->textInterface());

    EXPECT_FALSE(a->state().invisible);
    list.hide();
    EXPECT_TRUE(a->state().invisible);
    EXPECT_EQ(own->childCount(), 4);
}

} // namespace AccessibleListTests
