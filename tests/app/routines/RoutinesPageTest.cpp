#include "RoutineViewsFixture.h"

#include "app/kit/NotificationsCard.h"
#include "app/kit/PaneTextArea.h"
#include "app/routines/PaneRoutineEditor.h"
#include "app/routines/RoutineEditorPage.h"
#include "app/routines/private/RoutineMarks.h"
#include "app/routines/RoutinesBody.h"
#include "app/routines/private/RowEdit.h"
#include "app/routines/private/TriggerCard.h"
#include "app/state/PaneState.h"
#include "core/backend/BackendEvent.h"
#include "core/routines/RoutineEditing.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QScrollArea>
#include <QResizeEvent>
#include <QScrollBar>
#include <QSignalSpy>
#include <QPointer>
#include <QTest>

namespace RoutinesPageTests {

using namespace pelmar;
using namespace pelmar::test;
using namespace std::chrono_literals;

// Every height a widget is given, as its resize events tell.
struct HeightLog : QObject {
    explicit HeightLog(QWidget* widget) { widget->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Resize) {
            const int height = static_cast<QResizeEvent*>(event)->size().height();
            if (seen.isEmpty() || seen.last() != height)
                seen.append(height);
        }
        return false;
    }
    QList<int> seen;
};

class RoutinesPage : public RoutineViews {
public:
    PaneState& pane() { return h.context->pane(); }

    std::unique_ptr<RoutinesBody> list()
    {
        auto body = std::make_unique<RoutinesBody>(h.store(), h.context->theme(), h.context->pane(), "a1", host.get());
        body->show();
        drainEvents();
        return body;
    }

    // The editor page on `editor` in the host window.
    std::unique_ptr<RoutineEditorPage> page(PaneRoutineEditor* editor, QSize size = QSize(480, 700))
    {
        auto view = std::make_unique<RoutineEditorPage>(
            RoutineParts{h.routineStore(), h.context->theme(), h.context->clock(), h.context->pane(),
                         h.context->layout()},
            *editor, host.get());
        view->resize(size);
        view->show();
        drainEvents();
        return view;
    }

    PaneRoutineEditor* openOnServer(const QString& id = "r1")
    {
        return PaneRoutineEditor::open(pane(), "a1", store().routine("a1", id));
    }

    static QStringList names(const RoutinesBody& body)
    {
        QStringList out;
        for (RoutineRow* row : body.rows())
            out.append(row->routine().name);
        return out;
    }

    static void typeInto(QWidget* field, const QString& text)
    {
        field->setFocus();
        QTest::keyClicks(field, text);
    }
};

TEST_F(RoutinesPage, TheListShowsEnabledRoutinesFirstWithTheirState)
{
    loadRoutines({routineJSON("a", "A", false, "0 9 * * *", {runJSON("x", "running")}),
                  routineJSON("b", "B", true, "0 9 * * *", {runJSON("y", "running")}),
                  routineJSON("c", "C", false, "0 9 * * *"), routineJSON("d", "D", true, "0 9 * * *")});
    auto body = list();
    ASSERT_EQ(body->state(), RoutinesBody::State::listed);
    EXPECT_EQ(names(*body), (QStringList{"B", "D", "A", "C"}));
    RoutineRow* paused = body->rows()[2];
    EXPECT_EQ(paused->icon()->kind(), RoutineIcon::Kind::paused);
    EXPECT_EQ(paused->statusLine()->text(), "Paused");
    EXPECT_EQ(body->rows()[0]->icon()->kind(), RoutineIcon::Kind::running);
    EXPECT_EQ(body->rows()[1]->icon()->kind(), RoutineIcon::Kind::scheduled);

    // Pressing a row opens its routine.
    QTest::mouseClick(body->rows()[1], Qt::LeftButton);
    auto* editor = PaneRoutineEditor::of(pane(), "a1");
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->model().routineId(), std::optional<QString>("d"));
}

TEST_F(RoutinesPage, RowsFollowTheirRoutinesInPlace)
{
    loadRoutines({routineJSON("a", "A", true, "0 9 * * *"), routineJSON("b", "B", true, "0 9 * * *"),
                  routineJSON("c", "C", true, "0 9 * * *")});
    auto body = list();
    ASSERT_EQ(names(*body), (QStringList{"A", "B", "C"}));
    QPointer<RoutineRow> a = body->rows()[0];
    QPointer<RoutineRow> b = body->rows()[1];
    QPointer<RoutineRow> c = body->rows()[2];

    // A press on B is in progress when the list changes under it: A is
    // renamed, B paused, C deleted and D added.
    QTest::mousePress(b, Qt::LeftButton);
    loadRoutines({routineJSON("a", "A2", true, "0 9 * * *"), routineJSON("b", "B", false, "0 9 * * *"),
                  routineJSON("d", "D", true, "0 9 * * *")});
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(names(*body), (QStringList{"A2", "D", "B"}));
    ASSERT_TRUE(a && b) << "a routine that stays keeps its row";
    EXPECT_EQ(body->rows()[0], a.data());
    EXPECT_EQ(body->rows()[2], b.data());
    EXPECT_EQ(a->nameLine()->text(), "A2");
    EXPECT_EQ(b->statusLine()->text(), "Paused");
    EXPECT_FALSE(c) << "a deleted routine's row goes";
    EXPECT_GT(b->y(), body->rows()[1]->y()) << "the paused routine moved below the enabled ones";

    QTest::mouseRelease(b, Qt::LeftButton);
    auto* editor = PaneRoutineEditor::of(pane(), "a1");
    ASSERT_TRUE(editor) << "the press ends on the row it began on";
    EXPECT_EQ(editor->model().routineId(), std::optional<QString>("b"));
}

TEST_F(RoutinesPage, ARequestWaitsForTheListAndAnUnknownOneIsDropped)
{
    auto held = backend->hold("rpc:getAgentAutomations");
    pane().setRoutineRequest(QString("r2"));
    auto body = list();
    // Never loaded: nothing at all, and the request waits.
    EXPECT_EQ(body->state(), RoutinesBody::State::unloaded);
    EXPECT_EQ(body->sizeHint().height(), 0);
    EXPECT_EQ(pane().routineRequest(), std::optional<QString>("r2"));

    held->answer(JSON::object({{"automations", JSON::array({routineJSON("r1", "One", true, "0 9 * * *"),
                                                            routineJSON("r2", "Two", true, "0 9 * * *")})}}));
    drainEvents();
    EXPECT_FALSE(pane().routineRequest());
    auto* editor = PaneRoutineEditor::of(pane(), "a1");
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->model().routineId(), std::optional<QString>("r2"));

    pane().setRoutineEditor(nullptr);
    pane().setRoutineRequest(QString("gone"));
    drainEvents();
    EXPECT_FALSE(pane().routineRequest());
    EXPECT_FALSE(pane().routineEditor());
}

TEST_F(RoutinesPage, AnEmptyListOffersToCreateOne)
{
    auto body = list();
    ASSERT_EQ(body->state(), RoutinesBody::State::empty);
    ASSERT_TRUE(body->empty());
    EXPECT_EQ(body->empty()->createButton()->text(), "Create Routine");
    QTest::mouseClick(body->empty()->createButton(), Qt::LeftButton);
    auto* editor = PaneRoutineEditor::of(pane(), "a1");
    ASSERT_TRUE(editor);
    EXPECT_TRUE(editor->model().isNew());
}

TEST_F(RoutinesPage, ComingBackOnlineReadsTheListAgain)
{
    auto body = list();
    ASSERT_EQ(body->state(), RoutinesBody::State::empty);
    h.service().apply(BackendEvent::Connection{false});
    drainEvents();
    const int reads = backend->count("rpc:getAgentAutomations");
    setRoutines({routineJSON("r1", "One", true, "0 9 * * *")});
    h.service().apply(BackendEvent::Connection{true});
    drainEvents();
    EXPECT_GT(backend->count("rpc:getAgentAutomations"), reads);
    EXPECT_EQ(names(*body), QStringList{"One"});
}

TEST_F(RoutinesPage, RunMarksNameTheirOutcome)
{
    struct Case {
        QString status;
        QString symbol;
        QString label;
    };
    for (const Case& c : QList<Case>{{"error", "xmark", "Failed"},
                                     {"", "xmark", "Failed"},
                                     {"ok", "checkmark", "Succeeded"},
                                     {"running", "", "Running"}}) {
        RunStatusIcon icon(theme(), c.status);
        EXPECT_EQ(icon.symbol(), c.symbol) << c.status.toStdString();
        EXPECT_EQ(icon.accessibleName(), c.label) << c.status.toStdString();
    }
    // The service's run details are text, never markup.
    RunHistory history(h.context->theme(), h.context->clock());
    RoutineRun run;
    run.id = "x";
    run.status = "error";
    run.detail = QString("<b>disk</b> full");
    history.setRuns({run});
    const QList<QWidget*> rows = history.findChildren<QWidget*>();
    const auto tipped = std::find_if(rows.begin(), rows.end(), [](QWidget* w) { return !w->toolTip().isEmpty(); });
    ASSERT_NE(tipped, rows.end());
    EXPECT_TRUE((*tipped)->toolTip().contains("&lt;b&gt;disk&lt;/b&gt; full"));
    EXPECT_EQ(history.timeTexts(), QStringList{QString()});

    // Under Reduce Motion every spinner stands still.
    RoutineSpinner spinner(theme(), Qt::blue, 14);
    EXPECT_EQ(spinner.angle(), 0);
    EXPECT_EQ(RoutineSpinner::angleAt(300), 90);
}

TEST_F(RoutinesPage, ANewRoutineIsCreatedOnceItIsComplete)
{
    auto* editor = PaneRoutineEditor::open(pane(), "a1", std::nullopt);
    auto view = page(editor);
    RoutineEditorBody* body = view->body();
    EXPECT_TRUE(body->nameField()->hasFocus());
    EXPECT_FALSE(view->controlBar()->runButton()->isEnabled());
    EXPECT_TRUE(view->controlBar()->activeSwitch()->isOn());
    EXPECT_TRUE(body->runHistory()->findChild<QLabel*>("noRuns"));

    // Off before the create: it travels with it.
    QTest::mouseClick(view->controlBar()->activeSwitch(), Qt::LeftButton);
    EXPECT_FALSE(view->controlBar()->activeSwitch()->isOn());

    typeInto(body->nameField(), "Morning digest");
    editor->model().addSchedule("0 9 * * *", false, store());
    body->instruction()->setFocus();
    EXPECT_EQ(backend->count("rpc:createAgentAutomation"), 0);

    backend->answer("rpc:createAgentAutomation",
                    JSON::object({{"automations", JSON::array({routineJSON("r9", "Morning digest", false, "0 9 * * *")})}}));
    typeInto(body->instruction(), "Sum up the night");
    view->controlBar()->deleteButton()->setFocus();
    drainEvents();
    ASSERT_EQ(backend->count("rpc:createAgentAutomation"), 1);
    const JSON spec = backend->lastArgs("rpc:createAgentAutomation").value(u"spec").value_or(JSON());
    EXPECT_EQ(spec.value(u"isEnabled"), std::optional(JSON(false)));
    EXPECT_EQ(spec.value(u"name"), std::optional(JSON("Morning digest")));
    EXPECT_EQ(spec.value(u"prompt"), std::optional(JSON("Sum up the night")));
    EXPECT_EQ(editor->model().routineId(), std::optional<QString>("r9"));
    EXPECT_TRUE(view->controlBar()->runButton()->isEnabled());
}

TEST_F(RoutinesPage, ABlankNameSnapsBackAndAnUnfinishedRowIsPutBack)
{
    loadRoutines({routineJSON("r1", "Alpha", true, "0 9 * * *")});
    auto* editor = openOnServer();
    auto view = page(editor);
    RoutineEditorBody* body = view->body();
    body->nameField()->setFocus();
    body->nameField()->selectAll();
    QTest::keyClick(body->nameField(), Qt::Key_Delete);
    EXPECT_EQ(editor->model().name(), "");
    body->instruction()->setFocus();
    EXPECT_EQ(body->nameField()->text(), "Alpha");
    EXPECT_EQ(editor->model().name(), "Alpha");

    // An unfinished row, then a press outside its popover.
    const QList<TriggerRow> before = editor->model().rows();
    QTest::mouseClick(body->triggerCard()->rowViews()[0], Qt::LeftButton);
    drainEvents();
    ASSERT_TRUE(body->triggerCard()->popover());
    RowEdit{&editor->model(), 0, &store()}.stage(TriggerRow{TriggerRow::Schedule{"every so often"}});
    EXPECT_NE(editor->model().rows(), before);
    QTest::mouseClick(view->topBar(), Qt::LeftButton, {}, QPoint(200, 20));
    drainEvents();
    EXPECT_FALSE(editor->model().openRow());
    EXPECT_EQ(editor->model().rows(), before);
    EXPECT_EQ(backend->count("rpc:updateAgentAutomation"), 0);
}

TEST_F(RoutinesPage, EscapeInAFieldCommitsItAndClosesThePane)
{
    loadRoutines({routineJSON("r1", "Alpha", true, "0 9 * * *")});
    pane().open(PaneState::Section::routines, h.context->layout());
    auto* editor = openOnServer();
    auto view = page(editor);
    RoutineEditorBody* body = view->body();
    typeInto(body->nameField(), " two");
    QTest::keyClick(body->nameField(), Qt::Key_Escape);
    drainEvents();
    EXPECT_FALSE(pane().isOpen());
    ASSERT_EQ(backend->count("rpc:updateAgentAutomation"), 1);
    EXPECT_EQ(backend->lastArgs("rpc:updateAgentAutomation").value(u"spec").value_or(JSON()).value(u"name"),
              std::optional(JSON("Alpha two")));
    // The pane keeps the editor for its next opening.
    EXPECT_EQ(pane().routineEditor(), editor);

    pane().open(PaneState::Section::routines, h.context->layout());
    typeInto(body->instruction(), " now");
    QTest::keyClick(body->instruction(), Qt::Key_Escape);
    drainEvents();
    EXPECT_FALSE(pane().isOpen());
    ASSERT_EQ(backend->count("rpc:updateAgentAutomation"), 2);
    EXPECT_EQ(backend->lastArgs("rpc:updateAgentAutomation").value(u"spec").value_or(JSON()).value(u"prompt"),
              std::optional(JSON("Do Alpha now")));
}

TEST_F(RoutinesPage, TestRunScrollsToTheHistoryAndWaitsForTheRun)
{
    loadRoutines({routineJSON("r1", "Alpha", true, "0 9 * * *", {runJSON("old", "ok")})});
    auto* editor = openOnServer();
    auto view = page(editor, QSize(480, 300));
    RoutineButton* run = view->controlBar()->runButton();
    EXPECT_EQ(run->text(), "Test run");

    backend->answer("rpc:runAgentAutomationNow", JSON::object({}));
    setRoutines({routineJSON("r1", "Alpha", true, "0 9 * * *", {runJSON("m1", "running", "manual"), runJSON("old", "ok")})});
    QTest::mouseClick(run, Qt::LeftButton);
    drainEvents();
    EXPECT_EQ(run->text(), "Running…");
    EXPECT_FALSE(run->isEnabled());
    EXPECT_GT(view->scroller()->verticalScrollBar()->value(), 0);
    QTest::mouseClick(run, Qt::LeftButton);
    editor->model().testRun(store(), pane().runBlocks());
    drainEvents();
    EXPECT_EQ(backend->count("rpc:runAgentAutomationNow"), 1);

    // The run ends; the button waits 3 s more.
    loadRoutines({routineJSON("r1", "Alpha", true, "0 9 * * *", {runJSON("m1", "ok", "manual"), runJSON("old", "ok")})});
    h.advance(2900ms);
    EXPECT_EQ(run->text(), "Running…");
    h.advance(200ms);
    EXPECT_EQ(run->text(), "Test run");
    EXPECT_TRUE(run->isEnabled());
}

// By keys alone: Space on the row opens its fields, read as a dialog,
// with the keyboard on the first; Tab goes round the fields and stays
// inside; Escape closes them, the keyboard back on the row, which no other
// key had left.
TEST_F(RoutinesPage, TheTriggerPopoverIsOpenedWorkedAndClosedByKeys)
{
    loadRoutines({routineJSON("r1", "Alpha", true, "0 9 * * 1")});
    auto* editor = openOnServer();
    auto view = page(editor);
    QApplication::setActiveWindow(host.get());
    TriggerCard* card = view->body()->triggerCard();
    ASSERT_EQ(card->rowViews().size(), 1);
    TriggerRowView* row = card->rowViews().first();
    const QString summary = row->summaryText();
    row->setFocus(Qt::TabFocusReason);
    QTest::keyClick(row, Qt::Key_Space);
    drainEvents();
    TriggerPopover* popover = card->popover();
    ASSERT_TRUE(popover);
    QAccessibleInterface* read = QAccessible::queryAccessibleInterface(popover);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->role(), QAccessible::Dialog);
    EXPECT_EQ(read->text(QAccessible::Name), "Trigger fields");
    QWidget* first = QApplication::focusWidget();
    ASSERT_TRUE(first && popover->isAncestorOf(first)) << (first ? first->metaObject()->className() : "nothing");
    EXPECT_FALSE(first->accessibleName().isEmpty());

    QList<QWidget*> visited{first};
    for (int i = 0; i < 12; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* now = QApplication::focusWidget();
        ASSERT_TRUE(now && popover->isAncestorOf(now)) << "Tab left the popover after " << i;
        if (now == first)
            break;
        visited.append(now);
    }
    EXPECT_GT(visited.size(), 1) << "Tab found one field only";
    EXPECT_EQ(QApplication::focusWidget(), first) << "Tab did not come round";
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    EXPECT_EQ(QApplication::focusWidget(), visited.last());

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    drainEvents();
    EXPECT_FALSE(card->popover());
    EXPECT_FALSE(editor->model().openRow());
    ASSERT_FALSE(card->rowViews().isEmpty());
    EXPECT_EQ(QApplication::focusWidget(), card->rowViews().first());
    EXPECT_EQ(card->rowViews().first()->summaryText(), summary);
}

TEST_F(RoutinesPage, TheCardPlacesItsPopoverAndOffersATriggerWhenEmptied)
{
    loadRoutines({routineJSON("r1", "Alpha", true, "0 9 * * *")});
    auto* editor = openOnServer();
    auto view = page(editor);
    TriggerCard* card = view->body()->triggerCard();
    ASSERT_EQ(card->rowViews().size(), 1);
    EXPECT_EQ(card->addButton()->text(), "Add another");

    QList<TriggerRow> rows;
    for (int hour = 1; hour <= 3; ++hour)
        rows.append(TriggerRow{TriggerRow::Schedule{QString("0 %1 * * *").arg(hour)}});
    editor->model().setRows(rows, store());
    editor->model().setOpenRow(2);
    drainEvents();
    ASSERT_TRUE(card->popover());
    EXPECT_EQ(card->popover()->mapTo(card->window(), QPoint(0, 0)) - card->mapTo(card->window(), QPoint(0, 0)),
              QPoint(6, 102));
    EXPECT_EQ(card->popover()->width(), card->width() - 12);

    // Eight rows: no add button.
    editor->model().setOpenRow(std::nullopt);
    while (rows.size() < 8)
        rows.append(TriggerRow{TriggerRow::Schedule{QString("0 %1 * * *").arg(rows.size() + 1)}});
    editor->model().setRows(rows, store());
    drainEvents();
    EXPECT_FALSE(card->addButton()->isVisibleTo(card));

    // Down to none: "Add trigger", and the source menu opens by itself.
    editor->model().setRows({rows[0]}, store());
    drainEvents();
    EXPECT_TRUE(card->addButton()->isVisibleTo(card));
    QTest::mouseClick(card->rowViews()[0]->removeButton(), Qt::LeftButton);
    drainEvents();
    EXPECT_TRUE(card->rowViews().isEmpty());
    EXPECT_EQ(card->addButton()->text(), "Add trigger");
    EXPECT_EQ(menusShown, 0);
    EXPECT_TRUE(waitUntil([&] { return menusShown > 0; }));
    drainEvents();
    EXPECT_EQ(menusShown, 1);
    EXPECT_TRUE(editor->model().rows().isEmpty());
}

// An instruction of one line at the pane's width: its box never takes the
// height it would have at a narrower, not yet laid out width, so the card
// under it stays where it is from the first frame.
TEST_F(RoutinesPage, TheInstructionBoxTakesTheHeightOfTheWidthItIsGiven)
{
    // Its instruction is "Do Check the launch list, say what slipped".
    loadRoutines({routineJSON("r1", "Check the launch list, say what slipped", true, "0 9 * * *")});
    auto* editor = openOnServer();
    const RoutineParts parts{h.routineStore(), h.context->theme(), h.context->clock(), h.context->pane(),
                             h.context->layout()};
    auto view = std::make_unique<RoutineEditorPage>(parts, *editor, host.get());
    PaneTextArea* instruction = view->body()->instruction();
    QWidget* box = instruction->parentWidget();
    HeightLog heights(box);
    QSignalSpy reported(instruction, &PaneTextArea::heightChanged);
    // A turn of the event loop before the page is shown, as in the pane.
    drainEvents();
    view->resize(480, 700);
    view->show();
    drainEvents();
    EXPECT_EQ(instruction->textHeight(instruction->width()), 20) << "one line at the width given";
    EXPECT_EQ(heights.seen, QList<int>{80}) << "the box changed height on its way in";
    for (const QList<QVariant>& each : reported)
        EXPECT_EQ(each.value(0).toReal(), 20);
}

TEST_F(RoutinesPage, TheInstructionGrowsToItsLimitAndADeletedRoutineClosesTheEditor)
{
    EXPECT_EQ(RoutineEditorBody::instructionHeight(20), 80);
    EXPECT_EQ(RoutineEditorBody::instructionHeight(144), 160);
    EXPECT_EQ(RoutineEditorBody::instructionHeight(300), 160);

    loadRoutines({routineJSON("r1", "Alpha", true, "0 9 * * *")});
    auto* editor = openOnServer();
    auto view = page(editor);
    QWidget* box = view->body()->instruction()->parentWidget();
    drainEvents();
    EXPECT_EQ(box->height(), 80);
    view->body()->instruction()->setText(QString("line\n").repeated(12));
    EXPECT_TRUE(waitUntil([&] { return box->height() == 160; })) << box->height();

    loadRoutines({routineJSON("r2", "Other", true, "0 9 * * *")});
    EXPECT_FALSE(pane().routineEditor());
}

} // namespace RoutinesPageTests
