#include "app/settings/SettingsGroup.h"

#include "app/ui/Theme.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace pelmar {

SettingsGroup::SettingsGroup(Theme& theme, QWidget* parent)
    : QFrame(parent), m_theme(theme), m_rows(new QVBoxLayout(this))
{
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(0);
    connect(&theme, &Theme::lookChanged, this, qOverload<>(&QWidget::update));
}

void SettingsGroup::addRow(QWidget* row)
{
    m_rows->addWidget(row);
}

void SettingsGroup::paintEvent(QPaintEvent*)
{
    const Look& look = m_theme.look();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath card;
    card.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), look.pt(12), look.pt(12));
    painter.fillPath(card, look.dark ? Look::grey(255, 0.05) : QColor(Qt::white));
    painter.setPen(QPen(look.ink(look.dark ? 0.08 : 0.07), 1));
    painter.drawPath(card);
}

SettingsPill::SettingsPill(Theme& theme, const QString& title, bool primary, QWidget* parent)
    : HandButton(parent), m_theme(theme), m_primary(primary)
{
    setText(title);
    setAccessibleName(title);
    followLook(theme, this, [this](const Look& look) {
        setFont(look.font(13));
        setFixedHeight(look.px(28));
        updateGeometry();
        update();
    });
}

QSize SettingsPill::sizeHint() const
{
    const Look& look = m_theme.look();
    return {fontMetrics().horizontalAdvance(text()) + look.px(28), look.px(28)};
}

void SettingsPill::paintEvent(QPaintEvent*)
{
    const Look& look = m_theme.look();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        painter.setOpacity(0.45);
    QPainterPath capsule;
    capsule.addRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
    painter.fillPath(capsule, m_primary ? look.ink() : Look::grey(119, look.dark ? 0.24 : 0.12));
    painter.setPen(m_primary ? look.ground() : look.ink());
    painter.drawText(rect(), Qt::AlignCenter, text());
}

} // namespace pelmar
