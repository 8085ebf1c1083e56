#pragma once

#include "app/newchat/NewChatModels.h"
#include "app/ui/AccessibleRows.h"
#include "app/ui/Look.h"
#include "core/search/NewChat.h"

#include <QList>
#include <QPixmap>
#include <QWidget>

#include <optional>

class QPainter;
class QScrollBar;

namespace pelmar {

struct Agent;

// The new-chat pane's colours: greys of 119 for tints, the page and the
// menu's card.
namespace NewChatColours {
QColor page(const Look& look);
QColor softTint(const Look& look);
QColor strongTint(const Look& look);
QColor card(const Look& look);
} // namespace NewChatColours

// A key cap ("Tab", "⏎", "Ctrl", a digit): 11-point text on a strong tint,
// at least 16 × 16.
namespace KeyCap {
QSizeF size(const QString& text, const Look& look);
void paint(QPainter& painter, const QRectF& rect, const QString& text, const Look& look);
} // namespace KeyCap

// A cap and its word ("Tab" "add"), 4 apart.
namespace KeyHint {
QSizeF size(const QString& cap, const QString& label, const Look& look);
void paint(QPainter& painter, const QPointF& topLeft, qreal height, const QString& cap, const QString& label,
           const Look& look);
} // namespace KeyHint

// One recipient-menu row: the mark (or a plus disc), the title, and while
// shortcuts show the caps "Ctrl" and its digit; a strong tint when lit.
namespace MenuRow {
inline constexpr qreal height = 36;
inline constexpr qreal gap = 2;
void paint(QPainter& painter, const QRectF& rect, const NewChat::Row& row, bool lit, std::optional<int> shortcut,
           const Agent* agent, const QList<Agent>& roster, const Look& look);
// The shortcut shown on row `index` (from 0): its number for the first nine
// while shortcuts show.
std::optional<int> shortcutFor(int index, bool shown);
} // namespace MenuRow

// The floating menu under the To line: the rows (or the empty text), a
// divider and the footer of hints. The card is `menuWidth` wide, at most
// `maxHeight` high; the widget adds room around it for its shadow. Rows
// are painted, only those in view, from rows rebuilt when the query, the
// recipients or the roster change. The keyboard stays in the To field: the
// lit row is the list's selected element, and each new one is said.
class RecipientMenu final : public QWidget, public AccessibleRows {
    Q_OBJECT

public:
    static constexpr qreal footerHeight = 36;
    static constexpr qreal shadowRoom = 14;
    // The list's height: 38 a row plus 12 of padding, less 2, within
    // maxHeight − 37.
    static qreal listHeight(int rows, qreal maxHeight);

    RecipientMenu(NewChatModels models, QWidget* parent = nullptr);

    void setBounds(qreal width, qreal maxHeight);
    qreal menuWidth() const { return m_width; }
    qreal maxHeight() const { return m_maxHeight; }
    // The card's height in points.
    qreal cardHeight() const;
    // The card inside the widget, in pixels.
    QRect cardRect() const;
    const QList<NewChat::Row>& shownRows() const { return m_rows; }
    // The row rectangle in widget pixels (scrolled), for tests and hits.
    QRectF rowRect(int index) const;
    int rowAt(const QPoint& point) const;
    QScrollBar* scrollBar() const { return m_bar; }

    // Rebuilds the rows from the state and the store.
    void refresh();

    // A row's element key: the agent's id, the row creating an agent of
    // the name typed, or the plain create row.
    static QString keyOf(const NewChat::Row& row);

    QWidget* accessibleSurface() const override { return const_cast<RecipientMenu*>(this); }
    qsizetype accessibleCount() const override { return m_rows.size(); }
    Entry accessibleEntry(qsizetype index) const override { return {keyOf(m_rows[index])}; }
    bool holds(const Key& key) const override;
    QAccessible::Role elementRole(const Key& key) const override;
    QString elementText(const Key& key, QAccessible::Text kind) const override;
    QRect elementRect(const Key& key) const override;
    QAccessible::State elementState(const Key& key) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void relayout();
    void keepLitInView();
    qsizetype indexOf(const QString& key) const;
    // Tells the lit row, once the turn's changes are in, when it is new.
    void tellLitSoon();
    void tellLit();
    // The shadows, the card and its border, drawn once per size and look.
    const QPixmap& background();

    NewChatModels m_models;
    qreal m_width = 0;
    qreal m_maxHeight = 120;
    QList<NewChat::Row> m_rows;
    QScrollBar* m_bar = nullptr;
    QPixmap m_background;
    quint64 m_backgroundLook = ~quint64(0);
    // The lit row last told (empty: none since the menu showed), and the
    // rows then.
    QString m_told;
    QList<NewChat::Row> m_toldRows;
    bool m_telling = false;
};

} // namespace pelmar
