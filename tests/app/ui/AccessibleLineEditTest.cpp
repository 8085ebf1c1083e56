#include "app/ui/AccessibleRoles.h"

#include <QAccessible>
#include <QApplication>
#include <QLineEdit>

#include <gtest/gtest.h>

namespace AccessibleLineEditTests {

using namespace pelmar;

// A field of the window's own, as the routine's name and the profile's are.
class OwnField final : public QLineEdit {
public:
    using QLineEdit::QLineEdit;
};

// The text read the way Orca reads a line: run by run of attributes from
// the first offset, each run from its start to its end.
QString readByRuns(QAccessibleTextInterface& text)
{
    QString read;
    int offset = 0;
    for (int guard = 0; offset < text.characterCount() && guard < 1000; ++guard) {
        int start = -1;
        int end = -1;
        text.attributes(offset, &start, &end);
        read += text.text(std::max(start, offset), end);
        offset = std::max(end, offset + 1);
    }
    return read;
}

// Every one-line field is one run of attributes over its whole text, so
// that a reader reading it by runs hears it whole, selected or not; its
// selection, caret and edits are the field's own.
TEST(AccessibleLineEdit, AFieldIsReadWholeByRunsAndItsSelectionIsTheFieldsOwn)
{
    AccessibleRoles::install();
    QWidget host;
    QLineEdit plain(&host);
    OwnField own(&host);
    for (QLineEdit* field : {&plain, static_cast<QLineEdit*>(&own)}) {
        SCOPED_TRACE(field->metaObject()->className());
        field->setText(QStringLiteral("Bookkeeper"));
        field->selectAll();
        QAccessibleInterface* read = QAccessible::queryAccessibleInterface(field);
        ASSERT_TRUE(read);
        EXPECT_EQ(read->role(), QAccessible::EditableText);
        EXPECT_TRUE(read->state().editable);
        QAccessibleTextInterface* text = read->textInterface();
        ASSERT_TRUE(text);
        EXPECT_EQ(readByRuns(*text), "Bookkeeper");
        for (int offset : {0, 5, 9, 10}) {
            int start = -1;
            int end = -1;
            text->attributes(offset, &start, &end);
            EXPECT_EQ(std::pair(start, end), std::pair(0, 10)) << offset;
        }
        ASSERT_EQ(text->selectionCount(), 1);
        int start = -1;
        int end = -1;
        text->selection(0, &start, &end);
        EXPECT_EQ(text->text(start, end), "Bookkeeper");
        EXPECT_EQ(text->cursorPosition(), 10);

        read->editableTextInterface()->replaceText(4, 10, QStringLiteral("ing"));
        EXPECT_EQ(field->text(), "Booking");
        EXPECT_EQ(readByRuns(*text), "Booking");
        field->clear();
        field->setPlaceholderText(QStringLiteral("Bob"));
        EXPECT_EQ(read->text(QAccessible::Description), "Bob");
    }
}

// A password is read as stars and never by words.
TEST(AccessibleLineEdit, APasswordIsNotReadOut)
{
    AccessibleRoles::install();
    QLineEdit field;
    field.setEchoMode(QLineEdit::Password);
    field.setText(QStringLiteral("hunter2"));
    QAccessibleInterface* read = QAccessible::queryAccessibleInterface(&field);
    ASSERT_TRUE(read);
    EXPECT_TRUE(read->state().passwordEdit);
    QAccessibleTextInterface* text = read->textInterface();
    ASSERT_TRUE(text);
    EXPECT_EQ(text->text(0, text->characterCount()), "*******");
    EXPECT_EQ(read->text(QAccessible::Value), "*******");
    int start = 0;
    int end = 0;
    EXPECT_TRUE(text->textAtOffset(2, QAccessible::WordBoundary, &start, &end).isEmpty());
}

} // namespace AccessibleLineEditTests
