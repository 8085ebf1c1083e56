#include "app/viewers/private/MediaStage.h"

#include "app/ui/Icons.h"
#include "app/ui/Look.h"
#include "app/ui/Palettes.h"
#include "app/ui/Shadows.h"
#include "app/viewers/private/MediaViewer.h"

#include <QApplication>
#include <QCursor>
#include <QEasingCurve>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace pelmar {

namespace {

// A soft shadow under a rounded box: black at 0.55, spread 40 and 32 below.
void mediaViewerShadow(QPainter& painter, const QRectF& box, qreal radius, const Look& look)
{
    const int steps = 10;
    Shadows::paintRings(painter, box, radius,
                        RingShadow{steps, look.pt(40), QPointF(0, look.pt(32)), ViewerPalette::shadowRing(steps), true});
}

QCursor mediaViewerZoomOutCursor()
{
    static const QCursor cursor = [] {
        const QPixmap glass = Icons::pixmap(u"minus.magnifyingglass", 20, ViewerPalette::cursorGlass()
, 2.0);
        if (glass.isNull())
            return QCursor(Qt::ArrowCursor);
        // A dark halo keeps the white glass readable on light pictures.
        QPixmap framed(glass.size());
        framed.setDevicePixelRatio(glass.devicePixelRatio());
        framed.fill(Qt::transparent);
        QPainter painter(&framed);
        const QPixmap shade = Icons::pixmap(u"minus.magnifyingglass", 20, ViewerPalette::cursorHalo(), 2.0);
        for (const QPointF shift : {QPointF(-1, 0), QPointF(1, 0), QPointF(0, -1), QPointF(0, 1)})
            painter.drawPixmap(shift, shade);
        painter.drawPixmap(QPointF(0, 0), glass);
        painter.end();
        return QCursor(framed);
    }();
    return cursor;
}

} // namespace

MediaStage::MediaStage(MediaViewer& viewer) : QWidget(&viewer), m_viewer(viewer)
{
    setObjectName(QStringLiteral("mediaStage"));
    setMouseTracking(true);
    m_click.setSingleShot(true);
    connect(&m_click, &QTimer::timeout, this, [this] { m_viewer.singleClick(m_clickAt); });
    m_animation.setDuration(200);
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0.23, 1), QPointF(0.32, 1), QPointF(1, 1));
    m_animation.setEasingCurve(curve);
    m_animation.setStartValue(0.0);
    m_animation.setEndValue(1.0);
    connect(&m_animation, &QVariantAnimation::valueChanged, this, [this] { update(); });
}

void MediaStage::animateFrom(qreal scale, QPointF offset)
{
    m_fromScale = scale;
    m_fromOffset = offset;
    m_animation.stop();
    m_animation.start();
}

void MediaStage::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Look& look = m_viewer.m_look;
    const MediaItem& item = m_viewer.currentItem();
    const QSizeF stage = size();
    const QSizeF box = m_viewer.fittedSize(stage);
    const qreal radius = look.pt(12);
    if (m_viewer.currentIsFilm() && m_viewer.m_films.contains(item.url)) {
        const QRectF at((stage.width() - box.width()) / 2, (stage.height() - box.height()) / 2, box.width(),
                        box.height());
        mediaViewerShadow(painter, at, radius, look);
        return;
    }
    if (!m_viewer.currentIsFilm() && m_viewer.m_pictures.contains(item.url)) {
        qreal scale = m_viewer.m_scale;
        QPointF offset = m_viewer.m_offset;
        if (m_animation.state() == QAbstractAnimation::Running) {
            const qreal t = m_animation.currentValue().toReal();
            scale = m_fromScale + (scale - m_fromScale) * t;
            offset = m_fromOffset + (offset - m_fromOffset) * t;
        }
        painter.translate(QPointF(stage.width() / 2, stage.height() / 2) + offset);
        painter.scale(scale, scale);
        const QRectF at(-box.width() / 2, -box.height() / 2, box.width(), box.height());
        mediaViewerShadow(painter, at, radius, look);
        QPainterPath clip;
        clip.addRoundedRect(at, radius, radius);
        painter.setClipPath(clip);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        auto pixmap = m_viewer.m_pixmaps.find(item.url);
        if (pixmap == m_viewer.m_pixmaps.end())
            pixmap = m_viewer.m_pixmaps.insert(item.url, QPixmap::fromImage(m_viewer.m_pictures.value(item.url)));
        painter.drawPixmap(at, *pixmap, QRectF(pixmap->rect()));
        return;
    }
    const QString text = m_viewer.placeholderText();
    const QFont font = look.font(13);
    const QFontMetricsF metrics(font);
    const QSizeF pill(metrics.horizontalAdvance(text) + look.pt(28), metrics.height() + look.pt(20));
    const QRectF at(QPointF((stage.width() - pill.width()) / 2, (stage.height() - pill.height()) / 2), pill);
    painter.setPen(Qt::NoPen);
    painter.setBrush(ViewerPalette::noteFill());
    painter.drawRoundedRect(at, look.pt(10), look.pt(10));
    painter.setFont(font);
    painter.setPen(ViewerPalette::noteText());
    painter.drawText(at, Qt::AlignCenter, text);
}

void MediaStage::resizeEvent(QResizeEvent*)
{
    m_viewer.stageResized(size());
}

void MediaStage::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_pressAt = event->position();
    m_dragging = false;
}

void MediaStage::mouseMoveEvent(QMouseEvent* event)
{
    if (event->buttons() & Qt::LeftButton && !m_swallowRelease) {
        const QPointF moved = event->position() - m_pressAt;
        if (!m_dragging && std::hypot(moved.x(), moved.y()) >= m_viewer.m_look.pt(4))
            m_dragging = true;
        if (m_dragging && m_viewer.m_scale > 1) {
            if (!m_viewer.m_dragOrigin)
                m_viewer.m_dragOrigin = m_viewer.m_offset;
            m_viewer.m_offset = *m_viewer.m_dragOrigin + moved;
            m_viewer.clampOffset(m_viewer.fittedSize(size()), size());
            update();
        }
    }
    updateCursor(event->position());
}

void MediaStage::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    if (m_swallowRelease) {
        m_swallowRelease = false;
        return;
    }
    if (m_dragging) {
        m_dragging = false;
        m_viewer.m_dragOrigin.reset();
        updateCursor(event->position());
        return;
    }
    // A single click waits to see whether a double click follows.
    m_clickAt = event->position();
    m_click.start(QApplication::doubleClickInterval());
}

void MediaStage::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_click.stop();
    m_swallowRelease = true;
    m_viewer.toggleZoom(event->position(), size());
    updateCursor(event->position());
}

void MediaStage::updateCursor(QPointF at)
{
    const bool onPicture = !m_viewer.currentIsFilm() && m_viewer.m_pictures.contains(m_viewer.currentItem().url)
                           && m_viewer.mediaContains(at, m_viewer.fittedSize(size()), size());
    if (!onPicture)
        unsetCursor();
    else if (m_viewer.m_scale > 1)
        setCursor(m_dragging ? Qt::ClosedHandCursor : Qt::OpenHandCursor);
    else
        setCursor(mediaViewerZoomOutCursor());
}

} // namespace pelmar
