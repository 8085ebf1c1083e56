#include "app/viewers/private/MediaViewer.h"

#include "app/ui/Theme.h"
#include "app/viewers/private/MediaStage.h"

#include <algorithm>
#include <cmath>

namespace pelmar {

QSizeF MediaViewer::fittedSize(QSizeF stage) const
{
    QSizeF natural(16, 9);
    const bool film = currentIsFilm();
    if (!film) {
        if (const QImage* image = picture(currentItem().url)) {
            natural = image->size();
            if (natural.width() <= 0 || natural.height() <= 0)
                return QSizeF(0, 0);
        }
    }
    const qreal width = stage.width();
    const qreal maxWidth = std::min({width, m_look.pt(1400), 0.95 * (width + m_look.pt(64))});
    qreal s = std::min(stage.height() / natural.height(), maxWidth / natural.width());
    if (!film)
        s = std::min<qreal>(s, 1);
    // Halves away from zero.
    return QSizeF(std::round(natural.width() * s), std::round(natural.height() * s));
}

bool MediaViewer::zoomBy(qreal factor, std::optional<QPointF> point)
{
    if (m_items.isEmpty() || currentIsFilm() || !m_pictures.contains(currentItem().url))
        return false;
    const QPointF anchor = point ? *point - QPointF(m_stage->pos())
                                 : QPointF(m_cell.width() / 2, m_cell.height() / 2);
    zoomTo(factor * m_scale, anchor, m_cell);
    return true;
}

void MediaViewer::zoomTo(qreal target, QPointF anchor, QSizeF stage)
{
    const qreal next = std::min(std::max(target, qreal(1)), maxScale);
    if (next == m_scale)
        return;
    m_offset.rx() += (anchor.x() - stage.width() / 2 - m_offset.x()) / m_scale * (m_scale - next);
    m_offset.ry() += (anchor.y() - stage.height() / 2 - m_offset.y()) / m_scale * (m_scale - next);
    m_scale = next;
    if (m_scale <= 1)
        m_offset = QPointF();
    clampOffset(fittedSize(stage), stage);
    m_stage->update();
}

void MediaViewer::clampOffset(QSizeF box, QSizeF stage)
{
    const qreal limitX = std::max((box.width() * m_scale - stage.width()) / 2, qreal(0));
    const qreal limitY = std::max((box.height() * m_scale - stage.height()) / 2, qreal(0));
    m_offset.setX(std::min(std::max(m_offset.x(), -limitX), limitX));
    m_offset.setY(std::min(std::max(m_offset.y(), -limitY), limitY));
}

QRectF MediaViewer::mediaRect(QSizeF stage) const
{
    const QSizeF box = fittedSize(stage);
    return QRectF((stage.width() - box.width() * m_scale) / 2 + m_offset.x(),
                  (stage.height() - box.height() * m_scale) / 2 + m_offset.y(), box.width() * m_scale,
                  box.height() * m_scale);
}

bool MediaViewer::mediaContains(QPointF point, QSizeF box, QSizeF stage) const
{
    const qreal left = (stage.width() - box.width() * m_scale) / 2 + m_offset.x();
    const qreal top = (stage.height() - box.height() * m_scale) / 2 + m_offset.y();
    return point.x() >= left && point.y() >= top && point.x() < left + box.width() * m_scale
           && point.y() < top + box.height() * m_scale;
}

void MediaViewer::toggleZoom(QPointF point, QSizeF stage)
{
    if (m_items.isEmpty() || currentIsFilm() || !mediaContains(point, fittedSize(stage), stage))
        return;
    const qreal fromScale = m_scale;
    const QPointF fromOffset = m_offset;
    if (m_scale > 1) {
        m_scale = 1;
        m_offset = QPointF();
    } else {
        zoomTo(2.5, point, stage);
    }
    if (!m_models.theme.reduceMotion())
        m_stage->animateFrom(fromScale, fromOffset);
    m_stage->update();
}

void MediaViewer::singleClick(QPointF point)
{
    if (m_items.isEmpty()) {
        close();
        return;
    }
    const QSizeF stage = m_stage->size();
    if (mediaContains(point, fittedSize(stage), stage) && (currentIsFilm() || m_scale > 1))
        return;
    close();
}

} // namespace pelmar
