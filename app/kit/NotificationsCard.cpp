#include "app/kit/NotificationsCard.h"

#include "app/kit/PaneColours.h"
#include "app/kit/PaneGlyphs.h"
#include "app/ui/Controls.h"
#include "app/ui/Theme.h"
#include "core/base/Detach.h"
#include "core/store/AgentEditing.h"
#include "core/store/AgentRoster.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

namespace pelmar {

PaneSwitch::PaneSwitch(Theme& theme, QWidget* parent) : QAbstractButton(parent), m_theme(theme)
{
    setHandCursor(this);
    setCheckable(true);
    setAccessibleName(tr("Notifications"));
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (!m_held)
            Q_EMIT flip(!m_on);
    });
    followLook(theme, this, [this](const Look& look) {
        setFixedSize(look.px(32), look.px(18));
        update();
    });
}

void PaneSwitch::setOn(bool on)
{
    if (m_on == on)
        return;
    m_on = on;
    setChecked(on);
    update();
}

void PaneSwitch::setHeld(bool held)
{
    if (m_held == held)
        return;
    m_held = held;
    update();
}

QSize PaneSwitch::sizeHint() const
{
    return {m_theme.look().px(32), m_theme.look().px(18)};
}

void PaneSwitch::paintEvent(QPaintEvent*)
{
    const Look& look = m_theme.look();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled() || m_held)
        painter.setOpacity(0.5);
    const QRectF track(rect());
    const qreal r = track.height() / 2;
    QPainterPath capsule;
    capsule.addRoundedRect(track, r, r);
    painter.fillPath(capsule, m_on ? look.toggleTint() : look.ink(look.dark ? 0.18 : 0.12));
    const qreal inset = look.pt(1.5);
    const qreal knob = track.height() - 2 * inset;
    const qreal x = m_on ? track.right() - inset - knob : track.left() + inset;
    painter.setPen(Qt::NoPen);
    painter.setBrush(Look::grey(0, 0.12));
    painter.drawEllipse(QRectF(x, inset + look.pt(0.5), knob, knob));
    painter.setBrush(look.toggleKnob());
    painter.drawEllipse(QRectF(x, inset, knob, knob));
}

NotificationsCard::NotificationsCard(const AgentRoster& roster, AgentEditing& edits, Theme& theme,
                                     const QString& agentId, QWidget* parent)
    : QWidget(parent), m_roster(roster), m_edits(edits), m_theme(theme), m_agentId(agentId),
      m_title(new QLabel(tr("Notifications"), this)),
      m_explanation(new QLabel(tr("Get notified when this agent finishes or needs input"), this)),
      m_switch(new PaneSwitch(theme, this))
{
    setObjectName(QStringLiteral("notificationsCard"));
    m_title->setTextFormat(Qt::PlainText);
    m_explanation->setTextFormat(Qt::PlainText);
    m_explanation->setWordWrap(true);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    auto* texts = new QVBoxLayout;
    texts->addWidget(m_title);
    texts->addWidget(m_explanation);
    row->addSpacing(0);
    row->addLayout(texts, 1);
    row->addWidget(m_switch, 0, Qt::AlignVCenter);
    followLook(theme, this, [this, row, texts](const Look& look) {
        // The tile is painted in the row's leading 40 points.
        row->setContentsMargins(look.px(40 + 14), 0, 0, 0);
        row->setSpacing(look.px(14));
        texts->setSpacing(look.px(2));
        QFont title = look.font(15, QFont::Medium);
        title.setLetterSpacing(QFont::AbsoluteSpacing, look.pt(-0.16));
        m_title->setFont(title);
        setInk(m_title, PaneColours::ink(look));
        m_explanation->setFont(look.font(13));
        setInk(m_explanation, PaneColours::caption(look));
        setMinimumHeight(look.px(40));
        update();
    });
    connect(m_switch, &PaneSwitch::flip, this, [this](bool wanted) {
        if (m_saving)
            return;
        setSaving(true);
        runDetached(change(QPointer<NotificationsCard>(this), m_edits, m_agentId, wanted));
    });
    roster.onAgentChanged(this, [this](const QString& id) {
        if (id == m_agentId)
            follow();
    });
    follow();
}

QCoro::Task<> NotificationsCard::change(QPointer<NotificationsCard> card, AgentEditing& edits, QString agentId,
                                        bool wanted)
{
    auto call = edits.setAgentNotifyOnUpdates(agentId, wanted);
    co_await std::move(call);
    if (card)
        card->setSaving(false);
}

void NotificationsCard::follow()
{
    const Agent* agent = m_roster.agent(m_agentId);
    m_switch->setOn(agent ? agent->notifyOnUpdates : true);
}

void NotificationsCard::setSaving(bool saving)
{
    m_saving = saving;
    // Held, not disabled: a disabled switch would throw the keyboard on to
    // the next control mid-flip.
    m_switch->setHeld(saving);
}

void NotificationsCard::paintEvent(QPaintEvent*)
{
    const Look& look = m_theme.look();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal side = look.pt(40);
    const QRectF tile(0, (height() - side) / 2, side, side);
    QPainterPath rounded;
    rounded.addRoundedRect(tile, look.pt(11), look.pt(11));
    painter.fillPath(rounded, PaneColours::tile(look));
    const qreal bell = look.pt(20);
    const QRectF glyph(tile.center() - QPointF(bell / 2, bell / 2), QSizeF(bell, bell));
    strokeGlyph(painter, BellGlyph::path(glyph), PaneColours::ink(look), look.pt(4.0 / 3.0));
}

} // namespace pelmar

#include "moc_NotificationsCard.cpp"
