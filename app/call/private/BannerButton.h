#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QPainterPath>
#include <QString>

#include <functional>
#include <optional>

namespace pelmar {

// The three short lines of the Transcript button, in a square of side
// `rect.width()` (its height is not used).
namespace TranscriptGlyph {
QPainterPath path(const QRectF& rect);
}

// One button of the call card's control row: a glyph and a title side by
// side, 48 pt high, filling the width it is given, backed by the tint while
// hovered or switched on.
class BannerButton final : public QAbstractButton {
    Q_OBJECT

public:
    // A symbol's name, or the transcript lines when `lines`.
    struct Glyph {
        QString symbol;
        bool lines = false;
    };

    explicit BannerButton(QWidget* parent = nullptr);

    void setLook(QString title, std::optional<Glyph> glyph, QColor colour, QColor tint, bool on);
    const QString& title() const { return m_title; }
    const std::optional<Glyph>& glyph() const { return m_glyph; }
    const QColor& colour() const { return m_colour; }
    bool isOn() const { return m_on; }
    bool hovering() const { return m_hovering; }
    // The card's rounded outline in this button's coordinates: the tint
    // never spills past the card's corners.
    void setClip(std::function<QPainterPath()> clip) { m_clip = std::move(clip); }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QString m_title;
    std::optional<Glyph> m_glyph;
    QColor m_colour;
    QColor m_tint;
    bool m_on = false;
    bool m_hovering = false;
    std::function<QPainterPath()> m_clip;
};

} // namespace pelmar
