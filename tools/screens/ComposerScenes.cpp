/*
 * Builds scenes of the message composer: its field with chips, its attachment strip, reply,
 * notices, dictation, drop overlay and the pick lists that open from it. Most scenes open the
 * first persona's chat and then change the composer through the chat control, stored drafts or the
 * demo backend. The pick list scenes work differently: they compute rows directly or write them
 * out, and place a list widget over the window by hand, with nothing typed in the field. Sign-in
 * comes first in all of them, because the roster, stores and chats are read after it.
 */
#include "Scenes.h"

#include "app/chat/ChatPane.h"
#include "app/composer/AttachmentStrip.h"
#include "app/composer/Composer.h"
#include "app/composer/ComposerPicks.h"
#include "app/composer/private/Dictation.h"
#include "app/composer/PickList.h"
#include "app/shell/MainWindow.h"
#include "app/shell/AppContext.h"
#include "app/state/ChatControl.h"
#include "app/state/ChipDrafts.h"
#include "app/state/private/DemoSession.h"
#include "app/state/DesktopSession.h"
#include "app/state/WindowState.h"
#include "app/ui/Theme.h"
#include "core/agents/Agent.h"
#include "core/base/Detach.h"
#include "core/demo/DemoBackend.h"
#include "core/demo/DemoData.h"
#include "core/store/AccountStore.h"
#include "core/store/AgentRoster.h"
#include "core/store/ChatBook.h"
#include "desktop/AudioRecorder.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QScrollArea>
#include <QWheelEvent>

namespace pelmar::screens {

namespace {

// Signs in without choosing a chat, because the list scenes pick theirs from the roster
// afterwards.
void composerScenesSignIn(Stage& stage)
{
    runDetached(stage.context().session().start());
    stage.advance(std::chrono::milliseconds(500));
}

// Gives the first agent whose group flag matches, or an empty id when there is none. The roster
// must be filled by then, so call it after sign-in.
QString composerScenesChat(Stage& stage, bool group)
{
    for (const Agent& agent : stage.context().roster().agents()) {
        if (agent.isGroup == group)
            return agent.id;
    }
    return {};
}

// The list as the composer shows it: above the message field, its leading
// edge near the trigger, over the chat's transcript.
void composerScenesShow(Stage& stage, PickRequest::Kind kind, const QList<PickRow>& rows,
                        std::optional<QString> empty, int selected)
{
    MainWindow& window = stage.window();
    // The window is the parent and so owns the list; nothing here needs to delete it.
    auto* list = new PickList(stage.context().theme().look(), &stage.context().roster(), &window);
    list->setContent(kind, rows, std::move(empty), selected);
    // The place depends on the list's own height, so it is worked out after the content is set. In
    // a window of 1000 by 800, a list 200 high goes to x 360 and y 504, which leaves 96 below it.
    list->move(window.width() * 0.36, window.height() - list->height() - 96);
    // A child added to a window that is already visible stays hidden until shown, and raising it
    // puts it above its siblings.
    list->show();
    list->raise();
    stage.settle();
}

void composerScenesPicks(Stage& stage, PickRequest::Kind kind, const QString& query, bool group, int selected = 0,
                         const QList<ComposerMenus::Skill>& skills = {})
{
    composerScenesSignIn(stage);
    const QString chat = composerScenesChat(stage, group);
    stage.context().window().setSelected(chat);
    stage.settle();
    ComposerPicks picks(stage.context().store(), stage.context().settings());
    picks.setSkills(skills);
    // The request is made up as if the field held just the trigger and the query. The extra one in
    // the range covers the trigger character: "theme" gives 0 and 6, an empty query 0 and 1.
    picks.update(PickRequest{kind, query, PickRange{0, query.size() + 1}, QRectF()});
    const QList<PickRow> rows = picks.rows(chat);
    // The empty text is asked for when there are no rows, and otherwise the list gets none. A
    // query that matches nothing, like "zzqx", is there to reach this case.
    composerScenesShow(stage, kind, rows, rows.isEmpty() ? picks.emptyText(chat) : std::nullopt, selected);
}

// A chat of the demo with its composer.
Composer* composerScenesOpen(Stage& stage)
{
    // May return null if the window has no composer; callers that use the result check it first.
    composerScenesSignIn(stage);
    stage.context().window().select(DemoData::personas().at(0).id, stage.context().store());
    stage.advance(std::chrono::milliseconds(800));
    return stage.window().findChild<Composer*>();
}

// The pointer refers to the pane's own control, so it is borrowed and must not be kept beyond the
// pane. Null means no pane was found.
ChatControl* composerScenesControl(Stage& stage)
{
    ChatPane* pane = stage.window().findChild<ChatPane*>();
    return pane ? &pane->control() : nullptr;
}

QByteArray composerScenesPicture(int w, int h, QColor from, QColor to)
{
    // A new QImage of this kind holds undefined pixels, which is fine here because the gradient
    // fill covers the whole rectangle.
    QImage image(w, h, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, w, h);
    gradient.setColorAt(0, from);
    gradient.setColorAt(1, to);
    painter.fillRect(image.rect(), gradient);
    // Painting must end before the image is saved, so that no painter is still active on it.
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // The bytes are PNG whatever name the caller gives the file, so "beach.jpg" in the strip scene
    // holds PNG data as well.
    image.save(&buffer, "PNG");
    return bytes;
}

// A microphone that hums along at a steady level.
class ComposerScenesMic final : public AudioRecorder {
public:
    // Lets dictation start on a machine that has no microphone.
    bool hasInput() const override { return true; }
    bool record(const QString& path) override
    {
        // Creates an empty file at the path, or empties one already there, and writes no sound to
        // it. Success means that the file could be opened.
        QFile file(path);
        return file.open(QIODevice::WriteOnly);
    }
    double averagePower() override
    {
        // Steps before computing, so the first call gives -32, then -24, -16, -8 and -40, after
        // which the round of five repeats. The level depends on the number of calls and not on
        // time, so a scene gets the same series on each run.
        m_step = (m_step + 1) % 5;
        return -40 + m_step * 8;
    }
    void stop(std::function<void()> finished) override
    {
        // The callback runs before stop returns, as there is nothing to wait for. An empty
        // std::function would throw when called, hence the check.
        if (finished)
            finished();
    }

private:
    int m_step = 0;
};

// Chips in the field as a kept draft, each on the text's baseline.
void composerScenesChips(Stage& s)
{
    if (Composer* composer = composerScenesOpen(s)) {
        // As a kept draft, so the composer reads it as typed text
        // (the send button shows, not the microphone).
        // An agent of the roster (its face), a pull request and a
        // connector's workflow (its logo).
        const DemoData::Persona& other = DemoData::personas().at(1);
        const QString before = QStringLiteral("Ask ");
        const QString middle = QStringLiteral(" to look at ");
        const QString file = QStringLiteral(" and file it in ");
        // The chips below are found by their offset in this text, so a change to any piece of it
        // has to be matched in the sums that follow.
        const QString text = before + u'@' + other.name + middle + QStringLiteral("#42") + file
                             + QStringLiteral("@Linear");
        // Counts the opening words, the "@", the name and the middle words. For a name of five
        // letters that is 4 + 1 + 5 + 12 = 22. The last chip adds 3 for "#42" and 16 for the words
        // after it, and so starts at 41.
        const qsizetype pull = before.size() + 1 + other.name.size() + middle.size();
        // The draft belongs to the first persona, whose chat is open; the second persona is merely
        // the one mentioned.
        const QString agentId = DemoData::personas().at(0).id;
        s.context().chipDrafts().keep(
            agentId, text, {ComposerChip{before.size(), {ComposerChip::Mention{other.id, other.name}}},
                            ComposerChip{pull, {ComposerChip::PullRequest{42, "Fix the sign-in loop", {}}}},
                            ComposerChip{pull + 3 + file.size(),
                                         {ComposerChip::Workflow{"mcp:linear", "Linear", {}, {}}}}});
        // Text and chips are stored in separate places, under the same agent and with the same
        // text. Both have to be in place before restoreDraft reads the draft back into the field.
        s.context().chats().saveDraft(text, agentId);
        composer->restoreDraft();
        composer->field()->setFocus();
    }
    s.advance(std::chrono::milliseconds(100));
}

} // namespace

QList<Scene> composerScenes()
{
    return {
        {"composer-empty", [](Stage& s) { composerScenesOpen(s); }, {}},
        {"composer-chips", composerScenesChips, {}},
        // In a small window, the field wrapping round its chips.
        {"composer-chips-520", [](Stage& s) {
             // Resized before the chat opens, so the composer is laid out at this width from the
             // start.
             s.window().resize(520, 760);
             composerScenesChips(s);
         }, {}},
        {"composer-strip", [](Stage& s) {
             composerScenesOpen(s);
             if (ChatControl* control = composerScenesControl(s)) {
                 // The pictures need real image data to be drawn, one of them ten times as tall as
                 // it is wide. The other files are filler of a chosen length, since their name and
                 // size are what count. The names cover a capital extension, two dots, a long name
                 // and no extension at all.
                 control->setStaged({StagedFile{"p1", "shot.PNG", composerScenesPicture(300, 3000, Qt::darkCyan, Qt::yellow)},
                                     StagedFile{"p2", "beach.jpg", composerScenesPicture(640, 480, Qt::blue, Qt::white)},
                                     StagedFile{"f1", "Report.final.PDF", QByteArray(2'400'000, 'x')},
                                     StagedFile{"f2", "A rather long meeting notes file name.md", QByteArray(5400, 'x')},
                                     StagedFile{"f3", "README", QByteArray(812, 'x')}});
                 control->showAttachNotice(QStringLiteral("\"holiday.mov\" is too large to attach (max 200 MB for video)."));
             }
             s.advance(std::chrono::milliseconds(300));
         }, {}},
        // Six files, one named across two lines, the strip turned to its end
        // by the wheel as a mouse turns it (up and down).
        {"composer-strip-scrolled", [](Stage& s) {
             composerScenesOpen(s);
             if (ChatControl* control = composerScenesControl(s)) {
                 control->setStaged({StagedFile{"p1", "shot.PNG", composerScenesPicture(300, 3000, Qt::darkCyan, Qt::yellow)},
                                     StagedFile{"f1", "Report.final.PDF", QByteArray(2'400'000, 'x')},
                                     StagedFile{"f2", "Q3 board\nreport.pdf", QByteArray(91'000, 'x')},
                                     StagedFile{"f3", "A rather long meeting notes file name.md", QByteArray(5400, 'x')},
                                     StagedFile{"f4", "budget.xlsx", QByteArray(48'000, 'x')},
                                     StagedFile{"f5", "README", QByteArray(812, 'x')}});
             }
             // Gives the strip time to be built and laid out; before that there may be no scroll
             // area to find, or nothing in it to scroll.
             s.advance(std::chrono::milliseconds(300));
             auto* strip = s.window().findChild<AttachmentStrip*>();
             if (auto* area = strip ? strip->findChild<QScrollArea*>() : nullptr) {
                 QWidget* viewport = area->viewport();
                 const QPointF at(viewport->width() / 2.0, viewport->height() / 2.0);
                 // Twelve notches of -120 add up to -1440, meant to be more than the strip needs.
                 // Turning further at the end does no harm, since a scroll bar stops at its
                 // maximum.
                 for (int turn = 0; turn < 12; ++turn) {
                     QWheelEvent wheel(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                                       Qt::NoModifier, Qt::NoScrollPhase, false);
                     // sendEvent delivers at once and does not take ownership, so an event on the
                     // stack is fine here.
                     QCoreApplication::sendEvent(viewport, &wheel);
                 }
             }
             s.advance(std::chrono::milliseconds(100));
         }, {}},
        {"composer-reply", [](Stage& s) {
             composerScenesOpen(s);
             if (ChatControl* control = composerScenesControl(s))
                 control->setReply(ChatControl::Reply{"r1", QStringLiteral("The launch checklist is updated; two items need your sign-off."),
                                                      QStringLiteral("Reply…")});
             s.advance(std::chrono::milliseconds(300));
         }, {}},
        {"composer-plan-notice", [](Stage& s) {
             composerScenesOpen(s);
             // The week's credits at 87 %: the near-limit notice docks above.
             DemoSession* demo = s.context().session().demo();
             if (auto backend = demo ? std::dynamic_pointer_cast<DemoBackend>(demo->backend()) : nullptr) {
                 // The new figure sits in the backend until the account store asks for it, so the
                 // refresh has to follow. The refresh is not waited for; the advance below gives
                 // it time to arrive.
                 backend->setCreditsUsed(1740);
                 runDetached(s.context().accountStore().refreshUsage());
             }
             s.advance(std::chrono::milliseconds(300));
         }, {}},
        {"composer-recording", [](Stage& s) {
             if (Composer* composer = composerScenesOpen(s)) {
                 composer->dictation().setRecorderMaker([] { return std::make_unique<ComposerScenesMic>(); });
                 composer->dictation().start(s.context().store());
                 s.settle();
                 // 120 steps of 60 ms make 7.2 seconds of recording. Small steps let the level be
                 // read many times along the way, where one long advance might not.
                 for (int i = 0; i < 120; ++i)
                     s.advance(std::chrono::milliseconds(60));
             }
         }, {}},
        {"composer-drop", [](Stage& s) {
             composerScenesOpen(s);
             if (auto* drop = s.window().findChild<DropOverlay*>()) {
                 // Motion is reduced before the overlay is shown, so the picture does not depend
                 // on how far an animation has got. No drag takes place; the overlay is simply
                 // shown and raised.
                 drop->setReduceMotion(true);
                 drop->show();
                 drop->raise();
             }
             s.settle();
         }, {}},
        {"composer-mention-list", [](Stage& s) { composerScenesPicks(s, PickRequest::Kind::Mention, "", true, 1); }, {}},
        {"composer-slash-list", [](Stage& s) {
             // One skill has a description and the other has none, so both kinds of row appear.
             composerScenesPicks(s, PickRequest::Kind::Slash, "", false, 0,
                                 {{"s1", "Weekly report", {}, QStringLiteral("Summarise the week's work in one page"), {}, {}},
                                  {"s2", "Triage inbox", {}, std::nullopt, {}, {}}});
         }, {}},
        {"composer-slash-query", [](Stage& s) { composerScenesPicks(s, PickRequest::Kind::Slash, "theme", false, 2); }, {}},
        {"composer-pull-list", [](Stage& s) {
             composerScenesSignIn(s);
             s.context().window().setSelected(composerScenesChat(s, false));
             s.settle();
             // Written out by hand instead of coming from ComposerPicks. The rows cover numbers of
             // two, three and four digits, a missing title, and one too long for the list.
             const QList<PickRow> rows{
                 PickRow{ComposerMenus::PullRequest{412, "https://github.com/acme/app/pull/412", "Fix the sign-in redirect loop"}},
                 PickRow{ComposerMenus::PullRequest{398, "https://github.com/acme/app/pull/398", "Cache site icons on disk"}},
                 PickRow{ComposerMenus::PullRequest{1203, "https://github.com/acme/app/pull/1203", std::nullopt}},
                 PickRow{ComposerMenus::PullRequest{37, "https://github.com/acme/app/pull/37",
                                                    "A very long pull request title that runs past the edge of the list"}},
             };
             composerScenesShow(s, PickRequest::Kind::Pull, rows, std::nullopt, 0);
         }, {}},
        {"composer-emoji-list", [](Stage& s) { composerScenesPicks(s, PickRequest::Kind::Emoji, "smi", false, 2); }, {}},
        {"composer-empty-list", [](Stage& s) { composerScenesPicks(s, PickRequest::Kind::Mention, "zzqx", false); }, {}},
    };
}

} // namespace pelmar::screens
