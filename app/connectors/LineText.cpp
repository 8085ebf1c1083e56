#include "app/connectors/private/LineText.h"

#include "app/ui/Theme.h"

#include <QEvent>
#include <QHelpEvent>
#include <QPainter>
#include <QTextLayout>
#include <QToolTip>

#include <cmath>

namespace pelmar {

namespace {

// Lays `text` out in lines of `width` pixels; answers the height.
qreal lineTextWrap(QTextLayout& layout, qreal width, qreal spacing)
{
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    qreal y = 0;
    bool first = true;
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(std::max<qreal>(width, 1));
        if (!first)
            y += spacing;
        line.setPosition(QPointF(0, y));
        y += line.height();
        first = false;
    }
    layout.endLayout();
    return y;
}

} // namespace

LineText::LineText(Theme& theme, qreal points, QFont::Weight weight, QWidget* parent)
    : QWidget(parent), m_theme(theme), m_points(points), m_weight(weight),
      m_colour([](const Look& look) { return look.ink(); })
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    followLook(theme, this, [this](const Look&) {
        updateGeometry();
        update();
    });
}

void LineText::setText(const QString& text)
{
    if (text == m_text)
        return;
    m_text = text;
    updateGeometry();
    update();
}

void LineText::setColour(Colour colour)
{
    m_colour = std::move(colour);
    update();
}

void LineText::setElide(Qt::TextElideMode mode)
{
    m_elide = mode;
    setSizePolicy(mode == Qt::ElideNone ? QSizePolicy::Fixed : QSizePolicy::Preferred,
                  m_wraps ? QSizePolicy::Preferred : QSizePolicy::Fixed);
    updateGeometry();
}

void LineText::setOpacity(double opacity)
{
    m_opacity = opacity;
    update();
}

void LineText::setWraps(bool wraps)
{
    m_wraps = wraps;
    QSizePolicy policy(QSizePolicy::Preferred, wraps ? QSizePolicy::Preferred : QSizePolicy::Fixed);
    policy.setHeightForWidth(wraps);
    setSizePolicy(policy);
    updateGeometry();
}

void LineText::setLineSpacing(qreal points)
{
    m_lineSpacing = points;
    updateGeometry();
}

void LineText::setAlignment(Qt::Alignment alignment)
{
    m_alignment = alignment;
    update();
}

QColor LineText::colour() const
{
    return m_colour(m_theme.look());
}

QFont LineText::font() const
{
    return m_theme.look().font(m_points, m_weight);
}

bool LineText::isCut() const
{
    if (m_wraps || m_elide == Qt::ElideNone)
        return false;
    return QFontMetricsF(font()).horizontalAdvance(m_text) > width() + 0.5;
}

QSize LineText::sizeHint() const
{
    const QFontMetricsF metrics(font());
    const int lineHeight = int(std::ceil(metrics.height()));
    if (m_wraps) {
        const int w = int(std::ceil(metrics.horizontalAdvance(m_text)));
        return {std::min(w, m_theme.look().px(520)), heightForWidth(std::min(w, m_theme.look().px(520)))};
    }
    return {int(std::ceil(metrics.horizontalAdvance(m_text))) + 1, lineHeight};
}

QSize LineText::minimumSizeHint() const
{
    if (m_elide == Qt::ElideNone && !m_wraps)
        return sizeHint();
    const QFontMetricsF metrics(font());
    return {0, int(std::ceil(metrics.height()))};
}

int LineText::heightForWidth(int width) const
{
    if (!m_wraps)
        return sizeHint().height();
    QTextLayout layout(m_text, font());
    return int(std::ceil(lineTextWrap(layout, width, m_theme.look().pt(m_lineSpacing))));
}

bool LineText::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip && m_tipWhenCut) {
        auto* help = static_cast<QHelpEvent*>(event);
        if (isCut())
            QToolTip::showText(help->globalPos(), m_text, this);
        else
            QToolTip::hideText();
        return true;
    }
    return QWidget::event(event);
}

void LineText::paintEvent(QPaintEvent*)
{
    if (m_text.isEmpty())
        return;
    QPainter painter(this);
    painter.setOpacity(m_opacity);
    painter.setPen(colour());
    const QFont f = font();
    painter.setFont(f);
    if (m_wraps) {
        QTextLayout layout(m_text, f);
        lineTextWrap(layout, width(), m_theme.look().pt(m_lineSpacing));
        qreal x = 0;
        if (m_alignment & Qt::AlignHCenter) {
            qreal widest = 0;
            for (int i = 0; i < layout.lineCount(); ++i)
                widest = std::max(widest, layout.lineAt(i).naturalTextWidth());
            x = (width() - widest) / 2;
        }
        layout.draw(&painter, QPointF(x, 0));
        return;
    }
    const QString shown = m_elide == Qt::ElideNone
                              ? m_text
                              : painter.fontMetrics().elidedText(m_text, m_elide, width());
    painter.drawText(rect(), int(m_alignment), shown);
}

} // namespace pelmar

#include "private/moc_LineText.cpp"
