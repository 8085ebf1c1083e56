#include "app/computer/private/DialogCard.h"

#include "app/ui/AccessibleRoles.h"
#include "app/ui/FocusRing.h"
#include "app/ui/Look.h"
#include "app/ui/Theme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QtMath>

#include <algorithm>

namespace pelmar {

namespace {

void dialogCardLabel(QLabel* label)
{
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
}

} // namespace

QColor DialogSurface::text(const Look& look, double opacity)
{
    return look.ink(opacity);
}

void DialogSurface::paint(QPainter& painter, const QRectF& rect, const Look& look)
{
    painter.setRenderHint(QPainter::Antialiasing);
    const double radius = look.pt(14);
    QPainterPath shape;
    shape.addRoundedRect(rect, radius, radius);
    painter.fillPath(shape, look.panelFill());
    if (!look.dark) {
        const double line = look.pt(1);
        painter.setPen(QPen(Look::grey(20, 0.15), line));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(rect.adjusted(line / 2, line / 2, -line / 2, -line / 2), radius - line / 2,
                                radius - line / 2);
    }
}

void DialogSurface::setLineHeight(QLabel* label, const Look& look, qreal lineHeight)
{
    const QFontMetricsF metrics(label->font());
    const double natural = metrics.ascent() + metrics.descent() + metrics.leading();
    const double extra = std::max(0.0, look.pt(lineHeight) - natural);
    const int half = qRound(extra / 2);
    label->setContentsMargins(0, half, 0, half);
}

// --- DialogButton ------------------------------------------------------------

DialogButton::DialogButton(Theme& theme, QString title, Style style, bool focused, bool disabled,
                           std::function<void()> action, QWidget* parent)
    : HandButton(parent), m_theme(theme), m_style(style), m_focused(focused), m_action(std::move(action))
{
    setText(title);
    setAccessibleName(title);
    setEnabled(!disabled);
    setFocusPolicy(Qt::NoFocus);
    // The focused one draws its own ring, keyboard or not.
    FocusRing::drawOwnRing(this);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::clicked, this, [this] {
        // The action may replace this button's dialog.
        const std::function<void()> action = m_action;
        if (action)
            action();
    });
}

void DialogButton::setFocused(bool focused)
{
    if (focused == m_focused)
        return;
    m_focused = focused;
    update();
}

void DialogButton::setStyle(Style style)
{
    if (style == m_style)
        return;
    m_style = style;
    update();
}

int DialogButton::ringMargin() const
{
    return qCeil(m_theme.look().pt(1.5));
}

QColor DialogButton::fill() const
{
    const Look& look = m_theme.look();
    const bool hot = m_hovering && isEnabled();
    switch (m_style) {
    case Style::neutral:
        return hot ? look.washHover() : look.rowHighlight();
    case Style::primary:
        return look.solidFill(hot);
    case Style::redSecondary:
        return hot ? look.statusWashHover(look.statusRed) : look.statusWash(look.statusRed);
    case Style::destructive:
        return look.statusRed;
    }
    return {};
}

QColor DialogButton::textColour() const
{
    const Look& look = m_theme.look();
    switch (m_style) {
    case Style::neutral:
        return DialogSurface::text(look);
    case Style::primary:
        return look.onSolid();
    case Style::redSecondary:
        return look.danger();
    case Style::destructive:
        return Look::grey(252);
    }
    return {};
}

QSize DialogButton::sizeHint() const
{
    const Look& look = m_theme.look();
    const QFontMetrics metrics(look.font(14));
    const int ring = ringMargin();
    return {metrics.horizontalAdvance(text()) + look.px(20) + 2 * ring, look.px(32) + 2 * ring};
}

void DialogButton::enterEvent(QEnterEvent*)
{
    m_hovering = true;
    update();
}

void DialogButton::leaveEvent(QEvent*)
{
    m_hovering = false;
    update();
}

void DialogButton::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::EnabledChange)
        update();
    HandButton::changeEvent(event);
}

void DialogButton::paintEvent(QPaintEvent*)
{
    const Look& look = m_theme.look();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(isEnabled() ? 1.0 : 0.5);
    const double ring = look.pt(1.5);
    const QRectF button = QRectF(rect()).adjusted(ring, ring, -ring, -ring);
    const double radius = look.pt(8);
    QPainterPath shape;
    shape.addRoundedRect(button, radius, radius);
    painter.fillPath(shape, fill());
    const double edge = look.pt(0.5);
    painter.setPen(QPen(DialogSurface::text(look, 0.15), edge));
    painter.drawRoundedRect(button.adjusted(edge / 2, edge / 2, -edge / 2, -edge / 2), radius, radius);
    if (m_focused) {
        const double width = look.pt(2);
        const QRectF outer = QRectF(rect()).adjusted(width / 2, width / 2, -width / 2, -width / 2);
        painter.setPen(QPen(DialogSurface::text(look, 0.4), width));
        painter.drawRoundedRect(outer, look.pt(9), look.pt(9));
    }
    painter.setPen(textColour());
    painter.setFont(look.font(14));
    painter.drawText(button, Qt::AlignCenter, text());
}

// --- SimpleDialog ------------------------------------------------------------

SimpleDialog::SimpleDialog(Theme& theme, qreal width, QWidget* parent)
    : QWidget(parent), m_theme(theme), m_width(width)
{
    setObjectName(QStringLiteral("simpleDialog"));
    setAccessibleDescription(tr("Dialog"));
    m_title = new QLabel(this);
    AccessibleRoles::markHeading(m_title);
    m_title->setObjectName(QStringLiteral("dialogTitle"));
    m_message = new QLabel(this);
    m_message->setObjectName(QStringLiteral("dialogMessage"));
    m_refusal = new QLabel(this);
    m_refusal->setObjectName(QStringLiteral("dialogRefusal"));
    for (QLabel* label : {m_title, m_message, m_refusal})
        dialogCardLabel(label);
    m_refusal->hide();

    auto* column = new QVBoxLayout(this);
    column->setSpacing(0);
    column->setSizeConstraint(QLayout::SetFixedSize);
    m_text = new QVBoxLayout;
    m_text->addWidget(m_title);
    m_text->addWidget(m_message);
    m_text->addWidget(m_refusal);
    column->addLayout(m_text);
    m_row = new QHBoxLayout;
    m_row->addStretch(1);
    column->addLayout(m_row);
    connect(&theme, &Theme::lookChanged, this, &SimpleDialog::restyle);
    restyle();
}

void SimpleDialog::restyle()
{
    const Look& look = m_theme.look();
    const int width = look.px(m_width);
    setFixedWidth(width);
    m_text->setContentsMargins(look.px(16), look.px(12), look.px(16), look.px(12));
    m_text->setSpacing(look.px(4));
    QFont title = look.font(14, QFont::DemiBold);
    title.setLetterSpacing(QFont::AbsoluteSpacing, -0.15 * look.scale);
    m_title->setFont(title);
    setInk(m_title, DialogSurface::text(look));
    m_message->setFont(look.font(14));
    setInk(m_message, DialogSurface::text(look, 0.4));
    m_refusal->setFont(look.font(13));
    setInk(m_refusal, look.danger());
    DialogSurface::setLineHeight(m_title, look, 22);
    DialogSurface::setLineHeight(m_message, look, 22);
    m_refusal->setContentsMargins(0, look.px(4), 0, 0);
    const int textWidth = width - look.px(32);
    for (QLabel* label : {m_title, m_message, m_refusal})
        label->setFixedWidth(textWidth);
    // The ring's room comes off the row's padding and spacing.
    const int ring = qCeil(look.pt(1.5));
    m_row->setContentsMargins(look.px(16) - ring, look.px(12) - ring, look.px(12) - ring, look.px(12) - ring);
    m_row->setSpacing(std::max(0, look.px(8) - 2 * ring));
    update();
}

void SimpleDialog::setContent(const QString& title, const QString& message, const std::optional<QString>& refusal,
                              const QList<DialogButtonSpec>& buttons)
{
    m_title->setText(title);
    setAccessibleName(title);
    AccessibleRoles::markDialog(this, true);
    m_message->setText(message);
    m_refusal->setText(refusal.value_or(QString()));
    m_refusal->setVisible(refusal.has_value());
    if (m_buttons.size() != buttons.size()) {
        for (DialogButton* button : std::as_const(m_buttons)) {
            m_row->removeWidget(button);
            button->hide();
            button->deleteLater();
        }
        m_buttons.clear();
        for (const DialogButtonSpec& spec : buttons) {
            auto* button = new DialogButton(m_theme, spec.title, spec.style, spec.focused, spec.disabled, spec.action,
                                            this);
            m_row->addWidget(button);
            m_buttons.append(button);
        }
    } else {
        for (qsizetype i = 0; i < buttons.size(); ++i) {
            DialogButton* button = m_buttons[i];
            const DialogButtonSpec& spec = buttons[i];
            button->setText(spec.title);
            button->setAccessibleName(spec.title);
            button->setStyle(spec.style);
            button->setFocused(spec.focused);
            button->setEnabled(!spec.disabled);
            button->setAction(spec.action);
            button->updateGeometry();
        }
    }
    adjustSize();
}

QString SimpleDialog::title() const
{
    return m_title->text();
}

QString SimpleDialog::message() const
{
    return m_message->text();
}

QString SimpleDialog::refusal() const
{
    return m_refusal->isVisibleTo(this) ? m_refusal->text() : QString();
}

DialogButton* SimpleDialog::button(const QString& title) const
{
    for (DialogButton* button : m_buttons)
        if (button->text() == title)
            return button;
    return nullptr;
}

void SimpleDialog::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    DialogSurface::paint(painter, rect(), m_theme.look());
}

} // namespace pelmar

#include "private/moc_DialogCard.cpp"
