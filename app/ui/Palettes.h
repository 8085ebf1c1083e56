#pragma once

#include <QColor>

namespace pelmar {

// Fixed palettes that are data rather than the theme: they read the same in
// both colour schemes, so they live here as named tables instead of on `Look`.

// The code viewer's syntax colours (one dark-editor palette over the code
// block's own ground) and the washes behind a diff's added and removed lines.
namespace CodePalette {
inline QColor keyword() { return QColor(198, 120, 221); }
inline QColor string() { return QColor(152, 195, 121); }
inline QColor number() { return QColor(209, 154, 102); }
inline QColor title() { return QColor(97, 175, 239); }
inline QColor attribute() { return QColor(229, 192, 123); }
inline QColor symbol() { return QColor(86, 182, 194); }
inline QColor deletion() { return QColor(224, 108, 117); }
inline QColor removedLine() { return QColor(252, 107, 131, qRound(0.12 * 255)); }
inline QColor addedLine() { return QColor(63, 162, 102, qRound(0.14 * 255)); }
} // namespace CodePalette

// The picture, film and diagram viewers sit on a near-black backdrop in
// both schemes; their chrome is white at fixed strengths over it.
namespace ViewerPalette {
inline QColor backdrop() { return QColor(0, 0, 0, qRound(0.92 * 255)); }
// A round button's disc and the symbols of round and bare buttons.
inline QColor buttonDisc() { return QColor(255, 255, 255, qRound(0.14 * 255)); }
inline QColor buttonSymbol(bool round) { return QColor(255, 255, 255, qRound((round ? 0.92 : 0.85) * 255)); }
// The strip of thumbnails: a tile's ground, its placeholder symbol and the
// ring around the one shown.
inline QColor thumbFill() { return QColor(255, 255, 255, qRound(0.08 * 255)); }
inline QColor thumbSymbol() { return QColor(255, 255, 255, qRound(0.6 * 255)); }
inline QColor thumbChosen() { return QColor(255, 255, 255, qRound(0.95 * 255)); }
// The pill that says a picture can't be shown, and the caption under one.
inline QColor noteFill() { return QColor(255, 255, 255, qRound(0.08 * 255)); }
inline QColor noteText() { return QColor(255, 255, 255, qRound(0.78 * 255)); }
inline QColor caption() { return QColor(255, 255, 255, qRound(0.72 * 255)); }
// One ring of the soft shadow under a shown picture (black at 0.55 in all).
inline QColor shadowRing(int steps) { return QColor(0, 0, 0, qRound(0.55 * 255 / steps)); }
// The zoom-out cursor's glass, white in a dark halo that keeps it readable
// on light pictures.
inline QColor cursorGlass() { return QColor(255, 255, 255); }
inline QColor cursorHalo() { return QColor(0, 0, 0, 160); }

// The diagram viewer's zoom bar and its close button's disc.
inline QColor zoomBar() { return QColor(0, 0, 0, qRound(0.5 * 255)); }
inline QColor closeDisc() { return QColor(0, 0, 0, qRound(0.4 * 255)); }
// The ground of a film before and between its frames.
inline QColor filmGround() { return QColor(0, 0, 0); }


} // namespace ViewerPalette

// A cloud computer's screen and the chrome drawn over it: dark in both
// schemes, so its tiles, banners and pointer keep one set of colours.
namespace ComputerPalette {
// A tile or a capsule on the dark cover (helpers, retry), faint warm white.
inline QColor coverTile(double opacity) { return QColor::fromRgbF(247 / 255.0, 234 / 255.0, 234 / 255.0, opacity); }
// The failure line under the placeholder when it lies on the cover.
inline QColor coverFailure() { return QColor(255, 138, 128); }
// The hand-off banner's amber wash and its text.
inline QColor handoffFill() { return QColor::fromRgbF(249 / 255.0, 133 / 255.0, 0, 0.129); }
inline QColor handoffText() { return QColor(255, 189, 59); }
// The bar over the top of a full-screen computer, and its symbols.
inline QColor topBar() { return QColor::fromRgbF(0, 0, 0, 0.549); }
inline QColor topBarSymbol(double opacity) { return QColor::fromRgbF(1, 1, 1, opacity); }
// The agent's pointer: a black arrow with a thin white rim over a soft shadow.
inline QColor pointerShadow() { return QColor(0, 0, 0, 89); }
inline QColor pointerRim() { return QColor(255, 255, 255); }
inline QColor pointerArrow() { return QColor(0, 0, 0); }
} // namespace ComputerPalette

// The hues of the file-kind marks in search results and file lists.
namespace FileKindPalette {
inline QColor document() { return QColor(16, 132, 254); }
inline QColor data() { return QColor(0, 201, 114); }
inline QColor media() { return QColor(255, 103, 0); }
inline QColor pdf() { return QColor(255, 38, 60); }
inline QColor json() { return QColor(255, 152, 0); }
inline QColor audio() { return QColor(255, 48, 155); }
} // namespace FileKindPalette

// Brands' own colours where a trigger or a connector draws its mark.
namespace BrandPalette {
inline QColor pagerDuty() { return QColor(6, 172, 56); }
} // namespace BrandPalette

// A payment card's brand mark: the face of the plain brands and the
// lettering on the coloured ones, white in both schemes like the cards.
namespace PaymentPalette {
inline QColor face() { return QColor(255, 255, 255); }
inline QColor lettering() { return QColor(255, 255, 255); }
} // namespace PaymentPalette

// The picture behind a connector's example prompts: a dawn-coloured
// gradient with a blue and a peach glow, darkened in the dark scheme.
namespace HeroPalette {
inline QColor groundStart() { return QColor(196, 214, 246); }
inline QColor groundMiddle() { return QColor(226, 214, 240); }
inline QColor groundEnd() { return QColor(247, 222, 206); }
inline QColor coolGlow(int alpha) { return QColor(120, 170, 255, alpha); }
inline QColor warmGlow(int alpha) { return QColor(255, 170, 120, alpha); }
inline QColor darkVeil() { return QColor(0, 0, 0, int(255 * 0.35)); }
} // namespace HeroPalette

} // namespace pelmar
