#include "app/computer/private/ComputerBar.h"

#include "app/ui/FrameTicks.h"
#include "app/ui/Theme.h"

#include <QDateTime>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace pelmar {

namespace {

double computerBarSeconds()
{
    return double(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
}

constexpr double computerBarWidth = 237;
constexpr double computerBarHeight = 6;
constexpr double computerBarSpacing = 8;

} // namespace

ComputerBar::ComputerBar(Theme& theme, QWidget* parent) : QWidget(parent), m_theme(theme), m_frames(new FrameTicks(this))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(m_frames, &FrameTicks::frame, this, qOverload<>(&QWidget::update));
    connect(&theme, &Theme::lookChanged, this, [this] {
        updateGeometry();
        follow();
    });
    follow();
}

void ComputerBar::setPercent(std::optional<double> percent)
{
    if (percent == m_percent)
        return;
    m_percent = percent;
    follow();
}

void ComputerBar::setColour(const QColor& colour)
{
    m_colour = colour;
    update();
}

QString ComputerBar::percentText() const
{
    if (!m_percent)
        return {};
    return QString::number(qint64(std::round(*m_percent))) + u'%';
}

double ComputerBar::segmentOffset(double seconds) const
{
    if (m_theme.reduceMotion())
        return 0;
    const double phase = std::fmod(seconds, 1.4) / 1.4;
    const double eased = phase < 0.5 ? 2 * phase * phase : 1 - std::pow(2 - 2 * phase, 2) / 2;
    const double segment = 0.3;
    return segment * eased * 4.4 - segment;
}

bool ComputerBar::animating() const
{
    return m_frames->isActive();
}

QSize ComputerBar::sizeHint() const
{
    const Look& look = m_theme.look();
    return {look.px(computerBarWidth), std::max(look.px(computerBarHeight), look.px(18))};
}

void ComputerBar::follow()
{
    setAccessibleName(m_percent ? percentText() : tr("Loading"));
    const bool sweep = !m_percent && !m_theme.reduceMotion() && isVisible();
    if (sweep && !m_frames->isActive())
        m_frames->start();
    else if (!sweep)
        m_frames->stop();
    update();
}

void ComputerBar::showEvent(QShowEvent*)
{
    follow();
}

void ComputerBar::hideEvent(QHideEvent*)
{
    m_frames->stop();
}

void ComputerBar::paintEvent(QPaintEvent*)
{
    const Look& look = m_theme.look();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QString text = percentText();
    double barWidth = width();
    if (m_percent) {
        painter.setFont(look.font(13));
        const int textWidth = painter.fontMetrics().horizontalAdvance(text);
        barWidth = std::max(0.0, width() - textWidth - look.pt(computerBarSpacing));
        painter.setPen(m_colour);
        painter.drawText(QRectF(barWidth + look.pt(computerBarSpacing), 0, textWidth + 1, height()),
                         Qt::AlignVCenter | Qt::AlignLeft, text);
    }
    const double h = look.pt(computerBarHeight);
    const QRectF track(0, (height() - h) / 2, barWidth, h);
    QPainterPath capsule;
    capsule.addRoundedRect(track, h / 2, h / 2);
    painter.setPen(Qt::NoPen);
    painter.fillPath(capsule, Look::withAlpha(m_colour, 0.1 * m_colour.alphaF()));
    painter.setClipPath(capsule);
    QRectF fill;
    if (m_percent) {
        fill = QRectF(track.left(), track.top(), track.width() * std::clamp(*m_percent, 0.0, 100.0) / 100.0, h);
    } else {
        const double segment = track.width() * 0.3;
        const double offset = segmentOffset(computerBarSeconds()) / 0.3 * segment;
        fill = QRectF(track.left() + offset, track.top(), segment, h);
    }
    QPainterPath filled;
    filled.addRoundedRect(fill, h / 2, h / 2);
    painter.fillPath(filled, m_colour);
}

ScreenSpinner::ScreenSpinner(Theme& theme, QColor colour, qreal size, qreal period, QWidget* parent)
    : QWidget(parent), m_theme(theme), m_colour(colour), m_size(size), m_period(period), m_frames(new FrameTicks(this))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAccessibleName(tr("Loading"));
    connect(m_frames, &FrameTicks::frame, this, qOverload<>(&QWidget::update));
}

double ScreenSpinner::angle(double seconds) const
{
    if (m_theme.reduceMotion())
        return -135;
    return std::fmod(seconds, m_period) / m_period * 360 - 135;
}

bool ScreenSpinner::animating() const
{
    return m_frames->isActive();
}

QSize ScreenSpinner::sizeHint() const
{
    const int side = m_theme.look().px(m_size);
    return {side, side};
}

void ScreenSpinner::showEvent(QShowEvent*)
{
    if (!m_theme.reduceMotion())
        m_frames->start();
}

void ScreenSpinner::hideEvent(QHideEvent*)
{
    m_frames->stop();
}

void ScreenSpinner::paintEvent(QPaintEvent*)
{
    const Look& look = m_theme.look();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double side = std::min(width(), height());
    painter.translate(width() / 2.0, height() / 2.0);
    painter.rotate(angle(computerBarSeconds()));
    const double inset = look.pt(1) + look.pt(1);
    const QRectF ring(-side / 2 + inset, -side / 2 + inset, side - 2 * inset, side - 2 * inset);
    QPen pen(Look::withAlpha(m_colour, 0.3), look.pt(2));
    pen.setCapStyle(Qt::FlatCap);
    painter.setPen(pen);
    // Angles run clockwise from the right, as the ring's fractions do.
    painter.drawArc(ring, -int(0.25 * 360 * 16), -int(0.75 * 360 * 16));
    pen.setColor(Look::withAlpha(m_colour, 0.6));
    painter.setPen(pen);
    painter.drawArc(ring, 0, -int(0.25 * 360 * 16));
}

} // namespace pelmar

#include "private/moc_ComputerBar.cpp"
