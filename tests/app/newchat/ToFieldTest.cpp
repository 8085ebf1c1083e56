#include "app/newchat/private/ToField.h"

#include "support/EventLoop.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QTest>

#include <gtest/gtest.h>

namespace ToFieldTests {

using namespace pelmar;
using Command = ToField::Command;
using Kind = Command::Kind;

namespace {

// A field in its own active window, recording what it reports.
struct ToFieldFixture : ::testing::Test {
    QWidget window;
    ToField* field = new ToField(&window);
    QStringList changes;
    QList<Command> commands;
    bool answer = true;

    void SetUp() override
    {
        field->changed = [this](const QString& text) { changes.append(text); };
        field->command = [this](const Command& command) {
            commands.append(command);
            return answer;
        };
        window.resize(300, 40);
        field->setGeometry(0, 0, 200, 20);
        window.show();
        QApplication::setActiveWindow(&window);
        field->setFocus();
        test::drainEvents();
    }

    static void compose(QWidget* target, const QString& preedit, const QString& commit = {})
    {
        QInputMethodEvent event(preedit, {});
        event.setCommitString(commit);
        QApplication::sendEvent(target, &event);
    }
};

} // namespace

TEST_F(ToFieldFixture, ACommaConfirmsLikeTabAndNeverStays)
{
    QTest::keyClicks(field, "name,");
    ASSERT_FALSE(changes.isEmpty());
    EXPECT_EQ(changes.last(), "name");
    EXPECT_EQ(commands, QList<Command>{Command::of(Kind::tab)});
    EXPECT_EQ(field->text(), "name");
}

TEST_F(ToFieldFixture, WhileAnInputMethodComposesCommasStayAndModelTextWaits)
{
    compose(field, "ni", "ab,");
    EXPECT_EQ(field->text(), "ab,");
    EXPECT_EQ(changes.last(), "ab,");
    EXPECT_TRUE(commands.isEmpty());
    EXPECT_TRUE(field->composing());

    field->setModelText("zz");
    EXPECT_EQ(field->text(), "ab,") << "left alone while composing";
    compose(field, QString(), QString());
    EXPECT_FALSE(field->composing());
    EXPECT_EQ(field->text(), "zz");
}

TEST_F(ToFieldFixture, KeysBecomeCommandsAndAFalseAnswerLeavesTheKeyToTheField)
{
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        std::optional<Command> sent;
    } cases[] = {
        {Qt::Key_Up, Qt::NoModifier, Command::of(Kind::up)},
        {Qt::Key_Down, Qt::NoModifier, Command::of(Kind::down)},
        {Qt::Key_Tab, Qt::NoModifier, Command::of(Kind::tab)},
        {Qt::Key_Backspace, Qt::NoModifier, Command::of(Kind::backspace)},
        {Qt::Key_Return, Qt::NoModifier, Command::of(Kind::enter)},
        {Qt::Key_Enter, Qt::KeypadModifier, Command::of(Kind::enter)},
        {Qt::Key_Escape, Qt::NoModifier, Command::of(Kind::escape)},
        {Qt::Key_3, Qt::ControlModifier, Command::shortcut(3)},
        {Qt::Key_9, Qt::ControlModifier, Command::shortcut(9)},
        {Qt::Key_3, Qt::ControlModifier | Qt::ShiftModifier, std::nullopt},
        {Qt::Key_0, Qt::ControlModifier, std::nullopt},
        {Qt::Key_3, Qt::ControlModifier | Qt::AltModifier, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.key));
        commands.clear();
        QTest::keyClick(field, c.key, c.modifiers);
        if (c.sent)
            EXPECT_EQ(commands, QList<Command>{*c.sent});
        else
            EXPECT_TRUE(commands.isEmpty());
    }
    EXPECT_TRUE(field->hasFocus()) << "Tab was taken, so the focus stayed";

    field->setText("abc");
    QTest::keyClick(field, Qt::Key_Backspace);
    EXPECT_EQ(field->text(), "abc") << "a used Backspace deletes nothing";
    answer = false;
    QTest::keyClick(field, Qt::Key_Backspace);
    EXPECT_EQ(field->text(), "ab");

    // Not being edited: Ctrl+3 is not the field's.
    field->clearFocus();
    commands.clear();
    QTest::keyClick(field, Qt::Key_3, Qt::ControlModifier);
    EXPECT_TRUE(commands.isEmpty());
}

TEST_F(ToFieldFixture, TakesTheKeyboardOnEveryNewCounterWithTheCaretAtTheEnd)
{
    EXPECT_EQ(field->sizeHint(), QSize(120, 20));
    EXPECT_EQ(field->accessibleName(), "Search or create Agents");
    field->setPlaceholder("");
    EXPECT_EQ(field->accessibleName(), "Search or create Agents");

    auto* other = new QLineEdit(&window);
    other->setGeometry(0, 20, 100, 20);
    other->show();
    field->setText("Ada Lovelace");
    field->setCursorPosition(0);
    other->setFocus();
    test::drainEvents();
    field->setFocusCounter(0);
    test::drainEvents();
    EXPECT_TRUE(field->hasFocus()) << "the first counter always asks";
    EXPECT_EQ(field->cursorPosition(), 12);

    other->setFocus();
    field->setFocusCounter(0);
    test::drainEvents();
    EXPECT_FALSE(field->hasFocus()) << "the same counter asks nothing";
    field->setFocusCounter(1);
    test::drainEvents();
    EXPECT_TRUE(field->hasFocus());
}

} // namespace ToFieldTests
