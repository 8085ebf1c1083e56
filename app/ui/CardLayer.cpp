#include "app/ui/CardLayer.h"

#include "app/ui/Look.h"
#include "app/ui/OutsideClickCatcher.h"
#include "app/ui/SheetRoom.h"
#include "app/ui/Theme.h"

#include <QMouseEvent>
#include <QPainter>

namespace pelmar {

QColor CardLayer::backdrop(const Look& look)
{
    return Look::grey(20, look.dark ? 0.698 : 0.5);
}

CardLayer::CardLayer(Theme& theme, QWidget* parent) : QWidget(parent), m_theme(theme)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(&theme, &Theme::lookChanged, this, qOverload<>(&QWidget::update));
}

void CardLayer::fitCard(QWidget* card, QSize)
{
    card->adjustSize();
}

void CardLayer::place()
{
    QWidget* shown = card();
    setAttribute(Qt::WA_TransparentForMouseEvents, !shown);
    if (m_outside && m_outside->floating() != shown)
        delete m_outside;
    if (shown && !m_outside) {
        m_outside = new OutsideClickCatcher(
            shown,
            [this, shown] {
                if (card() == shown)
                    backdropPressed();
            },
            true);
        m_outside->setBackdrop(this);
        m_outside->setButtons(Qt::AllButtons);
    }
    if (shown) {
        const Look& look = m_theme.look();
        fitCard(shown, QSize(width() - 2 * SheetRoom::margin(look), height() - look.px(64)));
        shown->move((width() - shown->width()) / 2, (height() - shown->height()) / 2);
    }
    update();
}

void CardLayer::resizeEvent(QResizeEvent*)
{
    place();
}

void CardLayer::setVisible(bool visible)
{
    m_allowed = visible;
    followCard();
}

void CardLayer::followCard()
{
    QWidget::setVisible(m_allowed && carded());
}

qreal CardLayer::dim() const
{
    return card() ? 1 : 0;
}

void CardLayer::paintEvent(QPaintEvent*)
{
    const qreal shown = dim();
    if (shown <= 0)
        return;
    QPainter painter(this);
    painter.setOpacity(shown);
    painter.fillRect(rect(), backdrop(m_theme.look()));
}

// The backdrop's presses go to the card's catcher; the layer only keeps
// them (and those of the pointer's other buttons) from the window below.
void CardLayer::mousePressEvent(QMouseEvent* event)
{
    event->accept();
}

} // namespace pelmar

#include "moc_CardLayer.cpp"
