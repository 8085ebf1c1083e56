#include "app/composer/FieldTextView.h"
#include "app/ui/AccessibleQuiet.h"

#include "app/ReaderListening.h"
#include "support/EventLoop.h"

#include <QAccessible>
#include <QLabel>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace FieldReaderTests {

using namespace pelmar;

// A handler put over the window's own, as another part of the process
// might, counting what reaches it and passing it on.
QAccessible::UpdateHandler below = nullptr;
int seenOnTop = 0;
void countingHandler(QAccessibleEvent* event)
{
    ++seenOnTop;
    if (below)
        below(event);
}

// Whether the message field's own translation was asked about an event of
// `field`: it keeps what it last told as a part of the field.
bool toldThroughTheField(const FieldTextView& field)
{
    return field.findChild<QObject*>(QStringLiteral("pelmarSpokenSeen"), Qt::FindDirectChildrenOnly) != nullptr;
}

// With a reader listening, as a person opens one chat after another: the
// first pane's message field, a card filled out of view as its chat shows,
// then the next panes' fields. Each field's edits go through the one
// handler, told in its spoken text, and the window goes on answering,
// whichever part asked for the handler first.
TEST(FieldReader, EveryMessageFieldAfterACardFilledOutOfViewIsToldAndTheWindowAnswers)
{
    test::ReaderListening reader;
    ASSERT_TRUE(QAccessible::isActive());

    std::vector<std::unique_ptr<FieldTextView>> fields;
    fields.push_back(std::make_unique<FieldTextView>());
    QWidget card;
    auto* label = new QLabel(&card);
    {
        const AccessibleQuiet::Parts quiet(&card);
        label->setText(QStringLiteral("Filled where no reader looks"));
    }

    for (int made = 0; made < 3; ++made) {
        if (made > 0)
            fields.push_back(std::make_unique<FieldTextView>());
        FieldTextView& field = *fields.back();
        field.setPlainText(QStringLiteral("hello"));
        QAccessibleTextInsertEvent typed(&field, 0, QStringLiteral("hello"));
        QAccessible::updateAccessibility(&typed);
        EXPECT_TRUE(toldThroughTheField(field)) << "field " << made + 1 << " was not told in its spoken text";
        QAccessibleTextCursorEvent moved(&field, 5);
        QAccessible::updateAccessibility(&moved);
    }
    // A card filled again after the fields were made.
    {
        const AccessibleQuiet::Parts quiet(&card);
        label->setText(QStringLiteral("Filled again"));
    }

    bool answered = false;
    QTimer::singleShot(0, [&answered] { answered = true; });
    EXPECT_TRUE(test::waitUntil([&answered] { return answered; }, 5000)) << "the window stopped answering";
}

// A handler another part of the process puts over the window's sees each
// event once, and a field made after it still goes through the window's.
TEST(FieldReader, AHandlerPutOnTopSeesEachEventOnce)
{
    test::ReaderListening reader;
    FieldTextView first;
    below = QAccessible::installUpdateHandler(countingHandler);

    FieldTextView second;
    second.setPlainText(QStringLiteral("hi"));
    seenOnTop = 0;
    QAccessibleTextInsertEvent typed(&second, 0, QStringLiteral("hi"));
    QAccessible::updateAccessibility(&typed);
    EXPECT_EQ(seenOnTop, 1);
    EXPECT_TRUE(toldThroughTheField(second));

    QAccessible::installUpdateHandler(below);
    below = nullptr;
}

} // namespace FieldReaderTests
