#include "app/kit/PlateGroup.h"

#include "app/ui/Capsule.h"
#include "app/ui/Controls.h"
#include "app/ui/Theme.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace pelmar {

namespace {

// The plate behind a group's rows.
class PlateGroupPlate final : public QWidget {
public:
    PlateGroupPlate(Theme& theme, QWidget* parent) : QWidget(parent), m_theme(theme) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        const Look& look = m_theme.look();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), look.pt(16), look.pt(16));
        painter.fillPath(shape, look.plateFill());
    }

private:
    Theme& m_theme;
};

} // namespace

void PlateDivider::paint(QPainter& painter, const QRect& row, const Look& look)
{
    const qreal inset = look.pt(18);
    painter.fillRect(QRectF(row.left() + inset, row.top(), row.width() - inset, std::max(1.0, look.pt(0.5))),
                     look.ink(look.dark ? 0.1 : 0.08));
}

PlateGroup::PlateGroup(Theme& theme, const std::optional<QString>& title, QWidget* parent)
    : QWidget(parent), m_theme(theme)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    m_title = new QLabel(this);
    m_title->setTextFormat(Qt::PlainText);
    m_plate = new PlateGroupPlate(theme, this);
    m_rows = new QVBoxLayout(m_plate);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(0);
    m_footer = new QLabel(this);
    m_footer->setTextFormat(Qt::PlainText);
    m_footer->setWordWrap(true);
    m_footer->hide();
    column->addWidget(m_title);
    column->addWidget(m_plate);
    column->addWidget(m_footer);
    setTitle(title);
    followLook(theme, this, [this, column](const Look& look) {
        column->setSpacing(look.px(8));
        m_title->setFont(look.font(13, QFont::Medium));
        setInk(m_title, look.ink(0.6));
        m_footer->setFont(look.font(12));
        setInk(m_footer, look.ink(0.6));
    });
}

void PlateGroup::addRow(QWidget* row)
{
    m_rows->addWidget(row);
}

void PlateGroup::setTitle(const std::optional<QString>& title)
{
    m_title->setText(title.value_or(QString()));
    m_title->setVisible(title.has_value());
}

void PlateGroup::setFooter(const std::optional<QString>& footer)
{
    m_footer->setText(footer.value_or(QString()));
    m_footer->setVisible(footer.has_value());
}

QString PlateGroup::title() const
{
    return m_title->isVisible() ? m_title->text() : QString();
}

PlateActionRow::PlateActionRow(Theme& theme, const QString& title, bool destructive, bool divided,
                                     QWidget* parent)
    : QAbstractButton(parent), m_theme(theme), m_destructive(destructive), m_divided(divided)
{
    setText(title);
    setAttribute(Qt::WA_Hover);
    setHandCursor(this);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    followLook(theme, this, [this](const Look&) {
        updateGeometry();
        update();
    });
}

void PlateActionRow::setDivided(bool divided)
{
    m_divided = divided;
    update();
}

QSize PlateActionRow::sizeHint() const
{
    const Look& look = m_theme.look();
    return {look.px(200), look.px(56)};
}

QSize PlateActionRow::minimumSizeHint() const
{
    return {0, m_theme.look().px(56)};
}

bool PlateActionRow::event(QEvent* event)
{
    if (event->type() == QEvent::HoverEnter || event->type() == QEvent::HoverLeave)
        update();
    return QAbstractButton::event(event);
}

void PlateActionRow::paintEvent(QPaintEvent*)
{
    const Look& look = m_theme.look();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (isEnabled() && underMouse())
        painter.fillRect(rect(), look.hoverFill());
    if (m_divided)
        PlateDivider::paint(painter, rect(), look);
    QColor colour = m_destructive ? look.danger() : look.info();
    if (!isEnabled())
        colour.setAlphaF(0.4);
    painter.setPen(colour);
    painter.setFont(look.font(13));
    const QRectF text = QRectF(rect()).adjusted(look.pt(18), 0, -look.pt(18), 0);
    painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                     painter.fontMetrics().elidedText(this->text(), Qt::ElideRight, int(text.width())));
}

PlatePill::PlatePill(Theme& theme, const QString& title, bool primary, QWidget* parent)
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

QSize PlatePill::sizeHint() const
{
    const Look& look = m_theme.look();
    return {fontMetrics().horizontalAdvance(text()) + look.px(28), look.px(28)};
}

void PlatePill::paintEvent(QPaintEvent*)
{
    const Look& look = m_theme.look();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        painter.setOpacity(0.45);
    QPainterPath capsule;
    Capsule::add(capsule, QRectF(rect()));
    painter.fillPath(capsule, m_primary ? look.ink() : look.plainCapsule());
    painter.setPen(m_primary ? look.ground() : look.ink());
    painter.drawText(rect(), Qt::AlignCenter, text());
}

} // namespace pelmar

#include "moc_PlateGroup.cpp"
