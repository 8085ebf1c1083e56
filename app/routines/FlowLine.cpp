#include "app/routines/private/FlowLine.h"

#include <QWidget>

#include <algorithm>
#include <cmath>

namespace pelmar {

FlowLine::FlowLine(qreal spacing, qreal lineSpacing, QWidget* parent)
    : QLayout(parent), m_spacing(spacing), m_lineSpacing(lineSpacing)
{
    setContentsMargins(0, 0, 0, 0);
}

FlowLine::~FlowLine()
{
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

QList<FlowLine::Line> FlowLine::lines(const QList<QSizeF>& sizes, qreal width) const
{
    QList<Line> out;
    if (sizes.isEmpty())
        return out;
    const bool bounded = std::isfinite(width);
    Line current;
    for (int i = 0; i < sizes.size(); ++i) {
        const qreal w = bounded ? std::min(sizes[i].width(), width) : sizes[i].width();
        const qreal h = sizes[i].height();
        if (!current.items.isEmpty() && bounded && m_spacing + current.width + w > width) {
            out.append(current);
            current = Line{};
            current.width = w;
        } else {
            current.width = current.items.isEmpty() ? w : current.width + m_spacing + w;
        }
        current.items.append(Item{i, QSizeF(w, h)});
        current.height = std::max(current.height, h);
    }
    out.append(current);
    return out;
}

QList<QSizeF> FlowLine::itemSizes() const
{
    QList<QSizeF> sizes;
    sizes.reserve(m_items.size());
    for (QLayoutItem* item : m_items) {
        if (item->isEmpty()) {
            sizes.append(QSizeF(0, 0));
            continue;
        }
        sizes.append(QSizeF(item->sizeHint()));
    }
    return sizes;
}

const QList<FlowLine::Line>& FlowLine::linesAt(qreal width) const
{
    if (m_memoWidth && *m_memoWidth == width) {
        ++m_hits;
        return m_memo;
    }
    m_memo = lines(itemSizes(), width);
    m_memoWidth = width;
    return m_memo;
}

void FlowLine::setFlowSpacing(qreal spacing, qreal lineSpacing)
{
    m_spacing = spacing;
    m_lineSpacing = lineSpacing;
    invalidate();
}

qreal FlowLine::heightAt(qreal width) const
{
    const QList<Line>& all = linesAt(width);
    if (all.isEmpty())
        return 0;
    qreal height = m_lineSpacing * qreal(all.size() - 1);
    for (const Line& line : all)
        height += line.height;
    return height;
}

void FlowLine::addItem(QLayoutItem* item)
{
    m_items.append(item);
    invalidate();
}

QLayoutItem* FlowLine::itemAt(int index) const
{
    return index >= 0 && index < m_items.size() ? m_items[index] : nullptr;
}

QLayoutItem* FlowLine::takeAt(int index)
{
    if (index < 0 || index >= m_items.size())
        return nullptr;
    QLayoutItem* item = m_items.takeAt(index);
    invalidate();
    return item;
}

int FlowLine::heightForWidth(int width) const
{
    const QMargins m = contentsMargins();
    return int(std::ceil(heightAt(qreal(width - m.left() - m.right())))) + m.top() + m.bottom();
}

QSize FlowLine::sizeHint() const
{
    const QList<Line>& all = linesAt(unbounded);
    const QMargins m = contentsMargins();
    qreal width = 0;
    for (const Line& line : all)
        width = std::max(width, line.width);
    return QSize(int(std::ceil(width)) + m.left() + m.right(), int(std::ceil(heightAt(unbounded))) + m.top() + m.bottom());
}

QSize FlowLine::minimumSize() const
{
    // Any width will do: what does not fit wraps, and an over-wide item is
    // cut to the line.
    const QMargins m = contentsMargins();
    return QSize(m.left() + m.right(), m.top() + m.bottom());
}

void FlowLine::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    const QRect inner = rect.marginsRemoved(contentsMargins());
    // A copy: placing an item may invalidate the memo.
    const QList<Line> all = linesAt(qreal(inner.width()));
    qreal y = inner.y();
    for (const Line& line : all) {
        qreal x = inner.x();
        for (const Item& item : line.items) {
            const qreal top = y + (line.height - item.size.height()) / 2;
            m_items[item.index]->setGeometry(QRect(int(std::round(x)), int(std::round(top)),
                                                   int(std::round(item.size.width())),
                                                   int(std::round(item.size.height()))));
            x += item.size.width() + m_spacing;
        }
        y += line.height + m_lineSpacing;
    }
}

void FlowLine::invalidate()
{
    m_memoWidth.reset();
    m_memo.clear();
    QLayout::invalidate();
}

} // namespace pelmar
