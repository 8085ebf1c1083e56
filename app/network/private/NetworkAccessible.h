#pragma once

#include "app/network/NetworkPick.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHash>
#include <QList>
#include <QPointer>

namespace pelmar {

class NetworkStage;

// The stage as assistive technology sees it: "Agent network", holding one
// button per drawn line ("Conversation between Ada and Bo", with the hint
// "Agents are talking now" while they talk) and per drawn node ("Ada
// details", its status as the value, selected while picked), then the side
// card. Made only when something asks for it, and its elements only as
// they are asked for, so the stage's painting pays nothing for it.
class NetworkStageAccessible final : public QAccessibleWidget {
public:
    explicit NetworkStageAccessible(NetworkStage* stage);
    ~NetworkStageAccessible() override;

    // Installs the factory that gives every stage this interface.
    static void install();

    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;

private:
    NetworkStage* stage() const;
    const QList<NetworkPick>& elements() const;
    QAccessibleInterface* element(const NetworkPick& pick) const;

    mutable QList<NetworkPick> m_elements;
    mutable quint64 m_elementsFor = 0;
    mutable bool m_elementsKnown = false;
    mutable QHash<NetworkPick, QAccessible::Id> m_ids;
};

// One node or line of the stage.
class NetworkElementAccessible final : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    NetworkElementAccessible(NetworkStage* stage, NetworkPick pick);

    const NetworkPick& pick() const { return m_pick; }

    bool isValid() const override;
    QObject* object() const override { return nullptr; }
    QWindow* window() const override;
    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text kind) const override;
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override;
    QAccessible::Role role() const override { return QAccessible::Button; }
    QAccessible::State state() const override;
    void* interface_cast(QAccessible::InterfaceType type) override;

    QStringList actionNames() const override;
    void doAction(const QString& name) override;
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    QPointer<NetworkStage> m_stage;
    NetworkPick m_pick;
};

} // namespace pelmar
