#include "app/ui/list/PaintedList.h"

#include <QPaintEvent>
#include <QPainter>
#include <QScopedValueRollback>
#include <QScrollBar>

#include <cmath>
#include <utility>

namespace pelmar {

PaintedList::PaintedList(QWidget* parent) : QAbstractScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setAutoFillBackground(false);
}

PaintedList::~PaintedList() = default;

QRectF PaintedList::rowSpan(qsizetype row) const
{
    if (row < 0 || row >= m_scroll.rows().size())
        return {};
    return QRectF(0, m_scroll.rowTopInView(row), viewport()->width(), m_scroll.rows().height(row));
}

qsizetype PaintedList::rowAt(const QPointF& point) const
{
    if (!QRectF(viewport()->rect()).contains(point))
        return -1;
    return m_scroll.rowAt(point.y());
}

void PaintedList::relayoutRows()
{
    m_scroll.setView(viewport()->height());
    layOutRows();
    m_scroll.hold();
    followBar();
    if (m_scroll.top() != m_placedTop) {
        m_placedTop = m_scroll.top();
        scrolled();
    }
    rowsPlaced();
    viewport()->update();
}

void PaintedList::scrollListTo(double top)
{
    const double before = m_scroll.top();
    m_scroll.scrollTo(std::round(top));
    if (m_scroll.top() == before)
        return;
    relayoutRows();
}

bool PaintedList::revealInView(double top, double bottom)
{
    if (!m_scroll.reveal(top, bottom, 0, viewport()->height()))
        return false;
    relayoutRows();
    return true;
}

void PaintedList::setLineStep(int pixels)
{
    m_lineStep = pixels;
    verticalScrollBar()->setSingleStep(pixels);
}

void PaintedList::followBar()
{
    // Setting the range can show or hide the bar, which resizes the
    // viewport and lays out again from inside here: the flag is restored,
    // not cleared, so the value set below never reads as the user's.
    const QScopedValueRollback setting(m_settingBar, true);
    QScrollBar* bar = verticalScrollBar();
    // Heights summed from fractions land a hair over whole pixels.
    bar->setRange(0, int(std::ceil(m_scroll.maxTop() - 1e-6)));
    bar->setPageStep(int(m_scroll.view()));
    bar->setSingleStep(m_lineStep);
    bar->setValue(int(std::round(m_scroll.top())));
}

void PaintedList::setFocusRow(qsizetype row, bool reveal)
{
    if (row >= m_scroll.rows().size())
        row = -1;
    const qsizetype previous = std::exchange(m_focusRow, row);
    if (row >= 0 && reveal) {
        const QRectF shown = focusRect(row);
        revealInView(shown.top(), shown.bottom());
    }
    viewport()->update();
    focusRowChanged(previous);
}

bool PaintedList::moveFocusRow(ListKeys::Move move)
{
    if (move == ListKeys::Move::none)
        return false;
    const qsizetype to =
        ListKeys::target(move, m_focusRow, m_scroll.rows().size(), [this](qsizetype row) { return isStop(row); });
    if (to >= 0)
        setFocusRow(to);
    return true;
}

bool PaintedList::isStop(qsizetype row) const
{
    return m_scroll.rows().height(row) > 0;
}

QRectF PaintedList::focusRect(qsizetype row) const
{
    return rowSpan(row);
}

void PaintedList::focusRowChanged(qsizetype) {}

void PaintedList::layOutRows() {}

void PaintedList::scrolled() {}

void PaintedList::rowsPlaced() {}

void PaintedList::paintUnder(QPainter&, const QRect&) {}

void PaintedList::paintOver(QPainter&, const QRect&) {}

void PaintedList::paintEvent(QPaintEvent* event)
{
    QPainter painter(viewport());
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QRect dirty = event->rect();
    paintUnder(painter, dirty);
    const RowSpan rows = m_scroll.meeting(dirty.top(), dirty.bottom() + 1);
    for (qsizetype row = rows.first; row < rows.end; ++row)
        paintRow(painter, row, rowSpan(row));
    paintOver(painter, dirty);
}

void PaintedList::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    relayoutRows();
}

void PaintedList::scrollContentsBy(int, int)
{
    if (m_settingBar)
        return;
    m_scroll.scrollTo(verticalScrollBar()->value());
    relayoutRows();
}

} // namespace pelmar

#include "moc_PaintedList.cpp"
