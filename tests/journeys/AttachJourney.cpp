#include "Journey.h"

#include "app/chat/BubbleRow.h"
#include "app/chat/ChatPane.h"
#include "app/chat/FileCard.h"
#include "app/chat/TranscriptView.h"
#include "app/composer/AttachmentStrip.h"
#include "app/composer/private/ComposerButtons.h"
#include "app/composer/Composer.h"
#include "app/composer/MessageField.h"
#include "app/state/ChatControl.h"
#include "core/store/ChatBook.h"
#include "core/wire/JSON.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QMenu>
#include <QScrollArea>

namespace AttachJourneys {

using namespace pelmar;
using namespace pelmar::journey;
using namespace std::chrono_literals;

// "+" then "Choose File": the dialog opens in the home folder, the file
// picked there is staged above the field, and it goes out with the next
// message. A text file and a picture.
class ChooseFile : public Journey, public ::testing::WithParamInterface<const char*> {};

TEST_P(ChooseFile, StagesThePickedFileAndSendsItWithTheMessage)
{
    const QString name = QString::fromLatin1(GetParam());
    const QDir home = QDir::home();
    if (name.endsWith(u".png")) {
        QImage picture(64, 48, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        ASSERT_TRUE(picture.save(home.filePath(name)));
    } else {
        QFile file(home.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("Quarterly numbers, first draft.\n");
    }

    const QString chat = QStringLiteral("bookkeeper");
    openChat(chat);
    auto* composer = qobject_cast<Composer*>(chatPane()->composer());
    ASSERT_TRUE(composer);
    input.click(*composer->attachButton());
    QMenu* menu = nullptr;
    ASSERT_TRUE(waitFor([&] { return (menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())); }, "the menu"));
    QAction* choose = nullptr;
    for (QAction* action : menu->actions()) {
        if (action->text() == u"Choose File")
            choose = action;
    }
    ASSERT_TRUE(choose);
    input.click(*menu, menu->actionGeometry(choose).center());

    QFileDialog* dialog = nullptr;
    ASSERT_TRUE(waitFor([&] { return (dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())); },
                        "the file dialog"));
    ASSERT_TRUE(waitFor([&] { return dialog->isActiveWindow(); }, "the dialog focused"));
    EXPECT_EQ(QDir(dialog->directory()).canonicalPath(), home.canonicalPath()) << "opens in the home folder";
    input.type(home.filePath(name) + u'\n');
    ASSERT_TRUE(waitFor([&] { return !QApplication::activeModalWidget(); }, "the dialog closed"));

    ChatControl& control = chatPane()->control();
    ASSERT_TRUE(waitFor([&] { return control.staged().size() == 1; }, "the file staged"));
    EXPECT_EQ(control.staged().first().name, name);
    EXPECT_TRUE(waitFor([&] { return composer->strip()->isVisible() && composer->strip()->items().size() == 1; },
                        "the file shown above the field"));

    input.click(*composer->field());
    input.type(QStringLiteral("Here are the numbers\n"));
    auto sent = [&] {
        for (const Entry& entry : chatBook().transcript(chat)) {
            if (entry.kind == u"user-attachment" && entry.raw.value(u"file_name")
                && entry.raw.value(u"file_name")->stringValue() == name)
                return true;
        }
        return false;
    };
    EXPECT_TRUE(advanceUntil(sent, "the file in the chat", 10s, 50ms));
    EXPECT_TRUE(control.staged().isEmpty()) << "sent files leave the composer";
}

INSTANTIATE_TEST_SUITE_P(TextAndPicture, ChooseFile, ::testing::Values("notes.txt", "picture.png"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return QString::fromLatin1(info.param).section(u'.', 1).toStdString();
                         });

// Six staged files overflow the strip: the wheel, turned up and down as
// most mice do, brings the last ones into view. A name with a line break
// in it keeps to its one name line, in the chip and in the sent card.
TEST_F(Journey, TheStagedStripScrollsByTheWheelAndNamesKeepToOneLine)
{
    const QDir home = QDir::home();
    const QStringList names{QStringLiteral("Q3 board\nreport.pdf"), QStringLiteral("budget.xlsx"),
                            QStringLiteral("notes.txt"), QStringLiteral("A rather long meeting notes file name.md"),
                            QStringLiteral("invoice-0042.pdf"), QStringLiteral("roadmap.key")};
    QList<IncomingFile> files;
    for (const QString& name : names) {
        QFile file(home.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("Some words of the file.\n");
        files.append(IncomingFile::fromUrl(QUrl::fromLocalFile(file.fileName())));
    }
    const QString chat = QStringLiteral("bookkeeper");
    openChat(chat);
    auto* composer = qobject_cast<Composer*>(chatPane()->composer());
    ASSERT_TRUE(composer);
    ChatControl& control = chatPane()->control();
    control.stage(files);
    AttachmentStrip* strip = composer->strip();
    ASSERT_TRUE(waitFor([&] { return strip->isVisible() && strip->items().size() == 6; }, "six files staged"));

    auto* area = strip->findChild<QScrollArea*>();
    ASSERT_TRUE(area);
    QWidget* viewport = area->viewport();
    auto inView = [&](QWidget* item) {
        const QRect shown(item->mapTo(viewport, QPoint(0, 0)), item->size());
        return viewport->rect().contains(shown);
    };
    ASSERT_FALSE(inView(strip->items().last())) << "the strip holds all six without overflowing";
    input.moveTo(*viewport);
    for (int turn = 0; turn < 12 && !inView(strip->items().last()); ++turn)
        input.wheel(1);
    EXPECT_TRUE(inView(strip->items().last())) << "the wheel never reached the last file";

    auto* chip = qobject_cast<FileChip*>(strip->items().first());
    ASSERT_TRUE(chip);
    EXPECT_FALSE(chip->stemText().contains(u'\n')) << "the name breaks its line";

    input.click(*composer->field());
    input.type(QStringLiteral("\n"));
    QString rowId;
    ASSERT_TRUE(advanceUntil(
        [&] {
            for (const ChatRow& row : transcript()->rows())
                if (const FileCardLayout* card = dynamic_cast<const FileCardLayout*>(transcript()->rowLayout(row.id()));
                    card && card->title().startsWith(u"Q3 board"))
                    rowId = row.id();
            return !rowId.isEmpty();
        },
        "the file sent", 10s, 50ms));
    const auto* card = dynamic_cast<const FileCardLayout*>(transcript()->rowLayout(rowId));
    ASSERT_TRUE(card);
    EXPECT_FALSE(card->title().contains(u'\n')) << "the sent card's name breaks its line";
}

// A video the user sent shows in the chat with a play mark over its place,
// not as an empty grey box.
TEST_F(Journey, ASentVideoWearsAPlayMark)
{
    QFile film(QDir::home().filePath(QStringLiteral("clip.webm")));
    ASSERT_TRUE(film.open(QIODevice::WriteOnly));
    film.write(QByteArray(4096, '\x1a'));
    film.close();
    const QString chat = QStringLiteral("bookkeeper");
    openChat(chat);
    ChatControl& control = chatPane()->control();
    control.stage({IncomingFile::fromUrl(QUrl::fromLocalFile(film.fileName()))});
    ASSERT_TRUE(waitFor([&] { return control.staged().size() == 1; }, "the film staged"));
    auto* composer = qobject_cast<Composer*>(chatPane()->composer());
    input.click(*composer->field());
    input.type(QStringLiteral("\n"));

    TranscriptView* rows = transcript();
    QString rowId;
    ASSERT_TRUE(advanceUntil(
        [&] {
            for (const ChatRow& row : rows->rows())
                if (const Bubble* bubble = row.get<Bubble>();
                    bubble && bubble->fromPerson && !bubble->images.isEmpty()
                    && bubble->images.first().url.endsWith(u"clip.webm"))
                    rowId = row.id();
            return !rowId.isEmpty();
        },
        "the film in the chat", 10s, 50ms));
    const BubbleLayout* layout = nullptr;
    std::optional<QRectF> content;
    ASSERT_TRUE(waitFor(
        [&] {
            rows->settle();
            layout = dynamic_cast<const BubbleLayout*>(rows->rowLayout(rowId));
            content = rows->rowContentRect(rowId);
            return layout && content && !layout->pictureRects().isEmpty();
        },
        "the film laid out"));
    ASSERT_TRUE(advanceUntil([&] { return !rows->isEntering(rowId); }, "the film's row in", 3s, 50ms));
    // The row may have been laid out anew while it came in: its layout is
    // asked again, never kept across the event loop.
    rows->settle();
    layout = dynamic_cast<const BubbleLayout*>(rows->rowLayout(rowId));
    content = rows->rowContentRect(rowId);
    ASSERT_TRUE(layout && content && !layout->pictureRects().isEmpty());
    const QRectF slot = layout->pictureRects().first().translated(content->topLeft());
    const QImage shot = rows->viewport()->grab(slot.toAlignedRect()).toImage();
    // The grey place at its corner; the disc and its white mark in the middle.
    const int ground = shot.pixelColor(4, 4).lightness();
    int white = 0, darker = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) {
            const int light = shot.pixelColor(x, y).lightness();
            white += light > 245;
            darker += light < ground - 60;
        }
    EXPECT_GT(white, 20) << "no play mark";
    EXPECT_GT(darker, 200) << "no disc under the play mark";
}

// A document sent alone, with no words, while the chat is scrolled back:
// the chat goes to its end, where the file's card is, as it does for a
// message, and the way-back button leaves.
TEST_F(Journey, AFileSentAloneFromUpTheChatIsFollowedToItsCard)
{
    QFile notes(QDir::home().filePath(QStringLiteral("minutes.txt")));
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.write("Minutes of Monday's meeting.\n");
    notes.close();
    const std::optional<double> end = wheelCardsBack(6, 200);
    ASSERT_TRUE(end);
    TranscriptView* view = transcript();
    ASSERT_TRUE(waitFor([&] { return view->toEndButton()->isVisible(); }, "the button to the end"));

    ChatControl& control = chatPane()->control();
    control.stage({IncomingFile::fromUrl(QUrl::fromLocalFile(notes.fileName()))});
    ASSERT_TRUE(waitFor([&] { return control.staged().size() == 1; }, "the file staged"));
    auto* composer = qobject_cast<Composer*>(chatPane()->composer());
    input.click(*composer->field());
    input.type(QStringLiteral("\n"));
    QString rowId;
    ASSERT_TRUE(advanceUntil(
        [&] {
            for (const ChatRow& row : view->rows())
                if (const ChatRow::File* file = row.get<ChatRow::File>();
                    file && file->fromPerson && file->name == u"minutes.txt")
                    rowId = row.id();
            return !rowId.isEmpty();
        },
        "the file in the chat", 10s, 50ms));
    ASSERT_TRUE(advanceUntil(
        [&] {
            const std::optional<QRectF> card = view->rowRect(rowId);
            return view->pinned() && card && QRectF(view->viewport()->rect()).contains(card->center());
        },
        "the chat at its end, the file's card in sight", 3s, 50ms))
        << "the chat stood " << (*end - view->scrollTop()) << " px above its end";
    EXPECT_TRUE(waitFor([&] { return !view->toEndButton()->isVisible(); }, "the way-back button gone"));
}

} // namespace AttachJourneys
