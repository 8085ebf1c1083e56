#pragma once

#include <QAccessible>
#include <QString>

class QWidget;

#include <memory>
#include <optional>

namespace pelmar {

class AccessibleList;

// What a list of painted rows (or painted marks: tiles, cells, the lines
// and nodes of a drawing) tells assistive technology, asked by its one
// adaptor, AccessibleList. An element is a row, known by the row's id, or
// a part of a row (a button in it, a tile of its grid, a cell of its
// section), known by the row's id and its own; a widget standing among the
// rows (a card in its row's place, a button over them) is listed as
// itself. A list widget takes this interface beside its widget base: its
// adaptor is made when something first asks, and its elements only as
// they are asked for, so painting and scrolling pay nothing for them.
class AccessibleRows {
public:
    struct Key {
        QString row;
        // Empty for the row itself.
        QString part;
        bool operator==(const Key&) const = default;
    };
    // One thing the list holds, in reading order: a row's element, or a
    // widget of its own.
    struct Entry {
        QString row;
        QWidget* widget = nullptr;
    };

    AccessibleRows();
    AccessibleRows(const AccessibleRows&) = delete;
    AccessibleRows& operator=(const AccessibleRows&) = delete;
    virtual ~AccessibleRows();

    // The list's own role, and its name (none: the widget's own).
    virtual QAccessible::Role listRole() const { return QAccessible::List; }
    virtual QString listName() const { return {}; }
    // The widget the rectangles below are in (the list or its viewport).
    virtual QWidget* accessibleSurface() const = 0;

    // What the list holds now.
    virtual qsizetype accessibleCount() const = 0;
    virtual Entry accessibleEntry(qsizetype index) const = 0;
    // After them, the list widget's own child widgets (as Qt lists them).
    virtual bool listsChildWidgets() const { return false; }
    // A number that changes whenever what the list holds may have: the
    // adaptor reads the entries again only then (none: at every ask).
    virtual std::optional<quint64> entriesKey() const { return std::nullopt; }
    // The entry under a point of the surface (-1: none). By default the
    // last listed whose rectangle holds it: what lies over the rows is
    // listed after them.
    virtual qsizetype entryAt(const QPoint& point) const;

    // The parts of a row, in order.
    virtual qsizetype partCount(const QString& row) const;
    virtual QString partId(const QString& row, qsizetype index) const;

    // Whether an element still stands for something.
    virtual bool holds(const Key& key) const = 0;
    virtual QAccessible::Role elementRole(const Key& key) const = 0;
    virtual QString elementText(const Key& key, QAccessible::Text kind) const = 0;
    // Where it is, in the surface's pixels (empty: not laid out).
    virtual QRect elementRect(const Key& key) const = 0;
    // Its state; the adaptor adds that it is invisible while the list is.
    virtual QAccessible::State elementState(const Key& key) const = 0;
    virtual QStringList elementActions(const Key& key) const;
    virtual void doElementAction(const Key& key, const QString& action);
    virtual QStringList elementKeys(const Key& key, const QString& action) const;
    // Whether its actions are read by their names as they are, not as
    // Qt words its standard ones.
    virtual bool plainActionNames(const Key& key) const;
    // Whether its name is also read as its text (a message's words).
    virtual bool readsAsText(const Key& key) const;

    // The element the keyboard is on, kept while it is off the list.
    virtual std::optional<Key> focusKey() const { return std::nullopt; }

    // Shared with the list's elements: null once the list is gone, so an
    // element asked about after that never calls into it.
    const std::shared_ptr<AccessibleRows*>& life() const { return m_life; }

protected:
    // To be called whenever what the list holds may have changed (a row
    // hidden, a section folded, the list laid out anew): the elements that
    // no longer stand for anything are told gone to assistive technology
    // and let go at once, not only when it next reads the list, so a
    // reader holding one (the keyboard's, say) never asks after it.
    // Nothing while no adaptor was asked for.
    void accessibleEntriesChanged();

private:
    friend class AccessibleList;
    std::shared_ptr<AccessibleRows*> m_life;
    AccessibleList* m_adaptor = nullptr;
};

size_t qHash(const AccessibleRows::Key& key, size_t seed = 0);

} // namespace pelmar
