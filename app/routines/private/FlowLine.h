#pragma once

#include <QLayout>
#include <QList>
#include <QSizeF>

#include <limits>
#include <optional>

namespace pelmar {

// Lays its widgets out left to right like the words of a sentence and
// wraps them into lines: `spacing` between neighbours, `lineSpacing`
// between lines, items centred vertically on their line, an item wider
// than the width alone on its line at the full width. The lines for a
// width are kept until an item or its size changes, so a repaint or a
// second height question does not measure again.
class FlowLine final : public QLayout {
public:
    struct Item {
        int index = 0;
        QSizeF size;
        bool operator==(const Item&) const = default;
    };
    struct Line {
        QList<Item> items;
        qreal width = 0;
        qreal height = 0;
        bool operator==(const Line&) const = default;
    };

    static constexpr qreal unbounded = std::numeric_limits<qreal>::infinity();

    explicit FlowLine(qreal spacing = 6, qreal lineSpacing = 6, QWidget* parent = nullptr);
    ~FlowLine() override;

    // The lines of items of these sizes within `width` (`unbounded` never
    // wraps). An item that reaches exactly the width stays on its line.
    QList<Line> lines(const QList<QSizeF>& sizes, qreal width) const;
    // The lines of this layout's items at a width, from the memo when it
    // has them.
    const QList<Line>& linesAt(qreal width) const;
    // How often a width was answered from the memo.
    int memoHits() const { return m_hits; }

    qreal flowSpacing() const { return m_spacing; }
    qreal lineSpacing() const { return m_lineSpacing; }
    void setFlowSpacing(qreal spacing, qreal lineSpacing);

    // The height the lines take at a width.
    qreal heightAt(qreal width) const;

    void addItem(QLayoutItem* item) override;
    int count() const override { return int(m_items.size()); }
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;
    void invalidate() override;

private:
    QList<QSizeF> itemSizes() const;

    QList<QLayoutItem*> m_items;
    qreal m_spacing;
    qreal m_lineSpacing;
    mutable std::optional<qreal> m_memoWidth;
    mutable QList<Line> m_memo;
    mutable int m_hits = 0;
};

} // namespace pelmar
