#include "app/ui/ShimmerText.h"

#include "app/ui/FrameTicks.h"
#include "app/ui/Look.h"
#include "app/ui/Theme.h"
#include "core/base/Clock.h"

#include <QLinearGradient>
#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace pelmar {

namespace {

constexpr double shimmerCycle = 2.2;
constexpr int shimmerFrameMs = 16;

// The bright part of the band (a quarter to three quarters of its width,
// twice the words') touches the letters only while the eased place is
// between 1/6 and 5/6 of the cycle: the rest of each cycle draws the same
// faint words, frame after frame. These are the cycle's fractions where it
// comes in and goes out, the ease undone.
const double shimmerEnters = std::cbrt(1.0 / 24);
const double shimmerLeaves = 1 - std::cbrt(1.0 / 3) / 2;

} // namespace

ShimmerText::ShimmerText(Theme& theme, const Clock& clock, QString words, QWidget* parent)
    : QWidget(parent), m_theme(theme), m_clock(clock), m_words(std::move(words)), m_font(theme.look().font(17))
{
    setAttribute(Qt::WA_TranslucentBackground);
    // While the band crosses the letters it moves on the window's animation
    // frames, painted with whatever else moves; between sweeps one timer
    // waits for the next.
    m_frames = new FrameTicks(this);
    connect(m_frames, &FrameTicks::frame, this, [this] {
        update();
        scheduleFrames();
    });
    m_wait = new QTimer(this);
    m_wait->setSingleShot(true);
    m_wait->setTimerType(Qt::PreciseTimer);
    connect(m_wait, &QTimer::timeout, this, [this] {
        update();
        scheduleFrames();
    });
    connect(&m_theme, &Theme::lookChanged, this, [this] {
        updateGeometry();
        update();
    });
}

void ShimmerText::setWords(const QString& words)
{
    if (m_words == words)
        return;
    m_words = words;
    updateGeometry();
    update();
}

void ShimmerText::setWordsFont(const QFont& font)
{
    m_font = font;
    updateGeometry();
    update();
}

void ShimmerText::setOpacity(double opacity)
{
    if (opacity == m_opacity)
        return;
    m_opacity = opacity;
    update();
}

double ShimmerText::referenceSeconds(const Clock& clock)
{
    static const qint64 reference = QDateTime(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC).toMSecsSinceEpoch();
    return double(clock.now().toMSecsSinceEpoch() - reference) / 1000.0;
}

double ShimmerText::phase(double secondsSinceReference)
{
    double q = std::fmod(secondsSinceReference, shimmerCycle) / shimmerCycle;
    if (q < 0)
        q += 1;
    if (q < 0.5)
        return 4 * q * q * q;
    const double r = 2 - 2 * q;
    return 1 - r * r * r / 2;
}

int ShimmerText::msUntilNextFrame(double secondsSinceReference)
{
    double q = std::fmod(secondsSinceReference, shimmerCycle) / shimmerCycle;
    if (q < 0)
        q += 1;
    // The frame just past the band's going out paints the words clear.
    if (q >= shimmerEnters && q <= shimmerLeaves)
        return shimmerFrameMs;
    const double wait = (q < shimmerEnters ? shimmerEnters - q : 1 - q + shimmerEnters) * shimmerCycle;
    return std::max(shimmerFrameMs, int(std::floor(wait * 1000)));
}

QSize ShimmerText::sizeHint() const
{
    const QFontMetrics metrics(m_font);
    return {metrics.horizontalAdvance(m_words) + 2, metrics.height()};
}

void ShimmerText::paintEvent(QPaintEvent*)
{
    if (m_words.isEmpty() || width() <= 0 || height() <= 0 || m_opacity <= 0)
        return;
    const Look& look = m_theme.look();
    QPainter painter(this);
    painter.setOpacity(m_opacity);
    painter.setFont(m_font);
    painter.setPen(look.ink(0.4));
    m_faint.draw(painter, rect(), Qt::AlignCenter, m_words);

    // The band: a gradient twice the width, sliding from beyond the
    // trailing end to before the leading end, seen only inside the letters:
    // the words drawn again in it, from the same layout.
    const double w = width();
    const double p = phase(referenceSeconds(m_clock));
    const double x0 = (1 - 3 * p) * w;
    QLinearGradient gradient(QPointF(x0, 0), QPointF(x0 + 2 * w, 0));
    const QColor clear = look.ink(0);
    gradient.setColorAt(0, clear);
    gradient.setColorAt(0.25, clear);
    gradient.setColorAt(0.6, look.ink(1));
    gradient.setColorAt(0.75, clear);
    gradient.setColorAt(1, clear);
    painter.setPen(QPen(QBrush(gradient), 0));
    m_faint.draw(painter, rect(), Qt::AlignCenter, m_words);
}

void ShimmerText::scheduleFrames()
{
    const int ms = msUntilNextFrame(referenceSeconds(m_clock));
    if (ms <= shimmerFrameMs) {
        m_wait->stop();
        m_frames->start();
        return;
    }
    m_frames->stop();
    m_wait->start(ms);
}

void ShimmerText::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    scheduleFrames();
}

void ShimmerText::hideEvent(QHideEvent* event)
{
    m_frames->stop();
    m_wait->stop();
    QWidget::hideEvent(event);
}

} // namespace pelmar

#include "moc_ShimmerText.cpp"
