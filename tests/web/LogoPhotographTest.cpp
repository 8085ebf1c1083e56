// An SVG logo QtSvg can't size, photographed in a real web view offscreen:
// the picture fills the 96 px square as a browser draws it.
#include "WebPages.h"

#include "app/kit/LogoPhotograph.h"

#include <gtest/gtest.h>

namespace LogoPhotographTests {

using namespace pelmar;
using namespace pelmar::webtest;

// Runs the photograph to its end on the event loop.
struct Photograph {
    std::optional<std::optional<QImage>> result;
    static QCoro::Task<> take(Photograph* into, QByteArray svg)
    {
        auto taking = LogoPhotograph::take(std::move(svg));
        into->result = co_await std::move(taking);
    }
};

TEST(LogoPhotograph, ALogoSizedOnlyInPercentIsPhotographedAsABrowserShowsIt)
{
    // No view box, and sizes only in percent: QtSvg can't size it.
    const QByteArray svg = R"(<svg xmlns="http://www.w3.org/2000/svg" width="100%" height="100%">)"
                           R"(<rect x="10" y="20" width="40" height="30" fill="#c80000"/></svg>)";
    Photograph photo;
    QCoro::Task<> taking = Photograph::take(&photo, svg);
    ASSERT_TRUE(waitFor([&] { return photo.result.has_value(); }, 30000)) << "the photograph never ended";
    ASSERT_TRUE(*photo.result) << "no photograph";
    const QImage& shot = **photo.result;
    EXPECT_EQ(shot.size(), QSize(LogoPhotograph::side, LogoPhotograph::side) * shot.devicePixelRatio());
    const QRect red = inkBounds(shot, [](QColor c) { return c.alpha() > 200 && c.red() > 150 && c.green() < 60; });
    ASSERT_TRUE(red.isValid()) << "the rectangle was never drawn";
    const qreal ratio = shot.devicePixelRatio();
    // At its own units (no view box to scale it by), wherever the
    // browser's default picture box puts it.
    EXPECT_NEAR(red.width() / ratio, 40, 2);
    EXPECT_NEAR(red.height() / ratio, 30, 2);
    EXPECT_LT(shot.pixelColor(shot.width() - 4, shot.height() - 4).alpha(), 20) << "around the logo stays clear " << qPrintable(shot.pixelColor(shot.width() - 4, shot.height() - 4).name(QColor::HexArgb)) << " format " << shot.format() << " " << qPrintable(shot.pixelColor(2, 2).name(QColor::HexArgb));
}

} // namespace LogoPhotographTests
