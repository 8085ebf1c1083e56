#pragma once

#include "app/ui/Look.h"

#include <QAbstractButton>

#include <functional>

namespace pelmar {

// A card's action button, 32 pt high with 12 pt at either side of its
// one-line 14 pt title. Prominent: the accent fill and white text; plain:
// the look's wash, the ink, and a 1 pt ink line at 0.15 inside its edge.
// Its whole rounded rectangle takes clicks; the hand shows while it is
// enabled; it never stretches and never cuts its title. The action runs
// on `clicked`.
class CardButton : public QAbstractButton {
    Q_OBJECT

public:
    CardButton(QString title, bool prominent, QWidget* parent = nullptr, std::function<void()> action = {});

    void setTitle(const QString& title);
    bool isProminent() const { return m_prominent; }
    void setProminent(bool prominent);
    const Look& look() const { return m_look; }
    void setLook(const Look& look);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Look m_look;
    bool m_prominent = false;
};

} // namespace pelmar
