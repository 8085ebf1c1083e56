#include "app/kit/PaneTopBar.h"

#include "app/kit/PaneColours.h"
#include "app/ui/Icons.h"
#include "app/ui/Theme.h"
#include "app/ui/WindowDragArea.h"

#include <QPainter>
#include <QPainterPath>

namespace pelmar {

PaneIconButton::PaneIconButton(Theme& theme, QString symbol, QString label, QString help, QWidget* parent)
    : HandButton(parent), m_theme(theme), m_symbol(std::move(symbol))
{
    setAccessibleName(label);
    setToolTip(help);
    followLook(theme, this, [this](const Look& look) {
        setFixedSize(look.px(28), look.px(28));
        update();
    });
}

QSize PaneIconButton::sizeHint() const
{
    const int side = m_theme.look().px(28);
    return {side, side};
}

void PaneIconButton::enterEvent(QEnterEvent* event)
{
    HandButton::enterEvent(event);
    m_hovering = true;
    update();
}

void PaneIconButton::leaveEvent(QEvent* event)
{
    HandButton::leaveEvent(event);
    m_hovering = false;
    update();
}

void PaneIconButton::paintEvent(QPaintEvent*)
{
    const Look& look = m_theme.look();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_hovering) {
        QPainterPath square;
        square.addRoundedRect(QRectF(rect()), look.pt(6), look.pt(6));
        painter.fillPath(square, PaneColours::hoverFill(look));
    }
    const qreal side = look.pt(13);
    const QRectF symbol(QPointF(width() / 2.0 - side / 2, height() / 2.0 - side / 2), QSizeF(side, side));
    Icons::paint(painter, symbol, m_symbol, look.ink(m_hovering ? 1.0 : 0.6));
}

PaneTopBar::PaneTopBar(Theme& theme, std::function<void()> close, QWidget* parent)
    : QWidget(parent), m_theme(theme), m_drag(new WindowDragArea(this)),
      m_close(new PaneIconButton(theme, QStringLiteral("xmark"), tr("Close details"), tr("Close"), this))
{
    setObjectName(QStringLiteral("paneTopBar"));
    connect(m_close, &QAbstractButton::clicked, this, [close = std::move(close)] { close(); });
    followLook(theme, this, [this](const Look& look) {
        setFixedHeight(look.px(44));
        resizeEvent(nullptr);
    });
}

void PaneTopBar::resizeEvent(QResizeEvent*)
{
    const Look& look = m_theme.look();
    m_drag->setGeometry(rect());
    const QSize button = m_close->sizeHint();
    m_close->setGeometry(width() - look.px(12) - button.width(), (height() - button.height()) / 2, button.width(),
                         button.height());
}

} // namespace pelmar

#include "moc_PaneTopBar.cpp"
