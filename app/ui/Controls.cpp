#include "app/ui/Controls.h"

#include "app/ui/Icons.h"
#include "app/ui/Look.h"
#include "app/ui/Theme.h"

#include <QEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

namespace pelmar {

namespace {

// Keeps a widget's cursor in step with its enabled state.
class HandCursorFilter final : public QObject {
public:
    using QObject::QObject;

    static void apply(QWidget* widget)
    {
        if (widget->isEnabled())
            widget->setCursor(Qt::PointingHandCursor);
        else
            widget->unsetCursor();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::EnabledChange)
            apply(static_cast<QWidget*>(watched));
        return false;
    }
};

// Presses its button on a plain Return or Enter.
class ReturnPressFilter final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool plain = (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
        auto* button = static_cast<QAbstractButton*>(watched);
        if (!plain || key->isAutoRepeat() || !button->isEnabled()
            || (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter))
            return false;
        button->click();
        return true;
    }
};

} // namespace

void pressOnReturn(QAbstractButton* button)
{
    button->installEventFilter(new ReturnPressFilter(button));
}

void setHandCursor(QWidget* widget)
{
    HandCursorFilter::apply(widget);
    widget->installEventFilter(new HandCursorFilter(widget));
}

void paintGlassSurface(QPainter& painter, const QPainterPath& shape, const Look& look)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(shape, look.material());
    // A hairline edge keeps the surface apart from a backdrop of its own
    // colour.
    painter.setPen(QPen(look.ink(look.dark ? 0.10 : 0.08), 1.0));
    painter.drawPath(shape);
    painter.restore();
}

HandButton::HandButton(QWidget* parent) : QAbstractButton(parent)
{
    setHandCursor(this);
    setFocusPolicy(Qt::TabFocus);
}

QSize HandButton::sizeHint() const
{
    const QSize text = fontMetrics().size(Qt::TextSingleLine, this->text());
    return text.grownBy(QMargins(2, 2, 2, 2));
}

void HandButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
    painter.drawText(rect(), Qt::AlignCenter, text());
}

InfoTextButton::InfoTextButton(Theme& theme, QString text, qreal pointSize, int weight, QWidget* parent)
    : HandButton(parent), m_theme(theme)
{
    setText(std::move(text));
    setFocusPolicy(Qt::NoFocus);
    followLook(theme, this, [this, pointSize, weight](const Look& now) {
        setFont(now.font(pointSize, QFont::Weight(weight)));
        updateGeometry();
        update();
    });
}

void InfoTextButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(m_theme.look().info());
    painter.setFont(font());
    painter.drawText(rect(), Qt::AlignCenter, text());
}

GlassDiscButton::GlassDiscButton(Theme& theme, QString symbol, QString help, qreal size, bool tinted,
                                 QWidget* parent)
    : QAbstractButton(parent), m_theme(theme), m_symbol(std::move(symbol)), m_size(size), m_tinted(tinted)
{
    setToolTip(help);
    setAccessibleName(help);
    setHandCursor(this);
    setFocusPolicy(Qt::TabFocus);
    const int side = m_theme.look().px(m_size);
    setFixedSize(side, side);
    connect(&m_theme, &Theme::lookChanged, this, [this] {
        const int side = m_theme.look().px(m_size);
        setFixedSize(side, side);
        update();
    });
}

void GlassDiscButton::setSymbol(const QString& symbol)
{
    if (m_symbol == symbol)
        return;
    m_symbol = symbol;
    update();
}

void GlassDiscButton::setTinted(bool tinted)
{
    if (m_tinted == tinted)
        return;
    m_tinted = tinted;
    update();
}

QSize GlassDiscButton::sizeHint() const
{
    const int side = m_theme.look().px(m_size);
    return {side, side};
}

void GlassDiscButton::paintEvent(QPaintEvent*)
{
    const Look& look = m_theme.look();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath disc;
    disc.addEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    paintGlassSurface(painter, disc, look);
    const QColor ink = m_tinted ? look.toggleTint() : look.symbolInk();
    const qreal side = look.pt(symbolSize());
    const QRectF symbolRect(QRectF(rect()).center() - QPointF(side / 2, side / 2), QSizeF(side, side));
    painter.setOpacity(isEnabled() ? 1.0 : 0.4);
    Icons::paint(painter, symbolRect, m_symbol, ink);
}

} // namespace pelmar

#include "moc_Controls.cpp"
