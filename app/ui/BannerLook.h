#pragma once

#include <QColor>

namespace pelmar {

// The call banner's own fixed colours, chosen by the colour scheme alone:
// the card reads the same over any window.
struct BannerLook {
    bool dark = false;

    QColor cardFill() const { return dark ? QColor(42, 42, 45) : QColor(Qt::white); }
    QColor ink() const { return dark ? QColor(245, 245, 247) : QColor(29, 29, 31); }
    QColor secondary() const { return dark ? rgba(235, 235, 245, 0.6) : rgba(60, 60, 67, 0.62); }
    QColor hairline() const { return dark ? QColor(65, 65, 69) : QColor(227, 227, 228); }
    QColor tint() const { return rgba(120, 120, 128, dark ? 0.24 : 0.12); }
    QColor innerRim() const { return rgba(255, 255, 255, dark ? 0.14 : 0.55); }
    QColor outerRim() const { return rgba(0, 0, 0, dark ? 0.45 : 0.08); }
    QColor largeShadow() const { return rgba(0, 0, 0, dark ? 0.5 : 0.28); }
    QColor smallShadow() const { return rgba(0, 0, 0, dark ? 0 : 0.12); }
    static QColor callRed() { return QColor(255, 59, 48); }
    static QColor mutedOrange() { return QColor(255, 159, 10); }
    // The hang-up symbol on the red disc.
    static QColor onRed() { return QColor(Qt::white); }
    // The transcript's bubbles.
    QColor agentBubble() const { return tint(); }
    QColor personFirst() const { return dark ? QColor(31, 80, 135) : QColor(37, 90, 147); }
    QColor personSecond() const { return dark ? QColor(40, 92, 147) : QColor(46, 103, 159); }
    static QColor onPerson() { return QColor(Qt::white); }


    static QColor rgba(int r, int g, int b, double opacity)
    {
        QColor colour(r, g, b);
        colour.setAlphaF(float(opacity));
        return colour;
    }
};

} // namespace pelmar
