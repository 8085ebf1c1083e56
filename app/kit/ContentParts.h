#pragma once

#include "app/ui/Look.h"

#include <QAbstractButton>
#include <QWidget>

namespace pelmar {

// A one-line text that is a button (a title that opens something, "PR #42"):
// plain text, cut at the tail or in the middle, the pointing hand while it
// is enabled. Its whole box takes clicks.
class CardTextButton : public QAbstractButton {
    Q_OBJECT

public:
    explicit CardTextButton(QWidget* parent = nullptr);
    void set(const QString& text, const QFont& font, const QColor& colour, Qt::TextElideMode elide = Qt::ElideRight);
    // Takes its text's width (when false, whatever the layout gives it).
    void setHugsText(bool hugs);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QFont m_font;
    QColor m_colour;
    Qt::TextElideMode m_elide = Qt::ElideRight;
    bool m_hugs = false;
};

// A symbol in a fixed square frame (`side` points), drawn `points` high.
class CardSymbol : public QWidget {
    Q_OBJECT

public:
    explicit CardSymbol(QWidget* parent = nullptr);
    void set(const QString& symbol, qreal points, qreal side, const QColor& colour, const Look& look);
    const QString& symbol() const { return m_symbol; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_symbol;
    qreal m_points = 10;
    qreal m_side = 12;
    QColor m_colour;
    Look m_look;
};

} // namespace pelmar
