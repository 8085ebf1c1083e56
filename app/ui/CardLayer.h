#pragma once

#include <QColor>
#include <QPointer>
#include <QWidget>

namespace pelmar {

struct Look;
class OutsideClickCatcher;
class Theme;

// A window-wide layer that dims the window behind one card centred in it
// while the card is up. Then the backdrop takes every click, and a press on
// it (of any button) goes to `backdropPressed`; with no card up the layer
// paints nothing and lets every click through to the window.
class CardLayer : public QWidget {
    Q_OBJECT

public:
    // The dimming over the window behind a card.
    static QColor backdrop(const Look& look);

    // Once shown, shown only while it has a card to show: a window-wide
    // layer left shown, even drawing nothing, is painted with everything
    // under it and keeps what lies under it from scrolling by moving its
    // pixels.
    void setVisible(bool visible) override;

protected:
    CardLayer(Theme& theme, QWidget* parent);

    // The card up now, or none.
    virtual QWidget* card() const = 0;
    virtual void backdropPressed() = 0;
    // Sizes the card for the room the window leaves it (a small window
    // leaves less than a card's own width); its own size by default.
    virtual void fitCard(QWidget* card, QSize available);
    // How much of the dim shows, 0 to 1: all of it while a card is up by
    // default; a layer whose cards come and go fades it with them.
    virtual qreal dim() const;
    // Whether there is a card to show: the one up by default; a layer whose
    // cards leave with a motion shows while one leaves, too.
    virtual bool carded() const { return card() != nullptr; }
    // Shown or hidden again after what `carded` says changed.
    void followCard();

    // Takes clicks or not, centres the card and repaints: after the card
    // came, went or changed.
    void place();
    Theme& theme() const { return m_theme; }

    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    Theme& m_theme;
    bool m_allowed = false;
    // Hears the presses on the backdrop around the card up now.
    QPointer<OutsideClickCatcher> m_outside;
};

} // namespace pelmar
