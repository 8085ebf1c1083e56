#pragma once

#include <QByteArray>
#include <QImage>

#include <optional>

#include <qcorotask.h>

namespace pelmar {

// An SVG logo as a browser shows it: the SVG as the picture of a 96 px
// square page (fitted, transparent around it) in an off-screen web view,
// photographed once it has loaded. For the logos QtSvg can't draw. One
// photograph at a time; none without the web module, or when the page
// doesn't load within a few seconds.
namespace LogoPhotograph {

static constexpr int side = 96;

QCoro::Task<std::optional<QImage>> take(QByteArray svg);
// The page the photograph is taken of.
QByteArray page(const QByteArray& svg);

} // namespace LogoPhotograph

} // namespace pelmar
