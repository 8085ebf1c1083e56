/*
 * Checks which form a question card takes, what value it sends, and how it behaves when clicked,
 * typed in, rebound, resized and read by assistive tools. The first two tests call the view's
 * static functions on plain data. The others make a widget through the fixture, click or type,
 * drain the event loop, and then compare the widget with the calls the fake backend recorded.
 * Drafts and answers belong to an entry id such as "q1", so the id passed to make or bind decides
 * what a card shows as much as the card data does.
 */
#include "app/cards/QuestionCardView.h"
#include "app/kit/CardButton.h"
#include "app/kit/CardParts.h"
#include "app/kit/StatusPill.h"
#include "core/store/ServiceLink.h"

#include "app/cards/CardTestData.h"
#include "app/ui/Announcer.h"

#include <QAccessible>

#include <QTest>

namespace QuestionCardTests {

using namespace pelmar;
using Form = QuestionCardView::Form;

// Labels and values differ only in case ("Red" and "red"), so a comparison fails if the two are
// mixed up: values are sent and recorded, labels are shown.
QuestionCard questionCard(bool multi, bool own = false)
{
    QuestionCard card;
    card.prompt = "Which colour?";
    card.help = "Pick what you like";
    card.options = {QuestionOption("Red", std::nullopt, "red"), QuestionOption("Green", "Like grass", "green"),
                    QuestionOption("Blue", std::nullopt, "blue")};
    card.multiSelect = multi;
    card.allowsOwnAnswer = own;
    return card;
}

TEST(QuestionCardRules, FormFollowsTheCardAndThePendingAnswer)
{
    QuestionCard open = questionCard(false);
    QuestionCard recorded = open;
    // A recorded answer is option values joined by line breaks, the shape pickedValue builds; the
    // card shows it as labels joined by commas.
    recorded.answer = "red\ngreen";
    QuestionCard dismissed = open;
    dismissed.isDismissed = true;
    QuestionCard skipped = open;
    skipped.isSkipped = true;
    // The card is held by pointer, so the cards above must outlive the table. A pending nullopt
    // means nothing is on its way, while a pending empty string is a dismissal.
    struct Case {
        const QuestionCard* card;
        std::optional<QString> pending;
        QuestionCardView::Shown shown;
    };
    // A pending value is looked up among the options: "blue" shows as "Blue", and "something else"
    // matches none, so it shows as written. A skipped card stays dismissed even with "red"
    // pending.
    const Case cases[] = {
        {&open, std::nullopt, {Form::open, {}}},
        {&open, QString("blue"), {Form::answered, "Blue"}},
        {&open, QString(""), {Form::dismissed, {}}},
        {&recorded, std::nullopt, {Form::answered, "Red, Green"}},
        // The service's record wins over an answer on its way…
        {&recorded, QString("blue"), {Form::answered, "Red, Green"}},
        // …but a pending dismissal dismisses.
        {&recorded, QString(""), {Form::dismissed, {}}},
        {&dismissed, std::nullopt, {Form::dismissed, {}}},
        {&skipped, QString("red"), {Form::dismissed, {}}},
        {&open, QString("something else"), {Form::answered, "something else"}},
    };
    // The "-" names the cases without a pending answer in a failure message, apart from the empty
    // string, which prints as nothing.
    for (const Case& c : cases)
        EXPECT_EQ(QuestionCardView::shown(*c.card, c.pending), c.shown) << c.pending.value_or("-").toStdString();
}

TEST(QuestionCardRules, SubmitValues)
{
    const QuestionCard card = questionCard(true);
    // Positions given as 2, 0 still come out in the card's own order, red before blue.
    EXPECT_EQ(QuestionCardView::pickedValue(card, {2, 0}), "red\nblue");
    EXPECT_EQ(QuestionCardView::pickedValue(card, {1}), "green");
    // A position the list no longer has is left out.
    EXPECT_EQ(QuestionCardView::pickedValue(card, {7, 1}), "green");
    // Only the ends are trimmed, and text with nothing left gives nullopt. An empty string would
    // not do, because shown() reads that as a dismissal.
    EXPECT_EQ(QuestionCardView::ownValue("  hi \n"), "hi");
    EXPECT_EQ(QuestionCardView::ownValue("   "), std::nullopt);
    EXPECT_EQ(QuestionCardView::ownValue("\n\t"), std::nullopt);
}

struct QuestionCardFixture : test::CardFixture {
    // Holds the arguments of answers only; a dismissal is recorded under its own name,
    // rpc:dismissWidget.
    QList<JSON> answers() const { return backend->argsOf("respondToWidget"); }
};

TEST_F(QuestionCardFixture, TickingTwoThenZeroSubmitsBothValuesInOrder)
{
    auto view = make<QuestionCardView>("q1", questionCard(true));
    ASSERT_EQ(view->optionRows().size(), 3);
    // isVisibleTo asks whether the button would show if the view did, so the check does not depend
    // on a window being on screen.
    EXPECT_FALSE(view->pickedSubmit()->isVisibleTo(view.get()));
    // Ticked last to first, so the value sent below proves that list order wins over click order.
    QTest::mouseClick(view->optionRows()[2], Qt::LeftButton);
    QTest::mouseClick(view->optionRows()[0], Qt::LeftButton);
    EXPECT_TRUE(view->optionRows()[2]->isPicked());
    EXPECT_FALSE(view->optionRows()[1]->isPicked());
    EXPECT_TRUE(answers().isEmpty());
    ASSERT_TRUE(view->pickedSubmit()->isVisibleTo(view.get()));
    QTest::mouseClick(view->pickedSubmit(), Qt::LeftButton);
    test::drainEvents();
    ASSERT_EQ(answers().size(), 1);
    EXPECT_EQ(answers()[0].value(u"value")->stringValue(), "red\nblue");
    EXPECT_EQ(answers()[0].value(u"entryId")->stringValue(), "q1");
    // No card with a recorded answer has been bound since the click, so this form and the labels
    // below follow from the values just sent.
    EXPECT_EQ(view->form(), Form::answered);
    EXPECT_EQ(view->answerText()->text(), "Red, Blue");
}

TEST_F(QuestionCardFixture, UntickingTheLastHidesSubmitAndSingleChoiceSendsAtOnce)
{
    auto multi = make<QuestionCardView>("q1", questionCard(true));
    QTest::mouseClick(multi->optionRows()[1], Qt::LeftButton);
    EXPECT_TRUE(multi->pickedSubmit()->isVisibleTo(multi.get()));
    QTest::mouseClick(multi->optionRows()[1], Qt::LeftButton);
    EXPECT_FALSE(multi->pickedSubmit()->isVisibleTo(multi.get()));

    // Single choice has no submit step: the click itself sends the option's value. The
    // multi-select card above was ticked and unticked without sending, so the one answer counted
    // here is this card's.
    auto single = make<QuestionCardView>("q2", questionCard(false));
    QTest::mouseClick(single->optionRows()[1], Qt::LeftButton);
    test::drainEvents();
    ASSERT_EQ(answers().size(), 1);
    EXPECT_EQ(answers()[0].value(u"value")->stringValue(), "green");
    EXPECT_EQ(single->form(), Form::answered);
}

TEST_F(QuestionCardFixture, OwnAnswerIsTrimmedSentAndTheFieldEmpties)
{
    auto view = make<QuestionCardView>("q1", questionCard(false, true));
    view->ownField()->setFocus();
    // Blank text neither offers the button nor goes out on Return, and Return leaves the three
    // spaces as they were, adding no line break.
    QTest::keyClicks(view->ownField(), "   ");
    EXPECT_FALSE(view->ownSubmit()->isVisibleTo(view.get()));
    QTest::keyClick(view->ownField(), Qt::Key_Return);
    EXPECT_TRUE(answers().isEmpty());
    EXPECT_EQ(view->ownField()->toPlainText(), "   ");

    // Set directly because Return is not taken as text in this field; the trailing line break then
    // shows that trimming covers more than spaces.
    view->ownField()->setPlainText("  hi \n");
    EXPECT_TRUE(view->ownSubmit()->isVisibleTo(view.get()));
    QTest::mouseClick(view->ownSubmit(), Qt::LeftButton);
    test::drainEvents();
    ASSERT_EQ(answers().size(), 1);
    EXPECT_EQ(answers()[0].value(u"value")->stringValue(), "hi");
    EXPECT_TRUE(view->ownField()->toPlainText().isEmpty());
}

TEST_F(QuestionCardFixture, FailedAnswerReopensWithTicksKeptAndBanner)
{
    // Set before the click so that the first answer already meets the failure.
    backend->fail("respondToWidget", std::runtime_error("offline"));
    auto view = make<QuestionCardView>("q1", questionCard(true));
    QTest::mouseClick(view->optionRows()[0], Qt::LeftButton);
    QTest::mouseClick(view->pickedSubmit(), Qt::LeftButton);
    test::drainEvents();
    // The failed answer no longer counts as pending, so the card is open again, and the kept tick
    // lets the person submit again without choosing anew.
    EXPECT_EQ(view->form(), Form::open);
    EXPECT_TRUE(view->optionRows()[0]->isPicked());
    EXPECT_TRUE(app.service().problem().has_value());
}

TEST_F(QuestionCardFixture, DismissShowsThePillAndARecycledCardKeepsItsTicks)
{
    auto view = make<QuestionCardView>("q1", questionCard(true, true));
    QTest::mouseClick(view->optionRows()[1], Qt::LeftButton);
    view->ownField()->setPlainText("draft words");
    // The widget goes to another row and comes back.
    QuestionCard other = questionCard(false);
    other.prompt = "Another?";
    // Row 1 exists in this card too, so a tick left behind in the widget would show up here.
    bind(*view, "q2", other);
    EXPECT_FALSE(view->optionRows()[1]->isPicked());
    // The card object is new but the id is q1 again: the tick and the draft return with the entry,
    // not with the widget.
    bind(*view, "q1", questionCard(true, true));
    EXPECT_TRUE(view->optionRows()[1]->isPicked());
    EXPECT_EQ(view->ownField()->toPlainText(), "draft words");

    QTest::mouseClick(view->dismissButton(), Qt::LeftButton);
    test::drainEvents();
    EXPECT_EQ(view->form(), Form::dismissed);
    EXPECT_EQ(view->pill()->text(), "Dismissed");
    EXPECT_TRUE(view->pill()->isVisibleTo(view.get()));
    EXPECT_EQ(backend->count("rpc:dismissWidget"), 1);
}

} // namespace QuestionCardTests

namespace QuestionCardTests {

// A recycled (or measuring) card bound from an open question to an answered
// one measures as a fresh card would: no size cached for the old form.
TEST_F(QuestionCardFixture, ARebindMeasuresLikeAFreshCard)
{
    QuestionCard answered = questionCard(true);
    answered.answer = "red";
    for (bool measuring : {true, false}) {
        QuestionCardView reused(*host, nullptr);
        reused.setMeasuring(measuring);
        bind(reused, "q1", questionCard(true));
        // Measuring the open form first gives the card a size it could wrongly keep; without this
        // call the rebind would have nothing stale to drop.
        const int open = reused.heightForWidth(520);
        bind(reused, "q2", answered);
        QuestionCardView fresh(*host, nullptr);
        bind(fresh, "q2", answered);
        EXPECT_EQ(reused.heightForWidth(520), fresh.heightForWidth(520));
        // Guards the check above: the answered form is shorter than the open one, so a leftover
        // open height could not pass as equal.
        EXPECT_LT(fresh.heightForWidth(520), open);
    }
}

// The window made narrow while an answered card shows: the transcript gives
// the same card a narrower frame and the new row height, and the card lays
// its words out again at that width, lines whole, none over another.
TEST_F(QuestionCardFixture, ANarrowerFrameLaysTheAnsweredCardOutAgain)
{
    QuestionCard card = questionCard(false);
    // A long prompt, so that narrowing the card can change how many lines it needs.
    card.prompt = "What's the first thing you'd hand to a person if you hired one today?";
    auto view = make<QuestionCardView>("q1", card, 640);
    QTest::mouseClick(view->optionRows()[0], Qt::LeftButton);
    test::drainEvents();
    ASSERT_EQ(view->form(), Form::answered);
    {
        QuestionCardView measurer(*host, nullptr);
        measurer.setMeasuring(true);
        bind(measurer, "q1", card, 640);
        view->setGeometry(0, 0, 640, measurer.heightForWidth(640));
        test::drainEvents();
    }
    for (const int width : {560, 420, 316}) {
        SCOPED_TRACE(width);
        QuestionCardView measurer(*host, nullptr);
        measurer.setMeasuring(true);
        bind(measurer, "q1", card, width);
        // The frame width is set before the bind. Id, card and hash are the same in each round, so
        // from the second round on only the width tells the card to lay out again.
        view->setFrame(width, 0);
        view->bindIfChanged("q1", lines.agentId, card, qHash(QString("q1")), look());
        view->setGeometry(0, 0, width, measurer.heightForWidth(width));
        test::drainEvents();
        CardText* prompt = view->promptText();
        CardText* answer = view->answerText();
        // A text shorter than its own height for its width would cut off lines.
        EXPECT_GE(prompt->height(), prompt->heightForWidth(prompt->width()));
        EXPECT_GE(answer->height(), answer->heightForWidth(answer->width()));
        // Both edges are mapped into the card's coordinates to be comparable: the prompt's bottom
        // may touch the answer's top but not pass it.
        EXPECT_LE(prompt->mapTo(view.get(), QPoint(0, prompt->height())).y(), answer->mapTo(view.get(), QPoint()).y());
        EXPECT_LE(answer->mapTo(view.get(), QPoint(0, answer->height())).y(), view->height());
    }
}

// The card reads as its question and, once answered, its answer; its
// choices are radio buttons when one is chosen and check boxes when
// several are, ticked as they show; the answer recorded is announced.
TEST_F(QuestionCardFixture, TheQuestionIsOneElementItsChoicesAreButtonsOfTheirKindAndTheAnswerIsAnnounced)
{
    for (const bool multi : {false, true}) {
        SCOPED_TRACE(multi ? "several" : "one");
        auto view = make<QuestionCardView>(multi ? "q2" : "q1", questionCard(multi));
        // Fetched once and read again after the answer, so the description has to follow the
        // card's current form.
        QAccessibleInterface* element = QAccessible::queryAccessibleInterface(view.get());
        EXPECT_EQ(element->role(), QAccessible::Grouping);
        EXPECT_EQ(element->text(QAccessible::Name), "Question: Which colour?");
        EXPECT_TRUE(element->text(QAccessible::Description).isEmpty());
        for (OptionRow* row : view->optionRows()) {
            QAccessibleInterface* choice = QAccessible::queryAccessibleInterface(row);
            EXPECT_EQ(choice->role(), multi ? QAccessible::CheckBox : QAccessible::RadioButton);
            EXPECT_EQ(choice->text(QAccessible::Name), row->option().label);
            EXPECT_TRUE(choice->state().checkable);
            EXPECT_FALSE(choice->state().checked);
        }
        // For a single choice this click already answers; with several it only ticks, and the
        // submit below sends. Both ways end in the same words.
        QTest::mouseClick(view->optionRows()[2], Qt::LeftButton);
        if (multi) {
            EXPECT_TRUE(QAccessible::queryAccessibleInterface(view->optionRows()[2])->state().checked);
            QTest::mouseClick(view->pickedSubmit(), Qt::LeftButton);
        }
        test::drainEvents();
        EXPECT_EQ(element->text(QAccessible::Description), "Answered: Blue");
        EXPECT_EQ(Announcer::lastSaid(view.get()), "Answered: Blue");
    }
}

} // namespace QuestionCardTests
