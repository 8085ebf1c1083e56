/*
 * Turns what is known of a running rebuild into labelled steps, an active index and a progress
 * value. The constructor gets one index from the lock's stage and another from the migration
 * phases, then decides which of the two counts. Both come from tables whose entries are positions
 * in the label lists, with a column picked by stepColumn. A label added, removed or moved in a
 * list therefore means changing that column in both tables.
 */
#include "core/computer/RebuildSteps.h"

#include "core/common/L10n.h"

#include <algorithm>
#include <array>

namespace pelmar {

namespace {

using Kind = RebuildLock::Kind;
using Stage = RebuildLock::Stage;

// Columns: update (and reconnecting), reset, recover.
int stepColumn(Kind kind)
{
    switch (kind) {
    case Kind::reset:
        return 1;
    case Kind::recover:
        return 2;
    case Kind::update:
    case Kind::reconnecting:
        break;
    }
    return 0;
}

QStringList localised(std::initializer_list<const char*> english)
{
    QStringList labels;
    for (const char* text : english)
        labels.append(L10n::string(text));
    return labels;
}

// The order must stay that of State: rawValue indexes with the enumerator, and the reverse lookup
// casts the index back.
constexpr std::array<const char16_t*, 3> stateNames{u"done", u"active", u"pending"};

} // namespace

QString rawValue(RebuildSteps::State state)
{
    return QString::fromUtf16(stateNames[size_t(state)]);
}

std::optional<RebuildSteps::State> rebuildStepStateFromRaw(QStringView raw)
{
    for (size_t i = 0; i < stateNames.size(); ++i) {
        if (raw == QStringView(stateNames[i]))
            return RebuildSteps::State(i);
    }
    return std::nullopt;
}

const QStringList& RebuildSteps::updateLabels()
{
    // Translated on the first call and then kept, so the returned reference stays valid and later
    // calls build nothing.
    static const QStringList labels =
        localised({"Getting ready", "Backing up your data", "Recreating Pelmar's computer",
                   "Starting Pelmar's computer", "Cleaning up", "Reconnecting"});
    return labels;
}

const QStringList& RebuildSteps::resetLabels()
{
    static const QStringList labels = localised({"Getting ready", "Wiping your data", "Creating Pelmar's computer",
                                                 "Starting Pelmar's computer", "Cleaning up", "Reconnecting"});
    return labels;
}

const QStringList& RebuildSteps::recoverLabels()
{
    static const QStringList labels =
        localised({"Getting ready", "Recreating Pelmar's computer", "Starting Pelmar's computer", "Reconnecting"});
    return labels;
}

const QStringList& RebuildSteps::labels(Kind kind)
{
    switch (stepColumn(kind)) {
    case 1:
        return resetLabels();
    case 2:
        return recoverLabels();
    default:
        return updateLabels();
    }
}

int RebuildSteps::stageIndex(Kind kind, std::optional<Stage> stage)
{
    if (!stage)
        return 0;
    // Rows follow the order of Stage, and each entry is an index into labels(kind). Downloading
    // gives 2 for an update, "Recreating Pelmar's computer", but 3 for a reset, "Starting Pelmar's
    // computer". Finishing gives the last label of each list.
    static constexpr int table[5][3] = {
        {0, 0, 0}, // preparing
        {2, 1, 1}, // tearingDown
        {2, 3, 2}, // downloading
        {3, 3, 2}, // starting
        {5, 5, 3}, // finishing
    };
    return table[size_t(*stage)][stepColumn(kind)];
}

// The furthest step reached by a phase wins, so a phase recorded late cannot move the list back.
// For an update, backingUp and creating recorded with moving as current give 1, 2 and 3, hence 3.
// The result is empty when no phase counts, and the constructor then goes by the stage alone.
std::optional<int> RebuildSteps::migrationIndex(Kind kind, std::optional<Stage> stage,
                                                std::optional<MigrationPhase> current,
                                                const QList<MigrationPhase>& recorded)
{
    QList<MigrationPhase> phases = recorded;
    if (current && !isTerminal(*current) && (phases.isEmpty() || phases.last() != *current))
        phases.append(*current);

    // backingUp, creating, moving, cleaningUp first, cleaningUp after, wiping.
    static constexpr int table[6][3] = {{1, 0, 1}, {2, 2, 1}, {3, 3, 2}, {2, 1, 1}, {4, 4, 3}, {2, 1, 1}};
    const int c = stepColumn(kind);
    std::optional<int> best;
    auto count = [&best](int value) { best = best ? std::max(*best, value) : value; };
    bool afterOther = false; // some earlier entry is not cleaningUp
    for (MigrationPhase phase : std::as_const(phases)) {
        switch (phase) {
        case MigrationPhase::done:
        case MigrationPhase::failed:
            // An ended migration has no step of its own and borrows the one of the stage; without
            // a stage it adds nothing.
            if (stage)
                count(stageIndex(kind, stage));
            break;
        case MigrationPhase::backingUp:
            count(table[0][c]);
            break;
        case MigrationPhase::creating:
            count(table[1][c]);
            break;
        case MigrationPhase::moving:
            count(table[2][c]);
            break;
        case MigrationPhase::cleaningUp:
            // The same phase stands for two steps. For an update it gives 2 when no other phase
            // came before it, and 4, "Cleaning up", once one did.
            count(afterOther ? table[4][c] : table[3][c]);
            break;
        case MigrationPhase::wiping:
            count(table[5][c]);
            break;
        }
        if (phase != MigrationPhase::cleaningUp)
            afterOther = true;
    }
    return best;
}

double RebuildSteps::pullFraction(Kind kind, std::optional<Stage> stage, std::optional<double> pullPercent)
{
    // The negated comparison also turns a NaN percent into 0, which `*pullPercent <= 0` would let
    // through.
    if (kind != Kind::update || stage != Stage::downloading || !pullPercent || !(*pullPercent > 0))
        return 0;
    return std::min(*pullPercent, 100.0) / 100;
}

RebuildSteps::RebuildSteps(Kind kind, std::optional<Stage> stage, std::optional<MigrationPhase> current,
                           const QList<MigrationPhase>& recorded, std::optional<double> pullPercent)
{
    const int stageAt = stageIndex(kind, stage);
    const auto migrationAt = migrationIndex(kind, stage, current, recorded);
    double fraction = 0;
    if (!migrationAt) {
        activeIndex = stageAt;
        fraction = pullFraction(kind, stage, pullPercent);
    } else {
        const bool inProgress = current && !isTerminal(*current);
        // While the current phase is still running, the migration decides alone, even when the
        // stage is ahead: an update in backingUp with stage downloading shows step 1, not 2.
        // Otherwise the further of the two counts.
        activeIndex = inProgress ? *migrationAt : std::max(*migrationAt, stageAt);
        // The pull percent measures the step of the stage, so it counts only when that step is the
        // active one.
        fraction = activeIndex == stageAt ? pullFraction(kind, stage, pullPercent) : 0;
    }
    const QStringList& names = labels(kind);
    for (qsizetype i = 0; i < names.size(); ++i) {
        const State state = i < activeIndex ? State::done : i == activeIndex ? State::active : State::pending;
        steps.append({names.at(i), state});
    }
    // An update downloading at 50 percent with no migration phase gives (2 + 0.5) / 6, about 0.42.
    // With the last step active it gives 5 / 6, so the bar is not full while the list is showing.
    progress = (activeIndex + fraction) / double(names.size());
}

} // namespace pelmar
