#include "app/computer/private/ComputerTopBar.h"

#include "app/ui/Icons.h"
#include "app/ui/Palettes.h"
#include "app/ui/Theme.h"
#include "app/ui/WindowDragArea.h"

#include <QEasingCurve>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

namespace pelmar {

ComputerExitButton::ComputerExitButton(Theme& theme, QWidget* parent)
    : HandButton(parent), m_theme(theme), m_fade(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("computerExit"));
    setToolTip(tr("Exit fullscreen"));
    setAccessibleName(tr("Exit fullscreen"));
    setFocusPolicy(Qt::TabFocus);
    m_fade->setDuration(120);
    m_fade->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_hover = value.toDouble();
        update();
    });
}

QSize ComputerExitButton::sizeHint() const
{
    const int side = m_theme.look().px(24);
    return {side, side};
}

void ComputerExitButton::enterEvent(QEnterEvent*)
{
    m_hovering = true;
    m_fade->stop();
    m_fade->setStartValue(m_hover);
    m_fade->setEndValue(1.0);
    m_fade->setDuration(m_theme.reduceMotion() ? 0 : 120);
    m_fade->start();
}

void ComputerExitButton::leaveEvent(QEvent*)
{
    m_hovering = false;
    m_fade->stop();
    m_fade->setStartValue(m_hover);
    m_fade->setEndValue(0.0);
    m_fade->setDuration(m_theme.reduceMotion() ? 0 : 120);
    m_fade->start();
}

void ComputerExitButton::paintEvent(QPaintEvent*)
{
    const Look& look = m_theme.look();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area(rect());
    const double radius = look.pt(6);
    if (m_hover > 0) {
        QPainterPath shape;
        shape.addRoundedRect(area, radius, radius);
        painter.fillPath(shape, look.rowHighlight(m_hover));
    }
    if (hasFocus()) {
        const double line = look.pt(2);
        const QRectF ring = area.adjusted(-look.pt(1) + line / 2, -look.pt(1) + line / 2, look.pt(1) - line / 2,
                                          look.pt(1) - line / 2);
        painter.setPen(QPen(Look::grey(252, 0.4), line));
        painter.drawRoundedRect(ring, look.pt(7), look.pt(7));
    }
    const double side = look.pt(12);
    Icons::paint(painter, QRectF((width() - side) / 2, (height() - side) / 2, side, side),
                 u"arrow.down.right.and.arrow.up.left", ComputerPalette::topBarSymbol(0.85 + 0.15 * m_hover));
}

ComputerTopBar::ComputerTopBar(Theme& theme, std::function<void()> exit, QWidget* parent)
    : QWidget(parent), m_theme(theme), m_drag(new WindowDragArea(this)), m_exit(new ComputerExitButton(theme, this))
{
    setObjectName(QStringLiteral("computerTopBar"));
    connect(m_exit, &QAbstractButton::clicked, this, [exit = std::move(exit)] {
        if (exit)
            exit();
    });
    connect(&theme, &Theme::lookChanged, this, [this] {
        updateGeometry();
        resizeEvent(nullptr);
        update();
    });
}

void ComputerTopBar::setFullScreen(bool fullScreen)
{
    if (fullScreen == m_fullScreen)
        return;
    m_fullScreen = fullScreen;
    resizeEvent(nullptr);
}

QSize ComputerTopBar::sizeHint() const
{
    return {400, m_theme.look().px(44)};
}

void ComputerTopBar::resizeEvent(QResizeEvent*)
{
    const Look& look = m_theme.look();
    const int side = look.px(24);
    const int trailing = look.px(8);
    const int leading = look.px(leadingInset());
    const int exitX = width() - trailing - side;
    m_exit->setGeometry(exitX, (height() - side) / 2, side, side);
    m_drag->setGeometry(leading, 0, std::max(0, exitX - look.px(8) - leading), height());
}

void ComputerTopBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), ComputerPalette::topBar());
}

} // namespace pelmar

#include "private/moc_ComputerTopBar.cpp"
