#include "app/render/DayStamp.h"

#include "app/render/RowText.h"
#include "core/common/ChatCalendar.h"
#include "core/common/DateWording.h"
#include "core/transcript/RowWording.h"

#include <QCoreApplication>
#include <QLocale>
#include <QPainter>

namespace pelmar {

namespace {

// 6 + 14 above, a 16 pt frame, 6 + 8 below.
constexpr double dayStampAbove = 20;
constexpr double dayStampFrame = 16;
constexpr double dayStampBelow = 14;
// 2 + 14 above, a 16 pt frame, 2 + 8 below.
constexpr double dividerAbove = 16;
constexpr double dividerBelow = 10;
constexpr double dividerGap = 8;

class DayStampLayout final : public RowLayout {
public:
    DayStampLayout(const QString& words, const RowInput& input)
    {
        const Look& look = input.look;
        RowText::Style style{look.font(12), 0, Qt::AlignLeft, true};
        m_text = RowText(words, style, look.pt(input.widthPt));
        m_frame = look.pt(dayStampFrame);
        m_above = look.pt(dayStampAbove);
        m_height = m_above + m_frame + look.pt(dayStampBelow);
    }
    qreal height() const override { return m_height; }
    qreal contentWidth() const override { return m_text.width(); }
    void paint(QPainter& painter, const Look& look) const override
    {
        m_text.draw(painter, QPointF(0, m_above + (m_frame - m_text.height()) / 2), look.ink(0.6));
    }
    QString accessibleText() const override { return m_text.text(); }

private:
    RowText m_text;
    qreal m_above = 0;
    qreal m_frame = 0;
    qreal m_height = 0;
};

class DividerLayout final : public RowLayout {
public:
    explicit DividerLayout(const RowInput& input)
    {
        const Look& look = input.look;
        QFont font = look.font(11, QFont::Medium);
        font.setLetterSpacing(QFont::AbsoluteSpacing, look.pt(0.055));
        m_label = RowText(QCoreApplication::translate("UnreadDivider", "New"), {font, 0, Qt::AlignLeft, true},
                          1e6);
        m_width = look.pt(input.widthPt);
        m_frame = look.pt(16);
        m_above = look.pt(dividerAbove);
        m_gap = look.pt(dividerGap);
        m_height = m_above + m_frame + look.pt(dividerBelow);
    }
    qreal height() const override { return m_height; }
    qreal contentWidth() const override { return m_width; }
    void paint(QPainter& painter, const Look& look) const override
    {
        // The label keeps its width; the hairlines share what is left.
        const qreal label = m_label.width();
        const qreal line = std::max<qreal>(0, (m_width - label - 2 * m_gap) / 2);
        const qreal mid = m_above + m_frame / 2;
        const qreal hair = look.pt(1);
        painter.fillRect(QRectF(0, mid - hair / 2, line, hair), look.unread);
        painter.fillRect(QRectF(line + label + 2 * m_gap, mid - hair / 2, line, hair), look.unread);
        m_label.draw(painter, QPointF(line + m_gap, m_above + (m_frame - m_label.height()) / 2), look.info());
    }
    QString accessibleText() const override
    {
        return QCoreApplication::translate("UnreadDivider", "New messages");
    }

private:
    RowText m_label;
    qreal m_width = 0;
    qreal m_frame = 0;
    qreal m_above = 0;
    qreal m_gap = 0;
    qreal m_height = 0;
};

} // namespace

QString DayStamp::words(const QDateTime& date, const QDateTime& now)
{
    return Chat::dayStamp(date, now, ChatCalendar::current(), clockLocale());
}

std::unique_ptr<RowLayout> DayStamp::layout(const RowInput& input) const
{
    const ChatRow::Stamp* stamp = input.row.get<ChatRow::Stamp>();
    return std::make_unique<DayStampLayout>(stamp ? words(stamp->date, input.now) : QString(), input);
}

qreal DayStamp::estimate(const RowInput& input) const
{
    return input.look.pt(guessPt(input.row, input.widthPt));
}

double DayStamp::guessPt(const ChatRow&, double) const
{
    return dayStampAbove + dayStampFrame + dayStampBelow;
}

std::unique_ptr<RowLayout> UnreadDivider::layout(const RowInput& input) const
{
    return std::make_unique<DividerLayout>(input);
}

qreal UnreadDivider::estimate(const RowInput& input) const
{
    return input.look.pt(guessPt(input.row, input.widthPt));
}

double UnreadDivider::guessPt(const ChatRow&, double) const
{
    return dividerAbove + 16 + dividerBelow;
}

} // namespace pelmar
