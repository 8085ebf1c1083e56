#pragma once

#include "app/render/BubbleParts.h"
#include "app/render/Drawing.h"
#include "app/render/FindLine.h"
#include "app/render/RowServices.h"
#include "app/ui/Look.h"
#include "core/transcript/ChatRow.h"
#include "core/transcript/RunFlags.h"

#include <QDateTime>
#include <QHash>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QSet>
#include <QString>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <variant>

class QPainter;
class QWidget;

namespace pelmar {

class ChatControl;
class DrawingMemory;
class TranscriptSelection;
struct RowHost;

// What one transcript row is drawn from: the row and the chat around it.
// Lengths are pixels at the look's zoom unless named in points.
struct RowInput {
    const ChatRow& row;
    const QString& agentId;
    bool isGroup = false;
    RunFlags run;
    // The last row, while the activity line shows under it.
    bool seamsBelow = false;
    // Set on the root bubble of a thread whose opener row is folded into it.
    std::optional<qint64> threadCount;
    const std::optional<QString>& threadRoot;
    // Ids of every bubble shown.
    const QSet<QString>& visibleIds;
    // The content column in points (the width rules are in points).
    double widthPt = 0;
    const Look& look;
    std::optional<FindMarks> find;
    // The moment the row is drawn at (day stamps word themselves from it).
    QDateTime now;
    // The transcript's models and per-chat row state; none where rows are
    // laid out without a window (pure layout tests).
    RowHost* host = nullptr;
    // The transcript's selection across messages. While it is active,
    // message texts are laid out with their words marked for it (the
    // transcript lays rows out again when that flips).
    const TranscriptSelection* selection = nullptr;
};

// What a row is painted with besides its layout: the selection to show and
// record into, with the row's id and where the row's content (its
// top-left corner, as `RowLayout::paint` sees it) stands in the
// selection's coordinates (the transcript's scrolled column).
struct RowPaint {
    TranscriptSelection* selection = nullptr;
    QString row;
    QPointF origin;
};

// Where a painted row sits when the pointer reaches it: the host, the
// viewport that shows it (tooltips, menus, the hovered spot) and the row's
// content rectangle in the viewport's pixels.
struct RowPointer {
    RowHost& host;
    QWidget* viewport = nullptr;
    QRectF frame;
};

// What a click on a painted row asks of the transcript.
enum class RowClick { ignored, handled, repaint, relayout };

// A row laid out once for a width and a look: its height, the width of
// what it shows, and its painting. Painted rows draw everything here; rows
// with controls draw nothing and place their widget over `contentWidth` ×
// `height`.
class RowLayout {
public:
    virtual ~RowLayout();
    // Pixels, the row's own space above and below included (the transcript
    // adds its 2 pt on each side).
    virtual qreal height() const = 0;
    // The width the row's content takes; the row is placed leading,
    // centred or trailing by its side.
    virtual qreal contentWidth() const = 0;
    // Paints with the painter's origin at the content's top-left corner.
    virtual void paint(QPainter& painter, const Look& look) const = 0;
    // The same with the selection across messages: rows whose text can be
    // chosen paint its highlight and record their chosen text; the rest
    // paint as above.
    virtual void paintChoosing(QPainter& painter, const Look& look, const RowPaint& state) const;
    // What a screen reader says for the row; empty for rows whose text
    // speaks for itself.
    virtual QString accessibleText() const { return {}; }
    // The drawings the row paints (diagrams, maths) and where, in the
    // layout's coordinates: the transcript has a web view draw each one
    // while it is in view and has no picture yet.
    virtual QList<DrawingHole> drawingHoles() const { return {}; }
    // How far down from its top (pixels) this layout paints exactly as
    // `before`, an earlier layout of the same row, did: a row patched in
    // place is painted again from there. 0 when that is not known.
    virtual qreal unchangedAbove(const RowLayout& before) const
    {
        Q_UNUSED(before);
        return 0;
    }

    // The pointer over a painted row, in the layout's coordinates (the
    // content's top-left is 0, 0). `hover` with none: it left the row.
    // Whether the row must be painted again.
    virtual bool hover(const std::optional<QPointF>& point, const RowPointer& at);
    virtual Qt::CursorShape cursor(QPointF point) const;
    virtual QString toolTip(QPointF point) const;
    // A left click (press and release on the same spot).
    virtual RowClick click(QPointF point, const RowPointer& at);
    // A press there belongs to the row's own control (not to a text
    // selection drag).
    virtual bool takesPress(QPointF point) const;
    // A right click at a point (`global` on the screen): whether the row
    // showed a menu of its own.
    virtual bool contextMenu(QPointF point, const RowPointer& at, QPoint global);
};

// What a row with controls is given to act: the window's models and
// services it reads and the chat's controller.
struct RowHost : RowServices {
    struct FileFacts {
        QString line;
        std::optional<bool> readsAsText;
    };

    RowHost(const RowServices& services, ChatControl& control, std::function<void(const QString&)> remeasure = {},
            QPointer<QObject> owner = {}, std::function<void(const QString&)> relayoutRow = {},
            QSet<QString> unfolded = {}, QHash<QString, FileFacts> fileFacts = {}, QSet<QString> factsAsked = {},
            const DrawingMemory* drawings = nullptr);

    ChatControl& control;
    // Asks the transcript to measure a row again (its card's height moved).
    std::function<void(const QString& rowId)> remeasure;
    // Lives as long as the rows' state: work that lands later checks it.
    QPointer<QObject> owner;
    // Asks the transcript to lay a row out again (a folded text opened, a
    // file's facts arrived).
    std::function<void(const QString& rowId)> relayoutRow;
    // Folded own texts the user opened, by row id; kept as long as the
    // transcript.
    QSet<QString> unfolded;
    // The call records' chevrons turning, by row id.
    CallRecordView::Turns turns;
    // What the store said of each file address on screen.
    QHash<QString, FileFacts> fileFacts;
    QSet<QString> factsAsked;
    // What the rows' drawings have shown (heights, failures, pictures),
    // read by their layouts; none where rows are laid out without a
    // window.
    const DrawingMemory* drawings = nullptr;
};

// How one case of `ChatRow` is drawn. Painted kinds only lay out; kinds
// with controls also make widgets, which the transcript keeps only for
// rows in view and recycles by kind.
class RowKind {
public:
    virtual ~RowKind();
    virtual std::unique_ptr<RowLayout> layout(const RowInput& input) const = 0;
    // A guess at the height (pixels) before the row is laid out.
    virtual qreal estimate(const RowInput& input) const;
    // A cheaper guess, in points, for rows never laid out: from the row's
    // case and the length of its text alone, for a content column of
    // `widthPt`; nothing measured. A chat guesses every row it opens with.
    virtual double guessPt(const ChatRow& row, double widthPt) const;
    // Rows with controls: a fresh widget, and binding it to a row.
    virtual bool hasWidget() const { return false; }
    virtual QWidget* makeWidget(RowHost& host, QWidget* parent) const;
    virtual void bind(QWidget* widget, const RowInput& input) const;
    // A widget row with no controls of its own (a call's record): the
    // words a reader hears for it as one of the transcript's rows (none:
    // the widget stands as itself, as a card does), and pressing it by
    // Return or a reader's action; whether that did anything.
    virtual QString spokenWidget(const QWidget* widget) const;
    virtual bool pressWidget(QWidget* widget) const;
};

// One drawing per case of `ChatRow`, in the order of its cases. Cases
// without their own view draw a plain stand-in.
class TranscriptRows {
public:
    static constexpr size_t caseCount = std::variant_size_v<ChatRow::Value>;

    const RowKind& kind(const ChatRow& row) const { return *m_kinds[row.value.index()]; }
    template <typename Case>
    void set(std::shared_ptr<const RowKind> kind)
    {
        m_kinds[caseIndex<Case>()] = std::move(kind);
    }
    template <typename Case, size_t I = 0>
    static constexpr size_t caseIndex()
    {
        if constexpr (std::is_same_v<std::variant_alternative_t<I, ChatRow::Value>, Case>)
            return I;
        else
            return caseIndex<Case, I + 1>();
    }

    // A table of the kinds drawn here (day stamps, the unread line and
    // notices), for the composition root to add the features' kinds to.
    TranscriptRows();

private:
    std::array<std::shared_ptr<const RowKind>, caseCount> m_kinds;
};

// The wrapping every row gets, whatever its case.
namespace TranscriptRow {

enum class Placement { leading, centre, trailing };
// Notices and middle rows centred, the user's rows trailing, the rest
// leading.
Placement placement(const ChatRow& row);
// Whether an arriving row plays its entrance (stamps, dividers, exchanges
// and routines never do).
bool enters(const ChatRow& row);
// The card caps per case; none for rows that are not cards.
std::optional<double> cardCap(const ChatRow& row);
// Space above a card or file row: 12 pt at the start of a group.
constexpr double groupSpace = 12;
// The transcript's own space above and below every row.
constexpr double outerSpace = 2;
// The tint of a row a jump lit, and how far the peek pulls.
constexpr double litOpacity = 0.22;
constexpr double peekMax = 82;

} // namespace TranscriptRow

} // namespace pelmar
