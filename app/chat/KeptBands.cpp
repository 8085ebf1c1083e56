#include "app/chat/private/KeptBands.h"

#include <QPainter>

#include <array>
#include <cmath>
#include <utility>

namespace pelmar {

namespace {

// A part of a band and how far its rows lie below it in the picture: the
// picture is a ring of rows that starts `first` rows down, so that a move
// of the view moves where the ring starts rather than its pixels.
struct Part {
    QRect rect;
    int down = 0;
};

std::array<Part, 2> ringParts(const QRect& rect, int first)
{
    const int height = rect.height();
    return {Part{QRect(rect.left(), rect.top(), rect.width(), height - first), first},
            Part{QRect(rect.left(), rect.top() + height - first, rect.width(), first), first - height}};
}

} // namespace

KeptBands::KeptBands()
{
    m_unused.setSingleShot(true);
    m_unused.setInterval(1000);
    m_unused.callOnTimeout([this] { drop(); });
}

void KeptBands::stepped(const Step& step)
{
    // Two moves before one paint: the second's pictures would be moved
    // from where the first left them, which no paint saw.
    if (m_step)
        m_spoiled = true;
    m_step = step;
}

void KeptBands::spoil()
{
    m_spoiled = true;
}

QRegion KeptBands::serve(QPainter& onto, const QRegion& asked, const Under& under, const Paint& paint)
{
    const std::optional<Step> step = std::exchange(m_step, std::nullopt);
    const bool spoiled = std::exchange(m_spoiled, false);
    const bool wholeRatio = under.ratio >= 1 && std::floor(under.ratio) == under.ratio;
    const bool trusted = step && !spoiled && wholeRatio && asked.subtracted(step->expected).isEmpty();
    QRegion served;
    for (size_t i = 0; i < m_bands.size(); ++i) {
        std::optional<Band>& band = m_bands[i];
        const QRect rect = !step ? QRect() : i == 0 ? step->top : step->bottom;
        if (band && step && band->rect != rect)
            band.reset();
        if (!trusted || rect.isEmpty() || !QRegion(rect).subtracted(asked).isEmpty()) {
            if (band && asked.intersects(band->rect))
                band.reset();
            continue;
        }
        const int ratio = int(under.ratio);
        QRegion fresh;
        if (band && band->under == under && band->top == step->from && std::abs(step->dy) < rect.height()) {
            band->first = ((band->first + step->dy) % rect.height() + rect.height()) % rect.height();
            fresh = step->dy > 0 ? QRect(rect.left(), rect.bottom() + 1 - step->dy, rect.width(), step->dy)
                                 : QRect(rect.left(), rect.top(), rect.width(), -step->dy);
            fresh += step->changed.intersected(rect);
        } else {
            band = Band{rect, QImage(rect.size() * ratio, under.format), 0, 0, under};
            band->picture.setDevicePixelRatio(ratio);
            fresh = rect;
        }
        const std::array<Part, 2> parts = ringParts(rect, band->first);
        if (!fresh.isEmpty()) {
            QPainter into(&band->picture);
            for (const Part& part : parts) {
                const QRegion here = fresh.intersected(part.rect);
                if (here.isEmpty())
                    continue;
                into.resetTransform();
                into.translate(-rect.left(), part.down - rect.top());
                into.setClipRegion(here);
                paint(into, here);
            }
        }
        band->top = step->to;
        // Plain copies: held to the band alone, the toolkit copies the
        // picture's lines rather than blending them.
        onto.save();
        onto.setClipRect(rect);
        onto.setCompositionMode(QPainter::CompositionMode_Source);
        for (const Part& part : parts) {
            if (!part.rect.isEmpty())
                onto.drawImage(part.rect.topLeft(), band->picture,
                               QRect(0, (part.rect.top() - rect.top() + part.down) * ratio,
                                     part.rect.width() * ratio, part.rect.height() * ratio));
        }
        onto.restore();
        served += rect;
    }
    if (!served.isEmpty())
        m_unused.start();
    return served;
}

void KeptBands::drop()
{
    m_step.reset();
    m_spoiled = false;
    for (std::optional<Band>& band : m_bands)
        band.reset();
    m_unused.stop();
}

} // namespace pelmar
