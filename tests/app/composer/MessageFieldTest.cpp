#include "app/composer/MessageField.h"

#include "app/composer/private/FieldAccessible.h"
#include "app/composer/private/FieldChips.h"
#include "app/composer/private/FieldTextEvents.h"
#include "app/composer/FieldTextView.h"
#include "core/base/Clock.h"

#include "support/EventLoop.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QMenu>
#include <QMimeData>
#include <QTest>
#include <QTextDocument>
#include <QTextLayout>
#include <QTextBlock>
#include <QScreen>
#include <QScopeGuard>
#include <QScrollBar>
#include <QAbstractTextDocumentLayout>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>

namespace MessageFieldTests {

using namespace pelmar;
using namespace std::chrono_literals;
using Chip = ComposerChip;

namespace {

Chip messageFieldMention(qsizetype start, const QString& label)
{
    return Chip{start, {Chip::Mention{"id-" + label, label}}};
}

struct MessageFieldFixture : ::testing::Test {
    QWidget window;
    MessageField* field = nullptr;
    QList<std::optional<PickRequest>> triggers;
    QList<ListKey> keys;
    bool listTakes = false;
    bool escapeTakes = false;
    int sends = 0;
    int escapes = 0;
    QList<QList<IncomingFile>> files;
    QString text;
    QList<Chip> chips;

    void SetUp() override
    {
        auto* layout = new QVBoxLayout(&window);
        field = new MessageField(Look::make(false), nullptr);
        layout->addWidget(field);
        field->onTrigger = [this](const std::optional<PickRequest>& r) { triggers.append(r); };
        field->onListKey = [this](ListKey k) {
            keys.append(k);
            return listTakes;
        };
        field->onSend = [this] { ++sends; };
        field->onEscape = [this] {
            ++escapes;
            return escapeTakes;
        };
        field->onFiles = [this](const QList<IncomingFile>& f) { files.append(f); };
        QObject::connect(field, &MessageField::edited, [this](const QString& t, const QList<Chip>& c) {
            text = t;
            chips = c;
        });
        window.resize(400, 200);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        field->setFocus();
        QApplication::setActiveWindow(&window);
        test::drainEvents();
    }
    void type(const QString& s) { QTest::keyClicks(field, s); }
    std::optional<PickRequest> trigger() const { return triggers.isEmpty() ? std::nullopt : triggers.last(); }
};

} // namespace

TEST_F(MessageFieldFixture, TypingReadsBackAndFindsTheTriggerBeforeTheCaret)
{
    type("hello @an");
    EXPECT_EQ(text, "hello @an");
    ASSERT_TRUE(trigger());
    EXPECT_EQ(trigger()->kind, PickRequest::Kind::Mention);
    EXPECT_EQ(trigger()->query, "an");
    EXPECT_EQ(trigger()->range, (PickRange{6, 3}));
    // A selection ends the trigger.
    QTest::keyClick(field, Qt::Key_Left, Qt::ShiftModifier);
    EXPECT_FALSE(trigger());
    // ":sm" after a space is an emoji query starting at the colon.
    field->setContent({}, {});
    test::drainEvents();
    type("ok :sm");
    ASSERT_TRUE(trigger());
    EXPECT_EQ(trigger()->kind, PickRequest::Kind::Emoji);
    EXPECT_EQ(trigger()->range, (PickRange{3, 3}));
}

TEST_F(MessageFieldFixture, APreeditKeepsKeysAndTriggersForTheInputMethod)
{
    type("@a");
    QInputMethodEvent preedit("b", {});
    QApplication::sendEvent(field, &preedit);
    EXPECT_TRUE(field->composing());
    EXPECT_FALSE(trigger());
    QTest::keyClick(field, Qt::Key_Return);
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_EQ(sends, 0);
    EXPECT_EQ(escapes, 0);
    EXPECT_TRUE(keys.isEmpty());
    // Sending commits what was composed first.
    field->finishComposing();
    EXPECT_FALSE(field->composing());
    EXPECT_EQ(text, "@ab");
}

TEST_F(MessageFieldFixture, ReturnTabArrowsAndEscapeGoToTheListFirst)
{
    type("x");
    listTakes = true;
    QTest::keyClick(field, Qt::Key_Return);
    QTest::keyClick(field, Qt::Key_Tab);
    QTest::keyClick(field, Qt::Key_Up);
    QTest::keyClick(field, Qt::Key_Down);
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_EQ(keys, (QList<ListKey>{ListKey::Choose, ListKey::Choose, ListKey::Up, ListKey::Down, ListKey::Close}));
    EXPECT_EQ(sends, 0);
    EXPECT_EQ(escapes, 0);
    listTakes = false;
    keys.clear();
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(sends, 1);
    // Shift+Return breaks the line even with a list open, and asks nothing.
    listTakes = true;
    QTest::keyClick(field, Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(text, "x\n");
    listTakes = false;
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_EQ(escapes, 1);
    // Without a list, Tab is a tab.
    QTest::keyClick(field, Qt::Key_Tab);
    EXPECT_EQ(text, "x\n\t");
}

// Shift+F10 opens the field's own context menu, a popup menu a screen
// reader reads with its items.
TEST_F(MessageFieldFixture, ShiftF10OpensTheContextMenu)
{
    type("hello");
    QTest::keyClick(field, Qt::Key_F10, Qt::ShiftModifier);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_TRUE(menu);
    QAccessibleInterface* read = QAccessible::queryAccessibleInterface(menu);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->role(), QAccessible::PopupMenu);
    QStringList items;
    for (int i = 0; i < read->childCount(); ++i)
        items << read->child(i)->text(QAccessible::Name);
    EXPECT_TRUE(std::any_of(items.begin(), items.end(), [](const QString& name) { return name.startsWith(u"Select All"); }))
        << items.join(u", ").toStdString();
    menu->close();
    test::drainEvents();
    EXPECT_EQ(field->toPlainText(), "hello");
}

TEST_F(MessageFieldFixture, HeightGrowsTwentyPointsALineAndUndoStopsAtAChangeFromOutside)
{
    EXPECT_EQ(field->fieldHeight(), 20);
    field->setContent("a\nb\nc", {});
    EXPECT_EQ(field->fieldHeight(), 60);
    field->setContent("a", {});
    EXPECT_EQ(field->fieldHeight(), 20);
    type("bc");
    EXPECT_TRUE(field->document()->isUndoAvailable());
    // After a send the field is emptied from outside: nothing to undo.
    field->setContent({}, {});
    EXPECT_FALSE(field->document()->isUndoAvailable());
    EXPECT_EQ(field->toPlainText(), "");
}

// Records the regions a widget is asked to paint.
struct PaintedRegions : QObject {
    QRegion painted;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            painted += static_cast<QPaintEvent*>(event)->region();
        return false;
    }
};

TEST_F(MessageFieldFixture, AKeyRepaintsTheLinesItChangesAndTheWindowShowsWhatAWholePaintShows)
{
    // A steady caret, so the window and a whole paint draw it alike.
    const int flash = QApplication::cursorFlashTime();
    QApplication::setCursorFlashTime(0);
    const auto restore = qScopeGuard([flash] { QApplication::setCursorFlashTime(flash); });
    window.resize(260, 200);
    type("Three lines of words that wrap in a narrow field, typed as a person types them");
    test::drainEvents();
    const int lines = int(std::lround(field->fieldHeight() / MessageField::lineHeight));
    ASSERT_GE(lines, 3);
    PaintedRegions regions;
    field->viewport()->installEventFilter(&regions);
    const auto windowPixels = [&] {
        return QGuiApplication::primaryScreen()->grabWindow(window.winId()).toImage().convertToFormat(
            QImage::Format_RGB32);
    };
    const auto wholePaint = [&] { return window.grab().toImage().convertToFormat(QImage::Format_RGB32); };
    struct Step {
        const char* what;
        std::function<void()> keys;
        // At most this many lines repainted; 0 when the step may repaint all.
        int mostLines;
    };
    const auto press = [this](Qt::Key key, int times = 1) {
        for (int i = 0; i < times; ++i)
            QTest::keyClick(field, key);
    };
    const Step steps[] = {
        {"a letter at the end", [&] { type("s"); }, 2},
        {"a backspace at the end", [&] { press(Qt::Key_Backspace); }, 2},
        {"a letter at the start",
         [&] {
             QTest::keyClick(field, Qt::Key_Home, Qt::ControlModifier);
             type("A");
         },
         0},
        {"a delete in the first line", [&] { press(Qt::Key_Delete); }, 0},
        {"words that need one more line",
         [&] {
             QTest::keyClick(field, Qt::Key_End, Qt::ControlModifier);
             type(" and then some longer words");
         },
         0},
        {"backspaces that take the line away", [&] { press(Qt::Key_Backspace, 27); }, 0},
        {"the caret to the end", [&] { QTest::keyClick(field, Qt::Key_End, Qt::ControlModifier); }, 0},
        {"a letter at the end of the edited draft", [&] { type("!"); }, 2},
        {"words enough to scroll the field",
         [&] { type(QStringLiteral(" and so on").repeated(40)); },
         0},
        {"a letter at the end of the scrolled draft", [&] { type("x"); }, 2},
        {"a letter in the middle of it",
         [&] {
             press(Qt::Key_Up, 3);
             type("y");
         },
         0},
    };
    bool scrolled = false;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        test::drainEvents();
        regions.painted = {};
        step.keys();
        test::drainEvents();
        // Before the whole paint, which paints every widget again.
        const QRegion painted = regions.painted;
        const QImage shown = windowPixels();
        const QImage whole = wholePaint();
        scrolled = scrolled || field->verticalScrollBar()->value() > 0;
        ASSERT_EQ(shown.size(), whole.size());
        EXPECT_TRUE(shown == whole);
        if (step.mostLines > 0) {
            EXPECT_FALSE(painted.isEmpty());
            EXPECT_LE(painted.boundingRect().height(), step.mostLines * MessageField::lineHeight)
                << "of a field " << lines << " lines high";
        }
    }
    EXPECT_TRUE(scrolled) << "the draft never scrolled the field";
}

TEST_F(MessageFieldFixture, CopiesChipsAsTokensAndLeavesCtrlShiftVAlone)
{
    field->setContent("x @Ana y", {messageFieldMention(2, "Ana")});
    field->selectAll();
    QKeyEvent copy(QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier, "c");
    EXPECT_TRUE(field->handleKeyEquivalent(copy));
    EXPECT_EQ(QApplication::clipboard()->text(), "x @Ana y");
    QKeyEvent shifted(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier, "V");
    EXPECT_FALSE(field->handleKeyEquivalent(shifted));
    QKeyEvent cut(QEvent::KeyPress, Qt::Key_X, Qt::ControlModifier, "x");
    QTextCursor none = field->textCursor();
    none.clearSelection();
    field->setTextCursor(none);
    EXPECT_TRUE(field->handleKeyEquivalent(cut));
    EXPECT_EQ(text, "");
    EXPECT_EQ(field->shown().text, "x @Ana y");
}

TEST_F(MessageFieldFixture, PastesPlainTextOrHandsOnPictures)
{
    auto* html = new QMimeData;
    html->setHtml("<b>bold</b>");
    html->setText("bold");
    QApplication::clipboard()->setMimeData(html);
    QKeyEvent paste(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier, "v");
    EXPECT_TRUE(field->handleKeyEquivalent(paste));
    EXPECT_EQ(text, "bold");
    EXPECT_FALSE(field->document()->toHtml().contains("font-weight:700"));
    auto* picture = new QMimeData;
    picture->setData("image/png", "PNGBYTES");
    QApplication::clipboard()->setMimeData(picture);
    EXPECT_TRUE(field->handleKeyEquivalent(paste));
    ASSERT_EQ(files.size(), 1);
    EXPECT_EQ(files.first(), QList<IncomingFile>{IncomingFile::fromData("image.png", "PNGBYTES")});
    EXPECT_EQ(text, "bold");
}

TEST_F(MessageFieldFixture, OnlyFieldIsNoneWithTwoVisibleFields)
{
    EXPECT_EQ(FieldTextView::onlyField(&window), field);
    auto* second = new MessageField(Look::make(false), nullptr);
    window.layout()->addWidget(second);
    test::drainEvents();
    EXPECT_EQ(FieldTextView::onlyField(&window), nullptr);
    second->setReadOnly(true);
    EXPECT_EQ(FieldTextView::onlyField(&window), field);
}

TEST_F(MessageFieldFixture, DictatedWordsTakeASpaceOnlyAfterALetter)
{
    struct Case {
        QString before;
        QString words;
        QString after;
    };
    for (const Case& c : QList<Case>{{"", "hi", "hi"},
                                     {"ok", "hi", "ok hi"},
                                     {"ok ", "hi", "ok hi"},
                                     {"ok\n", "hi", "ok\nhi"},
                                     {"ok", " hi", "ok hi"}}) {
        field->setContent(c.before, {});
        field->insertWords(c.words);
        EXPECT_EQ(text, c.after) << c.before.toStdString();
    }
}

TEST_F(MessageFieldFixture, ClearAfterSendLeavesTypingBetweenItsChecksAlone)
{
    VirtualTime time;
    FieldHandle handle;
    handle.setView(field);
    field->setContent("Hello", {});
    handle.clearAfterSend("Hello", time);
    time.advance(60ms);
    test::drainEvents();
    EXPECT_EQ(field->toPlainText(), "");
    type("Hell");
    time.advance(400ms);
    test::drainEvents();
    EXPECT_EQ(field->toPlainText(), "Hell");
}

TEST_F(MessageFieldFixture, ChoosingAChipReplacesTheTriggerAsAnEdit)
{
    type("hi @an");
    field->insertChip({Chip::Mention{"a1", "Ana"}}, trigger()->range);
    EXPECT_EQ(text, "hi @Ana ");
    EXPECT_EQ(chips, (QList<Chip>{Chip{3, {Chip::Mention{"a1", "Ana"}}}}));
    field->undo();
    EXPECT_EQ(text, "hi @an");
}

TEST_F(MessageFieldFixture, AScreenReaderHearsEachChipAsItsTitleAndEditsAroundIt)
{
    // "Hi @Ada and #42" over two lines: the document holds one character
    // per chip.
    const Chip pullRequest{12, {Chip::PullRequest{42, QStringLiteral("Fix login"), std::nullopt}}};
    field->setContent("Hi @Ada and #42\nok", {messageFieldMention(3, "Ada"), pullRequest});
    ASSERT_EQ(field->toPlainText().count(QChar(0xFFFC)), 2);
    QAccessibleInterface* element = QAccessible::queryAccessibleInterface(field);
    ASSERT_TRUE(element);
    QAccessibleTextInterface* words = element->textInterface();
    ASSERT_TRUE(words);
    EXPECT_EQ(element->role(), QAccessible::EditableText);
    EXPECT_TRUE(element->state().editable);
    EXPECT_EQ(words->text(0, -1), "Hi Ada and #42\nok");
    EXPECT_EQ(words->characterCount(), 17);
    EXPECT_EQ(element->text(QAccessible::Value), "Hi Ada and #42\nok");
    EXPECT_EQ(words->text(3, 6), "Ada");
    // Moving by character, a chip is read whole; other characters alone.
    int from = -1, to = -1;
    EXPECT_EQ(words->textAtOffset(4, QAccessible::CharBoundary, &from, &to), "Ada");
    EXPECT_EQ(std::pair(from, to), std::pair(3, 6));
    EXPECT_EQ(words->textAtOffset(6, QAccessible::CharBoundary, &from, &to), " ");
    EXPECT_EQ(words->textAtOffset(12, QAccessible::CharBoundary, &from, &to), "#42");

    // The caret and the selection are told in the spoken text.
    QTextCursor cursor = field->textCursor();
    cursor.setPosition(4); // after the mention's one character
    field->setTextCursor(cursor);
    EXPECT_EQ(words->cursorPosition(), 6);
    // An offset inside a title stands for the chip's start; a selection
    // over part of a title takes the whole chip.
    words->setCursorPosition(5);
    EXPECT_EQ(field->textCursor().position(), 3);
    words->setSelection(0, 4, 5);
    EXPECT_EQ(FieldChips::readField(*field->document(), field->textCursor().selectionStart(),
                                    field->textCursor().selectionEnd())
                  .text,
              "@Ada");
    int start = -1, end = -1;
    words->selection(0, &start, &end);
    EXPECT_EQ(std::pair(start, end), std::pair(3, 6));
    EXPECT_EQ(words->selectionCount(), 1);

    // Words inserted after the pull request stay plain; the chips stay.
    QAccessibleEditableTextInterface* editing = element->editableTextInterface();
    ASSERT_TRUE(editing);
    editing->insertText(14, QStringLiteral("!"));
    EXPECT_EQ(text, "Hi @Ada and #42!\nok");
    ASSERT_EQ(chips.size(), 2);
    EXPECT_EQ(chips[1].start, 12);
    EXPECT_EQ(words->text(0, -1), "Hi Ada and #42!\nok");
    // Deleting a part of a title deletes the chip with its title.
    editing->deleteText(4, 5);
    EXPECT_EQ(text, "Hi  and #42!\nok");
    EXPECT_EQ(chips.size(), 1);

    // Every character has a box on screen, the chip as wide as its pill.
    const QRect chipBox = words->characterRect(10);
    EXPECT_TRUE(field->viewport()->rect().translated(field->viewport()->mapToGlobal(QPoint())).intersects(chipBox));
    EXPECT_GT(chipBox.width(), 8);
    EXPECT_EQ(words->offsetAtPoint(chipBox.topLeft() + QPoint(1, chipBox.height() / 2)), 8);
}

// What the field tells a screen reader as it changes is in its spoken
// text: the caret after a chip stands past the chip's title, and a chip
// typed in or deleted is heard as its title at the title's offset, never
// as an object character.
namespace {
QList<std::tuple<QAccessible::Event, int, QString, QString>>* heardEvents = nullptr;
void hearFieldEvents(QAccessibleEvent* event)
{
    if (!heardEvents || !qobject_cast<FieldTextView*>(event->object()))
        return;
    switch (event->type()) {
    case QAccessible::TextCaretMoved:
        heardEvents->append({event->type(), static_cast<QAccessibleTextCursorEvent*>(event)->cursorPosition(), {}, {}});
        break;
    case QAccessible::TextInserted: {
        auto* inserted = static_cast<QAccessibleTextInsertEvent*>(event);
        heardEvents->append({event->type(), inserted->changePosition(), inserted->textInserted(), {}});
        break;
    }
    case QAccessible::TextRemoved: {
        auto* removed = static_cast<QAccessibleTextRemoveEvent*>(event);
        heardEvents->append({event->type(), removed->changePosition(), {}, removed->textRemoved()});
        break;
    }
    case QAccessible::TextUpdated: {
        auto* updated = static_cast<QAccessibleTextUpdateEvent*>(event);
        heardEvents->append(
            {event->type(), updated->changePosition(), updated->textInserted(), updated->textRemoved()});
        break;
    }
    default:
        break;
    }
}
} // namespace

// A chip's capsule, 20 points high, reaches the field font's descent and
// a point and a half under the text's baseline, and shows whole in a one
// line field.
// The field draws its own placeholder from a kept layout: to the pixel as
// QTextEdit draws one, on a line or wrapped at words when it needs more.
TEST_F(MessageFieldFixture, ThePlaceholderLooksAsQtDrawsIt)
{
    field->clearFocus();
    const auto shot = [&] {
        field->viewport()->repaint();
        return field->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    };
    for (const QString& words : {QStringLiteral("Message Ana"),
                                 QStringLiteral("Add a message, or hit send. ").repeated(4)}) {
        field->setPlaceholder(QString());
        field->setPlaceholderText(words);
        const QImage qt = shot();
        field->setPlaceholderText(QString());
        field->setPlaceholder(words);
        EXPECT_EQ(field->placeholder(), words);
        EXPECT_EQ(shot(), qt) << words.toStdString();
        field->setPlaceholder(QString());
        EXPECT_NE(shot(), qt) << "no placeholder drawn at all";
    }
    field->setPlaceholder(QStringLiteral("Message Ana"));
    type(QStringLiteral("Hi"));
    const QImage typed = shot();
    field->setPlaceholder(QString());
    EXPECT_EQ(shot(), typed) << "a placeholder drawn over the text";

    // Emptied by keys, the field shows the placeholder as a whole paint
    // does.
    const QString wrapped = QStringLiteral("Add a message, or hit send. ").repeated(4);
    field->setPlaceholder(wrapped);
    field->setFocus();
    const int flash = QApplication::cursorFlashTime();
    QApplication::setCursorFlashTime(0);
    const auto restore = qScopeGuard([flash] { QApplication::setCursorFlashTime(flash); });
    type(QStringLiteral("x"));
    test::drainEvents();
    QTest::keyClick(field, Qt::Key_Backspace);
    test::drainEvents();
    const QImage onScreen = QGuiApplication::primaryScreen()->grabWindow(window.winId()).toImage();
    const QImage whole = window.grab().toImage();
    EXPECT_EQ(onScreen.convertToFormat(QImage::Format_RGB32), whole.convertToFormat(QImage::Format_RGB32))
        << "the placeholder's second line not painted";
}

TEST_F(MessageFieldFixture, AChipSitsOnTheBaselineAndShowsWhole)
{
    field->setContent("Hi @Ana x", {messageFieldMention(3, "Ana")});
    test::drainEvents();
    const QTextBlock block = field->document()->firstBlock();
    const QTextLine line = block.layout()->lineAt(0);
    const qreal blockTop = field->document()->documentLayout()->blockBoundingRect(block).top();
    const int baseline = qRound(blockTop + line.y() + line.ascent()) - field->verticalScrollBar()->value();
    QTextCursor at(field->document());
    at.setPosition(3);
    const QRect before = field->cursorRect(at);
    at.setPosition(4);
    const int column = (before.left() + field->cursorRect(at).left()) / 2;

    const QImage shot = field->viewport()->grab().toImage();
    const QColor ground = shot.pixelColor(shot.width() - 2, baseline);
    int top = -1;
    int bottom = -1;
    for (int y = 0; y < shot.height(); ++y) {
        if (shot.pixelColor(column, y) != ground) {
            top = top < 0 ? y : top;
            bottom = y;
        }
    }
    ASSERT_GE(top, 0) << "no chip painted";
    const qreal below = QFontMetricsF(field->document()->defaultFont()).descent() + 1.5;
    EXPECT_NEAR(bottom + 1 - baseline, below, 1.0) << "capsule bottom against the baseline";
    EXPECT_NEAR(bottom + 1 - top, 20, 1.0) << "capsule height";
    EXPECT_LT(bottom, shot.height() - 1) << "the capsule's bottom is cut";
}

TEST_F(MessageFieldFixture, CaretMovesAndEditsAreToldWithTheChipsTitles)
{
    QList<std::tuple<QAccessible::Event, int, QString, QString>> heard;
    heardEvents = &heard;
    auto tell = [](QAccessibleEvent& event) {
        const std::unique_ptr<QAccessibleEvent> told = FieldTextEvents::told(&event);
        ASSERT_TRUE(told);
        hearFieldEvents(told.get());
    };
    field->setContent("Hi @Ada x", {messageFieldMention(3, "Ada")});
    const QString object(QChar(0xFFFC));

    // What the text control tells, in the document's positions (the
    // offscreen platform has no bridge to make it tell them itself), as the
    // field's handler passes it on.
    QAccessibleTextCursorEvent moved(field, 4);
    tell(moved);
    ASSERT_EQ(heard.size(), 1);
    EXPECT_EQ(std::get<0>(heard.last()), QAccessible::TextCaretMoved);
    EXPECT_EQ(std::get<1>(heard.last()), 6) << "the caret after the chip was told at a document offset";

    // The chip deleted: heard as its title, where the title was.
    QTextCursor cursor(field->document());
    cursor.setPosition(3);
    cursor.setPosition(4, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    QAccessibleTextRemoveEvent removed(field, 3, QStringLiteral(" "));
    tell(removed);
    ASSERT_EQ(heard.size(), 2);
    EXPECT_EQ(std::get<0>(heard.last()), QAccessible::TextRemoved);
    EXPECT_EQ(std::get<1>(heard.last()), 3);
    EXPECT_EQ(std::get<3>(heard.last()), "Ada");

    // A chip put in: its title, at its offset; the words after it move on.
    field->insertChip({Chip::Mention{"id-Bo", "Bo"}}, {3, 3});
    QAccessibleTextInsertEvent inserted(field, 3, object);
    tell(inserted);
    ASSERT_EQ(heard.size(), 3);
    EXPECT_EQ(std::get<1>(heard.last()), 3);
    EXPECT_EQ(std::get<2>(heard.last()), "Bo");
    // Words typed over words before the chip: what the document holds now.
    QTextCursor words(field->document());
    words.setPosition(0);
    words.setPosition(2, QTextCursor::KeepAnchor);
    words.insertText(QStringLiteral("Yo"));
    QAccessibleTextUpdateEvent replaced(field, 0, QStringLiteral("Hi"), QStringLiteral("Yo"));
    tell(replaced);
    EXPECT_EQ(std::get<2>(heard.last()), "Yo");
    EXPECT_EQ(std::get<3>(heard.last()), "Hi");
    for (const auto& [kind, at, put, gone] : heard)
        EXPECT_FALSE(put.contains(object) || gone.contains(object)) << put.toStdString() << gone.toStdString();
    heardEvents = nullptr;
}

// Every question a screen reader can ask about the field's text, at every
// offset, for texts where chips start, end or make up the text: each
// answers (a watchdog ends the suite naming the question that hung), and
// the answers agree with the spoken text and never split a chip.
TEST_F(MessageFieldFixture, EveryBoundaryAtEveryOffsetAnswersAndKeepsChipsWhole)
{
    struct Case {
        const char* name;
        QString text;
        QList<Chip> chips;
        QString spoken;
    };
    const Chip pullRequest{5, {Chip::PullRequest{42, QStringLiteral("Fix login"), std::nullopt}}};
    const QList<Case> cases{
        {"chip first", "@Ada great. Fine?", {messageFieldMention(0, "Ada")}, "Ada great. Fine?"},
        {"chip first, two words", "@Ada Lovelace here", {messageFieldMention(0, "Ada Lovelace")}, "Ada Lovelace here"},
        {"chip last", "Thanks @Ada", {messageFieldMention(7, "Ada")}, "Thanks Ada"},
        {"chips only", "@Ada #42", {messageFieldMention(0, "Ada"), pullRequest}, "Ada #42"},
        {"chip alone", "@Ada", {messageFieldMention(0, "Ada")}, "Ada"},
        {"chip first on two lines", "@Ada hi.\n@Bob", {messageFieldMention(0, "Ada"), messageFieldMention(9, "Bob")},
         "Ada hi.\nBob"},
    };
    const QList<std::pair<QAccessible::TextBoundaryType, const char*>> types{
        {QAccessible::CharBoundary, "character"},      {QAccessible::WordBoundary, "word"},
        {QAccessible::SentenceBoundary, "sentence"},   {QAccessible::ParagraphBoundary, "paragraph"},
        {QAccessible::LineBoundary, "line"},           {QAccessible::NoBoundary, "whole text"},
    };

    std::mutex lock;
    std::condition_variable wake;
    bool finished = false;
    std::string asking;
    std::thread watchdog([&] {
        std::unique_lock<std::mutex> held(lock);
        if (!wake.wait_for(held, 20s, [&] { return finished; })) {
            std::fprintf(stderr, "no answer within 20 s to: %s\n", asking.c_str());
            std::abort();
        }
    });

    for (const Case& c : cases) {
        field->setContent(c.text, c.chips);
        test::drainEvents();
        QAccessibleTextInterface* words = QAccessible::queryAccessibleInterface(field)->textInterface();
        ASSERT_EQ(words->text(0, -1), c.spoken) << c.name;
        const int length = int(c.spoken.size());
        QList<std::pair<int, int>> titles;
        for (const Chip& chip : c.chips) {
            const QString title = chip.node.content.index() == 0 ? std::get<Chip::Mention>(chip.node.content).label
                                                                 : QStringLiteral("#42");
            const int at = int(c.spoken.indexOf(title));
            titles.append({at, at + int(title.size())});
        }
        auto splitsAChip = [&](int at) {
            return std::any_of(titles.begin(), titles.end(), [&](auto t) { return at > t.first && at < t.second; });
        };
        for (const auto& [type, typeName] : types) {
            for (int offset = -1; offset <= length + 1; ++offset) {
                const std::string where = std::string(c.name) + ", " + typeName + " at " + std::to_string(offset);
                int start = -2, end = -2;
                {
                    std::lock_guard<std::mutex> held(lock);
                    asking = "textAtOffset, " + where;
                }
                const QString at = words->textAtOffset(offset, type, &start, &end);
                if (offset < 0 || offset > length) {
                    EXPECT_TRUE(at.isEmpty()) << where;
                    continue;
                }
                EXPECT_EQ(at, c.spoken.mid(start, end - start)) << where;
                EXPECT_LE(start, offset) << where;
                EXPECT_LE(offset, end) << where;
                if (offset < length) {
                    EXPECT_LT(offset, end) << where << ": the item holds its offset";
                }
                EXPECT_FALSE(splitsAChip(start) || splitsAChip(end)) << where << ": " << start << "-" << end;
                const int itemStart = start, itemEnd = end;

                {
                    std::lock_guard<std::mutex> held(lock);
                    asking = "textBeforeOffset, " + where;
                }
                const QString before = words->textBeforeOffset(offset, type, &start, &end);
                if (itemStart > 0 && offset < length) {
                    EXPECT_EQ(end, itemStart) << where << ": the item before ends where this one starts";
                    EXPECT_EQ(before, c.spoken.mid(start, end - start)) << where;
                    EXPECT_FALSE(before.isEmpty()) << where;
                } else if (itemStart == 0) {
                    EXPECT_TRUE(before.isEmpty()) << where;
                }

                {
                    std::lock_guard<std::mutex> held(lock);
                    asking = "textAfterOffset, " + where;
                }
                const QString after = words->textAfterOffset(offset, type, &start, &end);
                if (itemEnd < length) {
                    EXPECT_EQ(start, itemEnd) << where << ": the item after starts where this one ends";
                    EXPECT_EQ(after, c.spoken.mid(start, end - start)) << where;
                    EXPECT_FALSE(after.isEmpty()) << where;
                } else {
                    EXPECT_TRUE(after.isEmpty()) << where;
                }
            }
        }
    }
    {
        std::lock_guard<std::mutex> held(lock);
        finished = true;
    }
    wake.notify_all();
    watchdog.join();

    // What a reader hears moving through a chip-first draft.
    field->setContent("@Ada Lovelace great. Fine?\nBye", {messageFieldMention(0, "Ada Lovelace")});
    test::drainEvents();
    QAccessibleTextInterface* words = QAccessible::queryAccessibleInterface(field)->textInterface();
    int start = -1, end = -1;
    EXPECT_EQ(words->textAtOffset(0, QAccessible::WordBoundary, &start, &end), "Ada Lovelace");
    EXPECT_EQ(words->textAtOffset(5, QAccessible::WordBoundary, &start, &end), "Ada Lovelace");
    EXPECT_EQ(words->textAtOffset(13, QAccessible::WordBoundary, &start, &end), "great");
    EXPECT_EQ(words->textAtOffset(0, QAccessible::CharBoundary, &start, &end), "Ada Lovelace");
    EXPECT_EQ(words->textAtOffset(0, QAccessible::SentenceBoundary, &start, &end), "Ada Lovelace great. ");
    EXPECT_EQ(words->textAtOffset(0, QAccessible::LineBoundary, &start, &end), "Ada Lovelace great. Fine?\n");
    EXPECT_EQ(words->textAfterOffset(0, QAccessible::LineBoundary, &start, &end), "Bye");
    // The caret at the end stands on the last line.
    EXPECT_EQ(words->textAtOffset(words->characterCount(), QAccessible::LineBoundary, &start, &end), "Bye");
}

} // namespace MessageFieldTests
