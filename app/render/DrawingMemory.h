#pragma once

#include "app/render/Drawing.h"

#include <QHash>
#include <QImage>

#include <optional>
#include <vector>

namespace pelmar {

// What the drawings of one view have shown so far: each drawing's height
// at the widths it was drawn at, the diagrams Mermaid refused, and the
// last pictures of the drawings (up to `pictureBytes`, the least recently
// painted going first). Message layouts read it as they lay out and
// paint, so a drawing scrolled back into view paints at once at its
// height, and one that failed stays its code.
class DrawingMemory {
public:
    static constexpr qsizetype pictureBytes = qsizetype(24) << 20;

    DrawingMemory();
    ~DrawingMemory();
    DrawingMemory(const DrawingMemory&) = delete;
    DrawingMemory& operator=(const DrawingMemory&) = delete;

    // Its height (points) at a width (points); else the height it last
    // reported at any width; none before its first report.
    std::optional<qreal> height(const Drawing& drawing, qreal widthPt) const;
    void setHeight(const Drawing& drawing, qreal widthPt, qreal heightPt);
    bool failed(const Drawing& drawing) const;
    void setFailed(const Drawing& drawing);

    // Its picture in an appearance, `widthPx` wide (device-independent
    // pixels, rounded); a null image when there is none.
    QImage picture(const Drawing& drawing, bool dark, int widthPx) const;
    void setPicture(const Drawing& drawing, bool dark, const QImage& picture);
    qsizetype pictureCount() const { return m_pictures.size(); }

    // Moves on whenever a height or a failure changes what a layout reads.
    quint64 generation() const { return m_generation; }

private:
    struct Known {
        std::vector<std::pair<int, qreal>> heights;
        std::optional<qreal> last;
        bool failed = false;
    };
    struct PictureKey {
        Drawing drawing;
        bool dark = false;
        int width = 0;
        bool operator==(const PictureKey&) const = default;
    };
    struct Picture {
        QImage image;
        mutable quint64 used = 0;
    };
    friend size_t qHash(const PictureKey& key, size_t seed) noexcept
    {
        return qHashMulti(seed, key.drawing, key.dark, key.width);
    }
    void trim();

    QHash<Drawing, Known> m_known;
    QHash<PictureKey, Picture> m_pictures;
    qsizetype m_bytes = 0;
    mutable quint64 m_clock = 0;
    quint64 m_generation = 0;
};

} // namespace pelmar
