/*
 * These scenes open the feedback sheet in its issue or its feedback form, fill it in through its
 * own methods and picture the sheet instead of the window. The issue page also reads screenshots
 * from real files, so it waits in real time, not only on the stage clock.
 */
#include "Scenes.h"
#include "SheetShot.h"

#include "app/feedback/DesktopFeedbackSheet.h"
#include "app/feedback/private/FeedbackSheetParts.h"
#include "app/shell/MainWindow.h"
#include "app/shell/AppContext.h"
#include "app/state/DesktopSession.h"
#include "app/state/FeedbackSheets.h"
#include "core/base/Detach.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QImage>
#include <QPainter>

namespace pelmar::screens {

namespace {

using namespace std::chrono_literals;

// Gives null when no sheet has appeared after the wait; callers that touch the sheet check for it.
DesktopFeedbackSheet* feedbackScenesOpen(Stage& stage, FeedbackSheets::Kind kind)
{
    runDetached(stage.context().session().start());
    stage.advance(500ms);
    stage.context().feedback().setShowing(kind);
    stage.advance(100ms);
    return stage.window().findChild<DesktopFeedbackSheet*>();
}

// Looks the sheet up afresh, because a scene's two functions share only the stage.
QWidget* feedbackSheetShot(Stage& stage)
{
    return sheetShot(stage, stage.window().findChild<DesktopFeedbackSheet*>());
}

// A made-up screenshot: a window-like picture in two tones.
QByteArray feedbackScenesPicture(QColor tone)
{
    QImage image(640, 400, QImage::Format_RGB32);
    image.fill(QColor(245, 245, 247));
    QPainter painter(&image);
    // One tone gives three shades: darker(120) divides its brightness by 1.2 and lighter(140)
    // multiplies it by 1.4.
    painter.fillRect(0, 0, 640, 36, tone.darker(120));
    painter.fillRect(24, 60, 280, 300, tone.lighter(140));
    painter.fillRect(330, 60, 286, 140, tone);
    // Painting must be finished before the image is read for saving.
    painter.end();
    QByteArray bytes;
    // The buffer writes straight into `bytes`, which therefore has to be declared before it and
    // outlive it.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 80);
    return bytes;
}

} // namespace

QList<Scene> feedbackScenes()
{
    return {
        {"feedback-issue-question", [](Stage& s) { feedbackScenesOpen(s, FeedbackSheets::Kind::issue); },
         feedbackSheetShot},
        {"feedback-issue-page", [](Stage& s) {
             DesktopFeedbackSheet* sheet = feedbackScenesOpen(s, FeedbackSheets::Kind::issue);
             if (!sheet)
                 return;
             // The issue form opens on a question, as the scene above shows, so it is answered
             // before the editor is used.
             sheet->chooseDiagnostics(true);
             sheet->editor()->setText(QStringLiteral("The computer view stayed black after I reopened the chat."));
             sheet->toggleTopic(QStringLiteral("Cloud computer"));
             sheet->toggleTopic(QStringLiteral("Chats"));
             // The pictures come in through the intake, as files the user chose.
             static QTemporaryDir folder;
             // The folder is static so that the pictures stay on disk after this function returns;
             // it is removed when the program ends.
             QStringList paths;
             for (const QColor tone : {QColor(70, 120, 200), QColor(60, 160, 110)}) {
                 // Numbered from the paths gathered so far, giving shot-1.jpg and shot-2.jpg. Each
                 // QFile closes at the end of its turn, so the bytes are written before the sheet
                 // gets the paths.
                 const QString path = folder.filePath(QStringLiteral("shot-%1.jpg").arg(paths.size() + 1));
                 QFile file(path);
                 if (file.open(QIODevice::WriteOnly))
                     file.write(feedbackScenesPicture(tone));
                 paths.append(path);
             }
             sheet->addScreenshots(paths);
             // Waits at most 200 turns of 10 ms, about two seconds, and stops as soon as no
             // picture is being read. Handling events in each turn lets results that arrive
             // through the event loop reach the sheet; sleeping alone would hold them back.
             for (int i = 0; i < 200 && sheet->readingScreenshots() > 0; ++i) {
                 QThread::msleep(10);
                 QCoreApplication::processEvents();
             }
             sheet->settle();
         }, feedbackSheetShot},
        {"feedback-page", [](Stage& s) {
             DesktopFeedbackSheet* sheet = feedbackScenesOpen(s, FeedbackSheets::Kind::feedback);
             if (sheet && sheet->editor())
                 sheet->editor()->setText(QStringLiteral("A way to pin a routine to the sidebar would help."));
         }, feedbackSheetShot},
        {"feedback-sent", [](Stage& s) {
             DesktopFeedbackSheet* sheet = feedbackScenesOpen(s, FeedbackSheets::Kind::feedback);
             if (!sheet)
                 return;
             sheet->editor()->setText(QStringLiteral("Love the routines page."));
             sheet->submit();
             // Sending gets stage time on both sides of a settle, so that work finished by the
             // settle has time to show. The sheet is used again afterwards and must still exist
             // then.
             s.advance(500ms);
             s.settle();
             s.advance(500ms);
             sheet->settle();
         }, feedbackSheetShot},
    };
}

} // namespace pelmar::screens
