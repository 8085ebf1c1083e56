#include "app/ui/AccessibleQuiet.h"

#include "app/ui/AccessibleUpdates.h"

#include <QEvent>
#include <QHash>
#include <QWidget>

namespace pelmar::AccessibleQuiet {

namespace {

// What is held back under a widget: its parts while scopes are open or
// for good, and the widget itself with them for good.
struct Held {
    int scopes = 0;
    bool parts = false;
    bool itself = false;
};

QHash<const QObject*, Held>& held()
{
    static QHash<const QObject*, Held> widgets;
    return widgets;
}

// Forgets a widget once it is all but gone: a widget tells its end after
// its parts have told theirs, and those are held back too.
class Forget final : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Destroy)
            held().remove(watched);
        return false;
    }
};

Held& entry(QWidget* widget)
{
    // The window's handler consults `holds` for every event.
    AccessibleUpdates::install();
    auto it = held().find(widget);
    if (it == held().end()) {
        static Forget forget;
        it = held().insert(widget, {});
        widget->installEventFilter(&forget);
    }
    return *it;
}

} // namespace

Parts::Parts(QWidget* widget) : m_widget(widget)
{
    ++entry(widget).scopes;
}

Parts::~Parts()
{
    if (auto it = held().find(m_widget); it != held().end())
        --it->scopes;
}

void silence(QWidget* widget)
{
    Held& quiet = entry(widget);
    quiet.parts = true;
    quiet.itself = true;
}

void silenceParts(QWidget* widget)
{
    entry(widget).parts = true;
}

bool holds(const QObject* object)
{
    const QHash<const QObject*, Held>& widgets = held();
    if (widgets.isEmpty() || !object)
        return false;
    for (const QObject* at = object; at; at = at->parent()) {
        const auto it = widgets.constFind(at);
        if (it == widgets.cend())
            continue;
        if (at == object ? it->itself : it->parts || it->scopes > 0 || it->itself)
            return true;
    }
    return false;
}

} // namespace pelmar::AccessibleQuiet
