#pragma once

#include <QAbstractButton>
#include <QString>

class QPainter;
class QPainterPath;

namespace pelmar {

class Theme;
struct Look;

// The pointing hand over a control while it is enabled, the arrow while it
// is not; follows the widget's enabled state from then on.
void setHandCursor(QWidget* widget);

// Return and Enter press `button` while the keyboard is on it, as Space
// does: for a button that opens something (a menu, a panel), where the
// person who reached it by keys presses Return to go on. Not for a button
// whose Return belongs to the view around it (a default action).
void pressOnReturn(QAbstractButton* button);

// The translucent backing of panels, discs and bars (the regular
// material): `shape` filled with the look's material.
void paintGlassSurface(QPainter& painter, const QPainterPath& shape, const Look& look);

// A plain button with no bezel and no pressed look of its own, drawn by
// its owner (or showing its text in the look's ink), with the hand cursor.
class HandButton : public QAbstractButton {
    Q_OBJECT

public:
    explicit HandButton(QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A link-like text button in the look's information colour, out of the
// Tab order: "Try again", the browser strip's "Cancel".
class InfoTextButton final : public HandButton {
    Q_OBJECT

public:
    InfoTextButton(Theme& theme, QString text, qreal pointSize, int weight, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Theme& m_theme;
};

// The round symbol button of close, back and remove actions: a disc of
// glass with a symbol at 0.4 of its diameter, in the neutral ink or, when
// tinted, the toggle tint. "xmark" at 32 closes sheets, "chevron.left" at
// 32 goes back, "xmark" at 20 removes.
class GlassDiscButton : public QAbstractButton {
    Q_OBJECT

public:
    GlassDiscButton(Theme& theme, QString symbol, QString help, qreal size, bool tinted = false,
                    QWidget* parent = nullptr);

    const QString& symbol() const { return m_symbol; }
    void setSymbol(const QString& symbol);
    qreal diameter() const { return m_size; }
    // The symbol's side in points.
    qreal symbolSize() const { return m_size * 0.4; }
    bool isTinted() const { return m_tinted; }
    void setTinted(bool tinted);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Theme& m_theme;
    QString m_symbol;
    qreal m_size;
    bool m_tinted;
};

} // namespace pelmar
