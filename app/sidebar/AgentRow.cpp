#include "app/sidebar/AgentRow.h"

#include "app/kit/AgentMark.h"
#include "app/sidebar/private/SidebarPalette.h"
#include "app/ui/Icons.h"
#include "app/ui/Look.h"
#include "core/agents/Agent.h"

#include <QCache>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QStaticText>

#include <cmath>
#include <limits>

namespace pelmar {

namespace SidebarPalette {

QColor ground(const Look& look)
{
    return look.sidebarGround();
}

} // namespace SidebarPalette

namespace AgentRow {

namespace {

// One line of a row's words in one font, elided to its room and laid out
// once: a row painted again (its agent changed, the pointer passed by)
// mostly shows the same words, and shaping them again was most of a
// repaint.
struct RowLine {
    QStaticText text;
    double width = 0;
    double height = 0;
};

const RowLine& rowLine(const QString& text, const QFont& font, double room = std::numeric_limits<double>::infinity())
{
    static QCache<QString, RowLine> lines(4000);
    const int roomKey = std::isfinite(room) ? qRound(room * 16) : -1;
    const QString key = font.key() + QChar(0x1f) + QString::number(roomKey) + QChar(0x1f) + text;
    if (const RowLine* known = lines.object(key))
        return *known;
    const QFontMetricsF metrics(font);
    auto* line = new RowLine;
    const QString shown = std::isfinite(room) ? metrics.elidedText(text, Qt::ElideRight, room) : text;
    line->text.setTextFormat(Qt::PlainText);
    line->text.setPerformanceHint(QStaticText::AggressiveCaching);
    line->text.setText(shown);
    line->text.prepare(QTransform(), font);
    line->width = metrics.horizontalAdvance(shown);
    line->height = metrics.height();
    lines.insert(key, line);
    return *line;
}

// Draws a line in `rect`, centred on its height, with the painter's font
// being the line's.
void drawRowLine(QPainter& painter, const QRectF& rect, Qt::Alignment align, const RowLine& line)
{
    double x = rect.left();
    if (align & Qt::AlignRight)
        x = rect.right() - line.width;
    else if (align & Qt::AlignHCenter)
        x = rect.center().x() - line.width / 2;
    painter.drawStaticText(QPointF(x, rect.top() + (rect.height() - line.height) / 2), line.text);
}

QColor agentRowOver(const QColor& under, const QColor& over)
{
    const double a = over.alphaF();
    auto mix = [&](int u, int o) { return qRound(o * a + u * (1 - a)); };
    return QColor(mix(under.red(), over.red()), mix(under.green(), over.green()), mix(under.blue(), over.blue()));
}

// The colour under a row's picture, for the notch around its dot.
QColor agentRowUnder(bool open, bool picked, bool hovering, const Look& look)
{
    const QColor base = SidebarPalette::ground(look);
    if (picked)
        return agentRowOver(base, SidebarPalette::pickedFill(look));
    if (open)
        return agentRowOver(base, SidebarPalette::openFill(look));
    if (hovering)
        return agentRowOver(base, SidebarPalette::highlight(look));
    return base;
}

} // namespace

QString line(const Agent& agent, const QString& draft, bool selected)
{
    const bool waiting = agent.awaitingUserResponse && agent.waitingReason && !agent.waitingReason->isEmpty();
    if (waiting || selected)
        return agent.subtitle();
    const QString words = draft.simplified();
    if (!words.isEmpty())
        return QCoreApplication::translate("AgentRow", "Draft: ") + words;
    return agent.subtitle();
}

Face face(const Agent& agent, const QString& draft, bool selected, const std::optional<QString>& stamp)
{
    Face f;
    f.name = agent.name;
    if (!agent.isGroup && !agent.title.isEmpty())
        f.title = agent.displayTitle();
    f.stamp = stamp;
    // One line: breaks in a preview read as spaces.
    f.line = line(agent, draft, selected);
    f.line.replace(u'\n', u' ');
    return f;
}

void paintGround(QPainter& painter, const QRectF& rect, bool open, bool picked, bool hovering, const Look& look)
{
    const double radius = look.pt(SidebarPalette::rowRadius(look));
    painter.setPen(Qt::NoPen);
    if (picked) {
        painter.setBrush(SidebarPalette::pickedFill(look));
        painter.drawRoundedRect(rect, radius, radius);
    } else if (open) {
        painter.setBrush(SidebarPalette::openShadow(look));
        painter.drawRoundedRect(rect.translated(0, look.pt(1)), radius, radius);
        painter.setBrush(SidebarPalette::openFill(look));
        painter.drawRoundedRect(rect, radius, radius);
        const double grow = look.pt(0.25);
        painter.setPen(QPen(SidebarPalette::openBorder(look), look.pt(0.5)));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(rect.adjusted(-grow, -grow, grow, grow), radius + grow, radius + grow);
    } else if (hovering) {
        painter.setBrush(SidebarPalette::highlight(look));
        painter.drawRoundedRect(rect, radius, radius);
    }
}

void paintCycleRing(QPainter& painter, const QRectF& rect, const Look& look)
{
    const double radius = look.pt(SidebarPalette::rowRadius(look));
    const double width = look.pt(2);
    painter.setPen(QPen(look.unread, width));
    painter.setBrush(Qt::NoBrush);
    const double in = width / 2;
    painter.drawRoundedRect(rect.adjusted(in, in, -in, -in), radius - in, radius - in);
}

void paintPicture(QPainter& painter, const QRectF& rect, const Agent& agent, const std::optional<QColor>& dot,
                  double dotSize, double badgeOffset, const QList<Agent>& roster, const Look& look)
{
    AgentMark::paint(painter, rect, agent, roster, look);
    painter.setRenderHint(QPainter::Antialiasing);
    if (dot) {
        // The dot sits in a notch 2 points wide, centred on the corner's
        // inner point (size − d − 2 from the picture's origin).
        const double d = look.pt(dotSize);
        const double notch = d + look.pt(4);
        const QPointF centre = rect.topLeft() + QPointF(rect.width() - d / 2 - look.pt(2), rect.height() - d / 2 - look.pt(2));
        painter.setPen(Qt::NoPen);
        painter.setBrush(painter.background().color());
        painter.drawEllipse(centre, notch / 2, notch / 2);
        painter.setBrush(*dot);
        painter.drawEllipse(centre, d / 2, d / 2);
        return;
    }
    if (agent.isGroup && AgentMark::hasOwnPicture(agent)) {
        const double side = look.pt(16);
        const QRectF badge(rect.right() - side + look.pt(badgeOffset), rect.bottom() - side + look.pt(badgeOffset),
                           side, side);
        painter.setPen(Qt::NoPen);
        painter.setBrush(SidebarPalette::badgeRing(look));
        painter.drawEllipse(badge);
        painter.setBrush(Look::grey(119));
        const double ring = look.pt(1.5);
        painter.drawEllipse(badge.adjusted(ring, ring, -ring, -ring));
        Icons::paint(painter, badge.adjusted(side * 0.28, side * 0.28, -side * 0.28, -side * 0.28),
                     u"person.2.fill", Look::grey(252));
    }
}

QRectF nameRect(const QRectF& rect, const Agent& agent, const Look& look)
{
    const bool titled = !agent.isGroup && !agent.title.isEmpty();
    const double left = rect.left() + look.pt(inset + picture + spacing);
    const double lineHeight = look.pt(titled ? 22 : 20);
    const double column = lineHeight + look.pt(18);
    const double top = rect.top() + (rect.height() - column) / 2;
    return QRectF(left, top, rect.right() - look.pt(inset) - left, lineHeight);
}

QRectF lineRect(const QRectF& rect, const Agent& agent, const Look& look)
{
    const QRectF name = nameRect(rect, agent, look);
    const double right = rect.right() - look.pt(inset) - (agent.hasUnread ? look.pt(16) : 0);
    return QRectF(name.left(), name.bottom(), std::max(0.0, right - name.left()), look.pt(18));
}

void paint(QPainter& painter, const QRectF& rect, const Agent& agent, const Face& face, const Flags& flags, bool rail,
           const QList<Agent>& roster, const Look& look)
{
    paintGround(painter, rect, flags.open, flags.picked, flags.hovering, look);
    painter.setBackground(agentRowUnder(flags.open, flags.picked, flags.hovering, look));

    std::optional<QColor> dot;
    if (rail && agent.hasUnread)
        dot = look.unread;
    else if (agent.isRunning)
        dot = look.working;
    const double pad = look.pt(rail ? railInset : inset);
    const double side = look.pt(rail ? railPicture : picture);
    const QRectF pictureRect(rect.left() + pad, rect.top() + (rect.height() - side) / 2, side, side);
    paintPicture(painter, pictureRect, agent, dot, 8, 3, roster, look);

    if (!rail) {
        const QRectF name = nameRect(rect, agent, look);
        const double right = rect.right() - look.pt(inset);
        double textRight = right - (agent.hasUnread ? look.pt(16) : 0);
        if (agent.hasUnread) {
            const double d = look.pt(8);
            const double cy = name.top() + (name.height() + look.pt(18)) / 2;
            painter.setPen(Qt::NoPen);
            painter.setBrush(look.unread);
            painter.drawEllipse(QRectF(right - d, cy - d / 2, d, d));
        }
        // The name line: name, title pill, then the time at the end.
        double lineRight = textRight;
        const QFont stampFont = look.font(12);
        if (!agent.hasUnread && face.stamp) {
            const RowLine& stamp = rowLine(*face.stamp, stampFont);
            const double w = stamp.width;
            painter.setFont(stampFont);
            painter.setPen(look.ink(0.4));
            drawRowLine(painter, QRectF(lineRight - w, name.top(), w, name.height()), Qt::AlignRight, stamp);
            lineRight -= w + look.pt(spacing);
        }
        const QFont nameFont = look.font(14, QFont::Medium);
        const double room = std::max(0.0, lineRight - name.left());
        double titleWidth = 0;
        QFont titleFont;
        if (!face.title.isEmpty()) {
            titleFont = look.font(11.5, QFont::Medium);
            titleWidth = rowLine(face.title, titleFont).width + look.pt(10);
        }
        // The name comes first; the title takes what is left, at least a
        // little when it has one.
        const double titleMin = face.title.isEmpty() ? 0 : std::min(titleWidth, look.pt(40)) + look.pt(spacing);
        const double nameWidth = std::min(rowLine(face.name, nameFont).width, std::max(0.0, room - titleMin));
        painter.setFont(nameFont);
        painter.setPen(look.ink());
        drawRowLine(painter, QRectF(name.left(), name.top(), nameWidth + 1, name.height()), Qt::AlignLeft,
                    rowLine(face.name, nameFont, nameWidth + 1));
        if (!face.title.isEmpty()) {
            const double x = name.left() + nameWidth + look.pt(spacing);
            const double w = std::min(titleWidth, lineRight - x);
            if (w > look.pt(14)) {
                const RowLine& title = rowLine(face.title, titleFont, w - look.pt(10));
                const double h = title.height + look.pt(2);
                const QRectF pill(x, name.center().y() - h / 2, w, h);
                painter.setPen(Qt::NoPen);
                painter.setBrush(SidebarPalette::titlePill(look));
                painter.drawRoundedRect(pill, look.pt(4), look.pt(4));
                painter.setFont(titleFont);
                painter.setPen(look.accent());
                drawRowLine(painter, pill.adjusted(look.pt(5), 0, -look.pt(5), 0), Qt::AlignHCenter, title);
            }
        }
        if (!face.line.isEmpty()) {
            const QFont lineFont = look.font(13);
            painter.setFont(lineFont);
            painter.setPen(look.ink(0.6));
            const QRectF line = lineRect(rect, agent, look);
            drawRowLine(painter, line, Qt::AlignLeft, rowLine(face.line, lineFont, line.width()));
        }
    }
    if (flags.cycled)
        paintCycleRing(painter, rect, look);
}

} // namespace AgentRow

} // namespace pelmar
