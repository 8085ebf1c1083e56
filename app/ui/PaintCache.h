#pragma once

#include "app/ui/Look.h"

#include <QImage>
#include <QPainter>
#include <QSize>

#include <utility>

namespace pelmar {

// A drawing kept as one picture and laid down again while what it is drawn
// from stays the same. The glass over the transcript (the header's pill,
// the composer's capsule, their round buttons) is repainted on every frame
// the rows beneath it move; filling its antialiased shapes anew each time
// costs many times more than blending the same pixels once more. Text stays
// out of it and is drawn live, so it keeps the desktop's own antialiasing.
//
// `Key` holds everything the drawing depends on besides its size and pixel
// ratio (a look's generation, a hovered or pressed state); it only needs ==.
template <typename Key>
class PaintCache {
public:
    // Draws at the painter's origin what `paint` draws into `size`, painting
    // it anew only when the key, the size or the painter's pixel ratio
    // differ from the kept picture's.
    template <typename Paint>
    void draw(QPainter& painter, QSize size, const Key& key, Paint&& paint)
    {
        const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
        if (m_picture.isNull() || m_size != size || m_ratio != ratio || !(m_key == key)) {
            m_picture = QImage(size * ratio, QImage::Format_ARGB32_Premultiplied);
            m_picture.setDevicePixelRatio(ratio);
            m_picture.fill(Qt::transparent);
            QPainter into(&m_picture);
            std::forward<Paint>(paint)(into);
            into.end();
            m_size = size;
            m_ratio = ratio;
            m_key = key;
        }
        painter.drawImage(QPointF(0, 0), m_picture);
    }

    void clear() { m_picture = QImage(); }

private:
    QImage m_picture;
    QSize m_size;
    qreal m_ratio = 0;
    Key m_key{};
};

// What of a look a kept drawing depends on: the theme's count of its
// changes, and the scheme and scale for looks made apart from a theme.
struct LookKey {
    quint64 generation = 0;
    bool dark = false;
    double scale = 0;

    LookKey() = default;
    explicit LookKey(const Look& look) : generation(look.generation), dark(look.dark), scale(look.scale) {}
    bool operator==(const LookKey&) const = default;
};

} // namespace pelmar
