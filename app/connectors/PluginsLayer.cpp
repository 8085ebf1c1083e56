// The connectors window's layer: the dim over the main window, the panel
// in its middle and the panel's edge and shadows.

#include "app/connectors/PluginsPanel.h"

#include "app/state/PluginsState.h"
#include "app/ui/DialogKeyboard.h"
#include "app/ui/OutsideClickCatcher.h"
#include "app/ui/Shadows.h"
#include "app/ui/Theme.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace pelmar {

// --- PluginsLayer --------------------------------------------------------------------------------

QSizeF PluginsLayer::panelSize(QSizeF window)
{
    return {std::max<qreal>(0, std::min<qreal>(window.width() - 48, 960)),
            std::max<qreal>(0, std::min<qreal>(window.height() - 64, 720))};
}

PluginsLayer::PluginsLayer(const PluginsParts& parts, QWidget* parent) : QWidget(parent), m_parts(parts)
{
    setObjectName(QStringLiteral("pluginsLayer"));
    auto* keyboard = new DialogKeyboard(this, QStringLiteral("Connectors"));
    // The window opens on its list: the keyboard lands in the search, where
    // typing finds a connector (Escape there still closes the window); on a
    // page, on its first control.
    keyboard->setFirst([this]() -> QWidget* {
        if (!m_panel || !m_panel->bar() || !m_panel->bar()->isVisible())
            return nullptr;
        return m_panel->bar()->search()->field();
    });
    connect(&parts.plugins, &PluginsState::isOpenChanged, this, &PluginsLayer::follow);
    connect(&parts.plugins, &PluginsState::openingChanged, this, &PluginsLayer::follow);
    connect(&parts.theme, &Theme::lookChanged, this, &PluginsLayer::placePanel);
    follow();
}

void PluginsLayer::setVisible(bool visible)
{
    QWidget::setVisible(visible && m_parts.plugins.isOpen());
}

void PluginsLayer::follow()
{
    PluginsState& plugins = m_parts.plugins;
    if (!plugins.isOpen()) {
        if (m_panel) {
            m_panel->hide();
            m_panel->deleteLater();
            m_panel = nullptr;
        }
        m_opening = -1;
        hide();
        return;
    }
    if (!m_panel || m_opening != plugins.opening()) {
        if (m_panel) {
            m_panel->hide();
            m_panel->deleteLater();
        }
        m_opening = plugins.opening();
        m_panel = new PluginsPanel(m_parts, this);
        // A press of any button on the dim closes the window.
        auto* outside = new OutsideClickCatcher(m_panel, [this] { m_parts.plugins.close(); }, true);
        outside->setBackdrop(this);
        outside->setButtons(Qt::AllButtons);
    }
    placePanel();
    show();
    m_panel->show();
}

void PluginsLayer::placePanel()
{
    if (!m_panel)
        return;
    const Look& look = m_parts.theme.look();
    const QSizeF points = panelSize(QSizeF(width() / look.scale, height() / look.scale));
    const QSize size(qRound(points.width() * look.scale), qRound(points.height() * look.scale));
    m_panel->setGeometry(QRect(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size));
    update();
}

void PluginsLayer::resizeEvent(QResizeEvent*)
{
    placePanel();
}

// The dim's presses go to the panel's catcher; the layer only keeps them
// from the window below.
void PluginsLayer::mousePressEvent(QMouseEvent* event)
{
    event->accept();
}

void PluginsLayer::paintEvent(QPaintEvent*)
{
    const Look& look = m_parts.theme.look();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), Look::panelDim());
    if (!m_panel)
        return;
    // The panel's edge, smooth where its mask cuts the corners.
    const auto plate = [&] {
        const QRectF box = QRectF(m_panel->geometry());
        const qreal radius = look.pt(14);
        QPainterPath shape;
        shape.addRoundedRect(box, radius, radius);
        painter.fillPath(shape, look.sheetFill());
        if (!look.dark) {
            const qreal line = look.pt(1);
            painter.setPen(QPen(look.ink(0.15), line));
            painter.drawRoundedRect(box.adjusted(line / 2, line / 2, -line / 2, -line / 2), radius, radius);
        }
    };
    if (look.dark) {
        plate();
        return;
    }
    // The panel's two shadows, (20, 30, 60): a hairline and a deep soft one
    // 30 pt below.
    const QRectF panel = QRectF(m_panel->geometry());
    const qreal radius = look.pt(14);
    Shadows::paintRings(painter, panel, radius,
                        RingShadow{14, look.pt(28), QPointF(0, look.pt(30) * 0.8), Look::shade(int(255 * 0.45 / 28))});
    QPainterPath hairline;
    hairline.addRoundedRect(panel.adjusted(-0.5, -0.5, 0.5, 0.5), radius, radius);
    painter.fillPath(hairline, Look::shade(int(255 * 0.1)));
    plate();
}

} // namespace pelmar
