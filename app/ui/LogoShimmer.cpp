#include "app/ui/LogoShimmer.h"

#include "app/ui/FrameTicks.h"
#include "app/ui/Look.h"
#include "app/ui/Theme.h"
#include "core/base/Clock.h"
#include "core/base/Detach.h"
#include "core/common/LogoLightUp.h"

#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPointer>
#include <QSvgRenderer>

#include <chrono>

namespace pelmar {

namespace {

// The mark as an alpha mask of the given pixel size.
QImage markMask(const QSize& pixels)
{
    // Kept for the whole run: the mark is drawn on every frame of the light-up.
    static QSvgRenderer* const renderer = new QSvgRenderer(QStringLiteral(":/app/SignIn/Mark.svg"));
    QImage mask(pixels, QImage::Format_ARGB32_Premultiplied);
    mask.fill(Qt::transparent);
    if (renderer->isValid() && !pixels.isEmpty()) {
        QPainter painter(&mask);
        painter.setRenderHint(QPainter::Antialiasing);
        // Aspect fit, centred.
        const QSizeF shape = QSizeF(renderer->defaultSize()).scaled(QSizeF(pixels), Qt::KeepAspectRatio);
        const QRectF target((pixels.width() - shape.width()) / 2, (pixels.height() - shape.height()) / 2,
                            shape.width(), shape.height());
        renderer->render(&painter, target);
    }
    return mask;
}

} // namespace

void paintMark(QPainter& painter, const QRectF& rect, const QColor& colour)
{
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    QImage mask = markMask((rect.size() * ratio).toSize());
    {
        QPainter fill(&mask);
        fill.setCompositionMode(QPainter::CompositionMode_SourceIn);
        fill.fillRect(mask.rect(), colour);
    }
    mask.setDevicePixelRatio(ratio);
    painter.drawImage(rect.topLeft(), mask);
}

LogoShimmer::LogoShimmer(Theme& theme, const Clock& clock, Sleeper& sleeper, QWidget* parent)
    : QWidget(parent), m_theme(theme), m_clock(clock), m_sleeper(sleeper)
{
    setAttribute(Qt::WA_TranslucentBackground);
    m_frames = new FrameTicks(this);
    connect(m_frames, &FrameTicks::frame, this, qOverload<>(&QWidget::update));
    connect(&m_theme, &Theme::lookChanged, this, qOverload<>(&QWidget::update));
}

double LogoShimmer::elapsed() const
{
    if (!m_started)
        return 0;
    return double(m_start.msecsTo(m_clock.now())) / 1000.0;
}

void LogoShimmer::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_started)
        return;
    m_started = true;
    m_start = m_clock.now();
    if (!m_theme.reduceMotion())
        m_frames->start();
    runDetached(lightUp());
}

QCoro::Task<> LogoShimmer::lightUp()
{
    QPointer<LogoShimmer> self(this);
    Sleeper& sleeper = m_sleeper;
    try {
        co_await sleeper.sleep(std::chrono::milliseconds(2900));
    } catch (...) {
    }
    if (!self)
        co_return;
    m_done = true;
    m_frames->stop();
    update();
}

void LogoShimmer::paintEvent(QPaintEvent*)
{
    const Look& look = m_theme.look();
    QPainter painter(this);
    const QRectF area(rect());
    if (m_done || m_theme.reduceMotion() || !m_started) {
        if (m_done || m_theme.reduceMotion())
            paintMark(painter, area, look.ink());
        return;
    }
    const double t = elapsed();
    const qreal ratio = devicePixelRatioF();
    QImage mask = markMask((area.size() * ratio).toSize());
    {
        QPainter fill(&mask);
        fill.setCompositionMode(QPainter::CompositionMode_SourceIn);
        QLinearGradient gradient(QPointF(0, 0), QPointF(mask.width(), mask.height()));
        for (const double stop : LogoLightUp::stops())
            gradient.setColorAt(stop, look.ink(LogoLightUp::level(stop, t)));
        fill.fillRect(mask.rect(), gradient);
    }
    mask.setDevicePixelRatio(ratio);
    painter.drawImage(QPointF(0, 0), mask);
}

} // namespace pelmar

#include "moc_LogoShimmer.cpp"
