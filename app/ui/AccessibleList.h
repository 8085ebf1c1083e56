#pragma once

#include "app/ui/AccessibleRows.h"

#include <QAccessibleWidget>
#include <QHash>

#include <functional>

namespace pelmar {

// The one adaptor of the lists that tell assistive technology of their rows
// (AccessibleRows): the list widget as a container of its entries, and each
// row and part as an element asking the list.
class AccessibleList final : public QAccessibleWidget {
public:
    using Key = AccessibleRows::Key;

    AccessibleList(QWidget* list, AccessibleRows* rows);
    ~AccessibleList() override;

    // Installs the factory that gives every such list this adaptor (once
    // per application; each list's constructor may call it).
    static void install();

    // Tells assistive technology that the keyboard is on an element, or
    // that an element is the chosen one now; nothing while none listens.
    static void tellFocus(QWidget* list, const Key& key);
    static void tellSelection(QWidget* list, const Key& key);
    // Both: the lit element, chosen and with the keyboard.
    static void tellLit(QWidget* list, const Key& key);
    // Runs `tell` once the list's own taking of the keyboard has been told
    // (a turn later), if it still has it: a reader then rests on the
    // element `tell` tells, not on the list.
    static void tellOnceFocused(QWidget* list, std::function<void()> tell);
    // The element of a row or part of a list, made on first ask (null
    // while no adaptor can be made).
    static QAccessibleInterface* elementOf(QWidget* list, const Key& key);

    QString text(QAccessible::Text kind) const override;
    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;

    QAccessibleInterface* element(const Key& key) const;
    // Reads the list again if it may have changed, letting go of what is
    // gone (see AccessibleRows::accessibleEntriesChanged).
    void forgetGone() const;

private:
    struct Listed {
        QList<AccessibleRows::Entry> entries;
        int widgetChildren = 0;
    };
    AccessibleRows* rows() const { return *m_life; }
    const Listed& listed() const;
    // Lets go of the elements of rows no longer listed (but the
    // keyboard's and those told as the keyboard's) and of parts their rows
    // no longer hold, telling assistive technology each is gone first.
    void dropUnlisted(const QList<AccessibleRows::Entry>& entries) const;

    std::shared_ptr<AccessibleRows*> m_life;
    mutable Listed m_listed;
    mutable std::optional<quint64> m_listedFor;
    mutable bool m_listedKnown = false;
    mutable QHash<Key, QAccessible::Id> m_ids;
    // The elements a reader was told the keyboard was on, each kept for as
    // long as the list holds its row. A reader behind a quick walk of keys
    // still takes the last one it caught up with for where it is, long
    // after the keyboard left it, and asks after it as it reads the next:
    // Orca gives up saying the next at all when that one is gone, and
    // takes no word of its going. Only rows the keyboard has been on, and
    // only the latest of them: a reader is behind by a few keys, not by a
    // whole chat walked through.
    static constexpr qsizetype toldKept = 64;
    mutable QList<Key> m_told;
};

} // namespace pelmar
