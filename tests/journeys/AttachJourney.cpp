#include "Journey.h"

#include "app/chat/ChatPane.h"
#include "app/composer/AttachmentStrip.h"
#include "app/composer/ComposerButtons.h"
#include "app/composer/Composer.h"
#include "app/composer/MessageField.h"
#include "app/state/ChatControl.h"
#include "core/store/AppStore.h"
#include "core/wire/JSON.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QMenu>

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
        for (const Entry& entry : store().transcript(chat)) {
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

} // namespace AttachJourneys
