#include "app/flights/private/DesktopAddRow.h"

#include "app/kit/SettingsBlocks.h"
#include "app/ui/Controls.h"
#include "app/ui/Icons.h"
#include "app/ui/Theme.h"

#include <QEnterEvent>
#include <QPainter>

#include <cmath>

namespace pelmar {

DesktopAddRow::DesktopAddRow(Theme& theme, const QString& title, QWidget* parent)
    : QAbstractButton(parent), m_theme(theme)
{
    setText(title);
    setAccessibleName(title);
    setHandCursor(this);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    followLook(theme, this, [this](const Look&) {
        updateGeometry();
        update();
    });
}

QSize DesktopAddRow::sizeHint() const
{
    const Look& look = m_theme.look();
    const QFontMetricsF metrics(look.font(13));
    const qreal content = std::max(metrics.height(), look.pt(16));
    const int height = std::max(look.px(56), int(std::ceil(content + look.pt(28))));
    const int width = int(std::ceil(look.pt(18 + 16 + 10 + 18) + metrics.horizontalAdvance(text())));
    return {width, height};
}

QSize DesktopAddRow::minimumSizeHint() const
{
    return sizeHint();
}

void DesktopAddRow::paintEvent(QPaintEvent*)
{
    const Look& look = m_theme.look();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_hovering)
        painter.fillRect(rect(), look.hoverFill());
    SettingsDivider::paint(painter, rect(), look);
    const qreal symbol = look.pt(16);
    const qreal left = look.pt(18);
    Icons::paint(painter, QRectF(left, (height() - symbol) / 2, symbol, symbol), u"plus.circle.fill", look.action());
    painter.setFont(look.font(13));
    painter.setPen(look.action());
    const qreal textLeft = left + symbol + look.pt(10);
    painter.drawText(QRectF(textLeft, 0, width() - textLeft - look.pt(18), height()), Qt::AlignVCenter | Qt::AlignLeft,
                     text());
}

void DesktopAddRow::enterEvent(QEnterEvent* event)
{
    m_hovering = true;
    update();
    QAbstractButton::enterEvent(event);
}

void DesktopAddRow::leaveEvent(QEvent* event)
{
    m_hovering = false;
    update();
    QAbstractButton::leaveEvent(event);
}

} // namespace pelmar

#include "private/moc_DesktopAddRow.cpp"
