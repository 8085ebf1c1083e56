#include "app/render/DrawingMemory.h"

#include <cmath>

namespace pelmar {

namespace {

// Far more drawings than a chat shows: past it the memory starts afresh.
constexpr qsizetype drawingMemoryKnownLimit = 4096;

} // namespace

DrawingMemory::DrawingMemory() = default;
DrawingMemory::~DrawingMemory() = default;

std::optional<qreal> DrawingMemory::height(const Drawing& drawing, qreal widthPt) const
{
    const auto it = m_known.constFind(drawing);
    if (it == m_known.cend())
        return std::nullopt;
    const int width = int(std::lround(widthPt));
    for (const auto& [at, height] : it->heights)
        if (at == width)
            return height;
    return it->last;
}

void DrawingMemory::setHeight(const Drawing& drawing, qreal widthPt, qreal heightPt)
{
    if (m_known.size() >= drawingMemoryKnownLimit && !m_known.contains(drawing))
        m_known.clear();
    Known& known = m_known[drawing];
    const int width = int(std::lround(widthPt));
    const std::optional<qreal> before = height(drawing, widthPt);
    auto it = std::find_if(known.heights.begin(), known.heights.end(),
                           [width](const std::pair<int, qreal>& entry) { return entry.first == width; });
    if (it != known.heights.end())
        it->second = heightPt;
    else
        known.heights.emplace_back(width, heightPt);
    known.last = heightPt;
    if (before != heightPt)
        ++m_generation;
}

bool DrawingMemory::failed(const Drawing& drawing) const
{
    const auto it = m_known.constFind(drawing);
    return it != m_known.cend() && it->failed;
}

void DrawingMemory::setFailed(const Drawing& drawing)
{
    Known& known = m_known[drawing];
    if (known.failed)
        return;
    known.failed = true;
    ++m_generation;
}

QImage DrawingMemory::picture(const Drawing& drawing, bool dark, int widthPx) const
{
    const auto it = m_pictures.constFind(PictureKey{drawing, dark, widthPx});
    if (it == m_pictures.cend())
        return {};
    it->used = ++m_clock;
    return it->image;
}

void DrawingMemory::setPicture(const Drawing& drawing, bool dark, const QImage& picture)
{
    if (picture.isNull())
        return;
    const int width = int(std::lround(picture.deviceIndependentSize().width()));
    const PictureKey key{drawing, dark, width};
    if (const auto it = m_pictures.constFind(key); it != m_pictures.cend())
        m_bytes -= it->image.sizeInBytes();
    m_pictures.insert(key, Picture{picture, ++m_clock});
    m_bytes += picture.sizeInBytes();
    trim();
}

void DrawingMemory::trim()
{
    while (m_bytes > pictureBytes && m_pictures.size() > 1) {
        auto oldest = m_pictures.begin();
        for (auto it = m_pictures.begin(); it != m_pictures.end(); ++it)
            if (it->used < oldest->used)
                oldest = it;
        m_bytes -= oldest->image.sizeInBytes();
        m_pictures.erase(oldest);
    }
}

} // namespace pelmar
