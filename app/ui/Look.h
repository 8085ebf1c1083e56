#pragma once

#include <QColor>
#include <QFont>
#include <QtGlobal>

class QPainter;
class QRectF;

namespace pelmar {

// The palette every view draws with, built once per colour scheme and zoom
// and handed to the views (they keep a copy and repaint when the shell says
// the look changed). No view hard-codes a colour, a font size or a length:
// lengths are points, turned into pixels through `pt`, so a zoom step is one
// relayout; caches of laid-out text key on `generation`.
struct Look {
    // The dark scheme.
    bool dark = false;
    // The window's content zoom, 0.5 to 3.0.
    double scale = 1.0;
    // Grows with every change of scheme or zoom.
    quint64 generation = 0;

    // Colours equal in both schemes.
    QColor unread{16, 132, 254};
    QColor working{0, 201, 114};
    QColor signInButton{18, 18, 18};
    QColor signInLabel{252, 252, 252};
    QColor yoursText{252, 252, 252};
    QColor warn{241, 180, 103};
    QColor onWarn{31, 31, 31};

    static Look make(bool dark, double scale = 1.0, quint64 generation = 0);

    // Role colours, each its dark or its light triple.
    QColor danger() const { return pick(qRgb(255, 86, 103), qRgb(194, 29, 46)); }
    QColor info() const { return pick(qRgb(69, 159, 254), qRgb(12, 100, 193)); }
    QColor accentFill() const { return pick(qRgb(31, 80, 135), qRgb(37, 90, 147)); }
    QColor accent() const { return pick(qRgb(140, 184, 232), qRgb(37, 90, 147)); }
    QColor accentHover() const { return pick(qRgb(169, 204, 240), qRgb(27, 74, 125)); }
    QColor systemBlue() const { return pick(qRgb(10, 132, 255), qRgb(0, 122, 255)); }
    QColor success() const { return pick(qRgb(56, 213, 145), qRgb(0, 153, 87)); }
    QColor green() const { return pick(qRgb(56, 213, 145), qRgb(0, 153, 87)); }
    QColor orange() const { return pick(qRgb(255, 136, 56), qRgb(194, 78, 0)); }
    QColor violet() const { return pick(qRgb(169, 126, 254), qRgb(110, 68, 193)); }
    QColor codeText() const { return pick(qRgb(255, 86, 103), qRgb(194, 29, 46)); }
    QColor toggleTint() const { return pick(qRgb(47, 109, 176), qRgb(37, 90, 147)); }
    // Actionable text: action rows, pills, add links.
    QColor action() const { return pick(qRgb(76, 155, 255), qRgb(10, 108, 223)); }
    // Warnings and attention (the hand-off card, the low-disk banner).
    QColor caution() const { return pick(qRgb(255, 175, 56), qRgb(194, 116, 0)); }
    // Failure lines under a computer's placeholder.
    QColor failure() const { return pick(qRgb(255, 138, 128), qRgb(138, 28, 28)); }
    // The keyboard focus indicator: a ring 2 points wide, 2 points outside
    // the focused control (or inside a painted row), in a blue that stands
    // out from both grounds and from the accent fills.
    QColor focusRing() const { return pick(qRgb(92, 169, 255), qRgb(0, 95, 204)); }
    static constexpr qreal focusRingWidth = 2;
    static constexpr qreal focusRingGap = 2;
    // Strokes the ring around `rect` (pixels) with rounded corners; the
    // ring stays inside `rect`.
    void paintFocusRing(QPainter& painter, const QRectF& rect, qreal radius) const;

    // The window's two greys: ink (text, filled pills, outlines: 252 dark,
    // 20 light) and ground (the backdrop: 7 dark, 252 light).
    QColor ink(double opacity = 1.0) const { return byScheme(252, 20, opacity); }
    QColor ground(double opacity = 1.0) const { return byScheme(7, 252, opacity); }
    // The cards' neutral tint (default pill background, plain card button):
    // grey 119 at 0.14 dark, 0.063 light.
    QColor wash() const { return grey(119, dark ? 0.14 : 0.063); }
    // The neutral ink of symbols on glass: white at 0.86 in the dark scheme,
    // black at 0.78 in the light one.
    QColor symbolInk() const;

    // A colour given by its dark and its light triple.
    QColor pick(QRgb darkRgb, QRgb lightRgb, double opacity = 1.0) const;
    // An equal-channel grey by scheme (0–255 levels) at an opacity.
    QColor byScheme(int darkLevel, int lightLevel, double opacity = 1.0) const;
    static QColor grey(int level, double opacity = 1.0);
    static QColor withAlpha(QColor colour, double opacity);

    // The translucent fill that stands for the system's regular material
    // (panels, discs, bars) and the sidebar's backing.
    QColor material() const;
    QColor sidebarMaterial() const;

    // Points to pixels at the current zoom.
    qreal pt(qreal points) const { return points * scale; }
    int px(qreal points) const { return qRound(points * scale); }

    // The system font at a size in design points, at this zoom.
    QFont font(qreal points, QFont::Weight weight = QFont::Normal) const;
    QFont monoFont(qreal points, QFont::Weight weight = QFont::Normal) const;
    // The display face registered at start ("Suravaram"), or the system font
    // where it is missing.
    QFont displayFont(qreal points) const;

    bool operator==(const Look& other) const = default;
};

} // namespace pelmar
