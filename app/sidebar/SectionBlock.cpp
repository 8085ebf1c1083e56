#include "app/sidebar/private/SectionBlock.h"

#include "app/sidebar/private/SidebarPalette.h"
#include "app/ui/Icons.h"
#include "app/ui/Look.h"
#include "core/sidebar/SidebarSections.h"

#include <QFontMetricsF>
#include <QPainter>

namespace pelmar::SectionBlock {

QRectF labelRect(const QRectF& rect, const Look& look)
{
    return rect.adjusted(look.pt(8), look.pt(8), -look.pt(8), -look.pt(6));
}

void paintHeader(QPainter& painter, const QRectF& rect, const QString& label, std::optional<int> count, bool folded,
                 bool hovering, const Look& look)
{
    painter.setRenderHint(QPainter::Antialiasing);
    if (hovering) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(SidebarPalette::highlight(look));
        painter.drawRoundedRect(rect, look.pt(6), look.pt(6));
    }
    QRectF line = labelRect(rect, look);
    double right = line.right();
    if (hovering) {
        const double side = look.pt(16);
        const QRectF box(right - side, line.center().y() - side / 2, side, side);
        painter.save();
        painter.translate(box.center());
        if (!folded)
            painter.rotate(90);
        const double glyph = look.pt(10);
        Icons::paint(painter, QRectF(-glyph / 2, -glyph / 2, glyph, glyph), u"chevron.right", look.ink(0.6));
        painter.restore();
        right -= side + look.pt(4);
    }
    const QFont font = look.font(12);
    painter.setFont(font);
    painter.setPen(look.ink(0.6));
    if (count) {
        QFont digits = font;
        const QString text = QString::number(*count);
        const double w = QFontMetricsF(digits).horizontalAdvance(text);
        painter.setFont(digits);
        painter.drawText(QRectF(right - w, line.top(), w, line.height()), Qt::AlignVCenter | Qt::AlignRight, text);
        painter.setFont(font);
        right -= w + look.pt(6);
    }
    const QFontMetricsF metrics(font);
    const double room = std::max(0.0, right - line.left());
    painter.drawText(QRectF(line.left(), line.top(), room, line.height()), Qt::AlignVCenter | Qt::AlignLeft,
                     metrics.elidedText(label, Qt::ElideRight, room));
}

QString hint()
{
    return SidebarSections::emptyText();
}

void paintHint(QPainter& painter, const QRectF& rect, const Look& look)
{
    const QFont font = look.font(12);
    painter.setFont(font);
    painter.setPen(look.ink(0.4));
    const QRectF text = rect.adjusted(look.pt(8), look.pt(6), -look.pt(8), -look.pt(6));
    painter.drawText(text, Qt::AlignVCenter | Qt::AlignLeft,
                     QFontMetricsF(font).elidedText(hint(), Qt::ElideRight, text.width()));
}

} // namespace pelmar::SectionBlock
