/*
 * Drives the avatar editor's widgets with synthetic mouse, key, drag, clipboard and accessibility
 * input, then checks what the widgets show and what the model behind them holds. A test usually
 * creates an AvatarEditorModel, hands it to one view or to the whole popover, acts on the widget
 * and reads the result from the model, so the two are tested as a pair. Requests go to a scripted
 * backend: a test holds a request before triggering it, looks at the waiting state, then answers
 * or fails it. Work that finishes later is awaited with settle or settleModel before any check
 * depends on it. The last tests open the editor through the new-agent sheet and the pane, where
 * opening, replacing and closing it matter.
 */
#include "AvatarFixture.h"

#include "app/avatar/AvatarEditorPopover.h"
#include "app/avatar/private/EditorButtons.h"
#include "app/avatar/private/FacesTab.h"
#include "app/avatar/private/GenerateTab.h"
#include "app/avatar/private/SamplePlayer.h"
#include "app/avatar/private/UploadTab.h"
#include "app/avatar/private/VoicePicker.h"
#include "app/newchat/DesktopNewAgentSheet.h"
#include "app/shell/AvatarEditorHosts.h"
#include "app/shell/AppContext.h"
#include "app/state/PaneState.h"
#include "app/ui/Spinner.h"
#include "app/ui/Theme.h"
#include "core/agents/AgentDraft.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QFrame>
#include <QLineEdit>
#include <QLabel>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QSlider>
#include <QTest>
#include <QVBoxLayout>

#include <cmath>

namespace AvatarEditorViewsTests {

using namespace pelmar;
using namespace pelmar::test;
using Tab = AvatarEditorModel::Tab;

namespace {

// A sample output that plays nothing and ends when told.
struct AvatarViewsFakeOutput final : SampleOutput {
    // Both pointers refer to variables of the test and are not owned, so those variables must stay
    // alive for as long as play may be called.
    explicit AvatarViewsFakeOutput(QList<QUrl>* played, std::function<void()>* ended)
        : m_played(played), m_ended(ended)
    {
    }
    void play(const QUrl& url, std::function<void()> ended) override
    {
        // Each call appends its URL but overwrites the end callback, so calling the test's ended
        // function finishes the sample started last, whichever output object played it.
        m_played->append(url);
        *m_ended = std::move(ended);
    }
    QList<QUrl>* m_played;
    std::function<void()>* m_ended;
};

// Adds to the fixture what the view tests share. Its members are destroyed before the base class,
// so a popup and the widgets in it go before the harness whose theme and store they were given.
struct AvatarEditorViewsTest : AvatarFixture {
    Theme& theme() { return h.context->theme(); }

    // Returns a copy, so a test can change a title or shape without touching the roster. The
    // lookup result is dereferenced directly, so the id must be one the roster knows.
    Agent agent(const QString& id) { return *h.roster().agent(id); }

    // The editor as the new-agent sheet shows it: inside a popup window.
    AvatarEditorPopover* sheetPopover(std::shared_ptr<AvatarEditorModel> model, const Agent& shown)
    {
        // The frame has no parent, so the fixture's unique_ptr is its owner. A second call
        // replaces the frame and destroys the card returned by the first.
        popup = std::make_unique<QFrame>(nullptr, Qt::Popup);
        auto* layout = new QVBoxLayout(popup.get());
        layout->setContentsMargins(4, 4, 4, 4);
        // The card becomes a child of the popup and is deleted with it; callers must not delete
        // the pointer they receive. The false passed here is the argument for which other tests in
        // this document pass true when they build the popover directly.
        auto* card = new AvatarEditorPopover(h.context->store(), h.context->theme(), [] { return nullptr; }, shown,
                                             std::move(model), false, [] {}, popup.get());
        layout->addWidget(card);
        popup->show();
        return card;
    }

    // Keeps the popup alive after sheetPopover returns, since the returned card lives inside it.
    std::unique_ptr<QFrame> popup;
};

} // namespace

TEST_F(AvatarEditorViewsTest, ZoomStepsStayWithinOneToFive)
{
    // The sum is clamped to 1 through 5: 4.8 + 0.5 = 5.3 gives 5, and 1.2 - 0.5 = 0.7 gives 1. A
    // zoom that is not finite falls back to 1 instead, so infinity gives 1 while a finite 7 gives
    // 5.
    const struct {
        double zoom;
        double step;
        double expected;
    } cases[] = {{4.8, 0.5, 5}, {5, 0.5, 5}, {1.2, -0.5, 1}, {2, 0.5, 2.5}, {std::nan(""), 0.5, 1},
                 {INFINITY, 0, 1}, {7, 0, 5}};
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(CropView::steppedZoom(c.zoom, c.step), c.expected) << c.zoom << " " << c.step;
}

TEST_F(AvatarEditorViewsTest, TheCropFollowsDragsWithinTheImageAndZoomsByButtons)
{
    // The view and the test share this model. Drags and button clicks go in through the view, and
    // the crop is read back from the model's candidate.
    auto model = AvatarEditorModel::create(QStringLiteral("a1"), false);
    model->takePicture(QImage(QSize(400, 400), QImage::Format_RGB32), std::nullopt);
    settleModel(*model);
    CropView view(theme(), h.edits(), model, [] {});
    view.resize(270, 300);
    view.show();
    CropCircle* circle = view.circle();
    const QPoint middle = circle->rect().center();

    // At zoom 1 a square picture cannot move.
    QTest::mousePress(circle, Qt::LeftButton, {}, middle);
    QTest::mouseMove(circle, middle + QPoint(30, 30));
    QTest::mouseRelease(circle, Qt::LeftButton, {}, middle + QPoint(30, 30));
    // At zoom 1 the crop spans the full 400 pixels, so its centre has only one legal position,
    // (200, 200), however far the drag goes.
    EXPECT_EQ(model->candidate()->crop.clampedCenter(), (AvatarCrop::Point{200, 200}));

    // At zoom 2 it moves a quarter of the side each way, no further.
    model->setCrop(model->candidate()->crop.zoomed(2));
    // The crop is now 400 / 2 = 200 pixels wide, so its centre may lie between 100 and 300 on each
    // axis. Dragging the picture right and up moves the crop the opposite way over the image, left
    // and down, which ends at (100, 300).
    QTest::mousePress(circle, Qt::LeftButton, {}, middle);
    QTest::mouseMove(circle, middle + QPoint(90, -90));
    QTest::mouseRelease(circle, Qt::LeftButton, {}, middle + QPoint(90, -90));
    EXPECT_EQ(model->candidate()->crop.clampedCenter(), (AvatarCrop::Point{100, 300}));

    // Starting 0.2 below the limit makes the button run into the clamp, so the result is exactly
    // 5. The slider must follow the model too, and it holds the zoom times 100, hence 500.
    model->setCrop(model->candidate()->crop.zoomed(4.8));
    QTest::mouseClick(view.plusButton(), Qt::LeftButton);
    EXPECT_DOUBLE_EQ(model->candidate()->crop.zoom, 5);
    EXPECT_EQ(view.slider()->value(), 500);
    // The same check at the lower end: one step down from 1.2 must stop at 1.
    model->setCrop(model->candidate()->crop.zoomed(1.2));
    QTest::mouseClick(view.minusButton(), Qt::LeftButton);
    EXPECT_DOUBLE_EQ(model->candidate()->crop.zoom, 1);
}

TEST_F(AvatarEditorViewsTest, DropsLoadTheFirstFileAndOnlyFiles)
{
    auto model = AvatarEditorModel::create(QStringLiteral("team"), true);
    UploadTab tab(theme(), h.edits(), model, [] {});
    tab.resize(270, 240);
    tab.show();

    // Plain text must be refused already on entry, and the model must not be left marked as
    // dragged over, since no drop will follow to clear that mark.
    QMimeData words;
    words.setText(QStringLiteral("not a file"));
    QDragEnterEvent enterWords(QPoint(20, 20), Qt::CopyAction, &words, Qt::LeftButton, {});
    QApplication::sendEvent(&tab, &enterWords);
    EXPECT_FALSE(enterWords.isAccepted());
    EXPECT_FALSE(model->dragOver());

    // The two files differ in name and size, so the file line checked below shows which of them
    // was loaded.
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(picture(QStringLiteral("first.png"), QSize(60, 40))),
                   QUrl::fromLocalFile(picture(QStringLiteral("second.png"), QSize(10, 10)))});
    QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &files, Qt::LeftButton, {});
    QApplication::sendEvent(&tab, &enter);
    EXPECT_TRUE(enter.isAccepted());
    EXPECT_TRUE(model->dragOver());
    // The drop has to clear the drag mark itself, and this is checked before the model settles, so
    // it cannot depend on the picture having finished loading.
    QDropEvent drop(QPointF(20, 20), Qt::CopyAction, &files, Qt::LeftButton, {});
    QApplication::sendEvent(&tab, &drop);
    EXPECT_FALSE(model->dragOver());
    settleModel(*model);
    // An ASSERT rather than an EXPECT, because the next line dereferences the candidate. The crop
    // view is guarded the same way further down.
    ASSERT_TRUE(model->candidate());
    EXPECT_EQ(model->candidate()->fileLine, QStringLiteral("first.png · 60×40"));
    ASSERT_TRUE(tab.cropView());
    EXPECT_FALSE(tab.dropZone()->isVisible());
    EXPECT_TRUE(tab.cropView()->isVisible());

    // Restarting discards the candidate, and the drop zone comes back without the tab being
    // rebuilt by the test.
    QTest::mouseClick(tab.cropView()->restartButton(), Qt::LeftButton);
    EXPECT_FALSE(model->candidate());
    EXPECT_TRUE(tab.dropZone()->isVisible());
    EXPECT_TRUE(UploadTab::chooserFilter().contains(QStringLiteral("*.png *.jpg *.jpeg *.webp *.gif *.bmp")));
}

TEST_F(AvatarEditorViewsTest, TheGenerateFormKeysAndStates)
{
    auto model = AvatarEditorModel::create(QStringLiteral("a1"), false);
    model->select(Tab::generate);
    GenerateTab tab(theme(), h.edits(), model, [] {});
    tab.resize(270, 300);
    tab.show();
    QPlainTextEdit* field = tab.field();
    field->setFocus();

    EXPECT_TRUE(tab.placeholder()->isVisible());
    EXPECT_EQ(tab.placeholder()->text(), QStringLiteral("Describe your avatar…"));
    EXPECT_FALSE(tab.generateButton()->isEnabled());
    // The placeholder and the button follow different rules: any character hides the placeholder,
    // but a prompt of blanks alone does not enable generating.
    QTest::keyClick(field, Qt::Key_Space);
    EXPECT_FALSE(tab.placeholder()->isVisible()) << "one space hides it";
    EXPECT_FALSE(tab.generateButton()->isEnabled());

    QTest::keyClicks(field, QStringLiteral("fox"));
    // Plain Return belongs to the text field. The prompt is kept as typed, with its leading space
    // and new line, and the request count proves that nothing was sent.
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(model->prompt(), QStringLiteral(" fox\n")) << "Return adds a line";
    EXPECT_EQ(backend->count("api:proxy/v1/images/generations"), 0);

    // The hold must be in place before the key press. It keeps the request unanswered, so the
    // progress state can be examined for as long as the checks need.
    auto held = backend->hold("api:proxy/v1/images/generations");
    QTest::keyClick(field, Qt::Key_Return, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(model->generating());
    EXPECT_TRUE(tab.progress()->isVisible());
    EXPECT_FALSE(tab.form()->isVisible());
    EXPECT_FALSE(tab.generatingButton()->isEnabled());
    EXPECT_EQ(tab.generatingButton()->text(), QStringLiteral("Generating…"));
    // A click on the disabled button must leave the prompt alone.
    QTest::mouseClick(tab.generatingButton(), Qt::LeftButton);
    EXPECT_EQ(model->prompt(), QStringLiteral(" fox\n"));
    // Runs of blanks and line breaks shrink to one space and the ends are trimmed, so a prompt of
    // several lines can be shown on one.
    EXPECT_EQ(GenerateTab::oneLine(QStringLiteral("  a  red\n\n fox ")), QStringLiteral("a red fox"));

    // Once the picture arrives, the crop view takes the place of both the form and the progress
    // display. Restarting from the crop view leads back to the form.
    held->answer(generatedAnswer(pngBytes(QSize(50, 50))));
    settle([&] { return tab.cropView() != nullptr; });
    EXPECT_FALSE(tab.form()->isVisible());
    EXPECT_FALSE(tab.progress()->isVisible());
    QTest::mouseClick(tab.cropView()->restartButton(), Qt::LeftButton);
    EXPECT_TRUE(tab.form()->isVisible());

    // Ctrl+Return alone generates too.
    auto again = backend->hold("api:proxy/v1/images/generations");
    // Nothing is typed again, so this also shows that the prompt outlives a finished generation
    // and a restart.
    QTest::keyClick(field, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_TRUE(model->generating());
    again->answer(generatedAnswer(pngBytes(QSize(50, 50))));
    settle([&] { return tab.cropView() != nullptr; });
}

TEST_F(AvatarEditorViewsTest, UnderReduceMotionTheDiscStandsAt055)
{
    // Set before the disc is created, so the test covers a disc that starts out under reduced
    // motion, not one switched while it is showing.
    h.context->theme().setReduceMotion(true);
    GeneratingDisc disc(theme());
    disc.show();
    EXPECT_DOUBLE_EQ(disc.discOpacity(), 0.55);
}

TEST_F(AvatarEditorViewsTest, TheHeaderFollowsTheSubject)
{
    const AgentFace woman = firstFace(QStringLiteral("female"));
    const AgentFace man = firstFace(QStringLiteral("male"));
    const Agent group = agent(QStringLiteral("team"));
    // These popovers are never shown, so isVisible would be false for all their children. The
    // checks use isVisibleTo, which tells whether a child would appear if the popover did.
    AvatarEditorPopover forGroup(h.context->store(), h.context->theme(), [] { return nullptr; }, group,
                                 AvatarEditorModel::create(group.id, true), true, [] {});
    QStringList titles;
    for (EditorTabButton* button : forGroup.tabButtons())
        titles.append(button->text());
    // A group gets no Faces tab and no reset button, and it opens with the upload tab present.
    EXPECT_EQ(titles, (QStringList{QStringLiteral("Generate"), QStringLiteral("Upload")}));
    EXPECT_FALSE(forGroup.resetButton()->isVisibleTo(&forGroup));
    EXPECT_TRUE(forGroup.uploadTab());

    Agent same = agent(QStringLiteral("a1"));
    AvatarEditorPopover own(h.context->store(), h.context->theme(), [] { return nullptr; }, same,
                            AvatarEditorModel::create(same.id, false), true, [] {});
    EXPECT_FALSE(own.resetButton()->isVisibleTo(&own)) << "version and shape name the same face";
    EXPECT_TRUE(own.facesTab());

    // Only this copy's shape is changed, to a man's face. The shape then no longer agrees with the
    // agent's version, and that difference is what brings up the reset button.
    Agent changed = same;
    changed.avatarShape = man.id;
    auto model = AvatarEditorModel::create(changed.id, false);
    AvatarEditorPopover other(h.context->store(), h.context->theme(), [] { return nullptr; }, changed, model, true,
                              [] {});
    EXPECT_TRUE(other.resetButton()->isVisibleTo(&other));
    EXPECT_EQ(other.resetButton()->toolTip(), QStringLiteral("Reset face"));
    EXPECT_EQ(other.resetButton()->text(), QStringLiteral("Reset"));

    model->setError(QStringLiteral("Something went wrong in a long sentence that has to wrap onto more lines."));
    EXPECT_TRUE(other.errorLabel()->isVisibleTo(&other));
    // Changing the tab must also take down the error, which was set while another tab was showing.
    QTest::mouseClick(other.tabButton(Tab::generate), Qt::LeftButton);
    EXPECT_EQ(model->tab(), Tab::generate);
    EXPECT_TRUE(other.generateTab());
    EXPECT_FALSE(other.errorLabel()->isVisibleTo(&other));
    (void)woman;
}

TEST_F(AvatarEditorViewsTest, PasteKeysInTheSheetsPopup)
{
    // Built from a draft instead of an agent id, since the sheet edits an agent that does not
    // exist yet.
    auto model = AvatarEditorModel::create(AgentDraft(QStringLiteral("New")));
    AvatarEditorPopover* card =
        sheetPopover(model, AgentDraft(QStringLiteral("New")).previewAgent(h.roster().agents()));
    QImage copied(QSize(24, 16), QImage::Format_RGB32);
    copied.fill(Qt::magenta);
    QGuiApplication::clipboard()->setImage(copied);

    // The clipboard already holds an image here, so staying on the faces tab means the key
    // combination was ignored, not that there was nothing to paste.
    QTest::keyClick(card, Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);
    settleModel(*model);
    EXPECT_EQ(model->tab(), Tab::faces) << "Ctrl+Shift+V is not a paste here";

    // A paste on the card itself switches to the upload tab and turns the image into a candidate,
    // labelled with its size because it has no file name.
    QTest::keyClick(card, Qt::Key_V, Qt::ControlModifier);
    settleModel(*model);
    EXPECT_EQ(model->tab(), Tab::upload);
    ASSERT_TRUE(model->candidate());
    EXPECT_EQ(model->candidate()->fileLine, QStringLiteral("Pasted image · 24×16"));

    // In the prompt field Ctrl+V pastes text.
    QGuiApplication::clipboard()->setText(QStringLiteral("a fox"));
    model->select(Tab::generate);
    GenerateTab* generate = card->generateTab();
    ASSERT_TRUE(generate);
    // The key goes to the prompt field, which must handle it before the card does. The tab staying
    // on generate shows that the card did not take it as an image paste.
    generate->field()->setFocus();
    QTest::keyClick(generate->field(), Qt::Key_V, Qt::ControlModifier);
    settleModel(*model);
    EXPECT_EQ(model->tab(), Tab::generate);
    EXPECT_EQ(model->prompt(), QStringLiteral("a fox"));
}

TEST_F(AvatarEditorViewsTest, FacesListOneGenderInRowsOfFive)
{
    QList<AgentFace> eleven;
    // Eleven faces fill two rows and leave one over, which tests the short last row. An empty list
    // must give no rows at all, not one empty row.
    for (int i = 0; i < 11; ++i)
        eleven.append(AgentFace{QString::number(i), QStringLiteral("female"), {}, {}, std::nullopt});
    QList<int> sizes;
    for (const QList<AgentFace>& row : FacesTab::rows(eleven))
        sizes.append(int(row.size()));
    EXPECT_EQ(sizes, (QList<int>{5, 5, 1}));
    EXPECT_TRUE(FacesTab::rows({}).isEmpty());

    auto model = AvatarEditorModel::create(QStringLiteral("a1"), false);
    FacesTab tab(theme(), h.edits(), h.roster(), model, agent(QStringLiteral("a1")));
    EXPECT_TRUE(tab.womanButton()->chosen());
    ASSERT_FALSE(tab.cells().isEmpty());
    for (FaceCell* cell : tab.cells())
        EXPECT_EQ(cell->face().gender, QStringLiteral("female"));
    // Counting catches both failures: no face marked as chosen, and more than one.
    const auto chosen = std::count_if(tab.cells().cbegin(), tab.cells().cend(), [](FaceCell* c) { return c->chosen(); });
    EXPECT_EQ(chosen, 1);
    // The cells are fetched anew after the click, since the tab lists a different set of faces
    // once the gender changes.
    QTest::mouseClick(tab.manButton(), Qt::LeftButton);
    EXPECT_EQ(model->gender(), QStringLiteral("male"));
    for (FaceCell* cell : tab.cells())
        EXPECT_EQ(cell->face().gender, QStringLiteral("male"));

    // The built-in face is only ever offered to the chief of staff.
    Agent chief = agent(QStringLiteral("a2"));
    // The title is written only on this copy. Carrying it is not enough to be offered the built-in
    // face, which must be missing from the list.
    chief.title = QStringLiteral("Chief of Staff");
    const QList<AgentFace> plain = FacesTab::faces(chief, QStringLiteral("female"), h.roster().agents());
    EXPECT_TRUE(std::none_of(plain.cbegin(), plain.cend(),
                             [](const AgentFace& f) { return f.id == AgentFaces::builtInFaceId; }));
}

// A screen reader hears which face and which of the woman's and man's tabs
// is the chosen one, and can press a face.
TEST_F(AvatarEditorViewsTest, TheChosenFaceAndTabReadAsSelected)
{
    auto model = AvatarEditorModel::create(QStringLiteral("a1"), false);
    FacesTab tab(theme(), h.edits(), h.roster(), model, agent(QStringLiteral("a1")));
    // A missing accessibility element records a failure and returns false instead of being
    // dereferenced. EXPECT is needed here, because ASSERT returns without a value and cannot be
    // used in a function that returns bool.
    auto selected = [](QWidget* widget) {
        QAccessibleInterface* element = QAccessible::queryAccessibleInterface(widget);
        EXPECT_TRUE(element && element->state().selectable);
        return element && element->state().selected;
    };
    ASSERT_FALSE(tab.cells().isEmpty());
    qsizetype heard = 0;
    for (FaceCell* cell : tab.cells()) {
        EXPECT_EQ(selected(cell), cell->chosen()) << cell->accessibleName().toStdString();
        // Adds up the faces announced as selected, so that the final count of one rules out a list
        // where cell and reader agree that nothing is chosen.
        heard += selected(cell) ? 1 : 0;
        QAccessibleInterface* element = QAccessible::queryAccessibleInterface(cell);
        EXPECT_EQ(element->role(), QAccessible::Button);
        EXPECT_EQ(element->text(QAccessible::Name), "A woman's face");
        ASSERT_TRUE(element->actionInterface());
        EXPECT_TRUE(element->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
    }
    EXPECT_EQ(heard, 1);
    EXPECT_TRUE(selected(tab.womanButton()));
    EXPECT_FALSE(selected(tab.manButton()));
    QTest::mouseClick(tab.manButton(), Qt::LeftButton);
    EXPECT_TRUE(selected(tab.manButton()));
    EXPECT_FALSE(selected(tab.womanButton()));
}

TEST_F(AvatarEditorViewsTest, VoicesChooseSaveAndPlayOneSampleAtATime)
{
    auto model = AvatarEditorModel::create(QStringLiteral("a1"), false);
    VoicePicker picker(theme(), h.edits(), h.roster(), model, agent(QStringLiteral("a1")));
    QList<QUrl> played;
    std::function<void()> ended;
    // The player receives a factory rather than one output. All outputs made by it write to the
    // same two test variables, so the test can follow playback across samples.
    picker.setPlayer(std::make_unique<SamplePlayer>(
        [&] { return std::make_unique<AvatarViewsFakeOutput>(&played, &ended); }));
    picker.show();
    settle([&] { return picker.loaded(); });
    EXPECT_EQ(picker.chosen(), QStringLiteral("v1"));
    EXPECT_EQ(picker.menu()->shownName(), QStringLiteral("Vera"));

    picker.pressPlay();
    // The value call yields an empty URL when nothing was played, so a failure is reported here
    // instead of stopping on a bad index.
    EXPECT_EQ(played.value(0), QUrl(QStringLiteral("https://voices.example/v1.mp3")));
    EXPECT_EQ(picker.playButton()->symbol(), QStringLiteral("stop.fill"));

    // Held before the pick so that the order can be observed: the choice shows v2 while the save
    // is still pending, and returns to v1 with a note once the save fails.
    auto refused = backend->hold("rpc:updateAgent");
    picker.pick(QStringLiteral("v2"));
    EXPECT_EQ(picker.chosen(), QStringLiteral("v2")) << "the choice moves at once";
    settle([&] { return refused->reached(); });
    refused->fail(GatewayError(QStringLiteral("no"), false));
    settle([&] { return picker.note().has_value(); });
    EXPECT_EQ(picker.chosen(), QStringLiteral("v1"));
    EXPECT_EQ(picker.noteLabel()->text(), QStringLiteral("Couldn’t save the voice."));

    // Another sample stops the one before; an end shows play again.
    picker.player().play(QUrl(QStringLiteral("https://voices.example/v2.mp3")), QStringLiteral("v2"));
    EXPECT_EQ(picker.player().playing(), QStringLiteral("v2"));
    EXPECT_EQ(picker.playButton()->symbol(), QStringLiteral("play.fill")) << "v2 plays, v1 is shown";
    // The button acts on the voice shown, not on whatever is playing. With v2 playing and v1
    // shown, a press starts v1 instead of merely stopping v2.
    picker.pressPlay();
    EXPECT_EQ(picker.player().playing(), QStringLiteral("v1"));
    // Stands for the sample reaching its end by itself, which must clear the playing state and
    // bring back the play symbol without a press.
    ended();
    settle([&] { return !picker.player().playing(); });
    EXPECT_EQ(picker.playButton()->symbol(), QStringLiteral("play.fill"));

    picker.pressPlay();
    EXPECT_TRUE(picker.player().playing());
    picker.hide();
    EXPECT_FALSE(picker.player().playing()) << "leaving the screen stops the sample";
}

struct AvatarNoVoicesTest : AvatarEditorViewsTest {
    // A derived constructor runs after the fixture's own and before the test body, so the list is
    // already empty when the test creates its picker.
    AvatarNoVoicesTest() { voiceList = JSON::array({}); }
};

TEST_F(AvatarNoVoicesTest, NoVoicesRemoveThePicker)
{
    auto model = AvatarEditorModel::create(QStringLiteral("a2"), false);
    // Holding the listing separates loading from loaded: the picker must be visible while the
    // answer is open and may disappear only after an empty list has arrived.
    auto listing = backend->hold("api:proxy/v1/voice/voices");
    QWidget holder;
    // The holder owns the picker and stays shown throughout, so when isVisible turns false at the
    // end, the picker itself was hidden and not its parent.
    auto* picker = new VoicePicker(theme(), h.edits(), h.roster(), model, agent(QStringLiteral("a2")), &holder);
    holder.show();
    settle([&] { return listing->reached(); });
    EXPECT_TRUE(picker->isVisible()) << "the title and the spinner show while loading";
    EXPECT_TRUE(picker->spinner()->isVisible());
    listing->answer(JSON::array({}));
    settle([&] { return picker->loaded(); });
    EXPECT_FALSE(picker->isVisible());
}

TEST_F(AvatarEditorViewsTest, ADraftsVoiceChangesOnlyTheDraft)
{
    auto model = AvatarEditorModel::create(AgentDraft(QStringLiteral("Zed")));
    VoicePicker picker(theme(), h.edits(), h.roster(), model, model->draft()->previewAgent(h.roster().agents()));
    settle([&] { return picker.loaded(); });
    // The count is compared with its earlier value, not with zero, so updates sent before the pick
    // do not matter.
    const int before = backend->count("rpc:updateAgent");
    picker.pick(QStringLiteral("v2"));
    EXPECT_EQ(model->draft()->voiceId, QStringLiteral("v2"));
    EXPECT_EQ(picker.shownVoiceId(), QStringLiteral("v2"));
    // Lets time pass before counting again, so that a request sent slightly after the pick would
    // still be noticed.
    h.advance(std::chrono::milliseconds(10));
    EXPECT_EQ(backend->count("rpc:updateAgent"), before);
}

TEST_F(AvatarEditorViewsTest, ButtonsDimWhenDisabledAndLightOnHover)
{
    EditorButton primary(theme(), QStringLiteral("Set avatar"), true, true);
    primary.resize(120, 30);
    primary.show();
    const QColor resting = primary.fill();
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(&primary, &enter);
    EXPECT_NE(primary.fill(), resting);
    // No leave event is sent, so the pointer still counts as being over the button. The disabled
    // state must win over the hover.
    primary.setEnabled(false);
    EXPECT_EQ(primary.fill(), resting) << "a disabled button keeps its resting fill";

    int clicks = 0;
    EditorTabButton tab(theme(), QStringLiteral("Faces"));
    QObject::connect(&tab, &QAbstractButton::clicked, [&] { ++clicks; });
    tab.resize(tab.sizeHint());
    tab.show();
    // A point two pixels from the corner lies outside the text, so the click counts only if the
    // whole widget area reacts.
    QTest::mouseClick(&tab, Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_EQ(clicks, 1) << "the padding is part of the button";
}

} // namespace AvatarEditorViewsTests

namespace AvatarEditorViewsTests {

TEST_F(AvatarEditorViewsTest, TheSheetsEditorEditsTheSheetsDraft)
{
    QWidget window;
    window.resize(600, 500);
    window.show();
    DesktopNewAgentSheet sheet(h.context->store(), h.context->theme(), &window);
    // The maker must be set before openAvatarEditor, which needs it to build the card. The name is
    // typed before opening too, and the card's draft must already carry it.
    sheet.setEditorMaker(AvatarEditorHosts::sheetEditorMaker(*h.context));
    sheet.show();
    sheet.nameField()->setText(QStringLiteral("Zoe"));
    sheet.openAvatarEditor();
    auto* card = sheet.popover()->findChild<AvatarEditorPopover*>();
    ASSERT_TRUE(card);
    EXPECT_FALSE(card->chrome());
    ASSERT_TRUE(card->model()->draft());
    EXPECT_EQ(card->model()->draft()->name, QStringLiteral("Zoe"));
    EXPECT_TRUE(card->facesTab());

    const AgentFace face = firstFace(QStringLiteral("male"));
    // The face is picked through the card's model but awaited on the sheet's draft, which shows
    // that the editor's change reaches the sheet. No avatar upload may be sent, as the agent has
    // not been created.
    card->model()->pickFace(face, h.edits(), h.roster());
    settle([&] { return sheet.draft().face == face; });
    EXPECT_EQ(backend->count("rpc:setAgentAvatarBytes"), 0);
    // Hiding the popover counts as closing the editor, so the model must be marked closed.
    sheet.popover()->hide();
    EXPECT_TRUE(card->model()->closed());
}

TEST_F(AvatarEditorViewsTest, ThePanesEditorFloatsOverTheWindowUntilClosed)
{
    QWidget host;
    host.resize(1000, 700);
    // Installed before the toggle, so that the pane's request for an editor has a host in which to
    // show the card.
    AvatarEditorHosts::installPaneEditor(*h.context, &host);
    host.show();
    PaneState& pane = h.context->pane();

    pane.toggleAvatarEditor(agent(QStringLiteral("a1")));
    AvatarEditorHandle* first = pane.avatarEditor();
    ASSERT_TRUE(first);
    auto* card = host.findChild<AvatarEditorPopover*>();
    ASSERT_TRUE(card);
    EXPECT_TRUE(card->chrome());
    EXPECT_TRUE(card->isVisible());
    EXPECT_EQ(card->width(), 294);
    // A shared pointer keeps this model alive after its card has been replaced, so its closed
    // state can still be read below.
    const std::shared_ptr<AvatarEditorModel> firstModel = card->model();

    // Another agent's editor takes its place; the first is not marked closed.
    pane.toggleAvatarEditor(agent(QStringLiteral("team")));
    h.advance(std::chrono::milliseconds(1));
    EXPECT_FALSE(firstModel->closed());
    QList<AvatarEditorPopover*> cards;
    // Hidden cards are left out, because a replaced card may still be a child of the host. What
    // counts is that exactly one editor can be seen.
    for (AvatarEditorPopover* each : host.findChildren<AvatarEditorPopover*>()) {
        if (each->isVisible())
            cards.append(each);
    }
    ASSERT_EQ(cards.size(), 1);
    EXPECT_TRUE(cards.first()->model()->isGroup());
    const std::shared_ptr<AvatarEditorModel> groupModel = cards.first()->model();

    // Unlike being replaced, an explicit close marks the model closed, hides the card and clears
    // the pane's handle.
    pane.closeAvatarEditor();
    EXPECT_TRUE(groupModel->closed());
    EXPECT_FALSE(cards.first()->isVisible());
    EXPECT_FALSE(pane.avatarEditor());
}

} // namespace AvatarEditorViewsTests
