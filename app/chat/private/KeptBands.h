#pragma once

#include <QImage>
#include <QRect>
#include <QRegion>
#include <QTimer>

#include <array>
#include <functional>
#include <optional>

class QPainter;

namespace pelmar {

// What the transcript painted under the header's glass and under the
// composer's, kept as pictures while the view glides. A glide moves the
// pixels between them, but the rows under glass must be painted again on
// each frame to be blended anew, and that was much of what each frame of
// a streamed reply cost. Kept, a band is moved by the step like
// the rest and only what came into it is painted: the rows that slid in
// at its edge and the parts the step itself changed (a patched row, an
// entering row, what stands over the rows).
//
// The pictures are only trusted for a paint that asks for no more than
// the step it follows asked for: anything else that was to be painted
// (the whole view, for any other change of what the rows show) makes the
// bands it touches be painted whole and their pictures let go.
class KeptBands final {
public:
    // One move of the view by whole pixels, as the pixels on screen were
    // moved: from which top to which, the two bands under glass (either
    // may be empty), what the step changed, and every part the step left
    // to paint (the bands, what it changed, what the moves uncovered).
    struct Step {
        double from = 0;
        double to = 0;
        int dy = 0;
        QRect top;
        QRect bottom;
        QRegion changed;
        QRegion expected;
    };
    // What the bands' pictures were painted under: a picture is kept only
    // while every one of these stays.
    struct Under {
        size_t look = 0;
        qreal ratio = 1;
        QImage::Format format = QImage::Format_RGB32;
        friend bool operator==(const Under&, const Under&) = default;
    };
    using Paint = std::function<void(QPainter&, const QRegion&)>;

    KeptBands();
    KeptBands(const KeptBands&) = delete;
    KeptBands& operator=(const KeptBands&) = delete;

    // The view moved its pixels for `step`; painting follows.
    void stepped(const Step& step);
    // The view asked for a repaint that is no move of its pixels: the
    // next paint trusts no picture.
    void spoil();
    // Paints `asked` where a kept band can serve it onto `onto`, painting
    // what is new into the band's picture with `paint`; the part served,
    // which the caller leaves alone. Bands the paint touches but can't
    // serve are let go.
    QRegion serve(QPainter& onto, const QRegion& asked, const Under& under, const Paint& paint);
    // Lets every picture go. Pictures unused for a second go by
    // themselves: a glide's frames come sixty a second.
    void drop();
    bool empty() const { return !m_bands[0] && !m_bands[1]; }

private:
    struct Band {
        QRect rect;
        QImage picture;
        // The picture's row the band's first row lies in.
        int first = 0;
        double top = 0;
        Under under;
    };
    std::optional<Step> m_step;
    bool m_spoiled = false;
    std::array<std::optional<Band>, 2> m_bands;
    QTimer m_unused;
};

} // namespace pelmar
