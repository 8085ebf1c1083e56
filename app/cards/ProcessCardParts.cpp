#include "app/cards/ProcessCardParts.h"

#include "app/kit/CardParts.h"
#include "app/state/WindowState.h"
#include "app/ui/Capsule.h"
#include "app/ui/Controls.h"
#include "app/ui/Icons.h"
#include "app/ui/Links.h"
#include "core/store/ComputerStore.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <QVariantAnimation>

#include <cmath>

namespace pelmar {

namespace ProcessColours {

QColor ink(const Look& look)
{
    return look.label();
}

QColor grey(const Look& look)
{
    return look.detailLabel();
}

QColor fill(const Look& look)
{
    return look.controlFill();
}

QColor raised(const Look& look)
{
    return look.elevatedFill();
}

QColor hairline(const Look& look, double darkOpacity, double lightOpacity)
{
    return look.overlay(darkOpacity, lightOpacity);
}

} // namespace ProcessColours

void openAgentComputer(ComputerStore& computers, WindowState& window, const QString& agentId)
{
    computers.ensureZezidudBox(agentId);
    window.setComputer(WindowState::ComputerOpen{agentId, std::nullopt});
    if (QWidget* active = QApplication::activeWindow()) {
        if (QWidget* focus = active->focusWidget())
            focus->clearFocus();
    }
    if (QWidget* focus = QApplication::focusWidget())
        focus->clearFocus();
}

bool openSecureAddress(const std::optional<QUrl>& url)
{
    if (!url || !url->isValid() || url->scheme() != u"https" || url->host().isEmpty())
        return false;
    return Links::open(*url);
}

qreal paintCardLines(QPainter* painter, const QRectF& box, const QString& text, const QFont& font,
                     const QColor& colour, int maxLines)
{
    if (text.isEmpty())
        return 0;
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    const QFontMetricsF metrics(font);
    struct Line {
        int start;
        int length;
        qreal y;
    };
    QList<Line> lines;
    qreal y = 0;
    bool leftOver = false;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        if (maxLines > 0 && lines.size() == maxLines) {
            leftOver = true;
            break;
        }
        line.setLineWidth(std::max<qreal>(1, box.width()));
        lines.append({line.textStart(), line.textLength(), y});
        y += metrics.height();
    }
    layout.endLayout();
    if (painter) {
        painter->save();
        painter->setFont(font);
        painter->setPen(colour);
        for (qsizetype i = 0; i < lines.size(); ++i) {
            QString piece = text.mid(lines[i].start, i + 1 == lines.size() && leftOver ? -1 : lines[i].length);
            piece = piece.trimmed();
            if (i + 1 == lines.size() && leftOver)
                piece = metrics.elidedText(piece.simplified(), Qt::ElideRight, box.width());
            painter->drawText(QRectF(box.left(), box.top() + lines[i].y, box.width(), metrics.height()),
                              Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, piece);
        }
        painter->restore();
    }
    return std::ceil(y);
}

// --- ProcessPanel ----------------------------------------------------------------

ProcessPanel::ProcessPanel(QWidget* parent) : QWidget(parent)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void ProcessPanel::setLook(const Look& look)
{
    if (look == m_look)
        return;
    m_look = look;
    update();
}

void ProcessPanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), m_look.pt(20), m_look.pt(20));
    painter.fillPath(shape, ProcessColours::fill(m_look));
}

// --- CapsuleButton ----------------------------------------------------------------

CapsuleButton::CapsuleButton(QWidget* parent) : QAbstractButton(parent)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFocusPolicy(Qt::TabFocus);
    setHandCursor(this);
}

void CapsuleButton::set(const QString& title, const QColor& textColour, const QColor& fill, const Look& look)
{
    const bool sized = title != text() || look.scale != m_look.scale;
    setText(title);
    setAccessibleName(title);
    m_text = textColour;
    m_fill = fill;
    m_look = look;
    if (sized)
        updateGeometry();
    update();
}

void CapsuleButton::setDimmed(double opacity)
{
    if (opacity == m_opacity)
        return;
    m_opacity = opacity;
    update();
}

QSize CapsuleButton::sizeHint() const
{
    const QFontMetricsF metrics(cardFont(m_look, 14, QFont::Medium));
    const qreal width = std::max(m_look.pt(88), metrics.horizontalAdvance(text()) + m_look.pt(32));
    return {int(std::ceil(width)), m_look.px(32)};
}

bool CapsuleButton::hitButton(const QPoint& pos) const
{
    QPainterPath shape;
    const qreal radius = height() / 2.0;
    shape.addRoundedRect(QRectF(rect()), radius, radius);
    return shape.contains(QPointF(pos));
}

void CapsuleButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(m_opacity * (isDown() ? 0.75 : 1.0));
    const QRectF box(rect());
    QPainterPath shape;
    Capsule::add(shape, box);
    painter.fillPath(shape, m_fill);
    painter.setFont(cardFont(m_look, 14, QFont::Medium));
    painter.setPen(m_text);
    painter.drawText(box.adjusted(m_look.pt(16), 0, -m_look.pt(16), 0), Qt::AlignCenter | Qt::TextSingleLine,
                     text());
}

// --- ProcessIconTile ----------------------------------------------------------------

ProcessIconTile::ProcessIconTile(QWidget* parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void ProcessIconTile::set(const QString& symbol, const Look& look)
{
    m_symbol = symbol;
    m_look = look;
    updateGeometry();
    update();
}

QSize ProcessIconTile::sizeHint() const
{
    return {m_look.px(44), m_look.px(44)};
}

void ProcessIconTile::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), m_look.pt(12), m_look.pt(12));
    painter.fillPath(shape, ProcessColours::raised(m_look));
    const qreal glyph = m_look.pt(18);
    Icons::paint(painter, QRectF(QRectF(rect()).center() - QPointF(glyph / 2, glyph / 2), QSizeF(glyph, glyph)),
                 m_symbol, ProcessColours::ink(m_look));
}

void HoverZoom::scaleTo(qreal target)
{
    if (m_grow)
        m_grow->stop();
    if (m_still) {
        m_scale = target;
        m_owner->update();
        return;
    }
    if (!m_grow) {
        m_grow = new QVariantAnimation(m_owner);
        m_grow->setDuration(300);
        m_grow->setEasingCurve(QEasingCurve::OutCubic);
        QObject::connect(m_grow, &QVariantAnimation::valueChanged, m_owner, [this](const QVariant& value) {
            m_scale = value.toDouble();
            m_owner->update();
        });
    }
    m_grow->setStartValue(m_scale);
    m_grow->setEndValue(target);
    m_grow->start();
}

} // namespace pelmar

#include "moc_ProcessCardParts.cpp"
