#include "app/ui/ProminentButton.h"

#include "app/ui/Controls.h"
#include "app/ui/Spinner.h"
#include "app/ui/Theme.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

namespace pelmar {

ProminentButton::ProminentButton(Theme& theme, const QString& text, QWidget* parent)
    : QPushButton(text, parent), m_theme(theme)
{
    setObjectName(QStringLiteral("prominentButton"));
    setFlat(true);
    setHandCursor(this);
    m_spinner = new Spinner(this);
    m_spinner->setColour(Qt::white);
    m_spinner->hide();
    connect(&theme, &Theme::lookChanged, this, [this] {
        updateGeometry();
        placeSpinner();
        update();
    });
}

void ProminentButton::setBusy(bool busy)
{
    if (m_busy == busy)
        return;
    m_busy = busy;
    m_spinner->setVisible(busy);
    placeSpinner();
    update();
}

QSize ProminentButton::sizeHint() const
{
    const Look& look = m_theme.look();
    const QFontMetricsF metrics(look.font(14, QFont::DemiBold));
    return {int(std::ceil(metrics.horizontalAdvance(text()) + look.pt(40))), look.px(36)};
}

QSize ProminentButton::minimumSizeHint() const
{
    return sizeHint();
}

void ProminentButton::resizeEvent(QResizeEvent* event)
{
    QPushButton::resizeEvent(event);
    placeSpinner();
}

void ProminentButton::placeSpinner()
{
    const Look& look = m_theme.look();
    const QFontMetricsF metrics(look.font(14, QFont::DemiBold));
    const int side = look.px(14);
    const qreal label = metrics.horizontalAdvance(text());
    const qreal whole = side + look.pt(8) + label;
    m_spinner->setGeometry(int((width() - whole) / 2), (height() - side) / 2, side, side);
}

void ProminentButton::paintEvent(QPaintEvent*)
{
    const Look& look = m_theme.look();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect());
    QPainterPath shape;
    shape.addRoundedRect(box, look.pt(10), look.pt(10));
    QColor fill = isEnabled() ? look.accentFill() : Look::grey(119, look.dark ? 0.32 : 0.17);
    if (isEnabled() && isDown())
        fill = fill.darker(115);
    painter.fillPath(shape, fill);
    if (hasFocus() && isEnabled()) {
        painter.setPen(QPen(look.accent(), look.pt(1.5)));
        painter.drawPath(shape);
    }
    const QFont font = look.font(14, QFont::DemiBold);
    painter.setFont(font);
    painter.setPen(isEnabled() ? QColor(Qt::white) : look.ink(0.6));
    QRectF label = box;
    if (m_busy) {
        const qreal shift = (look.pt(14) + look.pt(8)) / 2;
        label.translate(shift, 0);
    }
    painter.drawText(label, Qt::AlignCenter, text());
}

} // namespace pelmar

#include "moc_ProminentButton.cpp"
