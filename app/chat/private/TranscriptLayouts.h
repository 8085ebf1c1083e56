#pragma once

#include "app/chat/RowFacts.h"
#include "app/render/TranscriptRow.h"
#include "app/ui/list/HeightCache.h"
#include "app/ui/list/VirtualRows.h"

#include <QHash>
#include <QList>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace pelmar {

class AgentRoster;
class Theme;

// A transcript's own copy of its rows and what each takes on screen: the
// heights (measured near the view, guessed from each row's kind and text
// elsewhere), the layouts the rows paint from, cached by id for the width
// and look they were made at, and which rows were laid out anew since the
// view last painted. It changes its rows only by the ranges the view hands
// it, so a patched row costs that row alone.
class TranscriptLayouts {
public:
    // What rows are laid out from, asked of the view: the width of the
    // content column (pixels, and points for the guesses), a row's input,
    // and the times of the chat's entries.
    struct Reads {
        std::function<double()> widthPx;
        std::function<double()> widthPt;
        std::function<RowInput(qsizetype index)> input;
        std::function<QHash<QString, double>()> times;
    };
    // A row's layout with the width and look it was made for.
    struct Cached {
        std::shared_ptr<RowLayout> layout;
        qreal width = 0;
        quint64 generation = 0;
        bool seams = false;
        bool selecting = false;
    };
    // Marks the layouts made while it lives as painted already.
    class Painting {
    public:
        explicit Painting(TranscriptLayouts& layouts) : m_layouts(layouts), m_was(layouts.m_painting)
        {
            layouts.m_painting = true;
        }
        ~Painting() { m_layouts.m_painting = m_was; }
        Painting(const Painting&) = delete;
        Painting& operator=(const Painting&) = delete;

    private:
        TranscriptLayouts& m_layouts;
        bool m_was;
    };

    TranscriptLayouts(Theme& theme, const TranscriptRows& kinds, Reads reads);

    // Read through a const list: the rows are shared with the store's, and
    // a non-const index would copy every one of them.
    const QList<ChatRow>& rows() const { return m_rows; }
    qsizetype size() const { return m_rows.size(); }
    const ChatRow& at(qsizetype index) const { return m_rows.constData()[index]; }
    qsizetype indexOf(const QString& rowId) const;
    const QHash<QString, qint64>& threadCounts() const { return m_facts.threadCounts(m_rows); }
    bool showsBubble(const QString& id, qsizetype near) const { return m_facts.showsBubble(m_rows, id, near); }
    const TranscriptRows& kinds() const { return m_kinds; }
    const RowKind& kind(qsizetype index) const { return m_kinds.kind(at(index)); }

    // What the row is laid out (or its widget bound) from.
    RowInput inputFor(qsizetype index) const { return m_reads.input(index); }

    // The rows' changes, by range.
    void assign(QList<ChatRow> rows);
    void insert(qsizetype first, const QList<ChatRow>& from, qsizetype count);
    void remove(qsizetype first, qsizetype count);
    // The row at `index` becomes `row`; the layouts of both ids go.
    void replace(qsizetype index, const ChatRow& row);
    // Keeps the layout the row with the id has, while a change replaces
    // it in place (`same`: by a row of the same id; else none is kept).
    void keepBefore(const QString& rowId, bool same);
    // How far down the row's new content paints as the layout kept before
    // did (0: none of it, or none was kept); the kept one goes.
    double takeUnchanged(const QString& rowId);
    // Drops the layouts of the roots whose reply count differs from
    // `before`; their ids.
    QStringList dropRecounted(const QHash<QString, qint64>& before);
    // Every row guessed anew, or marked unguessed when the view is not yet
    // laid out at its width and look.
    void guessAll();

    VirtualRows& heights() { return m_heights; }
    const VirtualRows& heights() const { return m_heights; }
    qreal heightFor(qsizetype index);
    std::vector<double> heightsFor(qsizetype first, qsizetype count);
    // The row's layout, made when it is not yet for the width and look; its
    // height measured.
    const RowLayout* layoutFor(qsizetype index);
    // The layout kept for a row, if any, with what it was made for.
    const Cached* cached(const QString& rowId) const;
    RowLayout* layoutOf(const QString& rowId) const;
    bool anyLayout() const { return !m_layouts.isEmpty(); }
    // The rows at least partly between `from` and `to` (the column's own
    // coordinates) measured and laid out.
    void measureBetween(double from, double to);
    // Past a few hundred, the layouts of rows outside `from`…`to` are let
    // go; their heights stay.
    void releaseOutside(double from, double to);
    void dropCached(const QString& rowId);
    // The rows of the entries whose run flags changed are laid out again
    // (a bubble's row carries its entry's id).
    void reflag(const QStringList& entryIds);
    // The layout alone, not its height; whether there was one.
    bool dropLayout(const QString& rowId);
    // Every layout goes (another look of the agents drawn).
    void dropLayouts();
    // Rows draw other agents than the chat's (the pictures of an exchange
    // row, a group's writers): when the roster changes how one looks, the
    // layouts go. `id` is the one agent changed, none the whole roster;
    // whether any went.
    bool noteAgentLooks(const AgentRoster& roster, const std::optional<QString>& id);
    // Every layout and height goes (the chat became a group, or was one).
    void forgetAll();
    // Whether the view's width or look moved since the rows were laid out;
    // if so, every row is guessed anew for the new one.
    void fitWidth();
    qreal width() const { return m_width; }
    quint64 generation() const { return m_generation; }
    // Whether the view is laid out at the width and look it would lay out
    // at now.
    bool fits() const;
    qsizetype layoutCount() const { return m_layoutCount; }

    // Whether the last row joins the activity line below it.
    bool lineShown() const { return m_lineShown; }
    void setLineShown(bool shown);
    // Message texts mark their words for a selection only while one is
    // being made.
    bool selecting() const { return m_selecting; }
    void setSelecting(bool selecting) { m_selecting = selecting; }

    // The rows laid out anew or dropped outside a paint since the view last
    // painted, while they are a few; past that, or when every row's may
    // have changed, all of them.
    const QStringList& relaidRows() const { return m_relaidRows; }
    bool relaidEvery() const { return m_relaidAll; }
    bool relaidMany() const { return m_relaidAll || m_relaidRows.size() > 1; }
    void relaidAll() { m_relaidAll = true; }
    void clearRelaid();

    // The time a row shows, read once per change of the rows.
    std::optional<double> rowTime(qsizetype index) const;
    void resetTimes() { m_times.reset(); }

private:
    void noteRelaid(const QString& rowId);

    Theme& m_theme;
    const TranscriptRows& m_kinds;
    Reads m_reads;
    QList<ChatRow> m_rows;
    RowFacts m_facts;
    // Row heights, measured near the view and estimated elsewhere.
    VirtualRows m_heights;
    // Row heights by id, for the width and look they were laid out at; the
    // variant is whether the row joins the activity line below it.
    HeightCache m_heightCache;
    QHash<QString, Cached> m_layouts;
    qreal m_width = -1;
    quint64 m_generation = 0;
    qsizetype m_layoutCount = 0;
    bool m_lineShown = false;
    bool m_selecting = false;
    bool m_painting = false;
    QStringList m_relaidRows;
    bool m_relaidAll = false;
    mutable std::optional<QHash<QString, double>> m_times;
    // How each agent of the roster looks, by id.
    QHash<QString, size_t> m_agentLooks;
    // The layout a row replaced in place had, while its change is applied.
    std::optional<Cached> m_before;
};

} // namespace pelmar
