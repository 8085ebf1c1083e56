#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

#include <optional>

namespace pelmar {

// An SVG logo as QtSvg is handed it. QtSvg opens whatever a document names:
// a style sheet's processing instruction, an <image> path (relative to the
// working folder when it isn't absolute, and "Data:..." is such a path), a
// device that never ends. A logo is therefore read token by token and written
// out again with only what draws it: elements, their attributes and text. No
// processing instruction (the XML declaration is none), no DOCTYPE, no entity;
// every reference ("href" with any prefix) but a link's points into the
// document ("#id", never an <image>'s) or is inline raster data as QtSvg
// decodes it ("data:image/png;base64," or "data:image/jpeg;base64,", in lower
// case, whose bytes are a PNG or JPEG picture). Comments are dropped.
//
// Every SVG that came from outside (a logo the service resolves or a site
// serves, anything a page hands over) reaches QtSvg through `draw` only;
// tools/check-layers refuses a QtSvg renderer, widget or SVG icon made
// anywhere else but in the files that draw the application's own pictures.
struct SvgLogo {
    // The rebuilt document; none when the logo holds anything refused or is
    // not well-formed XML.
    static std::optional<QByteArray> rebuilt(const QByteArray& svg);
    // Whether an <image>'s reference is inline PNG or JPEG pixels that QtSvg
    // decodes from the reference itself.
    static bool isInlineRaster(const QString& reference);
    // The logo drawn by QtSvg from its rebuilt document, stretched to `size`
    // pixels (when empty, the document's own size, or 64 by 64 when it gives
    // none), smoothed; none when `rebuilt` refuses it, QtSvg can't draw it or
    // the picture would take more than `maxPixels` pixels.
    static std::optional<QImage> draw(const QByteArray& svg, QSize size = {}, qint64 maxPixels = 24'000'000);
    // The document's own size as QtSvg reads it from the rebuilt document;
    // none when `rebuilt` refuses it, QtSvg can't read it or it gives none.
    static std::optional<QSize> ownSize(const QByteArray& svg);
};

} // namespace pelmar
