// Where the composer's rows stand and how tall it is: the notice lines, the
// attachment strip, the reply pill, the capsule with its field and
// trailing control, and the dock above; its painting under them.

#include "app/composer/Composer.h"

#include "app/composer/AttachmentStrip.h"
#include "app/composer/private/ComposerButtons.h"
#include "app/composer/private/ComposerMetrics.h"
#include "app/composer/private/LocalAskDock.h"
#include "app/composer/PickList.h"
#include "app/state/ChatControl.h"
#include "app/ui/Controls.h"
#include "app/ui/Spinner.h"
#include "app/ui/Theme.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace pelmar {

// The width is in device pixels and is divided by the scale first, so the result is in points like
// the other lengths here. Width beyond maxContentWidth is split evenly between the two sides; a
// narrow window keeps 16 points on each.
qreal Composer::sidePadding() const
{
    const qreal room = width() / m_parts.basics.theme.look().scale;
    return std::max((room - maxContentWidth) * 0.5, 16.0);
}

qreal Composer::capsuleHeight() const
{
    // The 20 is the 10 points relayout leaves above the field and 10 below. A field of 30 gives
    // 50, while one of 18 would give 38 and is raised to 40. Past composerMaxField the capsule
    // stops growing.
    return std::max<qreal>(40, std::min(m_fieldHeight, composerMaxField) + 20);
}

// Counts the rows under the same conditions relayout uses to place them. The two must agree:
// relayout runs the rows down from the top this height gives but stands the capsule on the bottom
// edge, so a row missed here would run into the capsule.
qreal Composer::stackHeight() const
{
    QList<qreal> items;
    for (qsizetype i = 0; i < noticeLines().size(); ++i)
        items.append(composerNoticeHeight);
    if (!m_control.staged().isEmpty())
        items.append(composerStripHeight);
    if (m_replyPill && m_control.reply())
        items.append(m_replyPill->sizeHint().height() / m_parts.basics.theme.look().scale);
    items.append(capsuleHeight());
    qreal total = 0;
    for (const qreal h : items)
        total += h;
    // The capsule is always in the list, so it is never empty and the gap count cannot go below
    // zero. Two notices and the capsule make three items and two gaps.
    return total + composerSpacing * (items.size() - 1);
}

qreal Composer::reportedHeight() const
{
    qreal h = stackHeight();
    // Whether the dock is up first: what it would hold is worked out from
    // the trays, the plan and the time zone, and the height is asked for
    // on every key.
    if (m_dock->isVisibleTo(this) && hasDock())
        h += m_dock->height() / m_parts.basics.theme.look().scale + composerDockGap;
    return h;
}

QSize Composer::sizeHint() const
{
    const Look& look = m_parts.basics.theme.look();
    const qreal stack = stackHeight();
    // The second figure is the height of the fade paintEvent draws, so a short composer still has
    // room for the whole band. A stack of 100 asks for at least 128 points.
    const qreal tall = std::max(reportedHeight() + composerBottom, std::min(stack, 160.0) + 28);
    return {look.px(400), look.px(tall)};
}
QPointF Composer::pickListOrigin(const QRectF& anchor, qreal contentWidth, PickRequest::Kind kind)
{
    const qreal listWidth = kind == PickRequest::Kind::Emoji ? 320 : 360;
    // The list is pushed left until its right edge stands at most 16 points past the content. With
    // a content width of 600 and a 360 list the limit is 192, so an anchor at 300 gives x = 256
    // and a right edge of 616. When the limit is negative, x stays at 64.
    return {64 + std::max(0.0, std::min(anchor.left(), contentWidth + 16 - 64 - listWidth)), anchor.top() + 10 - 4};
}
// Measures in points from the bottom edge and converts to pixels only when a geometry is set. The
// widgets are placed first and the height is announced afterwards, because reportedHeight reads
// the dock's new size.
void Composer::relayout()
{
    const Look& look = m_parts.basics.theme.look();
    const qreal scale = look.scale;
    const qreal pad = sidePadding();
    const qreal contentWidth = std::max<qreal>(0, width() / scale - 2 * pad);
    const qreal stack = stackHeight();
    const qreal bottom = height() / scale - composerBottom;
    const qreal top = bottom - stack;
    const auto px = [&](qreal points) { return look.px(points); };

    // The notices have no widgets. Only their room is skipped here, by the same step paintEvent
    // uses when it draws them.
    qreal y = top + noticeLines().size() * (composerNoticeHeight + composerSpacing);
    if (!m_control.staged().isEmpty()) {
        m_strip->setGeometry(px(pad + composerLead), px(y), px(contentWidth - composerLead), px(composerStripHeight));
        y += composerStripHeight + composerSpacing;
    }
    if (m_replyPill && m_control.reply()) {
        const qreal h = m_replyPill->sizeHint().height() / scale;
        m_replyPill->setGeometry(px(pad + composerLead), px(y), px(contentWidth - composerLead), px(h));
        y += h + composerSpacing;
    }
    const qreal capsule = capsuleHeight();
    const QRectF capsuleRect(pad + composerLead, bottom - capsule, contentWidth - composerLead, capsule);
    // Tied to the bottom and not to the capsule's top, so the button stays put while the field
    // grows.
    m_attach->move(px(pad), px(bottom - 40));
    m_capsule->setGeometry(px(capsuleRect.x()), px(capsuleRect.y()), px(capsuleRect.width()), px(capsule));
    // Lowering repaints the whole capsule, field and all: only when
    // something went under it.
    if (children().constFirst() != m_capsule)
        m_capsule->lower();

    // The trailing control, 2 points in from the capsule's right and bottom.
    QWidget* trailing = m_recording->isVisibleTo(this) ? static_cast<QWidget*>(m_recording)
                      : m_spinner->isVisibleTo(this)   ? static_cast<QWidget*>(m_spinner)
                      : m_send->isVisibleTo(this)      ? static_cast<QWidget*>(m_send)
                                                        : static_cast<QWidget*>(m_mic);
    const qreal right = capsuleRect.right() - 2;
    const qreal lower = capsuleRect.bottom() - 2;
    qreal trailingWidth = 36;
    // Both buttons get the same place whether shown or not, so swapping one for the other needs no
    // move.
    for (QWidget* control : {static_cast<QWidget*>(m_send), static_cast<QWidget*>(m_mic)})
        control->move(px(right - 36), px(lower - 36));
    // The 16 point spinner is centred in the 36 point slot of the buttons, with 10 on each side.
    m_spinner->setGeometry(px(right - 36 + 10), px(lower - 36 + 10), px(16), px(16));
    const qreal chipWidth = m_recording->width() / scale;
    m_recording->move(px(right - 2 - chipWidth), px(lower - 4 - 28));
    // The chip ends 2 points further in than the buttons do, and the field has to give up those
    // points as well.
    if (trailing == m_recording)
        trailingWidth = chipWidth + 2;
    const qreal fieldHeight = std::min(m_fieldHeight, composerMaxField);
    // Text inset 16, gap 4, the trailing control and its inset of 2 come off the capsule's width:
    // 500 with a 36 point button leaves 442. The floor of zero keeps a very narrow window from
    // giving a negative width.
    m_field->setGeometry(px(capsuleRect.x() + 16), px(capsuleRect.y() + 10),
                         px(std::max<qreal>(0, capsuleRect.width() - 16 - 4 - trailingWidth - 2)), px(fieldHeight));

    if (m_dock->isVisibleTo(this)) {
        const int w = px(contentWidth);
        int dockHeight = 0;
        QList<QWidget*> parts;
        if (m_planCard->isVisibleTo(m_dock))
            parts.append(m_planCard);
        if (m_askDock)
            parts.append(m_askDock);
        for (QWidget* part : parts) {
            const int h = part->hasHeightForWidth() ? part->heightForWidth(w) : part->sizeHint().height();
            part->setGeometry(0, dockHeight, w, h);
            dockHeight += h + px(composerDockGap);
        }
        // Each part added a gap after itself, so the last one is taken off. Without parts this
        // would be negative, hence the floor.
        dockHeight = std::max(0, dockHeight - px(composerDockGap));
        // The dock's bottom edge is fixed one gap above the stack, so a taller dock grows upwards.
        m_dock->setGeometry(px(pad), px(top - composerDockGap) - dockHeight, w, dockHeight);
    }

    const qreal reported = reportedHeight();
    if (std::abs(reported - m_lastReported) > 0.01) {
        // Stored before the signal, so a slot that leads back into relayout at the same height
        // does not emit again.
        m_lastReported = reported;
        Q_EMIT reportedHeightChanged();
    }
    // Once the height matches the hint nothing more is requested, which ends the round of resizing
    // and laying out. The posted event is delivered after this call returns, and the event queue
    // owns it.
    if (sizeHint().height() != height()) {
        updateGeometry();
        // The chat pane watches its composer for this to lay it out again.
        QCoreApplication::postEvent(this, new QEvent(QEvent::LayoutRequest));
    }
    if (m_pickList && m_pickList->isVisible())
        refreshPickList();
}

void Composer::resizeEvent(QResizeEvent*)
{
    relayout();
}

void Composer::mousePressEvent(QMouseEvent* event)
{
    // Presses on the capsule's padding reach this handler and still put the caret in the field.
    // Others are ignored, so they pass on to the parent widget.
    if (m_capsule->geometry().contains(event->position().toPoint())) {
        m_field->setFocus(Qt::MouseFocusReason);
        event->accept();
        return;
    }
    event->ignore();
}

void Composer::paintEvent(QPaintEvent*)
{
    const Look& look = m_parts.basics.theme.look();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal scale = look.scale;
    const qreal stack = stackHeight();
    // The transcript fades out behind the composer, and the field's capsule
    // stands over it; the notice lines above the capsule are drawn live.
    const QRectF capsule(m_capsule->geometry());
    // The painting depends on the size, the look, the stack height and the capsule's rectangle,
    // which are the values passed beside it. Keep the two in step when the lambda starts to read
    // something else.
    m_glass.draw(painter, size(), {LookKey(look), stack, capsule}, [&](QPainter& into) {
        into.setRenderHint(QPainter::Antialiasing);
        // The same band as in sizeHint: a stack of 90 fades over 118 points, and one of 200 is
        // capped at 188.
        const qreal fade = look.pt(std::min(stack, 160.0) + 28);
        const QRectF band(0, height() - fade, width(), fade);
        QLinearGradient gradient(band.topLeft(), band.bottomLeft());
        const QColor ground = look.ground();
        gradient.setColorAt(0, Look::withAlpha(ground, 0));
        gradient.setColorAt(0.6, Look::withAlpha(ground, 0.85));
        gradient.setColorAt(1, ground);
        into.fillRect(band, gradient);
        QPainterPath shape;
        shape.addRoundedRect(capsule.adjusted(0.5, 0.5, -0.5, -0.5), look.pt(20), look.pt(20));
        paintGlassSurface(into, shape, look);
    });

    // Repeats relayout's arithmetic for the top of the stack. A change to one without the other
    // would draw the notices over the rows below.
    const qreal pad = sidePadding();
    const qreal bottom = height() / scale - composerBottom;
    const qreal top = bottom - stack;
    // The notice lines, lined up with the field's text.
    qreal y = top;
    const QFont font = look.font(11);
    painter.setFont(font);
    const qreal lineWidth = width() / scale - 2 * pad - 64;
    for (const NoticeLine& line : noticeLines()) {
        painter.setPen(line.isError ? look.danger() : look.ink(0.4));
        const QRectF rect(look.pt(pad + 64), look.pt(y), look.pt(lineWidth), look.pt(composerNoticeHeight));
        painter.drawText(rect, Qt::AlignLeft | Qt::AlignVCenter,
                         QFontMetricsF(font).elidedText(line.text, Qt::ElideRight, rect.width()));
        y += composerNoticeHeight + composerSpacing;
    }
}

} // namespace pelmar
