#include "app/composer/private/ReplyPill.h"

#include "app/ui/Controls.h"
#include "app/ui/Icons.h"
#include "app/ui/Theme.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

namespace pelmar {

namespace {

// Pill padding and spacing, in points.
constexpr double replyPillLeading = 14;
constexpr double replyPillTrailing = 4;
constexpr double replyPillGap = 6;
constexpr double replyPillIcon = 12;
constexpr double replyPillRadius = 18;

// The cancel button: an "xmark" in a 28 pt circle, and only the circle
// takes the click.
class ReplyPillCancel final : public HandButton {
public:
    ReplyPillCancel(Theme& theme, QWidget* parent) : HandButton(parent), m_theme(theme)
    {
        setObjectName(QStringLiteral("replyCancel"));
        setToolTip(tr("Cancel reply"));
        setAccessibleName(tr("Cancel reply"));
    }
    QSize sizeHint() const override
    {
        const int side = m_theme.look().px(ReplyPill::cancelSide);
        return {side, side};
    }

protected:
    bool hitButton(const QPoint& pos) const override
    {
        const QPointF centre = QRectF(rect()).center();
        const qreal radius = std::min(width(), height()) / 2.0;
        const QPointF d = QPointF(pos) + QPointF(0.5, 0.5) - centre;
        return d.x() * d.x() + d.y() * d.y() <= radius * radius;
    }
    void paintEvent(QPaintEvent*) override
    {
        const Look& look = m_theme.look();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const qreal side = look.pt(10);
        const QRectF glyph(QRectF(rect()).center() - QPointF(side / 2, side / 2), QSizeF(side, side));
        Icons::paint(painter, glyph, u"xmark", look.ink(0.4));
    }

private:
    Theme& m_theme;
};

} // namespace

ReplyPill::ReplyPill(Theme& theme, ChatControl::Reply reply, std::function<void()> cancel, QWidget* parent)
    : QWidget(parent), m_theme(theme), m_reply(std::move(reply)), m_onCancel(std::move(cancel))
{
    setObjectName(QStringLiteral("replyPill"));
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_cancel = new ReplyPillCancel(theme, this);
    connect(m_cancel, &QAbstractButton::clicked, this, [this] {
        if (m_onCancel)
            m_onCancel();
    });
    setAccessibleName(tr("Replying to %1").arg(m_reply.line));
    followLook(theme, this, [this](const Look&) {
        updateGeometry();
        place();
        update();
    });
}

void ReplyPill::setReply(const ChatControl::Reply& reply)
{
    if (reply == m_reply)
        return;
    m_reply = reply;
    setAccessibleName(tr("Replying to %1").arg(m_reply.line));
    update();
}

QSize ReplyPill::sizeHint() const
{
    const Look& look = m_theme.look();
    return {look.px(320), look.px(pillHeight)};
}

QSize ReplyPill::minimumSizeHint() const
{
    const Look& look = m_theme.look();
    return {look.px(replyPillLeading + replyPillIcon + 2 * replyPillGap + cancelSide + replyPillTrailing),
            look.px(pillHeight)};
}

void ReplyPill::resizeEvent(QResizeEvent*)
{
    place();
}

void ReplyPill::place()
{
    const Look& look = m_theme.look();
    const int side = look.px(cancelSide);
    m_cancel->setGeometry(width() - look.px(replyPillTrailing) - side, (height() - side) / 2, side, side);
}

QRectF ReplyPill::lineRect() const
{
    const Look& look = m_theme.look();
    const qreal left = look.pt(replyPillLeading + replyPillIcon + replyPillGap);
    const qreal right = width() - look.pt(replyPillTrailing + cancelSide + replyPillGap);
    return {left, 0, std::max<qreal>(0, right - left), qreal(height())};
}

QString ReplyPill::shownLine() const
{
    const QFontMetricsF metrics(m_theme.look().font(14));
    return metrics.elidedText(m_reply.line, Qt::ElideRight, lineRect().width());
}

void ReplyPill::paintEvent(QPaintEvent*)
{
    const Look& look = m_theme.look();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    const qreal radius = std::min<qreal>(look.pt(replyPillRadius), box.height() / 2);
    shape.addRoundedRect(box, radius, radius);
    paintGlassSurface(painter, shape, look);

    const qreal icon = look.pt(replyPillIcon);
    const qreal glyph = look.pt(10);
    const QRectF iconBox(look.pt(replyPillLeading), (height() - icon) / 2, icon, icon);
    Icons::paint(painter, QRectF(iconBox.center() - QPointF(glyph / 2, glyph / 2), QSizeF(glyph, glyph)),
                 u"arrowshape.turn.up.left", look.ink(0.4));

    painter.setFont(look.font(14));
    painter.setPen(look.ink(0.6));
    painter.drawText(lineRect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shownLine());
}

} // namespace pelmar

#include "private/moc_ReplyPill.cpp"
