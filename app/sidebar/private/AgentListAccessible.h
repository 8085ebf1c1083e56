#pragma once

#include "app/sidebar/AgentList.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHash>
#include <QList>
#include <QPointer>

namespace pelmar {

inline size_t qHash(const AgentList::Spot& spot, size_t seed = 0)
{
    return qHashMulti(seed, int(spot.kind), spot.id);
}

// The agent list as assistive technology sees it: a list holding, for the
// whole list (on screen or not), one item per agent row ("Ada", or "Ada, Unread activity",
// with its title and second line as the description; selected while its
// chat is open), the "Pinned agents" group of pin tiles, the section
// headers (the name, "Folded" or "Open"), "Hidden Agents, N" and the empty
// texts. Rows, tiles and headers press and show their menus as a click and
// a right click do. Made only when something asks, and its elements only
// as they are asked for, so painting and scrolling pay nothing for it.
class AgentListAccessible final : public QAccessibleWidget {
public:
    explicit AgentListAccessible(AgentList* list);
    ~AgentListAccessible() override;

    // Installs the factory that gives every agent list this interface.
    static void install();
    // Tells assistive technology where the keyboard's part is now, and
    // that the open chat changed; nothing while none listens.
    static void focusMoved(AgentList* list);
    static void selectionMoved(AgentList* list, const QString& agentId);

    QString text(QAccessible::Text kind) const override;
    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;

    // The element of a part, made on first ask.
    QAccessibleInterface* element(const AgentList::Spot& spot) const;
    // The pin tiles shown, in order.
    QList<AgentList::Spot> tiles() const;

private:
    AgentList* list() const;
    // The top-level parts, in order (the grid as one).
    const QList<AgentList::Spot>& shown() const;

    mutable QList<AgentList::Spot> m_shown;
    mutable std::tuple<quint64, int, int> m_shownFor{0, -1, -1};
    mutable QHash<AgentList::Spot, QAccessible::Id> m_ids;
};

// One part of the list: a row, a tile, the pin grid, a header, a footer or
// an empty text.
class AgentListElement final : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    AgentListElement(AgentList* list, AgentList::Spot spot);

    const AgentList::Spot& spot() const { return m_spot; }

    bool isValid() const override;
    QObject* object() const override { return nullptr; }
    QWindow* window() const override;
    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int index) const override;
    int childCount() const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    QString text(QAccessible::Text kind) const override;
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override;
    QAccessible::Role role() const override;
    QAccessible::State state() const override;
    void* interface_cast(QAccessible::InterfaceType type) override;

    QStringList actionNames() const override;
    void doAction(const QString& name) override;
    QStringList keyBindingsForAction(const QString& name) const override;

private:
    bool isGroup() const;
    bool isAgent() const;
    AgentListAccessible* owner() const;

    QPointer<AgentList> m_list;
    AgentList::Spot m_spot;
};

} // namespace pelmar
