// The settings controls: the action row, the pill, the menu and its face,
// the symbol picker and the account face.

#include "app/kit/SettingsBlocks.h"

#include "app/state/Pictures.h"
#include "app/ui/AccessibleList.h"
#include "app/ui/Capsule.h"
#include "app/ui/Controls.h"
#include "app/ui/FocusReturn.h"
#include "app/ui/Icons.h"
#include "app/ui/Look.h"
#include "app/ui/MenuBlocks.h"
#include "app/ui/Spinner.h"
#include "app/ui/Theme.h"
#include "core/store/ServiceLink.h"

#include <QAccessible>
#include <QActionGroup>
#include <QEnterEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace pelmar {

// ---- Action row -------------------------------------------------------------

SettingsActionRow::SettingsActionRow(Theme& theme, QString title, QWidget* parent)
    : QAbstractButton(parent), m_theme(theme), m_title(std::move(title))
{
    setText(m_title);
    setAccessibleName(m_title);
    // Reached by Tab like any button; a click leaves the keyboard where it
    // was. Return presses it as Space does: it acts, or asks first.
    setFocusPolicy(Qt::TabFocus);
    pressOnReturn(this);
    setHandCursor(this);
    m_spinner = new Spinner(this);
    m_spinner->hide();
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    followLook(theme, this, [this](const Look&) {
        updateGeometry();
        follow();
    });
}

QSize SettingsActionRow::sizeHint() const
{
    const Look& look = m_theme.look();
    const QFontMetrics metrics(SettingsFont::body(look));
    const int height = std::max(look.px(56), metrics.height() + look.px(28));
    return {metrics.horizontalAdvance(m_title) + look.px(36 + 8 + 16), height};
}

QSize SettingsActionRow::minimumSizeHint() const
{
    return {0, sizeHint().height()};
}

void SettingsActionRow::setTitle(const QString& title)
{
    m_title = title;
    setText(title);
    setAccessibleName(title);
    updateGeometry();
    update();
}

void SettingsActionRow::setDestructive(bool destructive)
{
    m_destructive = destructive;
    FocusReturn::markNeverReturn(this, destructive);
    update();
}

void SettingsActionRow::setDivided(bool divided)
{
    m_divided = divided;
    update();
}

void SettingsActionRow::setBusy(bool busy)
{
    m_busy = busy;
    follow();
}

void SettingsActionRow::setDisabled(bool disabled)
{
    m_disabled = disabled;
    follow();
}

void SettingsActionRow::follow()
{
    const Look& look = m_theme.look();
    const int side = look.px(16);
    m_spinner->setGeometry(width() - look.px(18) - side, (height() - side) / 2, side, side);
    m_spinner->setColour(SettingsColours::text(look, 0.6));
    m_spinner->setVisible(m_busy);
    // No press while busy or disabled, by the pointer, the keys or a reader
    // (the pointing hand goes with it).
    setEnabled(!m_busy && !m_disabled);
    update();
}

QColor SettingsActionRow::titleColour() const
{
    const Look& look = m_theme.look();
    const QColor colour = m_destructive ? look.danger() : look.action();
    return m_disabled ? Look::withAlpha(colour, 0.4) : colour;
}

void SettingsActionRow::paintEvent(QPaintEvent*)
{
    const Look& look = m_theme.look();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (showsHoverFill()) {
        if (const SettingsCard* card = SettingsCard::of(this))
            painter.setClipPath(card->shapeIn(this));
        painter.fillRect(rect(), SettingsColours::hoverFill(look));
        painter.setClipping(false);
    }
    if (m_divided)
        SettingsDivider::paint(painter, rect(), look);
    painter.setFont(SettingsFont::body(look));
    painter.setPen(titleColour());
    const QRect text = rect().adjusted(look.px(18), 0, -look.px(18 + 8 + (m_busy ? 16 : 0)), 0);
    painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     painter.fontMetrics().elidedText(m_title, Qt::ElideRight, text.width()));
}

void SettingsActionRow::enterEvent(QEnterEvent* event)
{
    m_hovering = true;
    update();
    QAbstractButton::enterEvent(event);
}

void SettingsActionRow::leaveEvent(QEvent* event)
{
    m_hovering = false;
    update();
    QAbstractButton::leaveEvent(event);
}

// ---- Pill -------------------------------------------------------------------

SettingsPill::SettingsPill(Theme& theme, QString title, QWidget* parent) : QAbstractButton(parent), m_theme(theme)
{
    setText(std::move(title));
    setHandCursor(this);
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::TabFocus);
    connect(&theme, &Theme::lookChanged, this, [this] {
        updateGeometry();
        update();
    });
}

QColor SettingsPill::titleColour() const
{
    const Look& look = m_theme.look();
    if (!isEnabled())
        return SettingsColours::text(look, 0.4);
    return Look::withAlpha(look.action(), underMouse() ? 0.8 : 1.0);
}

QSize SettingsPill::sizeHint() const
{
    const QFontMetrics metrics(SettingsFont::body(m_theme.look()));
    return {metrics.horizontalAdvance(text()) + 2, metrics.height()};
}

void SettingsPill::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setFont(SettingsFont::body(m_theme.look()));
    painter.setPen(titleColour());
    painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, text());
}

// ---- Menu -------------------------------------------------------------------

SettingsMenuLabel::SettingsMenuLabel(Theme& theme, QString text, QWidget* parent)
    : QWidget(parent), m_theme(theme), m_text(std::move(text))
{
    connect(&theme, &Theme::lookChanged, this, [this] {
        updateGeometry();
        update();
    });
}

void SettingsMenuLabel::setText(const QString& text)
{
    if (m_text == text)
        return;
    m_text = text;
    updateGeometry();
    update();
}

QSize SettingsMenuLabel::measure(const Look& look, const QString& text)
{
    const QFontMetrics metrics(SettingsFont::body(look));
    return {metrics.horizontalAdvance(text) + look.px(6 + 9) + 1, metrics.height()};
}

QSize SettingsMenuLabel::sizeHint() const
{
    return measure(m_theme.look(), m_text);
}

void SettingsMenuLabel::paint(QPainter& painter, const QRect& rect, const Look& look, const QString& text,
                              double opacity)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(opacity);
    painter.setFont(SettingsFont::body(look));
    painter.setPen(SettingsColours::text(look, 0.6));
    const int chevron = look.px(9);
    const QRect textRect = rect.adjusted(0, 0, -(chevron + look.px(6)), 0);
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     painter.fontMetrics().elidedText(text, Qt::ElideRight, textRect.width()));
    const QRectF mark(rect.right() + 1 - chevron, rect.center().y() - chevron / 2.0 + 1, chevron, chevron);
    Icons::paint(painter, mark, u"chevron.down", SettingsColours::text(look, 0.4));
    painter.restore();
}

void SettingsMenuLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paint(painter, rect(), m_theme.look(), m_text, 1.0);
}

SettingsMenuButton::SettingsMenuButton(Theme& theme, QWidget* parent) : QAbstractButton(parent), m_theme(theme)
{
    setHandCursor(this);
    setFocusPolicy(Qt::TabFocus);
    // Return pops the menu too, as Space does.
    pressOnReturn(this);
    connect(&theme, &Theme::lookChanged, this, [this] {
        updateGeometry();
        update();
    });
}

QSize SettingsMenuButton::sizeHint() const
{
    return SettingsMenuLabel::measure(m_theme.look(), text());
}

QSize SettingsMenuButton::minimumSizeHint() const
{
    const QString face = text();
    if (face.size() <= 4)
        return sizeHint();
    return SettingsMenuLabel::measure(m_theme.look(), face.left(3) + QChar(0x2026));
}

void SettingsMenuButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    SettingsMenuLabel::paint(painter, rect(), m_theme.look(), text(), isEnabled() ? 1.0 : 0.5);
}

SettingsMenu::SettingsMenu(Theme& theme, QString label, Options options, QVariant value, QWidget* parent)
    : SettingsLine(theme, label, parent), m_options(std::move(options)), m_value(std::move(value))
{
    m_button = new SettingsMenuButton(theme);
    m_button->setAccessibleName(label);
    setTrailing(m_button);
    m_button->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    connect(m_button, &QAbstractButton::clicked, this, [this] { popUp(); });
    refresh();
}

void SettingsMenu::setOptions(Options options)
{
    m_options = std::move(options);
    refresh();
}

void SettingsMenu::setValue(const QVariant& value)
{
    m_value = value;
    refresh();
}

void SettingsMenu::setDisabledValues(QList<QVariant> disabled)
{
    m_disabled = std::move(disabled);
}

void SettingsMenu::setShown(const std::optional<QString>& shown)
{
    m_shown = shown;
    refresh();
}

void SettingsMenu::setPending(bool pending)
{
    m_pending = pending;
    refresh();
}

QString SettingsMenu::faceText() const
{
    if (m_shown)
        return *m_shown;
    for (const auto& [value, label] : m_options) {
        if (value == m_value)
            return label;
    }
    return {};
}

void SettingsMenu::refresh()
{
    m_button->setText(faceText());
    m_button->setAccessibleDescription(faceText());
    m_button->setEnabled(!m_pending);
    m_button->updateGeometry();
}

QMenu* SettingsMenu::buildMenu(QWidget* parent) const
{
    auto* menu = new QMenu(parent);
    QPointer<const SettingsMenu> self(this);
    for (const auto& [value, label] : m_options) {
        QAction* action = menu->addAction(label);
        action->setCheckable(true);
        action->setChecked(value == m_value);
        action->setEnabled(!m_disabled.contains(value));
        const QVariant chosen = value;
        QObject::connect(action, &QAction::triggered, menu, [self, chosen] {
            // The checked entry makes no pick; the menu keeps no value.
            if (!self || chosen == self->m_value)
                return;
            auto* menuRow = const_cast<SettingsMenu*>(self.data());
            Q_EMIT menuRow->picked(chosen);
        });
    }
    return menu;
}

QMenu* SettingsMenu::popUp()
{
    if (m_pending || !m_button->isEnabled())
        return nullptr;
    QMenu* menu = buildMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    Menus::popup(menu, Menus::under(m_button));
    return menu;
}

// ---- Symbol picker ----------------------------------------------------------

SettingsSymbolPicker::SettingsSymbolPicker(Theme& theme, QList<Option> options, QVariant value, QWidget* parent)
    : QWidget(parent), m_theme(theme), m_options(std::move(options)), m_value(std::move(value))
{
    AccessibleList::install();
    setMouseTracking(true);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Reached by Tab and turned with the arrows, as a row of radio buttons.
    setFocusPolicy(Qt::StrongFocus);
    connect(&theme, &Theme::lookChanged, this, [this] {
        updateGeometry();
        update();
    });
}

qsizetype SettingsSymbolPicker::chosenIndex() const
{
    for (qsizetype i = 0; i < m_options.size(); ++i) {
        if (m_options.at(i).value == m_value)
            return i;
    }
    return -1;
}

qsizetype SettingsSymbolPicker::indexOfKey(const Key& key) const
{
    if (!key.part.isEmpty())
        return -1;
    bool number = false;
    const qsizetype at = key.row.toLongLong(&number);
    return number && at >= 0 && at < m_options.size() ? at : -1;
}

void SettingsSymbolPicker::setValue(const QVariant& value)
{
    const bool changed = value != m_value;
    m_value = value;
    update();
    if (!changed)
        return;
    if (hasFocus()) {
        // The keyboard goes with the choice, as it does along radio
        // buttons: the new one is heard checked.
        tellChosen();
    } else if (const qsizetype at = chosenIndex(); at >= 0 && QAccessible::isActive()) {
        if (QAccessibleInterface* element = AccessibleList::elementOf(this, {QString::number(at), {}})) {
            QAccessible::State checked;
            checked.checked = true;
            QAccessibleStateChangeEvent event(element, checked);
            QAccessible::updateAccessibility(&event);
        }
    }
}

void SettingsSymbolPicker::setTitle(const QString& title)
{
    m_title = title;
    setAccessibleName(title);
}

void SettingsSymbolPicker::tellChosen()
{
    if (const qsizetype at = chosenIndex(); at >= 0)
        AccessibleList::tellFocus(this, {QString::number(at), {}});
}

void SettingsSymbolPicker::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    update();
    AccessibleList::tellOnceFocused(this, [this] { tellChosen(); });
}

QString SettingsSymbolPicker::elementText(const Key& key, QAccessible::Text kind) const
{
    const qsizetype at = indexOfKey(key);
    return at >= 0 && kind == QAccessible::Name ? m_options.at(at).label : QString();
}

QRect SettingsSymbolPicker::elementRect(const Key& key) const
{
    const qsizetype at = indexOfKey(key);
    return at >= 0 ? cellRect(int(at)) : QRect();
}

QAccessible::State SettingsSymbolPicker::elementState(const Key& key) const
{
    QAccessible::State state;
    const qsizetype at = indexOfKey(key);
    state.checkable = true;
    state.checked = at >= 0 && at == chosenIndex();
    state.focusable = true;
    state.focused = state.checked && hasFocus();
    if (!isEnabled())
        state.disabled = true;
    return state;
}

QStringList SettingsSymbolPicker::elementActions(const Key&) const
{
    return {QAccessibleActionInterface::pressAction()};
}

void SettingsSymbolPicker::doElementAction(const Key& key, const QString&)
{
    const qsizetype at = indexOfKey(key);
    if (at >= 0 && isEnabled() && at != chosenIndex())
        Q_EMIT picked(m_options.at(at).value);
}

std::optional<AccessibleRows::Key> SettingsSymbolPicker::focusKey() const
{
    const qsizetype at = chosenIndex();
    if (!hasFocus() || at < 0)
        return std::nullopt;
    return Key{QString::number(at), {}};
}

void SettingsSymbolPicker::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    const bool back = key == Qt::Key_Left || key == Qt::Key_Up;
    if ((!back && key != Qt::Key_Right && key != Qt::Key_Down) || event->modifiers() != Qt::NoModifier
        || m_options.isEmpty()) {
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
    const qsizetype at = std::max<qsizetype>(0, chosenIndex());
    const qsizetype next = std::clamp<qsizetype>(at + (back ? -1 : 1), 0, m_options.size() - 1);
    if (next != at)
        Q_EMIT picked(m_options.at(next).value);
}

QSize SettingsSymbolPicker::sizeHint() const
{
    const Look& look = m_theme.look();
    const int count = int(m_options.size());
    return {look.px(2 * 2 + count * 34 + std::max(0, count - 1) * 2), look.px(2 * 2 + 28)};
}

QRect SettingsSymbolPicker::cellRect(int index) const
{
    const Look& look = m_theme.look();
    return {look.px(2 + index * 36), look.px(2), look.px(34), look.px(28)};
}

int SettingsSymbolPicker::cellAt(const QPoint& point) const
{
    for (int i = 0; i < m_options.size(); ++i) {
        if (cellRect(i).contains(point))
            return i;
    }
    return -1;
}

void SettingsSymbolPicker::paintEvent(QPaintEvent*)
{
    const Look& look = m_theme.look();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF whole = QRectF(rect());
    painter.setPen(Qt::NoPen);
    painter.setBrush(SettingsColours::text(look, look.dark ? 0.08 : 0.06));
    Capsule::draw(painter, whole);
    for (int i = 0; i < m_options.size(); ++i) {
        const Option& option = m_options.at(i);
        const QRectF cell = cellRect(i);
        const bool selected = option.value == m_value;
        if (selected) {
            const qreal radius = cell.height() / 2;
            if (!look.dark) {
                // A soft shadow one point down.
                painter.setBrush(Look::shadow(26));
                painter.drawRoundedRect(cell.translated(0, look.pt(1)), radius, radius);
            }
            painter.setBrush(look.segmentChosen());
            painter.drawRoundedRect(cell, radius, radius);
        }
        const qreal side = look.pt(14);
        const QRectF symbol(cell.center() - QPointF(side / 2, side / 2), QSizeF(side, side));
        Icons::paint(painter, symbol, option.symbol, SettingsColours::text(look, selected ? 1.0 : 0.6));
    }
}

void SettingsSymbolPicker::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    if (event->button() != Qt::LeftButton)
        return;
    const int index = cellAt(event->position().toPoint());
    if (index < 0 || m_options.at(index).value == m_value)
        return;
    Q_EMIT picked(m_options.at(index).value);
}

bool SettingsSymbolPicker::event(QEvent* event)
{
    if (event->type() == QEvent::HoverMove || event->type() == QEvent::HoverEnter) {
        const QPoint at = static_cast<QHoverEvent*>(event)->position().toPoint();
        const int index = cellAt(at);
        setCursor(index >= 0 ? Qt::PointingHandCursor : Qt::ArrowCursor);
        setToolTip(index >= 0 ? m_options.at(index).label : QString());
    }
    return QWidget::event(event);
}

// ---- Account face -----------------------------------------------------------

SettingsAccountFace::SettingsAccountFace(Theme& theme, const ServiceLink& service, Pictures& pictures, qreal size,
                                         QWidget* parent)
    : QWidget(parent), m_theme(theme), m_service(service), m_pictures(pictures), m_size(size)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    service.onAccountChanged(this, [this] { follow(); });
    connect(&pictures, &Pictures::changed, this, [this](const QString& url) {
        if (!m_url.isEmpty() && url == m_url.toString())
            update();
    });
    followLook(theme, this, [this](const Look& look) {
        setFixedSize(look.px(m_size), look.px(m_size));
        update();
    });
    follow();
}

void SettingsAccountFace::follow()
{
    const std::optional<Account>& account = m_service.account();
    m_url = account && account->pictureURL ? *account->pictureURL : QUrl();
    // The picture loader takes https only; the initials show until it lands.
    m_pictures.requestAccountPicture(m_url);
    update();
}

QString SettingsAccountFace::initialsText() const
{
    const std::optional<Account>& account = m_service.account();
    return account ? account->initials() : QStringLiteral("?");
}

QSize SettingsAccountFace::sizeHint() const
{
    const int side = m_theme.look().px(m_size);
    return {side, side};
}

void SettingsAccountFace::paintEvent(QPaintEvent*)
{
    const Look& look = m_theme.look();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF square = QRectF(rect());
    QPainterPath circle;
    circle.addEllipse(square);
    painter.fillPath(circle, SettingsColours::faceFill(look));
    QFont font = look.font(m_size * 0.38, QFont::Medium);
    painter.setFont(font);
    painter.setPen(SettingsColours::text(look, 0.6));
    painter.drawText(square, Qt::AlignCenter, initialsText());
    if (const std::optional<QImage> picture = m_pictures.accountPicture(m_url)) {
        painter.save();
        painter.setClipPath(circle);
        const QSizeF size = QSizeF(picture->size()).scaled(square.size(), Qt::KeepAspectRatioByExpanding);
        painter.drawImage(QRectF(square.center() - QPointF(size.width() / 2, size.height() / 2), size), *picture);
        painter.restore();
    }
    QPen border(SettingsColours::text(look, 0.05), 1);
    painter.setPen(border);
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(square.adjusted(0.5, 0.5, -0.5, -0.5));
}

} // namespace pelmar
