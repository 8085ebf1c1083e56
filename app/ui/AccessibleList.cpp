/*
 * Gives assistive technology a tree over a list widget: the list on top, rows and child widgets
 * under it, parts under rows. The factory makes an AccessibleList for a widget that is also an
 * AccessibleRows; this adaptor makes an element per row or part on first ask and keeps its id by
 * key. Elements store a key and ask the list anew for text, place and state. Adaptor and elements
 * share one cell pointing to the list, nulled when the list ends. A change runs from
 * accessibleEntriesChanged() through listed() to dropUnlisted(), which lets go of the elements
 * that went.
 */
#include "app/ui/AccessibleList.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace pelmar {

namespace {

// One row or part of a list, asking the list for all it says.
class AccessibleListElement final : public QAccessibleInterface,
                                    public QAccessibleActionInterface,
                                    public QAccessibleTextInterface {
public:
    using Key = AccessibleRows::Key;

    AccessibleListElement(QWidget* list, std::shared_ptr<AccessibleRows*> life, Key key)
        : m_list(list), m_life(std::move(life)), m_key(std::move(key))
    {
    }

    const Key& key() const { return m_key; }
    QWidget* list() const { return m_list; }

    // Valid also while it is told gone: the bridge names only a valid
    // element in what it sends.
    bool isValid() const override { return live() && (m_leaving || rows()->holds(m_key)); }
    // Tells assistive technology the element is gone, before it is let go.
    void tellGone()
    {
        // dropUnlisted() calls this for keys the list may no longer hold, when isValid() would be
        // false without the flag. held() takes no notice of it, so such an element still answers
        // with empty text and an invalid state.
        m_leaving = true;
        QAccessibleEvent event(this, QAccessible::ObjectDestroyed);
        QAccessible::updateAccessibility(&event);
        m_leaving = false;
    }
    // No QObject stands behind a row, so Qt knows the element only by the id it got in
    // AccessibleList::element().
    QObject* object() const override { return nullptr; }
    QWindow* window() const override
    {
        QWidget* top = live() ? m_list->window() : nullptr;
        return top ? top->windowHandle() : nullptr;
    }
    QAccessibleInterface* parent() const override
    {
        AccessibleList* own = owner();
        if (!own)
            return nullptr;
        // A part hangs under its row and a row under the list: the parent of {"a", "x"} is the
        // element of {"a", ""}.
        return m_key.part.isEmpty() ? static_cast<QAccessibleInterface*>(own) : own->element({m_key.row, {}});
    }
    int childCount() const override
    {
        // Only rows have children, so the tree ends at the parts.
        if (!m_key.part.isEmpty() || !held())
            return 0;
        return int(rows()->partCount(m_key.row));
    }
    QAccessibleInterface* child(int index) const override
    {
        AccessibleList* own = owner();
        if (!own || index < 0 || index >= childCount())
            return nullptr;
        return own->element({m_key.row, rows()->partId(m_key.row, index)});
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        const auto* part = dynamic_cast<const AccessibleListElement*>(child);
        // List and row must match too, as a part id is looked up only within its own row.
        if (!part || part->m_list != m_list || part->m_key.row != m_key.row || part->m_key.part.isEmpty())
            return -1;
        for (int i = 0; i < childCount(); ++i) {
            if (rows()->partId(m_key.row, i) == part->m_key.part)
                return i;
        }
        return -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        // The point is in screen coordinates, as rect() gives them. Where parts overlap, the one
        // with the lower index is found.
        for (int i = 0; i < childCount(); ++i) {
            QAccessibleInterface* part = child(i);
            if (part && part->rect().contains(x, y))
                return part;
        }
        return nullptr;
    }
    QString text(QAccessible::Text kind) const override { return held() ? rows()->elementText(m_key, kind) : QString(); }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override
    {
        if (!held())
            return {};
        // The list gives the place in its surface's coordinates, while a reader wants the
        // screen's: a row at (0, 40) on a surface whose corner is at (100, 200) comes out at (100,
        // 240).
        const QRect local = rows()->elementRect(m_key);
        QWidget* surface = rows()->accessibleSurface();
        if (local.isNull() || !surface)
            return {};
        return QRect(surface->mapToGlobal(local.topLeft()), local.size());
    }
    QAccessible::Role role() const override { return held() ? rows()->elementRole(m_key) : QAccessible::NoRole; }
    QAccessible::State state() const override
    {
        if (!held()) {
            QAccessible::State gone;
            gone.invalid = true;
            return gone;
        }
        QAccessible::State state = rows()->elementState(m_key);
        // Added whatever the list answered, so that a row of a hidden list does not pass for a
        // visible one.
        if (!m_list->isVisible())
            state.invisible = true;
        return state;
    }
    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (!held())
            return nullptr;
        // A non-null answer tells the reader that the interface is there to use, so actions are
        // offered only for an element that has some, and text only where the list wants it read
        // so.
        if (type == QAccessible::ActionInterface && !rows()->elementActions(m_key).isEmpty())
            return static_cast<QAccessibleActionInterface*>(this);
        if (type == QAccessible::TextInterface && rows()->readsAsText(m_key))
            return static_cast<QAccessibleTextInterface*>(this);
        return nullptr;
    }

    QStringList actionNames() const override { return held() ? rows()->elementActions(m_key) : QStringList(); }
    QString localizedActionName(const QString& name) const override
    {
        // Plain names go back unchanged; for others Qt's own version translates the names it
        // knows, such as that of the press action.
        return plain() ? name : QAccessibleActionInterface::localizedActionName(name);
    }
    QString localizedActionDescription(const QString& name) const override
    {
        return plain() ? name : QAccessibleActionInterface::localizedActionDescription(name);
    }
    void doAction(const QString& name) override
    {
        // Only a name the element offers at this moment is passed on to the list.
        if (held() && actionNames().contains(name))
            rows()->doElementAction(m_key, name);
    }
    QStringList keyBindingsForAction(const QString& name) const override
    {
        return held() ? rows()->elementKeys(m_key, name) : QStringList();
    }

    // The name as read-only text.
    void selection(int, int* start, int* end) const override { *start = *end = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    QString text(int start, int end) const override
    {
        const QString all = text(QAccessible::Name);
        // A negative or too large end means the end of the text. It is settled before start, as
        // clamp needs an upper bound of at least 0. With "Hello", (1, 3) gives "el", (2, -1) gives
        // "llo" and (9, 3) gives nothing.
        if (end < 0 || end > all.size())
            end = int(all.size());
        start = std::clamp(start, 0, end);
        return all.mid(start, end - start);
    }
    int characterCount() const override { return int(text(QAccessible::Name).size()); }
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int, int* start, int* end) const override
    {
        *start = 0;
        *end = characterCount();
        return {};
    }

private:
    // Both are asked, as the widget pointer and the shared cell are cleared at different steps of
    // the list's destruction. Either one cleared means that the list must not be called any more.
    bool live() const { return m_list && *m_life; }
    // Whether it stands for something: all it says is asked of the list
    // only then.
    bool held() const { return live() && rows()->holds(m_key); }
    AccessibleRows* rows() const { return *m_life; }
    bool plain() const { return held() && rows()->plainActionNames(m_key); }
    AccessibleList* owner() const
    {
        if (!live())
            return nullptr;
        // The query makes the adaptor if the widget has none yet. The cast gives null when the
        // widget is served by another kind of interface.
        return dynamic_cast<AccessibleList*>(QAccessible::queryAccessibleInterface(m_list.data()));
    }

    QPointer<QWidget> m_list;
    std::shared_ptr<AccessibleRows*> m_life;
    Key m_key;
    bool m_leaving = false;
};

QAccessibleInterface* accessibleListFactory(const QString&, QObject* object)
{
    if (!object || !object->isWidgetType())
        return nullptr;
    // The cast crosses from the QObject side to the AccessibleRows side, whatever the class is
    // called, so the name argument is not needed. Null for other objects leaves them to the other
    // factories.
    if (auto* rows = dynamic_cast<AccessibleRows*>(object))
        return new AccessibleList(static_cast<QWidget*>(object), rows);
    return nullptr;
}

} // namespace

// --- The list's side --------------------------------------------------------

AccessibleRows::AccessibleRows() : m_life(std::make_shared<AccessibleRows*>(this)) {}

// Empties the cell that the adaptor and its elements hold too, so those that outlive the list see
// at once that it is gone.
AccessibleRows::~AccessibleRows()
{
    *m_life = nullptr;
}

void AccessibleRows::accessibleEntriesChanged()
{
    // Elements are made only through an adaptor, so without one there is nothing to let go of.
    if (m_adaptor)
        m_adaptor->forgetGone();
}

// Goes from the last entry to the first, so that where two overlap the later one is found. Both
// kinds are compared in the surface's coordinates: a row's place comes in them, a widget's is
// mapped into them by way of the screen. Gives -1 when no entry is there.
qsizetype AccessibleRows::entryAt(const QPoint& point) const
{
    QWidget* surface = accessibleSurface();
    for (qsizetype i = accessibleCount() - 1; i >= 0; --i) {
        const Entry entry = accessibleEntry(i);
        QRect place;
        if (entry.widget) {
            // A hidden widget keeps its geometry and would otherwise still catch the point.
            if (!entry.widget->isVisible() || !surface)
                continue;
            place = QRect(surface->mapFromGlobal(entry.widget->mapToGlobal(QPoint(0, 0))), entry.widget->size());
        } else {
            place = elementRect({entry.row, {}});
        }
        if (place.contains(point))
            return i;
    }
    return -1;
}

// This default and those that follow describe a row without parts, actions or a text interface. A
// list that overrides partCount() has to override partId() as well, since parts are made and found
// again by their ids.
qsizetype AccessibleRows::partCount(const QString&) const
{
    return 0;
}

QString AccessibleRows::partId(const QString&, qsizetype) const
{
    return {};
}

QStringList AccessibleRows::elementActions(const Key&) const
{
    return {};
}

void AccessibleRows::doElementAction(const Key&, const QString&) {}

QStringList AccessibleRows::elementKeys(const Key&, const QString&) const
{
    return {};
}

bool AccessibleRows::plainActionNames(const Key&) const
{
    return false;
}

bool AccessibleRows::readsAsText(const Key&) const
{
    return false;
}

// Both fields go in, as a row and its parts share key.row and differ only in key.part.
size_t qHash(const AccessibleRows::Key& key, size_t seed)
{
    return qHashMulti(seed, key.row, key.part);
}

// --- The adaptor ------------------------------------------------------------

AccessibleList::AccessibleList(QWidget* list, AccessibleRows* rows)
    : QAccessibleWidget(list, rows->listRole()), m_life(rows->life())
{
    // From here on accessibleEntriesChanged() reaches this adaptor; a later one made for the same
    // list would take its place.
    rows->m_adaptor = this;
}

AccessibleList::~AccessibleList()
{
    // rows() is null if the list ended first. The comparison keeps an adaptor that ends late from
    // clearing the place of a newer one.
    if (AccessibleRows* list = rows(); list && list->m_adaptor == this)
        list->m_adaptor = nullptr;
    // The elements have no object of their own to end them.
    if (!QCoreApplication::instance())
        return;
    for (const QAccessible::Id id : std::as_const(m_ids))
        QAccessible::deleteAccessibleInterface(id);
}

void AccessibleList::install()
{
    // The static's initializer runs at the first call only, so further calls do nothing.
    static const bool installed = [] {
        QAccessible::installFactory(accessibleListFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

QAccessibleInterface* AccessibleList::elementOf(QWidget* list, const Key& key)
{
    auto* own = dynamic_cast<AccessibleList*>(QAccessible::queryAccessibleInterface(list));
    return own ? own->element(key) : nullptr;
}

void AccessibleList::tellFocus(QWidget* list, const Key& key)
{
    if (!QAccessible::isActive())
        return;
    auto* own = dynamic_cast<AccessibleList*>(QAccessible::queryAccessibleInterface(list));
    QAccessibleInterface* element = own ? own->element(key) : nullptr;
    // An element that stands for nothing is not offered to a reader.
    if (!element || !element->isValid())
        return;
    // Taken out and put at the end, so the keys run from oldest to latest and none is there twice.
    // With 64 kept, a 65th different key pushes out the first; that one's element stays until
    // dropUnlisted() next runs and finds no other reason to keep it.
    own->m_told.removeOne(key);
    own->m_told.append(key);
    if (own->m_told.size() > toldKept)
        own->m_told.removeFirst();
    QAccessibleEvent event(element, QAccessible::Focus);
    QAccessible::updateAccessibility(&event);
}

void AccessibleList::tellSelection(QWidget* list, const Key& key)
{
    if (!QAccessible::isActive())
        return;
    if (QAccessibleInterface* element = elementOf(list, key); element && element->isValid()) {
        QAccessibleEvent event(element, QAccessible::Selection);
        QAccessible::updateAccessibility(&event);
    }
}

void AccessibleList::tellLit(QWidget* list, const Key& key)
{
    tellSelection(list, key);
    tellFocus(list, key);
}

void AccessibleList::tellOnceFocused(QWidget* list, std::function<void()> tell)
{
    // The list is also the timer's context object: if it is destroyed before the turn comes, the
    // call is dropped and the plain pointer is not used.
    QTimer::singleShot(0, list, [list, tell = std::move(tell)] {
        if (list->hasFocus())
            tell();
    });
}

QString AccessibleList::text(QAccessible::Text kind) const
{
    // An empty name from the list falls through to the widget's own accessible name.
    if (kind == QAccessible::Name && rows()) {
        const QString own = rows()->listName();
        if (!own.isEmpty())
            return own;
    }
    return QAccessibleWidget::text(kind);
}

// Gives the entries as last read, reading them again when entriesKey() has changed. The result
// refers to m_listed, which a later call may refill, so it must not be held across calls that lead
// back here.
const AccessibleList::Listed& AccessibleList::listed() const
{
    AccessibleRows* list = rows();
    if (!list) {
        m_listed = {};
        return m_listed;
    }
    // The widgets come and go on their own: counted at every ask.
    m_listed.widgetChildren = list->listsChildWidgets() ? QAccessibleWidget::childCount() : 0;
    const std::optional<quint64> key = list->entriesKey();
    // With key 7 at two asks running, the second returns here; key 8 leads to a new reading. A
    // list that gives no key is read at every ask.
    if (m_listedKnown && key && m_listedFor == key)
        return m_listed;
    QList<AccessibleRows::Entry> entries;
    const qsizetype count = list->accessibleCount();
    entries.reserve(count);
    for (qsizetype i = 0; i < count; ++i)
        entries.append(list->accessibleEntry(i));
    // Known before the gone are told: a reader told may read the list.
    m_listed.entries = std::move(entries);
    m_listedFor = key;
    m_listedKnown = true;
    dropUnlisted(m_listed.entries);
    return m_listed;
}

void AccessibleList::forgetGone() const
{
    // Without elements there is nothing to let go of, and the list is not read. Otherwise listed()
    // does the work, but only if the list's key has changed or it gives none.
    if (!m_ids.isEmpty())
        listed();
}

// Works in three steps: gathers the rows to keep, moves the ids of all others out of m_ids, then
// tells and deletes those. `entries` is the list inside m_listed, which a reader's question during
// the telling may replace, so it is read in the first step only.
void AccessibleList::dropUnlisted(const QList<AccessibleRows::Entry>& entries) const
{
    if (m_ids.isEmpty())
        return;
    AccessibleRows* list = rows();
    QSet<QString> kept;
    for (const AccessibleRows::Entry& entry : entries) {
        if (!entry.widget)
            kept.insert(entry.row);
    }
    // The keyboard's row is kept though it may not be listed. That alone does not save it: holds()
    // is asked for each key below as well.
    const std::optional<Key> focus = list->focusKey();
    if (focus)
        kept.insert(focus->row);
    for (auto it = m_told.begin(); it != m_told.end();) {
        if (list->holds(*it)) {
            kept.insert(it->row);
            ++it;
        } else {
            it = m_told.erase(it);
        }
    }
    // The part ids of each row, gathered once however many of its parts have elements.
    QHash<QString, QSet<QString>> parts;
    QList<std::pair<Key, QAccessible::Id>> gone;
    for (auto it = m_ids.begin(); it != m_ids.end();) {
        const Key& key = it.key();
        bool keep = kept.contains(key.row) && list->holds(key);
        // For a part, holding the key is not enough: its id must still be among those the row
        // gives. The part with the keyboard is spared this second check.
        if (keep && !key.part.isEmpty() && !(focus && *focus == key)) {
            auto found = parts.find(key.row);
            if (found == parts.end()) {
                QSet<QString> held;
                for (qsizetype i = 0, n = list->partCount(key.row); i < n; ++i)
                    held.insert(list->partId(key.row, i));
                found = parts.insert(key.row, held);
            }
            keep = found->contains(key.part);
        }
        if (keep) {
            ++it;
            continue;
        }
        gone.append({key, it.value()});
        it = m_ids.erase(it);
    }
    // Out of the table before any is told, as a reader told may ask the
    // list again. A part is told gone only under a row that stays; a row
    // going takes its parts with it.
    for (const auto& [key, id] : std::as_const(gone)) {
        auto* element = dynamic_cast<AccessibleListElement*>(QAccessible::accessibleInterface(id));
        // rows() is asked anew for each element, since telling hands control to code outside this
        // loop.
        if (element && (key.part.isEmpty() || (rows() && rows()->holds({key.row, {}}))))
            element->tellGone();
        QAccessible::deleteAccessibleInterface(id);
    }
}

// Gives the same element for the same key until dropUnlisted() deletes it. Registering hands the
// element to Qt, and only its id is kept here. The key is not checked against the list, which is
// why tellFocus() and tellSelection() ask isValid() before they offer the element.
QAccessibleInterface* AccessibleList::element(const Key& key) const
{
    if (!rows())
        return nullptr;
    auto it = m_ids.constFind(key);
    if (it == m_ids.cend())
        it = m_ids.insert(key, QAccessible::registerAccessibleInterface(
                                   new AccessibleListElement(static_cast<QWidget*>(object()), m_life, key)));
    return QAccessible::accessibleInterface(*it);
}

int AccessibleList::childCount() const
{
    // Entries take the first indexes and child widgets the ones after them: 5 entries and 2
    // widgets make 7 children, and index 6 is widget 1. child() and indexOfChild() must keep to
    // the same order.
    const Listed& all = listed();
    return int(all.entries.size()) + all.widgetChildren;
}

QAccessibleInterface* AccessibleList::child(int index) const
{
    const Listed& all = listed();
    if (index < 0)
        return nullptr;
    if (index < all.entries.size()) {
        const AccessibleRows::Entry& entry = all.entries[index];
        if (entry.widget)
            return QAccessible::queryAccessibleInterface(entry.widget);
        return element({entry.row, {}});
    }
    if (index - all.entries.size() < all.widgetChildren)
        return QAccessibleWidget::child(index - int(all.entries.size()));
    return nullptr;
}

int AccessibleList::indexOfChild(const QAccessibleInterface* child) const
{
    if (!child)
        return -1;
    const Listed& all = listed();
    if (const auto* row = dynamic_cast<const AccessibleListElement*>(child)) {
        // A part is no child of the list but of its row, so it has no index here.
        if (row->list() != object() || !row->key().part.isEmpty())
            return -1;
        for (qsizetype i = 0; i < all.entries.size(); ++i) {
            if (!all.entries[i].widget && all.entries[i].row == row->key().row)
                return int(i);
        }
        return -1;
    }
    for (qsizetype i = 0; i < all.entries.size(); ++i) {
        // Qt keeps one interface for each object, so comparing pointers is enough to find the
        // widget.
        if (all.entries[i].widget && QAccessible::queryAccessibleInterface(all.entries[i].widget) == child)
            return int(i);
    }
    const int widgetIndex = all.widgetChildren > 0 ? QAccessibleWidget::indexOfChild(child) : -1;
    return widgetIndex < 0 ? -1 : widgetIndex + int(all.entries.size());
}

QAccessibleInterface* AccessibleList::childAt(int x, int y) const
{
    AccessibleRows* list = rows();
    if (!list)
        return nullptr;
    const Listed& all = listed();
    // The list's own child widgets lie over what it paints.
    for (int i = 0; i < all.widgetChildren; ++i) {
        QAccessibleInterface* own = QAccessibleWidget::child(i);
        if (own && own->isValid() && own->rect().contains(x, y))
            return own;
    }
    QWidget* surface = list->accessibleSurface();
    if (!surface)
        return nullptr;
    const qsizetype at = list->entryAt(surface->mapFromGlobal(QPoint(x, y)));
    // entryAt() goes by the list's count at this moment, while `all` may be an earlier reading, so
    // the index is checked against it before use.
    return at >= 0 && at < all.entries.size() ? child(int(at)) : nullptr;
}

} // namespace pelmar
