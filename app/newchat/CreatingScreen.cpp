#include "app/newchat/CreatingScreen.h"

#include "app/newchat/private/RecipientMenu.h"
#include "app/ui/Spinner.h"
#include "app/ui/Theme.h"

#include <QPainter>

namespace pelmar {

CreatingScreen::CreatingScreen(Theme& theme, QWidget* parent) : QWidget(parent), m_theme(theme)
{
    setObjectName(QStringLiteral("creatingScreen"));
    setAccessibleName(tr("Creating"));
    m_spinner = new Spinner(this);
    followLook(theme, this, [this](const Look& look) {
        m_spinner->setColour(look.ink(0.6));
        update();
    });
}

void CreatingScreen::resizeEvent(QResizeEvent*)
{
    const int side = m_theme.look().px(24);
    m_spinner->setGeometry((width() - side) / 2, (height() - side) / 2, side, side);
}

void CreatingScreen::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), NewChatColours::page(m_theme.look()));
}

} // namespace pelmar

#include "moc_CreatingScreen.cpp"
