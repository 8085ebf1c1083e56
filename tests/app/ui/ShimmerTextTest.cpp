#include "app/ui/ShimmerText.h"

#include "app/ui/Theme.h"
#include "core/base/Clock.h"

#include "app/AppHarness.h"

#include <QImage>
#include <QLinearGradient>
#include <QPainter>

#include <algorithm>
#include <cstdlib>
#include <optional>

#include <gtest/gtest.h>

namespace ShimmerTextTests {

using namespace pelmar;

// Between sweeps the band is beyond the letters, so the words are drawn
// as they were and no frame is asked for until it comes back; while it
// crosses them every frame moves it.
TEST(ShimmerText, FramesComeOnlyWhileTheBandCrossesTheLetters)
{
    test::AppHarness h;
    VirtualTime time;
    ShimmerText words(h.context->theme(), time, QStringLiteral("Thinking"));
    words.resize(words.sizeHint());
    const QDateTime cycleStart = QDateTime(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC).addSecs(2200 * 1000);
    const auto at = [&](double fraction) {
        time.setNow(cycleStart.addMSecs(qint64(fraction * 2200)));
        return words.grab().toImage();
    };
    const QImage plain = at(0);
    struct Case {
        double fraction;
        bool banded;
    };
    for (const Case& c : {Case{0.1, false}, Case{0.33, false}, Case{0.42, true}, Case{0.5, true},
                          Case{0.6, true}, Case{0.67, false}, Case{0.95, false}}) {
        EXPECT_EQ(at(c.fraction) != plain, c.banded) << c.fraction;
        const double seconds = ShimmerText::referenceSeconds(time);
        const int wait = ShimmerText::msUntilNextFrame(seconds);
        if (c.banded) {
            EXPECT_EQ(wait, 16) << c.fraction;
        } else {
            EXPECT_GT(wait, 16) << c.fraction;
            // However long it sleeps, the band hasn't touched the letters yet.
            EXPECT_EQ(at(c.fraction + (wait - 1) / 2200.0), plain) << c.fraction << " woke late";
        }
    }
}

// The letters' shape is kept between frames: new words or a new font
// mid-sweep draw the band in the new letters, as a line made with them does.
TEST(ShimmerText, NewWordsOrANewFontMidSweepDrawTheBandInTheNewLetters)
{
    test::AppHarness h;
    VirtualTime time;
    time.setNow(QDateTime(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC).addMSecs(2200 * 1000 + 1100));
    QFont bold = h.context->theme().look().font(17);
    bold.setWeight(QFont::Bold);
    const struct {
        const char* what;
        QString words;
        std::optional<QFont> font;
    } cases[] = {{"new words", QStringLiteral("Reading a page"), std::nullopt},
                 {"a new font", QStringLiteral("Thinking"), bold}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ShimmerText line(h.context->theme(), time, QStringLiteral("Thinking"));
        line.resize(200, 30);
        const QImage before = line.grab().toImage();
        line.setWords(c.words);
        if (c.font)
            line.setWordsFont(*c.font);
        ShimmerText fresh(h.context->theme(), time, c.words);
        if (c.font)
            fresh.setWordsFont(*c.font);
        fresh.resize(200, 30);
        const QImage after = line.grab().toImage();
        EXPECT_NE(after, before);
        EXPECT_EQ(after, fresh.grab().toImage());
    }
}

// The band is the gradient seen through the letters: mid-sweep the line
// looks as the faint words with the gradient masked by their shapes laid
// over them, to within a step of each channel.
TEST(ShimmerText, TheBandIsTheGradientSeenThroughTheLetters)
{
    test::AppHarness h;
    VirtualTime time;
    time.setNow(QDateTime(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC).addMSecs(2200 * 1000 + 1100));
    const Look& look = h.context->theme().look();
    ShimmerText line(h.context->theme(), time, QStringLiteral("Reading a page"));
    line.setWordsFont(look.font(17));
    line.resize(line.sizeHint());
    line.setAttribute(Qt::WA_TranslucentBackground);
    QImage drawn(line.size(), QImage::Format_ARGB32_Premultiplied);
    drawn.fill(Qt::transparent);
    line.render(&drawn, QPoint(), QRegion(), QWidget::DrawChildren);

    QImage expected(line.size(), QImage::Format_ARGB32_Premultiplied);
    expected.fill(Qt::transparent);
    QImage band = expected;
    {
        QPainter mask(&band);
        mask.setFont(look.font(17));
        mask.setPen(Qt::white);
        mask.drawText(QRect(QPoint(), line.size()), Qt::AlignCenter, line.words());
        mask.setCompositionMode(QPainter::CompositionMode_SourceIn);
        const double w = line.width();
        const double x0 = (1 - 3 * ShimmerText::phase(ShimmerText::referenceSeconds(time))) * w;
        QLinearGradient gradient(QPointF(x0, 0), QPointF(x0 + 2 * w, 0));
        gradient.setColorAt(0, look.ink(0));
        gradient.setColorAt(0.25, look.ink(0));
        gradient.setColorAt(0.6, look.ink(1));
        gradient.setColorAt(0.75, look.ink(0));
        gradient.setColorAt(1, look.ink(0));
        mask.fillRect(QRect(QPoint(), line.size()), gradient);
    }
    {
        QPainter over(&expected);
        over.setFont(look.font(17));
        over.setPen(look.ink(0.4));
        over.drawText(QRect(QPoint(), line.size()), Qt::AlignCenter, line.words());
        over.drawImage(0, 0, band);
    }
    ASSERT_NE(band, QImage(line.size(), QImage::Format_ARGB32_Premultiplied)) << "no band over the letters";
    int worst = 0;
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x) {
            const QRgb a = drawn.pixel(x, y);
            const QRgb b = expected.pixel(x, y);
            worst = std::max({worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                              std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))});
        }
    EXPECT_LE(worst, 2);
    int bright = 0;
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x)
            bright = std::max(bright, qAlpha(drawn.pixel(x, y)));
    EXPECT_GT(bright, 0.6 * 255) << "the band is not brighter than the faint words";
}

} // namespace ShimmerTextTests
