#pragma once

#include "app/ui/Look.h"

#include <QWidget>

#include <optional>

class QPainter;

namespace pelmar {

// A small capsule that tells a card's state: a 6 pt dot and a one-line
// text, 20 pt high (22 when large, with 13 pt text). Without colours of
// its own it is the neutral pill: the dot in ink at 0.4, the text at 0.6,
// on the look's wash. It always takes its ideal size.
class StatusPill : public QWidget {
    Q_OBJECT

public:
    struct Colours {
        std::optional<QColor> dot;
        std::optional<QColor> ink;
        std::optional<QColor> wash;
        bool operator==(const Colours&) const = default;
    };

    explicit StatusPill(QWidget* parent = nullptr);

    // The text is shown as passed (callers pass translated words).
    void set(const QString& text, const Look& look, const Colours& colours = {}, bool large = false);
    const QString& text() const { return m_text; }
    bool isLarge() const { return m_large; }

    // The colours a pill paints with once its defaults are filled in.
    static QColor dotColour(const Look& look, const Colours& colours);
    static QColor inkColour(const Look& look, const Colours& colours);
    static QColor washColour(const Look& look, const Colours& colours);
    static QFont textFont(const Look& look, bool large);
    // The ideal size in pixels, and the pill painted with its top-left at
    // `at`, for views that paint pills themselves.
    static QSizeF measure(const QString& text, const Look& look, bool large);
    static void paint(QPainter& painter, const QPointF& at, const QString& text, const Look& look,
                      const Colours& colours = {}, bool large = false);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
    Look m_look;
    Colours m_colours;
    bool m_large = false;
};

} // namespace pelmar
