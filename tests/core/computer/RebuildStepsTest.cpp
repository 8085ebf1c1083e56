/*
 * Checks how a rebuild is shown: which step is active and how far the pull has come, and whether
 * the progress sits in the foreground or the background. RebuildSteps is computed afresh from
 * kind, stage, migration phases and pull percentage. RebuildSurface keeps state: it is fed views
 * of the lock and pending requests, and decides from them whether the user's choice still holds.
 */
#include "core/computer/RebuildSteps.h"
#include "core/computer/RebuildSurface.h"

#include <gtest/gtest.h>

namespace RebuildStepsTests {

using namespace pelmar;

using Kind = RebuildLock::Kind;
using Stage = RebuildLock::Stage;
using MP = MigrationPhase;
using State = RebuildSteps::State;
using Surface = RebuildSurface::Surface;

TEST(RebuildSteps, DownloadingUpdateShowsThePull)
{
    const RebuildSteps steps(Kind::update, Stage::downloading, std::nullopt, {}, 40);
    // The index starts at 0, so two steps are done before the active one and three are still
    // pending.
    EXPECT_EQ(steps.activeIndex, 2);
    // The pull percentage becomes a fraction: 40 gives 0.4.
    EXPECT_DOUBLE_EQ(steps.progress, 0.4);
    QList<State> states;
    for (const auto& step : steps.steps)
        states.append(step.state);
    EXPECT_EQ(states, (QList<State>{State::done, State::done, State::active, State::pending, State::pending,
                                    State::pending}));
    EXPECT_EQ(steps.steps.at(1).label, "Backing up your data");

    // Values above 100 are capped, so 250 gives 1. A reset has no pull to show and gives 0 even
    // with 40.
    EXPECT_EQ(RebuildSteps::pullFraction(Kind::update, Stage::downloading, 250), 1);
    EXPECT_EQ(RebuildSteps::pullFraction(Kind::update, Stage::downloading, 0), 0);
    EXPECT_EQ(RebuildSteps::pullFraction(Kind::reset, Stage::downloading, 40), 0);
}

TEST(RebuildSteps, MigrationIndex)
{
    struct Case {
        const char* name;
        Kind kind;
        std::optional<Stage> stage;
        std::optional<MP> current;
        QList<MP> recorded;
        int active;
    };
    // The fields are kind, stage, current phase, recorded phases and expected index. In the first
    // case creating gives 2 by itself. In the last one, backingUp alone would give less, but after
    // done the finishing stage raises the index to 5.
    const Case cases[] = {
        {"a phase in progress is not raised by the stage", Kind::update, Stage::tearingDown, MP::creating,
         {MP::backingUp}, 2},
        {"cleaning up counts late only after another phase", Kind::reset, std::nullopt, std::nullopt,
         {MP::cleaningUp, MP::cleaningUp, MP::wiping, MP::cleaningUp}, 4},
        {"done counts as the stage", Kind::recover, Stage::finishing, std::nullopt, {MP::done}, 3},
        {"done without a stage counts nothing", Kind::recover, std::nullopt, std::nullopt, {MP::done}, 0},
        {"after done the stage may move further", Kind::update, Stage::finishing, std::nullopt,
         {MP::backingUp, MP::done}, 5},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RebuildSteps(c.kind, c.stage, c.current, c.recorded, std::nullopt).activeIndex, c.active) << c.name;
    // No index at all is different from index 0; the constructor turns the missing value into 0,
    // as the case without a stage shows.
    EXPECT_FALSE(RebuildSteps::migrationIndex(Kind::recover, std::nullopt, std::nullopt, {MP::done}));
    EXPECT_EQ(RebuildSteps(Kind::recover, Stage::finishing, std::nullopt, {}, std::nullopt).steps.size(), 4);
}

namespace {

// Builds the part of a lock that the surface looks at. A null id leaves the operation unset, which
// differs from an empty id.
RebuildSurface::LockView view(std::optional<Kind> kind, const char* operationId = nullptr,
                              std::optional<RebuildLock::Resolution> resolution = std::nullopt)
{
    RebuildSurface::LockView v;
    v.kind = kind;
    if (operationId)
        v.operationId = QString::fromUtf8(operationId);
    v.boxId = QStringLiteral("b1");
    v.lastResolution = resolution;
    return v;
}

} // namespace

TEST(RebuildSurface, Defaults)
{
    EXPECT_EQ(RebuildSurface(view(Kind::update), std::nullopt).effectiveSurface(), Surface::background);
    EXPECT_EQ(RebuildSurface(view(Kind::reset), std::nullopt).effectiveSurface(), Surface::foreground);
    EXPECT_FALSE(RebuildSurface(view(std::nullopt), std::nullopt).effectiveSurface());

    // Without an operation id, the choice made during the update carries over when the kind
    // becomes reconnecting.
    RebuildSurface surface(view(Kind::update), std::nullopt);
    surface.bringToForeground();
    surface.update(view(Kind::reconnecting));
    EXPECT_EQ(surface.effectiveSurface(), Surface::foreground);
}

TEST(RebuildSurface, UserChoices)
{
    RebuildSurface update(view(Kind::update), std::nullopt);
    const RebuildSurface before = update;
    update.moveToBackground();
    // Moving to where it already is records no choice, so the whole object compares equal.
    EXPECT_EQ(update, before) << "already in the background";

    RebuildSurface reset(view(Kind::reset, "r1"), std::nullopt);
    reset.moveToBackground();
    // The choice is stored with its operation, kind and box, which later decide whether it still
    // belongs to the rebuild in view.
    EXPECT_EQ(reset.chosen, Surface::background);
    EXPECT_EQ(reset.chosenOperation, "r1");
    EXPECT_EQ(reset.chosenKind, Kind::reset);
    EXPECT_EQ(reset.chosenBox, "b1");
}

TEST(RebuildSurface, TheChoiceFollowsItsOperation)
{
    RebuildSurface surface(view(std::nullopt), std::nullopt);
    surface.update(view(Kind::update, "m1"));
    surface.bringToForeground();
    // Same operation m1 but a new kind: the choice stays and its stored kind follows.
    surface.update(view(Kind::reset, "m1"));
    EXPECT_EQ(surface.chosenKind, Kind::reset);
    EXPECT_EQ(surface.effectiveSurface(), Surface::foreground);

    RebuildSurface cancelled = surface;
    // A cancelled lock may be taken again, so the choice is kept, while a settled one ends it.
    cancelled.update(view(std::nullopt, nullptr, RebuildLock::Resolution::cancelled));
    EXPECT_EQ(cancelled.chosen, Surface::foreground);
    RebuildSurface settled = surface;
    settled.update(view(std::nullopt, nullptr, RebuildLock::Resolution::settled));
    EXPECT_FALSE(settled.chosen);

    // A different rebuild that begins does not inherit it.
    cancelled.update(view(Kind::reset, "other"));
    EXPECT_FALSE(cancelled.chosen);
}

TEST(RebuildSurface, PendingClearsTheChoiceOnlyWhenANewRequestBegins)
{
    RebuildSurface surface(view(Kind::reset), Kind::update);
    surface.moveToBackground();
    // Reporting the same pending kind again is no new request. Only the step from none to update
    // counts as one and clears the choice.
    surface.setPending(Kind::update);
    EXPECT_TRUE(surface.chosen);
    surface.setPending(std::nullopt);
    surface.setPending(Kind::update);
    EXPECT_FALSE(surface.chosen);
}

} // namespace RebuildStepsTests
