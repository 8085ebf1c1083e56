/*
 * Holds the transcript's rows with a height for each and a cache of their layouts. A height begins
 * as a guess, or as one kept from an earlier layout, and becomes measured when layoutFor lays the
 * row out. Rows and heights go by index and must change together, while the caches go by row id
 * and outlive a row's move. A cached layout serves only at the width, look generation, seams and
 * selecting state it was made with. Rows whose layouts were dropped or made anew are noted until
 * clearRelaid.
 */
#include "app/chat/private/TranscriptLayouts.h"

#include "app/render/TranscriptRules.h"
#include "app/ui/Theme.h"
#include "core/store/AgentRoster.h"

#include <QSet>

namespace pelmar {

namespace {

// A thread opener folded into its root bubble takes no room.
bool transcriptHidden(const ChatRow& row, const QHash<QString, qint64>& counts)
{
    const ChatRow::Thread* thread = row.get<ChatRow::Thread>();
    return thread && counts.contains(thread->rootId);
}


// What rows draw of an agent: its name and its picture (its own picture by
// its size and its tail, as the picture caches key it).
size_t transcriptAgentLooks(const Agent& agent)
{
    // Only the length and the last 48 characters are hashed, so a long picture costs no more than
    // a short one.
    const QString own = agent.avatarDataURL.value_or(QString());
    return qHashMulti(0, agent.name, agent.isGroup, agent.avatarVersion.value_or(QString()),
                      agent.avatarShape.value_or(QString()), own.size(), QStringView(own).right(48));
}

} // namespace

TranscriptLayouts::TranscriptLayouts(Theme& theme, const TranscriptRows& kinds, Reads reads)
    : m_theme(theme), m_kinds(kinds), m_reads(std::move(reads))
{
}

qsizetype TranscriptLayouts::indexOf(const QString& rowId) const
{
    return m_facts.indexOf(m_rows, rowId);
}

void TranscriptLayouts::assign(QList<ChatRow> rows)
{
    // The heights are not touched here and still match the old list: guessAll or fitWidth has to
    // follow before they are read by index.
    m_rows = std::move(rows);
    m_facts.reset(m_rows);
}

void TranscriptLayouts::insert(qsizetype first, const QList<ChatRow>& from, qsizetype count)
{
    // Opens the whole gap at once with copies of the first new row, then fills in the others, so
    // the tail moves once. With first 3 and count 2, both slots get from[3], then slot 4 gets
    // from[4]. Needs a count of at least 1 and a source that reaches first + count.
    m_rows.insert(first, count, from[first]);
    for (qsizetype i = 1; i < count; ++i)
        m_rows[first + i] = from[first + i];
    m_facts.inserted(m_rows, first, count);
    // Last, because heightsFor reads the new rows at their places.
    m_heights.insert(first, heightsFor(first, count));
}

void TranscriptLayouts::remove(qsizetype first, qsizetype count)
{
    // Told while the rows are still in the list, so it can read what is leaving. Cached layouts
    // stay, to be found again by id if a row returns.
    m_facts.removing(m_rows, first, count);
    m_rows.remove(first, count);
    m_heights.remove(first, count);
}

void TranscriptLayouts::replace(qsizetype index, const ChatRow& row)
{
    // A copy, since its slot is overwritten before m_facts compares old with new. The height is
    // left as it was; the caller sets a new one.
    const ChatRow before = at(index);
    dropCached(before.id());
    dropCached(row.id());
    m_rows[index] = row;
    m_facts.replaced(m_rows, index, before);
}

void TranscriptLayouts::keepBefore(const QString& rowId, bool same)
{
    // Has to run before replace(), which drops the cached entry. The copy shares ownership of the
    // layout and so keeps it alive.
    if (const Cached* kept = cached(rowId); kept && kept->layout && same)
        m_before = *kept;
    else
        m_before.reset();
}

double TranscriptLayouts::takeUnchanged(const QString& rowId)
{
    // Taken out whatever the outcome, so one kept layout serves one comparison; an empty id just
    // discards it. Layouts made under different conditions are not compared, and 0 means nothing
    // is known to be unchanged.
    const std::optional<Cached> before = std::exchange(m_before, std::nullopt);
    const Cached* now = rowId.isEmpty() ? nullptr : cached(rowId);
    if (before && !m_selecting && now && now->width == before->width && now->generation == before->generation
        && now->seams == before->seams && now->selecting == before->selecting)
        return now->layout->unchangedAbove(*before->layout);
    return 0;
}

QStringList TranscriptLayouts::dropRecounted(const QHash<QString, qint64>& before)
{
    // A root's replies chin comes, goes or recounts with the thread's rows
    // while the root's own row stays as it was: its layout is made again.
    const QHash<QString, qint64>& after = threadCounts();
    if (after == before)
        return {};
    QStringList roots;
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        // A root that is gone reads as -1 and so differs from its old count. From {a: 2, b: 1} to
        // {a: 3, c: 1}, this loop gives a and b, and the next gives c.
        if (after.value(it.key(), -1) != it.value())
            roots.append(it.key());
    }
    for (auto it = after.cbegin(); it != after.cend(); ++it) {
        if (!before.contains(it.key()))
            roots.append(it.key());
    }
    // Only the caches are dropped; the roots are returned so that the caller can renew their
    // heights.
    for (const QString& root : std::as_const(roots))
        dropCached(root);
    return roots;
}

bool TranscriptLayouts::fits() const
{
    return m_reads.widthPx() == m_width && m_theme.look().generation == m_generation;
}

void TranscriptLayouts::guessAll()
{
    // A view not laid out at its width yet guesses every row when it is.
    if (!fits())
        m_heights.assignUnguessed(m_rows.size());
    else
        m_heights.assign(heightsFor(0, m_rows.size()));
}

void TranscriptLayouts::fitWidth()
{
    if (fits())
        return;
    m_width = m_reads.widthPx();
    m_generation = m_theme.look().generation;
    m_heights.assign(heightsFor(0, m_rows.size()));
}

qreal TranscriptLayouts::heightFor(qsizetype index)
{
    // Lays nothing out: the answer is a kept height or a guess.
    return heightsFor(index, 1).front();
}

// Rows laid out before at this width and look have their height; the rest
// are guessed from their kind and text, nothing measured.
std::vector<double> TranscriptLayouts::heightsFor(qsizetype first, qsizetype count)
{
    std::vector<double> heights;
    heights.reserve(size_t(count));
    const Look& look = m_theme.look();
    const qreal outer = 2 * look.pt(TranscriptRow::outerSpace);
    const double width = m_reads.widthPx();
    const double widthPt = m_reads.widthPt();
    const ChatRow* const rows = m_rows.constData();
    // The last row of the whole list, not of the range asked for, as only that one can have seams.
    const qsizetype last = m_rows.size() - 1;
    // After a change of width or look no height is kept for it: the rows
    // are guessed without a look-up each.
    const bool anyKept = m_heightCache.anyAt(width, look.generation);
    const QHash<QString, qint64>& counts = threadCounts();
    const bool anyOpener = !counts.isEmpty();
    for (qsizetype i = first; i < first + count; ++i) {
        const ChatRow& row = rows[i];
        if (anyOpener && transcriptHidden(row, counts)) {
            // Without the outer space too, so a folded opener adds nothing to the total.
            heights.push_back(0);
            continue;
        }
        if (anyKept) {
            const bool seams = i == last && m_lineShown;
            if (const std::optional<double> kept = m_heightCache.find(row.id(), width, look.generation, seams)) {
                // Kept heights are the layout's alone: 60 kept with 4 of space on either side
                // gives 68.
                heights.push_back(*kept + outer);
                continue;
            }
        }
        heights.push_back(look.pt(m_kinds.kind(row).guessPt(row, widthPt)) + outer);
    }
    return heights;
}

const RowLayout* TranscriptLayouts::layoutFor(qsizetype index)
{
    const ChatRow& row = at(index);
    if (transcriptHidden(row, threadCounts()))
        return nullptr;
    const Look& look = m_theme.look();
    const qreal width = m_reads.widthPx();
    const bool seams = index == m_rows.size() - 1 && m_lineShown;
    const QString& id = row.id();
    // One mismatch is enough to lay out again, and the new entry replaces the old under the same
    // id. The pointer returned is owned by the cache and lasts until that entry is dropped or
    // replaced, unless keepBefore shares it.
    auto it = m_layouts.find(id);
    if (it == m_layouts.end() || it->width != width || it->generation != look.generation || it->seams != seams
        || it->selecting != m_selecting) {
        std::shared_ptr<RowLayout> layout = m_kinds.kind(row).layout(m_reads.input(index));
        ++m_layoutCount;
        if (!layout)
            return nullptr;
        it = m_layouts.insert(id, Cached{std::move(layout), width, look.generation, seams, m_selecting});
        noteRelaid(id);
        m_heightCache.put(id, it->layout->height(), width, look.generation, seams);
    }
    // Done for a cached layout as well, since the heights may have been assigned afresh while the
    // layout stayed.
    m_heights.setMeasured(index, it->layout->height() + 2 * look.pt(TranscriptRow::outerSpace));
    return it->layout.get();
}

const TranscriptLayouts::Cached* TranscriptLayouts::cached(const QString& rowId) const
{
    // The address is inside the hash, so it must not be held across a change to m_layouts.
    const auto it = m_layouts.constFind(rowId);
    return it == m_layouts.cend() ? nullptr : &*it;
}

RowLayout* TranscriptLayouts::layoutOf(const QString& rowId) const
{
    // Lays nothing out and checks neither width nor look, so the layout may be from before a
    // change of either.
    const auto it = m_layouts.constFind(rowId);
    return it == m_layouts.cend() ? nullptr : it->layout.get();
}

void TranscriptLayouts::measureBetween(double from, double to)
{
    if (m_rows.isEmpty())
        return;
    // Tops are read anew at each step because measuring a row moves those below. Up to 600, rows
    // guessed at 100 would be six; if the first measures 300 and the others 100, the loop stops
    // after four.
    for (qsizetype i = m_heights.rowAt(std::max(0.0, from)); i < m_rows.size() && m_heights.top(i) < to; ++i) {
        if (!m_heights.measured(i) || !m_layouts.contains(at(i).id()))
            layoutFor(i);
    }
}

void TranscriptLayouts::releaseOutside(double from, double to)
{
    // Nothing is released up to 400 layouts; beyond that, all outside the range go at once. Their
    // heights stay, so the list doesn't shift.
    if (m_layouts.size() <= 400 || m_rows.isEmpty())
        return;
    QSet<QString> keep;
    for (qsizetype i = m_heights.rowAt(std::max(0.0, from)); i < m_rows.size() && m_heights.top(i) < to; ++i)
        keep.insert(at(i).id());
    for (auto it = m_layouts.begin(); it != m_layouts.end();) {
        if (keep.contains(it.key()))
            ++it;
        else
            it = m_layouts.erase(it);
    }
}

void TranscriptLayouts::dropCached(const QString& rowId)
{
    m_layouts.remove(rowId);
    m_heightCache.remove(rowId);
    noteRelaid(rowId);
}

void TranscriptLayouts::reflag(const QStringList& entryIds)
{
    for (const QString& id : entryIds) {
        dropCached(id);
        // The kept height is gone by now, so this is a fresh guess. A row that was never measured
        // keeps the guess it has.
        if (const qsizetype at = indexOf(id); at >= 0 && m_heights.measured(at))
            m_heights.setEstimate(at, heightFor(at));
    }
}

bool TranscriptLayouts::dropLayout(const QString& rowId)
{
    // Unlike dropCached, leaves the kept height in place.
    if (!m_layouts.remove(rowId))
        return false;
    noteRelaid(rowId);
    return true;
}

void TranscriptLayouts::dropLayouts()
{
    m_layouts.clear();
    relaidAll();
}

void TranscriptLayouts::forgetAll()
{
    m_layouts.clear();
    m_heightCache.clear();
    relaidAll();
    // Matches no real width, so fits() fails and the next fitWidth fills the heights again.
    m_width = -1;
}

void TranscriptLayouts::setLineShown(bool shown)
{
    if (shown != m_lineShown && !m_rows.isEmpty()) {
        // Set before heightFor, which reads it to decide the last row's seams.
        m_lineShown = shown;
        dropCached(m_rows.constLast().id());
        m_heights.setEstimate(m_rows.size() - 1, heightFor(m_rows.size() - 1));
    }
    m_lineShown = shown;
}

void TranscriptLayouts::noteRelaid(const QString& rowId)
{
    // Rows laid out as they paint are painted as laid out.
    if (m_painting)
        return;
    if (!m_relaidAll && !m_relaidRows.contains(rowId)) {
        // Up to eight different rows are named; a ninth turns the note into all rows, and no more
        // are listed.
        if (m_relaidRows.size() < 8)
            m_relaidRows.append(rowId);
        else
            m_relaidAll = true;
    }
}

void TranscriptLayouts::clearRelaid()
{
    m_relaidRows.clear();
    m_relaidAll = false;
}

std::optional<double> TranscriptLayouts::rowTime(qsizetype index) const
{
    if (index < 0 || index >= m_rows.size())
        return std::nullopt;
    // Read at the first request and reused while it is held.
    if (!m_times)
        m_times = m_reads.times();
    return Transcript::rowTime(at(index), *m_times);
}

bool TranscriptLayouts::noteAgentLooks(const AgentRoster& roster, const std::optional<QString>& id)
{
    bool changed = false;
    if (id) {
        const Agent* agent = roster.agent(*id);
        const std::optional<size_t> looks = agent ? std::optional(transcriptAgentLooks(*agent)) : std::nullopt;
        const auto known = m_agentLooks.constFind(*id);
        // An agent that is gone counts as a change only if its looks were known.
        changed = looks ? known == m_agentLooks.cend() || *known != *looks : known != m_agentLooks.cend();
        if (looks)
            m_agentLooks.insert(*id, *looks);
        else
            m_agentLooks.remove(*id);
    } else {
        QHash<QString, size_t> looks;
        for (const Agent& agent : roster.agents())
            looks.insert(agent.id, transcriptAgentLooks(agent));
        changed = looks != m_agentLooks;
        m_agentLooks = std::move(looks);
    }
    // The new looks are remembered even with nothing laid out; true tells the caller that layouts
    // were dropped. Kept heights survive this.
    if (!changed || m_layouts.isEmpty())
        return false;
    dropLayouts();
    return true;
}

} // namespace pelmar
