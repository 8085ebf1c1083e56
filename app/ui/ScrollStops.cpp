#include "app/ui/ScrollStops.h"

#include <QApplication>
#include <QFocusEvent>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>

namespace pelmar {

namespace {

bool tabStop(const QWidget* widget)
{
    return (widget->focusPolicy() & Qt::TabFocus) && widget->isVisible() && widget->isEnabled();
}

// A plain scroll view (a subclass draws and reads its own content) with a
// control inside it.
bool holdsControls(const QWidget* widget)
{
    if (widget->metaObject() != &QScrollArea::staticMetaObject)
        return false;
    const QWidget* content = static_cast<const QScrollArea*>(widget)->widget();
    if (!content)
        return false;
    for (const QWidget* child : content->findChildren<QWidget*>()) {
        if (tabStop(child))
            return true;
    }
    return false;
}

class ScrollStopsFilter final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            // As it shows: no stop while it holds controls, so the keyboard
            // never rests on it (nor does a reader hear it focused).
            auto* area = static_cast<QWidget*>(watched);
            if (area->focusPolicy() != Qt::NoFocus && holdsControls(area))
                area->setFocusPolicy(Qt::NoFocus);
            return false;
        }
        if (event->type() == QEvent::FocusOut && watched->isWidgetType()) {
            m_left = static_cast<QWidget*>(watched);
            return false;
        }
        // Controls put in after it showed: handed through as Tab reaches it.
        if (event->type() != QEvent::FocusIn || !watched->isWidgetType())
            return false;
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::TabFocusReason && reason != Qt::BacktabFocusReason)
            return false;
        auto* area = static_cast<QWidget*>(watched);
        if (!holdsControls(area))
            return false;
        const bool forward = reason == Qt::TabFocusReason;
        const bool leaving = m_left && area->isAncestorOf(m_left);
        // Handed on once the focus change is done.
        QTimer::singleShot(0, area, [area = QPointer<QWidget>(area), forward, leaving, reason] {
            if (!area || !area->hasFocus())
                return;
            QWidget* pick = nullptr;
            // Coming in: its first control (its last, going back), in the
            // order Tab takes them, wherever they joined the chain.
            for (QWidget* at = area->nextInFocusChain(); !leaving && at && at != area; at = at->nextInFocusChain()) {
                if (area->isAncestorOf(at) && tabStop(at)) {
                    pick = at;
                    if (forward)
                        break;
                }
            }
            // Going out: the next stop past it, the way Tab went.
            for (QWidget* at = area; !pick;) {
                at = forward ? at->nextInFocusChain() : at->previousInFocusChain();
                if (!at || at == area)
                    break;
                if (!area->isAncestorOf(at) && tabStop(at) && at->window() == area->window())
                    pick = at;
            }
            if (pick)
                pick->setFocus(reason);
        });
        return false;
    }

private:
    // What last lost the keyboard: whether Tab comes into a view or out.
    QPointer<QWidget> m_left;
};

} // namespace

void ScrollStops::install()
{
    static QPointer<ScrollStopsFilter> filter;
    if (filter || !qApp)
        return;
    filter = new ScrollStopsFilter(qApp);
    qApp->installEventFilter(filter);
}

} // namespace pelmar
