#pragma once

#include "app/composer/ComposerPicks.h"
#include "app/ui/AccessibleRows.h"
#include "app/ui/Look.h"

#include <QWidget>

#include <optional>

class QPainter;

namespace pelmar {

class AgentRoster;

// One line of the mention, slash and pull-request lists: a 16-point icon,
// the title, the subtitle (cut at its end before the title gives way) and
// a kind word at the right that is never cut. Painted by the list.
struct PickLine {
    QString title;
    std::optional<QString> subtitle;
    QString tag;
    bool chosen = false;

    static constexpr qreal height = 28;
    static constexpr qreal radius = 6;

    // Draws the line in `rect`; `icon` draws the icon into its 16-point box.
    void paint(QPainter& painter, const QRectF& rect, const Look& look,
               const std::function<void(QPainter&, const QRectF&)>& icon) const;
};

// The floating panel above the message field while a trigger is open:
// its rows (mentions, skills and actions, pull requests or emoji), or the
// text for no rows with "Press Esc to close". Rows are painted, and only
// the visible ones; the column scrolls past 320 points (260 for emoji) and
// follows the selection. The panel never takes focus or changes the
// selection itself: it reports hovers and clicks. To assistive technology
// a list of its rows by what they say, the chosen one selected; since the
// keyboard stays in the message field, the chosen row is also announced as
// the arrows move it.
class PickList final : public QWidget, public AccessibleRows {
    Q_OBJECT

public:
    PickList(const Look& look, const AgentRoster* store, QWidget* parent = nullptr);

    void setLook(const Look& look);
    void setContent(PickRequest::Kind kind, QList<PickRow> rows, std::optional<QString> empty, int selected);
    void setSelected(int selected);

    PickRequest::Kind kind() const { return m_kind; }
    const QList<PickRow>& rows() const { return m_rows; }
    int selected() const { return m_selected; }
    // The column's scroll offset in pixels.
    int scrollOffset() const { return m_offset; }
    // The row's rectangle in the panel at the current scroll, in pixels.
    QRectF rowRect(int index) const;
    // The symbol painted in a row's icon place; empty where a mention's or
    // an emoji's own mark shows.
    QString iconSymbol(int index) const;
    // What a screen reader reads for a row: its character and name for an
    // emoji, its title and what follows it for the others.
    static QString spokenRow(const PickRow& row);

    // The panel's width and the column's maximum height, in points.
    static qreal panelWidth(PickRequest::Kind kind);
    static qreal maxColumnHeight(PickRequest::Kind kind);

    QSize sizeHint() const override;

Q_SIGNALS:
    void hovered(int index);
    void chosen(const PickRow& row);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    qreal padding() const;
    qreal spacing() const;
    qreal contentHeight() const;
    qreal columnHeight() const;
    int rowAt(QPointF point) const;
    void scrollTo(int index);
    void setOffset(int offset);
    void relayout();
    void paintRow(QPainter& painter, int index, const QRectF& rect) const;
    void paintEmpty(QPainter& painter) const;
    qsizetype indexOf(const QString& rowId) const;

    // What the list tells assistive technology.
    QWidget* accessibleSurface() const override { return const_cast<PickList*>(this); }
    qsizetype accessibleCount() const override { return m_rows.size(); }
    Entry accessibleEntry(qsizetype index) const override { return {m_rows[index].id()}; }
    bool holds(const Key& key) const override;
    QAccessible::Role elementRole(const Key& key) const override;
    QString elementText(const Key& key, QAccessible::Text kind) const override;
    QRect elementRect(const Key& key) const override;
    QAccessible::State elementState(const Key& key) const override;

    Look m_look;
    const AgentRoster* m_store = nullptr;
    PickRequest::Kind m_kind = PickRequest::Kind::Mention;
    QList<PickRow> m_rows;
    std::optional<QString> m_empty;
    int m_selected = 0;
    int m_offset = 0;
    int m_hoverRow = -1;
};

} // namespace pelmar
