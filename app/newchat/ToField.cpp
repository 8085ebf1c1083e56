#include "app/newchat/private/ToField.h"

#include "core/search/NewChat.h"

#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QPointer>
#include <QTimer>

namespace pelmar {

namespace {

std::optional<ToFieldCommand::Kind> toFieldPlainKey(int key)
{
    using Kind = ToFieldCommand::Kind;
    switch (key) {
    case Qt::Key_Up:
        return Kind::up;
    case Qt::Key_Down:
        return Kind::down;
    case Qt::Key_Tab:
        return Kind::tab;
    case Qt::Key_Backspace:
        return Kind::backspace;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return Kind::enter;
    case Qt::Key_Escape:
        return Kind::escape;
    default:
        return std::nullopt;
    }
}

} // namespace

ToField::ToField(QWidget* parent) : QLineEdit(parent)
{
    setObjectName(QStringLiteral("toField"));
    setFrame(false);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    setAccessibleName(NewChat::placeholder({}));
    installEventFilter(this);
    connect(this, &QLineEdit::textEdited, this, &ToField::onEdited);
    setLook(Look::make(false));
}

void ToField::setModelText(const QString& value)
{
    if (m_composing) {
        m_pending = value;
        return;
    }
    m_pending.reset();
    if (text() != value)
        setText(value);
}

void ToField::setPlaceholder(const QString& placeholder)
{
    if (placeholderText() != placeholder)
        setPlaceholderText(placeholder);
}

void ToField::setFocusCounter(int counter)
{
    if (counter == m_focus)
        return;
    m_focus = counter;
    // After the update that asked for it, when the field is in its window.
    QPointer<ToField> self(this);
    QTimer::singleShot(0, this, [self] {
        if (!self || !self->window() || !self->isVisible())
            return;
        self->setFocus(Qt::OtherFocusReason);
        self->setCursorPosition(int(self->text().size()));
    });
}

void ToField::setLook(const Look& look)
{
    m_look = look;
    setFont(look.font(14));
    applyPalette();
    updateGeometry();
}

void ToField::applyPalette()
{
    QPalette palette = this->palette();
    palette.setColor(QPalette::Text, m_look.ink());
    palette.setColor(QPalette::PlaceholderText, m_look.ink(0.4));
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Window, Qt::transparent);
    setPalette(palette);
}

QSize ToField::sizeHint() const
{
    return {m_look.px(120), m_look.px(20)};
}

QSize ToField::minimumSizeHint() const
{
    return {0, m_look.px(20)};
}

bool ToField::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != this || event->type() != QEvent::KeyPress)
        return QLineEdit::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
    if (m_composing || !command)
        return false;
    if (mods == Qt::ControlModifier && key->key() >= Qt::Key_1 && key->key() <= Qt::Key_9 && hasFocus())
        return command(Command::shortcut(key->key() - Qt::Key_0));
    if (mods != Qt::NoModifier)
        return false;
    const std::optional<Command::Kind> kind = toFieldPlainKey(key->key());
    if (!kind)
        return false;
    return command(Command::of(*kind));
}

void ToField::inputMethodEvent(QInputMethodEvent* event)
{
    // Known before the edit it carries is reported.
    m_composing = !event->preeditString().isEmpty();
    QLineEdit::inputMethodEvent(event);
    if (!m_composing && m_pending) {
        const QString value = *m_pending;
        m_pending.reset();
        if (text() != value)
            setText(value);
    }
}

void ToField::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
    if (focused)
        focused(true);
}

void ToField::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    if (focused)
        focused(false);
}

void ToField::onEdited(const QString& value)
{
    if (value.endsWith(u',') && !m_composing) {
        const QString shortened = value.chopped(1);
        setText(shortened);
        if (changed)
            changed(shortened);
        if (command)
            command(Command::of(Command::Kind::tab));
        return;
    }
    if (changed)
        changed(value);
}

} // namespace pelmar

#include "private/moc_ToField.cpp"
