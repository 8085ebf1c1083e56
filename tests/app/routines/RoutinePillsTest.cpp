#include "RoutineViewsFixture.h"

#include "app/routines/private/FlowLine.h"
#include "app/routines/private/Pills.h"
#include "app/routines/private/TriggerGlyph.h"
#include "core/routines/RoutineWords.h"

#include <QCheckBox>
#include <QTest>
#include <QTimer>

namespace RoutinePillsTests {

using namespace pelmar;
using namespace pelmar::test;

using Sizes = QList<QSizeF>;

// Widths of the lines and the indices on each.
QList<QList<int>> routinePillsIndices(const QList<FlowLine::Line>& lines)
{
    QList<QList<int>> out;
    for (const FlowLine::Line& line : lines) {
        QList<int> indices;
        for (const FlowLine::Item& item : line.items)
            indices.append(item.index);
        out.append(indices);
    }
    return out;
}

TEST(FlowLine, WrapsAtTheWidth)
{
    FlowLine flow(6, 6);
    struct Case {
        const char* name;
        Sizes sizes;
        qreal width;
        QList<QList<int>> lines;
    };
    const QList<Case> cases{
        {"nothing", {}, 100, {}},
        {"exactly the width stays", {{47, 20}, {47, 20}}, 100, {{0, 1}}},
        {"one point more wraps", {{47, 20}, {48, 20}}, 100, {{0}, {1}}},
        {"unbounded never wraps", {{400, 20}, {400, 20}}, FlowLine::unbounded, {{0, 1}}},
        {"over-wide alone", {{10, 20}, {300, 20}, {10, 20}}, 100, {{0}, {1}, {2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(routinePillsIndices(flow.lines(c.sizes, c.width)), c.lines);
    }
    // An over-wide item is cut to the line; heights centre on the tallest.
    const QList<FlowLine::Line> wide = flow.lines({{10, 20}, {300, 26}}, 100);
    ASSERT_EQ(wide.size(), 2);
    EXPECT_EQ(wide[1].items[0].size, QSizeF(100, 26));
    EXPECT_EQ(wide[1].width, 100);
}

TEST(FlowLine, PlacesCentredLinesAndAnswersRepaintsFromItsMemo)
{
    QWidget box;
    auto* flow = new FlowLine(6, 6, &box);
    QList<QWidget*> items;
    for (const QSize size : {QSize(40, 20), QSize(40, 26), QSize(80, 20)}) {
        auto* item = new QWidget;
        item->setFixedSize(size);
        flow->addWidget(item);
        items.append(item);
    }
    EXPECT_EQ(flow->heightForWidth(100), 26 + 6 + 20);
    flow->setGeometry(QRect(0, 0, 100, 52));
    EXPECT_EQ(items[0]->geometry(), QRect(0, 3, 40, 20));
    EXPECT_EQ(items[1]->geometry(), QRect(46, 0, 40, 26));
    EXPECT_EQ(items[2]->geometry(), QRect(0, 32, 80, 20));
    const int hits = flow->memoHits();
    flow->setGeometry(QRect(0, 0, 100, 52));
    EXPECT_EQ(flow->heightForWidth(100), 52);
    EXPECT_GE(flow->memoHits(), hits + 2);
}

TEST(TriggerGlyph, FindsBrandMarksAndKeepsTheDrawnOnesInShape)
{
    EXPECT_EQ(TriggerGlyph::brandFile("microsoftTeams"), ":/core/brands/microsoft-teams.svg");
    EXPECT_EQ(TriggerGlyph::brandFile("slack"), ":/core/brands/slack.svg");
    EXPECT_EQ(TriggerGlyph::side("schedule", 40), 18);
    EXPECT_EQ(TriggerGlyph::side("slack", 16), 16);
    // A 24-point mark in the left half of a 48 × 24 rect.
    const QRectF bounds = PagerDutyMark::path(QRectF(0, 0, 48, 24)).boundingRect();
    EXPECT_LE(bounds.right(), 24);
    EXPECT_GE(bounds.left(), 0);
    EXPECT_NEAR(bounds.bottom(), 24, 0.01);
}

class RoutinePills : public RoutineViews {};

TEST_F(RoutinePills, TimePillOffersTheQuarterHoursAndReportsOnlyAChange)
{
    QList<RoutineSchedule::Time> changes;
    std::unique_ptr<ChoicePill<int>> pill(
        TimePill::make(theme(), {9, 5}, [&](RoutineSchedule::Time t) { changes.append(t); }, host.get()));
    const auto& options = pill->options();
    ASSERT_EQ(options.size(), 97);
    EXPECT_TRUE(std::is_sorted(options.begin(), options.end(),
                               [](const auto& a, const auto& b) { return a.first < b.first; }));
    QString positionedOn;
    bool checked = false;
    menuSteps.push_back([&](QMenu* menu, QAction* positioned) {
        if (positioned) {
            positionedOn = positioned->text();
            checked = positioned->isChecked();
        }
        findAction(menu, RoutineWords::timeText(9, 5))->trigger();
        return true;
    });
    menuSteps.push_back(choose({RoutineWords::timeText(13, 30)}));
    pill->press();
    EXPECT_EQ(positionedOn, RoutineWords::timeText(9, 5));
    EXPECT_TRUE(checked);
    EXPECT_TRUE(changes.isEmpty());
    pill->press();
    ASSERT_EQ(changes.size(), 1);
    EXPECT_EQ(changes[0], (RoutineSchedule::Time{13, 30}));
}

TEST_F(RoutinePills, ChoicePillShowsDisabledValuesUnchoosable)
{
    int picked = -1;
    ChoicePill<int> pill(theme(), "Hour", {{1, "one"}, {2, "two"}, {3, "three"}}, {3}, 2,
                         [&](int value) { picked = value; }, host.get());
    EXPECT_EQ(pill.pillText(), "two");
    menuSteps.push_back([](QMenu* menu, QAction*) {
        EXPECT_FALSE(findAction(menu, "three")->isEnabled());
        EXPECT_TRUE(findAction(menu, "two")->isChecked());
        EXPECT_FALSE(findAction(menu, "one")->isChecked());
        return false;
    });
    pill.press();
    EXPECT_EQ(menusShown, 1);
    EXPECT_EQ(picked, -1);
}

TEST_F(RoutinePills, PillFieldCommitsOnceWhenEditingEnds)
{
    int commits = 0;
    QStringList changes;
    auto* field = new PillField(theme(), "Channel", "#channel", QString(), false, 120,
                                [&](const QString& text) { changes.append(text); }, [&] { ++commits; }, host.get());
    auto* other = new QLineEdit(host.get());
    other->move(0, 100);
    field->show();
    other->show();
    const int empty = field->sizeHint().width();
    EXPECT_GE(empty, 72);

    field->setFocus();
    QTest::keyClicks(field, "#ops-and-a-very-long-channel-name");
    EXPECT_EQ(changes.size(), 33);
    EXPECT_EQ(field->sizeHint().width(), 120);
    EXPECT_EQ(commits, 0);
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(commits, 1);
    EXPECT_FALSE(field->hasFocus());

    // In and out again without typing: once more.
    field->setFocus();
    other->setFocus();
    EXPECT_EQ(commits, 2);
}

TEST_F(RoutinePills, MenusOpenAtTheirRectOrNotAtAll)
{
    EXPECT_EQ(Menus::popUpPoint(QRect(100, 280, 60, 20), false), QPoint(100, 304));
    EXPECT_EQ(Menus::popUpPoint(QRect(100, 280, 60, 20), true), QPoint(100, 280));

    QMenu menu;
    bool ran = false;
    menu.addAction(new BlockMenuItem("Run", [&] { ran = true; }, &menu));
    menuSteps.push_back(choose({"Run"}));
    EXPECT_TRUE(Menus::popUp(&menu, nullptr, QRect(100, 280, 60, 20)));
    EXPECT_TRUE(ran);
    EXPECT_EQ(menuPoints.last(), host->mapToGlobal(QPoint(100, 304)));

    // No active window: nothing shows and nothing runs.
    ran = false;
    QApplication::setActiveWindow(nullptr);
    menuSteps.push_back(choose({"Run"}));
    EXPECT_FALSE(Menus::popUp(&menu, nullptr, QRect()));
    EXPECT_FALSE(ran);
    EXPECT_EQ(menusShown, 1);
}

// A menu opened on its current choice lights that choice as it shows, so
// Down goes to the next and a reader hears where the keys are.
TEST_F(RoutinePills, AMenuOpenedOnItsChoiceLightsIt)
{
    Menus::setRunner(host.get(), {});
    QMenu menu;
    QAction* first = menu.addAction("Monday");
    QAction* second = menu.addAction("Tuesday");
    menu.addAction("Wednesday");
    QAction* lit = nullptr;
    QTimer::singleShot(50, &menu, [&] {
        lit = menu.activeAction();
        QTest::keyClick(&menu, Qt::Key_Down);
        QTest::keyClick(&menu, Qt::Key_Return);
    });
    QAction* picked = nullptr;
    QObject::connect(&menu, &QMenu::triggered, &menu, [&](QAction* action) { picked = action; });
    Menus::popUp(&menu, first, QRect(100, 280, 60, 20));
    EXPECT_EQ(lit, first);
    EXPECT_EQ(picked, second) << "Down from the current choice goes to the next";
}

TEST_F(RoutinePills, CheckRowsReportEveryToggle)
{
    QList<bool> toggles;
    QMenu menu;
    auto* row = new CheckMenuRow("March", false, 180, [&](bool on) { toggles.append(on); }, &menu);
    menu.addAction(row);
    for (int i = 0; i < 3; ++i)
        row->box()->click();
    EXPECT_EQ(toggles, (QList<bool>{true, false, true}));
}

} // namespace RoutinePillsTests
