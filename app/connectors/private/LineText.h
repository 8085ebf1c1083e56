#pragma once

#include <QColor>
#include <QFont>
#include <QWidget>

#include <functional>

namespace pelmar {

class Theme;
struct Look;

// One line of plain text in the connectors window, cut where it does not fit
// (at its end, or in its middle for addresses and values) or never cut, in a
// role colour chosen from the look each time it paints. Clicks pass through
// to the row or button under it.
class LineText : public QWidget {
    Q_OBJECT

public:
    using Colour = std::function<QColor(const Look&)>;

    LineText(Theme& theme, qreal points, QFont::Weight weight = QFont::Normal, QWidget* parent = nullptr);

    void setText(const QString& text);
    const QString& text() const { return m_text; }
    void setColour(Colour colour);
    // Qt::ElideNone keeps the whole text and its width.
    void setElide(Qt::TextElideMode mode);
    void setOpacity(double opacity);
    // The whole text as tooltip while it is cut.
    void setTipWhenCut(bool tip) { m_tipWhenCut = tip; }
    // Wraps onto as many lines as it needs at its width.
    void setWraps(bool wraps);
    void setLineSpacing(qreal points);
    void setAlignment(Qt::Alignment alignment);
    QColor colour() const;
    bool isCut() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return m_wraps; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    QFont font() const;

    Theme& m_theme;
    QString m_text;
    qreal m_points;
    QFont::Weight m_weight;
    Colour m_colour;
    Qt::TextElideMode m_elide = Qt::ElideRight;
    double m_opacity = 1.0;
    bool m_tipWhenCut = false;
    bool m_wraps = false;
    qreal m_lineSpacing = 0;
    Qt::Alignment m_alignment = Qt::AlignLeft | Qt::AlignVCenter;
};

} // namespace pelmar
