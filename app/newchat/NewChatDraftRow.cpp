#include "app/newchat/NewChatDraftRow.h"

#include "app/newchat/private/RecipientMenu.h"
#include "app/ui/Icons.h"
#include "app/ui/Look.h"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

namespace pelmar::NewChatDraftRow {

QString accessibleName(const QString& title)
{
    return QCoreApplication::translate("NewChatDraftRow", "New chat draft: ") + title;
}

QRectF frame(const QRectF& rect, bool rail, const Look& look)
{
    if (!rail)
        return rect;
    const qreal side = look.pt(railSide);
    return {rect.center().x() - side / 2, rect.center().y() - side / 2, side, side};
}

void paint(QPainter& painter, const QRectF& rect, bool rail, const QString& title, const Look& look)
{
    const QRectF box = frame(rect, rail, look);
    const qreal radius = look.pt(look.dark ? 10 : 14);
    QPainterPath shape;
    shape.addRoundedRect(box, radius, radius);
    painter.fillPath(shape, NewChatColours::strongTint(look));

    const qreal pad = look.pt(rail ? 9 : 8);
    const qreal side = look.pt(36);
    const QRectF disc(box.left() + pad, box.center().y() - side / 2, side, side);
    painter.setPen(Qt::NoPen);
    painter.setBrush(NewChatColours::softTint(look));
    painter.drawEllipse(disc);
    painter.setPen(QPen(look.ink(0.1), look.pt(1)));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(disc.adjusted(look.pt(0.5), look.pt(0.5), -look.pt(0.5), -look.pt(0.5)));
    const qreal glyph = look.pt(13);
    Icons::paint(painter, QRectF(disc.center().x() - glyph / 2, disc.center().y() - glyph / 2, glyph, glyph), u"plus",
                 look.draftPlus());
    if (rail)
        return;
    const QFont font = look.font(14, QFont::Medium);
    const QRectF text(disc.right() + look.pt(8), box.top(), std::max<qreal>(0, box.right() - pad - disc.right() - look.pt(8)),
                      box.height());
    painter.setFont(font);
    painter.setPen(look.ink());
    painter.drawText(text, Qt::AlignVCenter | Qt::AlignLeft,
                     QFontMetricsF(font).elidedText(title, Qt::ElideRight, text.width()));
}

} // namespace pelmar::NewChatDraftRow
