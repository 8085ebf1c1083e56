#pragma once

#include <QHash>
#include <QList>
#include <QRegion>
#include <QSize>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class QPaintEvent;
class QPainter;
class QWidget;

namespace pelmar {

class Clock;
class KeptBands;
class Theme;
class TranscriptLayouts;
class TranscriptScroller;
class TranscriptSelection;

// What paints a transcript's rows, and what of the viewport is painted
// again when the view lays out: a move of the view by whole pixels moves
// the pixels shown, a row replaced alone is painted again over what it
// covers, and what lies under the header's and the composer's glass is
// served from the bands kept while the view glides. It also keeps the rows
// entering (their rise and fade) and the fading of a row lit by a jump.
// It reads the rows and where they stand; of the view only the times'
// peek and the row lit.
class TranscriptPainter {
public:
    // A row replaced alone, with the geometry from before, so that only
    // what it covers is painted again.
    struct Patch {
        qsizetype row = 0;
        double top = 0;
        double rowTop = 0;
        double height = 0;
        quint64 changes = 0;
        // How far down the row's content paints as it did before.
        double unchanged = 0;
        // The heights' count of changes before the row's own.
        quint64 changesBefore = 0;
    };
    // What it reads of the view: how far the times peek in (points), and
    // the row a jump lit.
    struct Reads {
        std::function<double()> peek;
        std::function<std::optional<QString>()> lit;
    };
    // What it asks of the view: to paint over the rows (the keyboard's
    // ring), and to step it on the next frames.
    struct Asks {
        std::function<void(QPainter&)> paintOver;
        std::function<void()> animate;
    };
    // A layout that is an animation's frame (or a settle) repaints only
    // what it changed, while this lives.
    class Frame {
    public:
        explicit Frame(TranscriptPainter& painter) : m_painter(painter), m_was(painter.m_frame)
        {
            painter.m_frame = true;
        }
        ~Frame() { m_painter.m_frame = m_was; }
        Frame(const Frame&) = delete;
        Frame& operator=(const Frame&) = delete;

    private:
        TranscriptPainter& m_painter;
        bool m_was;
    };

    TranscriptPainter(QWidget& viewport, Theme& theme, Clock& clock, TranscriptLayouts& rows,
                      const TranscriptScroller& scroll, TranscriptSelection& selection, Reads reads, Asks asks);
    ~TranscriptPainter();

    void paint(QPaintEvent* event);
    // After a layout: moves what it can of the pixels shown, and asks for
    // the rest to be painted.
    void repaintChanged();
    void setPatch(const Patch& patch) { m_patch = patch; }
    std::optional<Patch>& patch() { return m_patch; }
    // The bands kept under the glass go (the view hides).
    void dropKept();

    // The rows entering: `entering` came at `now`, those of them that
    // enter (`enters`) rise into place as they come on screen.
    void enter(const QSet<QString>& entering, double now, const std::function<bool(const QString&)>& enters);
    // Those that came longer ago than an entrance are let go.
    void forgetEntered(double now);
    bool isEntering(const QString& rowId) const;
    void clearEntrances();
    // Whether the row's entrance runs, and how far it is (seconds since it
    // began, begun now on first ask).
    bool entranceRuns(const QString& rowId) const { return m_entranceStart.contains(rowId); }
    std::optional<double> entranceSeconds(const QString& rowId);
    // A row lit by a jump fades out once it is no longer lit.
    void litChanged(const std::optional<QString>& was, const std::optional<QString>& now);
    // A frame's step of the entrances and the fade; whether either still
    // runs.
    void step();
    bool moving() const { return !m_entranceStart.isEmpty() || m_litFading.has_value(); }

private:
    // What the pixels on screen (with the updates asked for) were painted
    // from, so that a move of the view by whole pixels can move them.
    struct Shown {
        // A row on screen: its id and where it stood in the column.
        struct Row {
            QString id;
            double top = 0;
            double height = 0;
        };
        double top = 0;
        double inset = 0;
        QSize size;
        quint64 changes = 0;
        qreal width = 0;
        quint64 generation = 0;
        QList<Row> rows;
    };
    // Moves the pixels shown when only the view moved, by whole pixels,
    // since they were painted (and the patched row, if any, changed), and
    // says so; or says that nothing moved or changed at all, or that what
    // is shown must be painted again.
    enum class ShownStep { repaint, moved, same };

    // The rows and the times that peek in, over the ground, where `asked`
    // is to be painted; then what the view paints over them.
    void paintRows(QPainter& painter, const QRegion& asked);
    ShownStep scrollShown(const std::optional<Patch>& patch);
    // With the view where it stood: from how far down the column (in its
    // own coordinates) the rows on screen may differ from those shown, when
    // every row above that stands, sized and laid out, as it was shown.
    std::optional<double> changedFrom(const Shown& shown) const;
    QList<Shown::Row> shownRows() const;
    // What of the viewport a patched row is painted again in: from a little
    // above the first part that changed (glyphs reach a few pixels past
    // their line) to the row's end, or to the view's when it grew or
    // shrank or `toEnd`.
    QRect patchRepaint(const Patch& patch, bool toEnd) const;
    QWidget* viewport() const { return &m_viewport; }
    double topInset() const;
    double rowTop(qsizetype index) const;
    double secondsSince(qint64 ns) const;

    QWidget& m_viewport;
    Theme& m_theme;
    Clock& m_clock;
    TranscriptLayouts& m_layouts;
    const TranscriptScroller& m_scroll;
    TranscriptSelection& m_selection;
    Reads m_reads;
    Asks m_asks;
    std::optional<Patch> m_patch;
    std::optional<Shown> m_shown;
    bool m_frame = false;
    // What was painted under the glass, kept while the view glides.
    std::unique_ptr<KeptBands> m_kept;
    // The rows come lately, by when; those whose entrance runs, by when it
    // began (-1: once they come on screen); and those whose entrance ended
    // this frame, painted once more, settled.
    QHash<QString, double> m_enteredAt;
    QHash<QString, qint64> m_entranceStart;
    QStringList m_entered;
    std::optional<QString> m_litFading;
    qint64 m_litFadeStart = 0;
};

} // namespace pelmar
