#include "app/pane/private/PaneHead.h"

#include "app/kit/AgentMark.h"
#include "app/kit/PaneColours.h"
#include "app/kit/PaneGlyphs.h"
#include "app/pane/private/PaneLine.h"
#include "app/state/PaneState.h"
#include "app/ui/Theme.h"
#include "core/store/AgentRoster.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace pelmar {

namespace {

constexpr qreal paneHeadTrigger = 102;
constexpr qreal paneHeadPicture = 96;
constexpr qreal paneHeadBadge = 32;

} // namespace

AvatarTrigger::AvatarTrigger(const AgentRoster& roster, Theme& theme, PaneState& pane, QWidget* parent)
    : HandButton(parent), m_roster(roster), m_theme(theme), m_pane(pane)
{
    setObjectName(QStringLiteral("avatarTrigger"));
    setToolTip(tr("Edit Avatar"));
    setAccessibleName(tr("Edit agent avatar"));
    pane.avatarTriggerSpot().setView(this);
    connect(this, &QAbstractButton::clicked, this, [this] { m_pane.toggleAvatarEditor(m_agent); });
    followLook(theme, this, [this](const Look& look) {
        setFixedSize(look.px(paneHeadTrigger), look.px(paneHeadTrigger));
        update();
    });
}

void AvatarTrigger::setAgent(const Agent& agent)
{
    m_agent = agent;
    update();
}

QSize AvatarTrigger::sizeHint() const
{
    const int side = m_theme.look().px(paneHeadTrigger);
    return {side, side};
}

bool AvatarTrigger::hitButton(const QPoint& pos) const
{
    const Look& look = m_theme.look();
    return AvatarTriggerShape::path(QRectF(rect()), look.pt(3), look.pt(paneHeadBadge)).contains(QPointF(pos));
}

void AvatarTrigger::enterEvent(QEnterEvent* event)
{
    HandButton::enterEvent(event);
    m_hovering = true;
    update();
}

void AvatarTrigger::leaveEvent(QEvent* event)
{
    HandButton::leaveEvent(event);
    m_hovering = false;
    update();
}

void AvatarTrigger::paintEvent(QPaintEvent*)
{
    const Look& look = m_theme.look();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF disc(look.pt(3), look.pt(3), look.pt(paneHeadPicture), look.pt(paneHeadPicture));
    painter.setPen(Qt::NoPen);
    painter.setBrush(look.raisedFill());
    painter.drawEllipse(disc);
    // Its own picture fills the disc; a mark without one sits at 64.
    if (AgentMark::hasOwnPicture(m_agent)) {
        painter.save();
        QPainterPath clip;
        clip.addEllipse(disc);
        painter.setClipPath(clip);
        AgentMark::paint(painter, disc, m_agent, m_roster.agents(), look);
        painter.restore();
    } else {
        const qreal side = look.pt(64);
        AgentMark::paint(painter, QRectF(disc.center() - QPointF(side / 2, side / 2), QSizeF(side, side)), m_agent,
                         m_roster.agents(), look);
    }
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(look.overlay(0.1, 0.08), look.pt(1)));
    painter.drawEllipse(disc.adjusted(look.pt(0.5), look.pt(0.5), -look.pt(0.5), -look.pt(0.5)));

    // The badge: a ring 3 points beyond a 32-point disc, the pencil inside.
    const qreal badge = look.pt(paneHeadBadge);
    const QRectF badgeRect(width() - badge, height() - badge, badge, badge);
    painter.setPen(Qt::NoPen);
    painter.setBrush(look.onLabel());
    painter.drawEllipse(badgeRect.adjusted(-look.pt(3), -look.pt(3), look.pt(3), look.pt(3)));
    const QColor fill = m_hovering ? look.tileHover() : PaneColours::tile(look);
    painter.setBrush(fill);
    painter.drawEllipse(badgeRect);
    const qreal pencil = look.pt(18);
    const QRectF pencilRect(badgeRect.center() - QPointF(pencil / 2, pencil / 2), QSizeF(pencil, pencil));
    strokeGlyph(painter, PencilGlyph::path(pencilRect), PaneColours::ink(look), look.pt(1.425));
}

PaneHead::PaneHead(const AgentRoster& roster, Theme& theme, PaneState& pane, const Agent& agent, QWidget* parent)
    : QWidget(parent), m_roster(roster), m_theme(theme), m_pane(pane),
      m_avatar(new AvatarTrigger(roster, theme, pane, this)), m_name(new PaneLine(this)), m_title(new PaneLine(this))
{
    setObjectName(QStringLiteral("paneHead"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_avatar, 0, Qt::AlignHCenter);
    column->addWidget(m_name);
    column->addWidget(m_title);
    setAgent(agent);
    followLook(theme, this, [this](const Look&) { restyle(); });
}

void PaneHead::restyle()
{
    const Look& look = m_theme.look();
    auto* column = static_cast<QVBoxLayout*>(layout());
    column->setContentsMargins(0, look.px(3), 0, 0);
    QFont name = look.font(22, QFont::Medium);
    name.setLetterSpacing(QFont::AbsoluteSpacing, look.pt(-0.484));
    m_name->setStyle(name, PaneColours::ink(look), Qt::AlignHCenter, look.px(28 + 11));
    m_name->setContentsMargins(0, look.px(11), 0, 0);
    QFont title = look.font(15);
    title.setLetterSpacing(QFont::AbsoluteSpacing, look.pt(-0.16));
    m_title->setStyle(title, PaneColours::caption(look), Qt::AlignHCenter, look.px(20 + 1));
    m_title->setContentsMargins(0, look.px(1), 0, 0);
}

void PaneHead::setAgent(const Agent& agent)
{
    m_avatar->setAgent(agent);
    m_name->setText(agent.name);
    const bool titled = !agent.isGroup && !agent.title.trimmed().isEmpty();
    m_title->setText(titled ? agent.displayTitle() : QString());
    m_title->setVisible(titled);
}

QString PaneHead::nameText() const
{
    return m_name->shownText();
}

QString PaneHead::titleText() const
{
    return m_title->isVisible() ? m_title->text() : QString();
}

} // namespace pelmar

#include "private/moc_PaneHead.cpp"
