#include "app/kit/ChatHeader.h"

#include "app/kit/AgentMark.h"
#include "app/state/ChatControl.h"
#include "app/state/PaneState.h"
#include "app/state/ViewHooks.h"
#include "app/ui/Capsule.h"
#include "app/ui/Controls.h"
#include "app/ui/Icons.h"
#include "app/ui/PlainLine.h"
#include "app/ui/PlainTip.h"
#include "app/ui/Theme.h"
#include "app/ui/WindowDragArea.h"
#include "core/store/AgentRoster.h"
#include "core/store/CallStore.h"
#include "core/store/ServiceLink.h"
#include "core/voice/CallState.h"

#include <QLinearGradient>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace pelmar {

namespace {

constexpr double headerMark = 52;
constexpr double headerPill = 26;
constexpr double headerPillPad = 12;
constexpr double headerCall = 24;

// The agent's mark, 52 pt high: its picture, or for a group without one
// of its own a row of its members' marks.
class HeaderAvatar final : public QAbstractButton {
public:
    HeaderAvatar(const AgentRoster& roster, Theme& theme, QWidget* parent)
        : QAbstractButton(parent), m_roster(roster), m_theme(theme)
    {
        setHandCursor(this);
        setAccessibleName(tr("View agent settings"));
        // The name beside it does the same and is the keyboard's stop: two
        // stops of one name and one action would be heard twice over.
        setFocusPolicy(Qt::NoFocus);
    }
    void setAgent(const Agent& agent)
    {
        m_agent = agent;
        updateGeometry();
        update();
    }
    QSize sizeHint() const override
    {
        const Look& look = m_theme.look();
        const QSizeF frame = AgentMark::frame(m_agent, m_roster.agents(), headerMark, true);
        return {look.px(frame.width()), look.px(frame.height())};
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        AgentMark::paint(painter, QRectF(rect()), m_agent, m_roster.agents(), m_theme.look(), true);
    }

private:
    const AgentRoster& m_roster;
    Theme& m_theme;
    Agent m_agent;
};

class HeaderName final : public QAbstractButton {
public:
    HeaderName(Theme& theme, QWidget* parent) : QAbstractButton(parent), m_theme(theme)
    {
        setHandCursor(this);
        // Reached by Tab, not taken by a click: a click opens the pane and
        // leaves the keyboard where it was, so that its closing finds it
        // there.
        setFocusPolicy(Qt::TabFocus);
        setAccessibleName(tr("View agent settings"));
    }
    QSize sizeHint() const override
    {
        const Look& look = m_theme.look();
        // Whole pixels for the name and for each side's room, plus the
        // outline's pixel: the pill never comes out a fraction short of
        // its own name.
        const qreal name = std::ceil(metrics().horizontalAdvance(text()));
        return {int(name + 2 * std::ceil(look.pt(headerPillPad)) + 1), look.px(headerPill)};
    }
    // The name as the pill draws it: whole when it fits the room inside
    // the pill, else cut with "…".
    QString shown() const
    {
        // Measured again only for a new name, room, font or device: the
        // pill is painted on every frame of a glide under the header.
        const qreal room = inner().width();
        const QFont font = this->font();
        const int dpi = logicalDpiX();
        if (m_shownOf != text() || m_shownRoom != room || m_shownFont != font || m_shownDpi != dpi) {
            m_shownOf = text();
            m_shownRoom = room;
            m_shownFont = font;
            m_shownDpi = dpi;
            const QFontMetricsF measure = metrics();
            // Half a pixel of slack: measuring and drawing round differently.
            m_shown = measure.horizontalAdvance(text()) <= room + 0.5 ? text()
                                                                      : measure.elidedText(text(), Qt::ElideRight, room);
        }
        return m_shown;
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const Look& look = m_theme.look();
        QPainter painter(this);
        m_pill.draw(painter, size(), LookKey(look), [&](QPainter& into) {
            QPainterPath capsule;
            Capsule::add(capsule, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
            paintGlassSurface(into, capsule, look);
        });
        painter.setFont(font());
        painter.setPen(look.ink());
        m_line.draw(painter, inner(), Qt::AlignCenter | Qt::TextDontClip, shown());
    }

private:
    QFont font() const { return m_theme.look().font(13, QFont::Medium); }
    // Measured as the widget paints: on its own device.
    QFontMetricsF metrics() const { return QFontMetricsF(font(), this); }
    QRectF inner() const
    {
        const qreal pad = m_theme.look().pt(headerPillPad);
        return QRectF(rect()).adjusted(pad, 0, -pad, 0);
    }

    Theme& m_theme;
    PaintCache<LookKey> m_pill;
    PlainLine m_line;
    mutable QString m_shownOf;
    mutable qreal m_shownRoom = -1;
    mutable QFont m_shownFont;
    mutable int m_shownDpi = 0;
    mutable QString m_shown;
};

} // namespace

CallButton::CallButton(Theme& theme, const ViewHooks& hooks, QWidget* parent)
    : QAbstractButton(parent), m_theme(theme), m_hooks(hooks)
{
    setHandCursor(this);
    setObjectName(QStringLiteral("callButton"));
    connect(this, &QAbstractButton::clicked, this, [this] { ChatHeader::callAgent(m_hooks, m_agent); });
}

void CallButton::setAgent(const Agent& agent)
{
    m_agent = agent;
    const QString help = tr("Call %1").arg(agent.name);
    setToolTip(help);
    setAccessibleName(help);
}

QSize CallButton::sizeHint() const
{
    const int side = m_theme.look().px(headerCall);
    return {side, side};
}

void CallButton::enterEvent(QEnterEvent*)
{
    m_hovering = true;
    update();
}

void CallButton::leaveEvent(QEvent*)
{
    m_hovering = false;
    update();
}

void CallButton::paintEvent(QPaintEvent*)
{
    const Look& look = m_theme.look();
    QPainter painter(this);
    m_picture.draw(painter, size(), {LookKey(look), m_hovering}, [&](QPainter& into) {
        into.setRenderHint(QPainter::Antialiasing);
        const QRectF disc = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath circle;
        circle.addEllipse(disc);
        if (look.dark) {
            into.fillPath(circle, Look::grey(m_hovering ? 42 : 33));
            into.setPen(QPen(Look::grey(46), 1));
            into.drawPath(circle);
        } else {
            paintGlassSurface(into, circle, look);
        }
        const qreal symbol = look.pt(11);
        Icons::paint(into, QRectF(disc.center().x() - symbol / 2, disc.center().y() - symbol / 2, symbol, symbol),
                     u"phone.fill", m_hovering ? look.accentHover() : look.accent());
    });
}

ChatHeader::ChatHeader(ChatHeaderModels models, ChatControl& control, const Agent& agent, QWidget* parent)
    : QWidget(parent), m_models(models), m_agent(agent)
{
    setObjectName(QStringLiteral("chatHeader"));
    setAttribute(Qt::WA_TranslucentBackground);
    m_drag = new WindowDragArea(this);
    auto* avatar = new HeaderAvatar(models.roster, models.theme, this);
    m_avatar = avatar;
    m_name = new HeaderName(models.theme, this);
    m_name->setObjectName(QStringLiteral("chatName"));
    m_call = new CallButton(models.theme, models.hooks, this);
    connect(m_avatar, &QAbstractButton::clicked, this, &ChatHeader::togglePane);
    // It opens the chat's pane: Return presses it, as Space does.
    pressOnReturn(m_name);
    connect(m_name, &QAbstractButton::clicked, this, &ChatHeader::togglePane);
    models.service.onBackendChanged(this, [this] { arrange(); });
    // A group's row shows its members' pictures.
    connect(&control, &ChatControl::memberChanged, this, [this](const QString& id) {
        if (m_agent.isGroup && m_agent.memberIds.contains(id))
            m_avatar->update();
    });
    connect(&models.theme, &Theme::lookChanged, this, &ChatHeader::arrange);
    setAgent(agent);
}

void ChatHeader::setAgent(const Agent& agent)
{
    m_agent = agent;
    static_cast<HeaderAvatar*>(m_avatar)->setAgent(agent);
    m_name->setText(agent.name);
    m_name->setToolTip(plainToolTip(agent.name));
    m_call->setAgent(agent);
    arrange();
}

QString ChatHeader::shownName() const
{
    return static_cast<const HeaderName*>(m_name)->shown();
}

bool ChatHeader::canCall() const
{
    return !m_agent.isGroup && m_models.calls.canCall();
}

void ChatHeader::callAgent(const ViewHooks& hooks, const Agent& agent)
{
    // With a call on, the call's own banner is the way back to it.
    if (const auto& call = hooks.callAgent)
        call(agent);
}

void ChatHeader::togglePane()
{
    PaneState& pane = m_models.pane;
    if (pane.isVisible()) {
        pane.close(m_models.layout);
        return;
    }
    // Pressed by a key (the name has the keyboard only then): the
    // profile's first field takes it.
    if (m_name->hasFocus() || m_avatar->hasFocus())
        pane.wantKeyboard(PaneState::Section::profile);
    pane.open(PaneState::Section::profile, m_models.layout);
}

void ChatHeader::resizeEvent(QResizeEvent*)
{
    arrange();
}

void ChatHeader::arrange()
{
    const Look& look = m_models.theme.look();
    m_drag->setGeometry(rect());
    const double left = look.pt(16);
    const double right = look.pt(20);
    const double inner = std::max(0.0, width() - left - right);
    const QSize mark = m_avatar->sizeHint();
    const double top = look.pt(4);
    m_avatar->setGeometry(int(left + (inner - mark.width()) / 2), int(top), mark.width(), mark.height());
    const bool call = canCall();
    m_call->setVisible(call);
    const double side = call ? look.pt(headerCall + 8) : 0;
    const double pillMax = std::max(0.0, inner - 2 * side);
    const double pill = std::min<double>(m_name->sizeHint().width(), std::floor(pillMax));
    const double rowTop = top + mark.height() + look.pt(4);
    const double pillX = left + (inner - pill) / 2;
    m_name->setGeometry(int(std::round(pillX)), int(rowTop), int(pill), look.px(headerPill));
    m_call->setGeometry(int(pillX + pill + look.pt(8)), int(rowTop), look.px(headerCall), look.px(headerCall));
    update();
}

void ChatHeader::paintEvent(QPaintEvent*)
{
    const Look& look = m_models.theme.look();
    QPainter painter(this);
    m_frost.draw(painter, size(), LookKey(look), [&](QPainter& into) {
        // The frosted band fades to nothing over its lower 30 pt.
        QColor frost = look.ground(0.92);
        QLinearGradient fade(0, 0, 0, height());
        fade.setColorAt(0, frost);
        fade.setColorAt(86.0 / 116.0, frost);
        frost.setAlphaF(0);
        fade.setColorAt(1, frost);
        into.fillRect(rect(), fade);
    });
}

} // namespace pelmar

#include "moc_ChatHeader.cpp"
