// The card above the composer that tells of the plan's credits: used up,
// or near their limit, with the way to more and, for the latter, a close.

#include "app/composer/Composer.h"

#include "app/ui/Controls.h"
#include "app/ui/Icons.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

#include <algorithm>

namespace pelmar {

PlanNoticeCard::PlanNoticeCard(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("planNotice"));
    auto* action = new QPushButton(this);
    action->setCursor(Qt::PointingHandCursor);
    action->setFocusPolicy(Qt::NoFocus);
    m_actionButton = action;
    auto* close = new HandButton(this);
    close->setToolTip(tr("Close"));
    close->setAccessibleName(tr("Close"));
    close->setFocusPolicy(Qt::NoFocus);
    m_closeButton = close;
    connect(m_actionButton, &QAbstractButton::clicked, this, &PlanNoticeCard::actionClicked);
    connect(m_closeButton, &QAbstractButton::clicked, this, &PlanNoticeCard::closeClicked);
}

void PlanNoticeCard::setNotice(const Composer::PlanNotice& notice, const Look& look)
{
    m_notice = notice;
    m_look = look;
    m_actionButton->setText(notice.action.value_or(QString()));
    m_actionButton->setVisible(notice.action.has_value());
    m_actionButton->setFont(look.font(12, QFont::Medium));
    m_actionButton->setStyleSheet(QStringLiteral("QPushButton { color: white; background: %1; border: none;"
                                                 " border-radius: %2px; padding: %3px %4px; }")
                                      .arg(look.accentFill().name())
                                      .arg(look.px(7))
                                      .arg(look.px(4))
                                      .arg(look.px(10)));
    m_closeButton->setVisible(notice.key.has_value());
    m_closeButton->setFixedSize(look.px(20), look.px(20));
    place();
    updateGeometry();
    update();
}

int PlanNoticeCard::heightForWidth(int width) const
{
    const Look& look = m_look;
    const int pad = look.px(12);
    const int textWidth = std::max(1, width - 2 * pad - (m_notice.key ? look.px(24) : 0));
    const QFontMetrics title(look.font(13, QFont::DemiBold));
    const QFontMetrics body(look.font(12));
    int h = pad + title.height() + look.px(2)
        + body.boundingRect(QRect(0, 0, textWidth, 10000), Qt::TextWordWrap, m_notice.body).height();
    if (m_notice.action)
        h += look.px(8) + m_actionButton->sizeHint().height();
    return h + pad;
}

void PlanNoticeCard::resizeEvent(QResizeEvent*)
{
    place();
}

void PlanNoticeCard::place()
{
    const int pad = m_look.px(12);
    m_closeButton->move(width() - pad - m_closeButton->width() + m_look.px(4), pad - m_look.px(2));
    const QSize action = m_actionButton->sizeHint();
    m_actionButton->setGeometry(pad, height() - pad - action.height(), action.width(), action.height());
}

void PlanNoticeCard::paintEvent(QPaintEvent*)
{
    const Look& look = m_look;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), look.pt(14), look.pt(14));
    paintGlassSurface(painter, shape, look);
    const int pad = look.px(12);
    const int textWidth = std::max(1, width() - 2 * pad - (m_notice.key ? look.px(24) : 0));
    const QFont titleFont = look.font(13, QFont::DemiBold);
    painter.setFont(titleFont);
    painter.setPen(look.ink());
    const int titleHeight = QFontMetrics(titleFont).height();
    painter.drawText(QRect(pad, pad, textWidth, titleHeight), Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetrics(titleFont).elidedText(m_notice.title, Qt::ElideRight, textWidth));
    painter.setFont(look.font(12));
    painter.setPen(look.ink(0.7));
    painter.drawText(QRect(pad, pad + titleHeight + look.px(2), textWidth, height()), Qt::TextWordWrap | Qt::AlignTop,
                     m_notice.body);
    if (m_notice.key) {
        const QRectF mark(QRectF(m_closeButton->geometry()).adjusted(look.pt(5), look.pt(5), -look.pt(5), -look.pt(5)));
        Icons::paint(painter, mark, u"xmark", look.ink(0.5));
    }
}

} // namespace pelmar
