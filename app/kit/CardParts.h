#pragma once

#include "app/render/RowText.h"
#include "app/ui/Look.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QWidget>

#include <optional>

namespace pelmar {

// Plain text of a card (never read as markup): wrapped at a fixed line
// pitch (each line `pitch` pixels high, the extra split above and below),
// or one line cut at the tail or in the middle.
class CardText : public QWidget {
    Q_OBJECT

public:
    explicit CardText(QWidget* parent = nullptr);

    // `pitch` 0 keeps the font's own line height.
    void set(const QString& text, const QFont& font, const QColor& colour, qreal pitch = 0);
    void setOneLine(Qt::TextElideMode elide = Qt::ElideRight);
    // Lays the text out in the leading part of a fixed-height box.
    void setFixedLineHeight(qreal height);
    const QString& text() const { return m_text; }
    QColor colour() const { return m_colour; }

    bool hasHeightForWidth() const override { return !m_oneLine; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const RowText& laidOut(int width) const;

    QString m_text;
    QFont m_font;
    QColor m_colour;
    qreal m_pitch = 0;
    qreal m_boxHeight = 0;
    bool m_oneLine = false;
    Qt::TextElideMode m_elide = Qt::ElideRight;
    mutable RowText m_layout;
    mutable int m_layoutWidth = -1;
};

// A symbol button of a card (dismiss): the symbol at `points` in a square
// frame of `side` points whose rounded rectangle takes clicks.
class CardGlyphButton : public QAbstractButton {
    Q_OBJECT

public:
    CardGlyphButton(QString symbol, qreal points, qreal side, QWidget* parent = nullptr);
    void setLook(const Look& look);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_symbol;
    qreal m_points;
    qreal m_side;
    Look m_look;
};

// The filled, outlined field of the cards: (7, 7, 7) dark, (252, 252, 252)
// light, radius 8, a 1 pt ink line at 0.15 inside its edge.
void paintCardField(QPainter& painter, const QRectF& box, const Look& look);
QColor cardFieldFill(const Look& look);

// A single-line field on the cards' field background.
class CardLineEdit : public QLineEdit {
    Q_OBJECT

public:
    explicit CardLineEdit(QWidget* parent = nullptr);
    void setLook(const Look& look, const QString& placeholder);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Look m_look;
};

// The lock before a card's privacy note: "lock.fill" at 9 pt in a 12 pt
// frame, 3 pt down, so it sits on the note's first line.
class CardLock final : public QWidget {
public:
    explicit CardLock(QWidget* parent = nullptr);
    void setLook(const Look& look);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Look m_look;
};

// The card text's tracking: −0.15 pt unless given.
QFont cardFont(const Look& look, qreal points, QFont::Weight weight = QFont::Normal, qreal tracking = -0.15);

} // namespace pelmar
