#include "app/ui/DialogKeyboard.h"

#include "app/ui/AccessibleRoles.h"
#include "app/ui/FocusReturn.h"
#include "app/ui/FocusRing.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QTimer>
#include <QWidget>

#include <utility>

namespace pelmar {

namespace {

// The innermost shown dialog holding `widget`, if any (every dialog that
// holds the keyboard is marked, so that one shown over another leaves the
// keys inside the other to it).
const QWidget* shownDialogOf(const QWidget* widget)
{
    for (const QWidget* at = widget; at; at = at->parentWidget()) {
        if (FocusReturn::isHolder(at) && at->isVisible())
            return at;
    }
    return nullptr;
}

} // namespace

DialogKeyboard::DialogKeyboard(QWidget* dialog, const QString& name) : QObject(dialog), m_dialog(dialog)
{
    FocusReturn::markHolder(dialog);
    setName(name);
    dialog->installEventFilter(this);
    qApp->installEventFilter(this);
    // Nothing behind the dialog takes the keyboard while it shows (a
    // control of its own that hides hands it on to the next in the chain,
    // which may lie behind): it comes back in.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (!m_takesOnShow || m_letGo || !m_dialog || !m_dialog->isVisible() || !now
            || now->window() != m_dialog->window())
            return;
        if (shownDialogOf(now) || QApplication::activePopupWidget() || !isBehind(now))
            return;
        takeKeyboard();
    });
}

DialogKeyboard::~DialogKeyboard()
{
    qApp->removeEventFilter(this);
}

void DialogKeyboard::setName(const QString& name)
{
    if (!m_dialog)
        return;
    m_dialog->setAccessibleName(name);
    AccessibleRoles::markDialog(m_dialog, true);
}

bool DialogKeyboard::isStop(const QWidget* widget)
{
    return (widget->focusPolicy() & Qt::TabFocus) && widget->isVisible() && widget->isEnabled() && !widget->focusProxy();
}

bool DialogKeyboard::holds(const QWidget* widget) const
{
    return widget && m_dialog && (widget == m_dialog || m_dialog->isAncestorOf(widget));
}

QList<QWidget*> DialogKeyboard::stops() const
{
    QList<QWidget*> found;
    if (!m_dialog)
        return found;
    QWidget* start = m_dialog;
    int guard = 0;
    for (QWidget* at = start->nextInFocusChain(); at && at != start && guard < 100000; at = at->nextInFocusChain(), ++guard) {
        if (m_dialog->isAncestorOf(at) && isStop(at))
            found.append(at);
    }
    if (m_last) {
        for (QWidget* last : m_last()) {
            if (last && found.removeOne(last))
                found.append(last);
        }
    }
    return found;
}

bool DialogKeyboard::isBehind(const QWidget* widget) const
{
    // Under the first parent the two share, the later child lies in front
    // (a sheet or a dialog over this one is not behind it).
    QList<const QWidget*> mine;
    for (const QWidget* at = m_dialog; at; at = at->parentWidget())
        mine.append(at);
    for (const QWidget* at = widget; at; at = at->parentWidget()) {
        const qsizetype i = mine.indexOf(at->parentWidget());
        if (i > 0) {
            const QObjectList& children = at->parentWidget()->children();
            return children.indexOf(at) < children.indexOf(mine[i - 1]);
        }
    }
    return false;
}

void DialogKeyboard::takeKeyboard()
{
    if (!m_dialog || !m_dialog->isVisible() || m_letGo)
        return;
    QWidget* target = m_first ? m_first() : nullptr;
    if (!target || !target->isVisible() || !holds(target)) {
        // The first ordinary control: never one that ends or destroys
        // something.
        target = nullptr;
        for (QWidget* stop : stops()) {
            if (!FocusReturn::neverReturn(stop)) {
                target = stop;
                break;
            }
        }
    }
    // A dialog with no control of its own yet holds the keyboard itself.
    if (!target)
        target = m_dialog;
    target->setFocus(Qt::OtherFocusReason);
}

void DialogKeyboard::letGo()
{
    if (!m_dialog || m_letGo)
        return;
    giveBack();
    m_letGo = true;
    FocusReturn::markHolder(m_dialog, false);
}

void DialogKeyboard::giveBack()
{
    if (!m_dialog || m_letGo)
        return;
    QWidget* focus = m_dialog->window()->focusWidget();
    if (focus && !holds(focus) && focus->isVisible())
        return;
    QWidget* back = m_before;
    if (!back || !back->isVisible() || !back->isEnabled() || holds(back) || !FocusReturn::mayReturn(back, m_beforeByKeys))
        back = m_fallback ? m_fallback() : nullptr;
    if (back && back->isVisible() && !holds(back)) {
        FocusReturn::noteReturning(back);
        back->setFocus(Qt::OtherFocusReason);
    }
}

bool DialogKeyboard::eventFilter(QObject* watched, QEvent* event)
{
    if (!m_dialog)
        return false;
    if (watched == m_dialog) {
        if (event->type() == QEvent::Show) {
            if (std::exchange(m_letGo, false))
                FocusReturn::markHolder(m_dialog);
            QWidget* focus = m_dialog->window()->focusWidget();
            if (!holds(focus)) {
                m_before = focus;
                m_beforeByKeys = FocusRing::instance() && FocusRing::instance()->keyboardMode();
                if (!m_takesOnShow)
                    return false;
                takeKeyboard();
                // The controls of a dialog built as it opens come a moment
                // later.
                QTimer::singleShot(0, this, [this] {
                    if (m_dialog && m_dialog->isVisible() && !holds(m_dialog->window()->focusWidget()))
                        takeKeyboard();
                });
            }
        } else if (event->type() == QEvent::Hide) {
            giveBack();
        }
        return false;
    }
    if (event->type() != QEvent::KeyPress || !m_dialog->isVisible() || m_letGo)
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_Tab && key->key() != Qt::Key_Backtab)
        return false;
    if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    // Once per press: on its way to the focused control (or the window,
    // when nothing in it has the keyboard).
    QWidget* focus = QApplication::focusWidget();
    if (!widget || widget->window() != m_dialog->window() || (focus ? widget != focus : !widget->isWindow()))
        return false;
    const bool back = key->key() == Qt::Key_Backtab || (key->modifiers() & Qt::ShiftModifier);
    // Another dialog shown with this one (or inside it) keeps its own.
    if (const QWidget* dialog = shownDialogOf(focus); dialog && dialog != m_dialog)
        return false;
    if (!holds(focus)) {
        // Nothing behind a dialog takes Tab while it shows.
        takeKeyboard();
        return true;
    }
    if (m_keepsTab)
        return false;
    if (m_stepWithin && m_stepWithin(focus, !back))
        return true;
    const QList<QWidget*> order = stops();
    if (order.isEmpty())
        return true;
    qsizetype at = order.indexOf(focus);
    qsizetype next = 0;
    if (at < 0)
        next = back ? order.size() - 1 : 0;
    else
        next = ((at + (back ? -1 : 1)) % order.size() + order.size()) % order.size();
    order[next]->setFocus(back ? Qt::BacktabFocusReason : Qt::TabFocusReason);
    return true;
}

} // namespace pelmar

#include "moc_DialogKeyboard.cpp"
