#include "app/chat/private/EmojiPopover.h"

#include "app/state/ChatControl.h"
#include "app/ui/AccessibleRoles.h"
#include "app/ui/PopoverPlace.h"
#include "app/ui/Theme.h"

#include <QApplication>
#include <QCursor>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace pelmar {

namespace {

constexpr const char* popupName = "emojiPopover";

// The popup window: closes on an outside click (Qt::Popup) and tells the
// chat when it shows and when it goes. A hairline edge sets it off from the
// chat it stands over, of the same ground (square: without a compositor a
// rounded window's corners would show black). A closed one is kept, hidden, by
// its window until the next opens: a screen reader still asks about the
// cell it last read as the keyboard goes back to the window, and a popup
// deleted at once would leave it asking after elements that are gone.
class EmojiPopup final : public QWidget {
public:
    EmojiPopup(Theme& theme, ChatControl& control, QString id, QWidget* parent)
        : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint), m_theme(theme), m_control(&control),
          m_id(std::move(id))
    {
        setObjectName(QLatin1String(popupName));
        AccessibleRoles::markPopupWindow(this);
    }
    ~EmojiPopup() override { release(); }

protected:
    void showEvent(QShowEvent* event) override
    {
        QWidget::showEvent(event);
        if (m_control)
            m_control->setMenuFor(m_id);
        activateWindow();
    }
    void hideEvent(QHideEvent* event) override
    {
        QWidget::hideEvent(event);
        release();
    }
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setPen(QPen(m_theme.look().ink(0.12), 0));
        painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    }

private:
    // Only the message that is still its own: another message may have
    // taken the menu meanwhile.
    void release()
    {
        if (m_control && m_control->menuFor() == m_id)
            m_control->setMenuFor(std::nullopt);
    }

    Theme& m_theme;
    QPointer<ChatControl> m_control;
    QString m_id;
};

} // namespace

// --- EmojiPopover -----------------------------------------------------------

namespace EmojiPopover {

QWidget* present(Theme& theme, const QSet<QString>& mine, std::function<void(const QString&)> pick,
                 ChatControl& control, const QString& id, QRect anchor, QWidget* window)
{
    if (!window)
        window = QApplication::activeWindow();
    if (!window)
        return nullptr;
    window = window->window();
    for (QWidget* closed : window->findChildren<QWidget*>(QLatin1String(popupName), Qt::FindDirectChildrenOnly))
        if (!closed->isVisible())
            delete closed;
    auto* popup = new EmojiPopup(theme, control, id, window);
    QPointer<QWidget> guard(popup);
    // The pick reacts first; the popup closes only if it is still there.
    auto* picker = new EmojiPicker(theme, mine, [pick = std::move(pick), guard](const QString& character) {
        if (pick)
            pick(character);
        if (guard)
            guard->close();
    }, popup);
    auto* layout = new QVBoxLayout(popup);
    const int edge = theme.look().px(1);
    layout->setContentsMargins(edge, edge, edge, edge);
    layout->addWidget(picker);
    popup->setFocusProxy(picker);
    const QSize size = picker->sizeHint() + QSize(2 * edge, 2 * edge);
    popup->resize(size);

    QRect target;
    if (anchor.isNull())
        target = QRect(QCursor::pos(), QSize(1, 1));
    else
        target = QRect(window->mapToGlobal(anchor.topLeft()), anchor.size());
    // Below the anchor, centred on it; above it, or moved in, where the
    // window has no room.
    const QPoint at = PopoverPlace::place({size, target, PopoverPlace::Side::below}, *window);
    popup->move(at);
    control.setMenuFor(id);
    popup->show();
    picker->field()->setFocus(Qt::PopupFocusReason);
    return popup;
}

} // namespace EmojiPopover

} // namespace pelmar
