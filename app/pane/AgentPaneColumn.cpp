#include "app/pane/AgentPaneColumn.h"

#include "app/kit/PaneColours.h"
#include "app/pane/PanePage.h"
#include "app/state/PaneState.h"
#include "app/ui/Theme.h"

#include <QGraphicsOpacityEffect>
#include <QMouseEvent>
#include <QPainter>
#include <QVariantAnimation>

namespace pelmar {

PaneEdge::PaneEdge(PaneState& pane, SidebarLayout& layout, Theme& theme, QWidget* parent)
    : QWidget(parent), m_pane(pane), m_layout(layout), m_theme(theme)
{
    setObjectName(QStringLiteral("paneEdge"));
    setAccessibleName(tr("Resize details"));
    setCursor(Qt::SizeHorCursor);
    connect(&pane, &PaneState::dragWidthChanged, this, qOverload<>(&QWidget::update));
    connect(&theme, &Theme::lookChanged, this, qOverload<>(&QWidget::update));
}

void PaneEdge::setWidths(double windowWidth, double sidebarWidth)
{
    m_windowWidth = windowWidth;
    m_sidebarWidth = sidebarWidth;
}

void PaneEdge::enterEvent(QEnterEvent*)
{
    m_hovering = true;
    update();
}

void PaneEdge::leaveEvent(QEvent*)
{
    m_hovering = false;
    update();
}

void PaneEdge::paintEvent(QPaintEvent*)
{
    const Look& look = m_theme.look();
    const bool strong = m_hovering || m_pane.dragWidth().has_value();
    QPainter painter(this);
    painter.fillRect(QRectF(0, 0, look.pt(0.5), height()), look.ink(strong ? 0.2 : 0.1));
}

void PaneEdge::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_pressX = event->globalPosition().x();
    event->accept();
}

void PaneEdge::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_pressX)
        return;
    const double scale = m_theme.look().scale;
    m_pane.drag((event->globalPosition().x() - *m_pressX) / scale, m_windowWidth, m_sidebarWidth);
}

void PaneEdge::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_pressX || event->button() != Qt::LeftButton)
        return;
    m_pressX.reset();
    PaneState& pane = m_pane;
    if (pane.dragCloses())
        pane.close(m_layout);
    else if (const std::optional<double> width = pane.dragWidth())
        pane.setWidth(*width);
    pane.endDrag();
}

AgentPaneColumn::AgentPaneColumn(const PaneModels& models, QWidget* parent)
    : QWidget(parent), m_models(models),
      m_edge(new PaneEdge(models.pane, models.layout, models.computer.theme, this))
{
    setObjectName(QStringLiteral("paneColumn"));
    setAccessibleName(tr("Conversation details"));
    connect(&models.pane, &PaneState::contentAliveChanged, this, &AgentPaneColumn::followContent);
    connect(&models.computer.theme, &Theme::lookChanged, this, [this] {
        update();
        layoutChildren();
    });
    m_fade = new QVariantAnimation(this);
    m_fade->setDuration(fadeMs);
    m_fade->setEasingCurve(QEasingCurve::InOutQuad);
    connect(m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_opacity = value.toDouble();
        applyOpacity();
    });
    followContent();
}

void AgentPaneColumn::setShown(bool shown, bool animated)
{
    if (shown == m_shown && (animated || m_fade->state() != QAbstractAnimation::Running))
        return;
    m_shown = shown;
    m_fade->stop();
    const double target = shown ? 1.0 : 0.0;
    if (!animated) {
        m_opacity = target;
        applyOpacity();
        return;
    }
    m_fade->setStartValue(m_opacity);
    m_fade->setEndValue(target);
    m_fade->start();
}

// A fully opaque page draws straight to the window; the effect, which paints
// the page through an offscreen picture, lives only while it fades.
void AgentPaneColumn::applyOpacity()
{
    if (!m_page)
        return;
    if (m_opacity >= 1.0) {
        m_page->setGraphicsEffect(nullptr);
        return;
    }
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(m_page->graphicsEffect());
    if (!effect) {
        effect = new QGraphicsOpacityEffect(m_page);
        m_page->setGraphicsEffect(effect);
    }
    effect->setOpacity(m_opacity);
}

void AgentPaneColumn::place(double pageWidth, double windowWidth, double sidebarWidth)
{
    m_pageWidth = pageWidth;
    m_edge->setWidths(windowWidth, sidebarWidth);
    layoutChildren();
}

void AgentPaneColumn::followContent()
{
    const bool alive = m_models.pane.contentAlive();
    if (alive && !m_page) {
        m_page = new PanePage(m_models, this);
        applyOpacity();
        m_page->show();
        m_edge->raise();
        layoutChildren();
    } else if (!alive && m_page) {
        delete m_page;
        m_page = nullptr;
    }
}

void AgentPaneColumn::layoutChildren()
{
    const Look& look = m_models.computer.theme.look();
    if (m_page)
        m_page->setGeometry(0, 0, look.px(m_pageWidth), height());
    m_edge->setGeometry(0, 0, look.px(10), height());
    m_edge->setVisible(width() > 0);
}

void AgentPaneColumn::resizeEvent(QResizeEvent*)
{
    layoutChildren();
}

void AgentPaneColumn::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), PaneColours::ground(m_models.computer.theme.look()));
}

} // namespace pelmar

#include "moc_AgentPaneColumn.cpp"
