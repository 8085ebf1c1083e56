#pragma once

#include "app/ui/PlainLine.h"

#include <QFont>
#include <QWidget>

class QTimer;

namespace pelmar {

class Clock;
class FrameTicks;
class Theme;

// A line of words drawn faint with a bright band sweeping across its
// letters every 2.2 seconds, for as long as it is shown; between sweeps
// nothing is drawn again. Every shimmering
// line moves in step, whenever it appeared: the band's place comes from the
// wall clock.
class ShimmerText : public QWidget {
    Q_OBJECT

public:
    ShimmerText(Theme& theme, const Clock& clock, QString words, QWidget* parent = nullptr);

    const QString& words() const { return m_words; }
    void setWords(const QString& words);
    // The caller's styling of the words (size, weight, tracking).
    void setWordsFont(const QFont& font);
    // How much of the line shows, for a parent that fades it in or out.
    void setOpacity(double opacity);

    // The band's place in its cycle at a time, 0 to 1 (eased).
    static double phase(double secondsSinceReference);
    // Seconds since 1 January 2001 UTC, the band's clock.
    static double referenceSeconds(const Clock& clock);
    // When the next frame is due: a frame's time while the band crosses
    // the letters, and otherwise the wait until it comes to them again.
    static int msUntilNextFrame(double secondsSinceReference);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    // Frames while the band crosses the letters, else a wait for its
    // next crossing.
    void scheduleFrames();

    Theme& m_theme;
    const Clock& m_clock;
    QString m_words;
    QFont m_font;
    double m_opacity = 1;
    FrameTicks* m_frames = nullptr;
    QTimer* m_wait = nullptr;
    // The words' layout, drawn faint and again in the band.
    PlainLine m_faint;
};

} // namespace pelmar
