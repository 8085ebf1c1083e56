// The sidebar's actions beside its state: the drag data, the delete
// confirmations, and the section and agent actions of the menus, the drops
// and the name fields.
#include "app/state/SidebarState.h"

#include "app/state/WindowState.h"
#include "core/base/Detach.h"
#include "core/common/L10n.h"
#include "core/sidebar/SidebarSections.h"
#include "core/store/AppStore.h"

#include <QApplication>
#include <QMessageBox>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>

namespace pelmar {

namespace {

QString sidebarActionsText(const char* text)
{
    return QCoreApplication::translate("SidebarState", text);
}

// A warning alert with the two texts as plain text, deleted once answered.
QMessageBox* sidebarActionsAlert(QWidget* parent, const QString& name, const QString& title, const QString& message)
{
    auto* box = new QMessageBox(parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setObjectName(name);
    box->setIcon(QMessageBox::Warning);
    box->setTextFormat(Qt::PlainText);
    box->setText(title);
    box->setInformativeText(message);
    return box;
}

// The key window, else the window the caller belongs to.
QWidget* sidebarActionsHost(QWidget* window)
{
    if (QWidget* active = QApplication::activeWindow())
        return active;
    return window ? window->window() : nullptr;
}

// Window-modal on its window; application-modal without one.
void sidebarActionsPresent(QMessageBox* box)
{
    if (box->parentWidget()) {
        box->open();
    } else {
        box->setWindowModality(Qt::ApplicationModal);
        box->show();
    }
}

// "Delete" (destructive) and "Cancel" (Escape); `confirmed` runs on
// "Delete" only.
void sidebarActionsAsk(QMessageBox* box, std::function<void()> confirmed)
{
    QPushButton* remove = box->addButton(sidebarActionsText("Delete"), QMessageBox::DestructiveRole);
    QPushButton* cancel = box->addButton(sidebarActionsText("Cancel"), QMessageBox::RejectRole);
    remove->setObjectName(QStringLiteral("deleteButton"));
    cancel->setObjectName(QStringLiteral("cancelButton"));
    box->setDefaultButton(remove);
    box->setEscapeButton(cancel);
    QObject::connect(box, &QMessageBox::buttonClicked, box, [remove, confirmed](QAbstractButton* button) {
        if (button == remove)
            confirmed();
    });
    sidebarActionsPresent(box);
}

QCoro::Task<> sidebarActionsDelete(QPointer<SidebarState> state, QPointer<AppStore> store, QStringList ids,
                                   QString title, QPointer<QWidget> window)
{
    if (!store)
        co_return;
    auto call = store->deleteAgents(ids);
    const bool deleted = co_await std::move(call);
    if (!state || !store)
        co_return;
    if (!deleted) {
        // The picked agents stay picked, so the user can try again.
        QMessageBox* box = sidebarActionsAlert(sidebarActionsHost(window), QStringLiteral("deleteFailure"), title,
                                               AgentDeletion::failureText());
        QPushButton* ok = box->addButton(sidebarActionsText("OK"), QMessageBox::AcceptRole);
        box->setDefaultButton(ok);
        box->setEscapeButton(ok);
        sidebarActionsPresent(box);
        co_return;
    }
    QSet<QString> remaining;
    for (const Agent& agent : store->agents())
        remaining.insert(agent.id);
    SidebarSelection selection = state->selection();
    selection.keep(remaining);
    state->setSelection(selection);
}

QCoro::Task<> sidebarActionsDuplicate(QPointer<AppStore> store, QPointer<WindowState> window, QString agentId)
{
    if (!store)
        co_return;
    auto call = store->duplicateAgent(agentId);
    const std::optional<QString> copy = co_await std::move(call);
    if (copy && store && window)
        window->select(*copy, *store);
}

} // namespace

QMimeData* SidebarState::itemData(const QString& id)
{
    auto* data = new QMimeData;
    data->setData(itemType, id.toUtf8());
    return data;
}

QMessageBox* SidebarState::confirmDelete(const QStringList& ids, AppStore& store, QWidget* window)
{
    QList<Agent> found;
    QStringList foundIds;
    for (const QString& id : ids) {
        if (const Agent* agent = store.agent(id)) {
            found.append(*agent);
            foundIds.append(id);
        }
    }
    if (found.isEmpty())
        return nullptr;
    const QString title = AgentDeletion::title(found);
    QMessageBox* box = sidebarActionsAlert(sidebarActionsHost(window), QStringLiteral("deleteConfirmation"), title,
                                           AgentDeletion::message(found));
    QPointer<SidebarState> self(this);
    QPointer<AppStore> owner(&store);
    QPointer<QWidget> host(window);
    sidebarActionsAsk(box, [self, owner, foundIds, title, host] {
        runDetached(sidebarActionsDelete(self, owner, foundIds, title, host));
    });
    Q_EMIT deleteRequested(foundIds);
    return box;
}

QMessageBox* SidebarState::confirmDeleteSection(const QString& sectionId, const QString& name, AppStore& store,
                                                QWidget* window)
{
    QMessageBox* box = sidebarActionsAlert(sidebarActionsHost(window), QStringLiteral("sectionDeleteConfirmation"),
                                           SidebarSections::deleteTitle(name), SidebarSections::deleteMessage());
    QPointer<AppStore> owner(&store);
    sidebarActionsAsk(box, [owner, sectionId] {
        if (owner) {
            owner->editSidebarSections([sectionId](const QList<SidebarSection>& sections) {
                return SidebarSections::remove(sections, sectionId);
            });
        }
    });
    return box;
}

void SidebarState::newSection(const QStringList& agentIds, AppStore& store)
{
    const std::optional<QString> id = store.addSidebarSection(agentIds);
    if (!id)
        return;
    SidebarSelection selection = m_selection;
    selection.clear();
    setSelection(selection);
    QSet<QString> folded = m_folded;
    folded.remove(*id);
    setFoldedSections(folded);
    setRenamingSection(*id);
}

QList<SidebarSection> SidebarState::movableSections(const AppStore& store)
{
    QList<SidebarSection> own;
    if (!store.sidebarSections())
        return own;
    for (const SidebarSection& section : *store.sidebarSections()) {
        if (!SidebarSections::isUnassigned(section.id))
            own.append(section);
    }
    return own;
}

void SidebarState::moveSection(const QString& sectionId, bool up, AppStore& store)
{
    const QList<SidebarSection> own = movableSections(store);
    qsizetype at = -1;
    for (qsizetype i = 0; i < own.size(); ++i) {
        if (own[i].id == sectionId)
            at = i;
    }
    if (at < 0)
        return;
    const qsizetype to = up ? at - 1 : at + 1;
    if (to < 0 || to >= own.size())
        return;
    const QString target = own[to].id;
    store.editSidebarSections([sectionId, target, up](const QList<SidebarSection>& sections) {
        return SidebarSections::reorder(sections, sectionId, target, up);
    });
}

std::function<QList<SidebarSection>(const QList<SidebarSection>&)> SidebarState::moveAgents(const QStringList& agentIds,
                                                                                          const QString& sectionId)
{
    return [agentIds, sectionId](const QList<SidebarSection>& sections) {
        return SidebarSections::move(sections, agentIds, sectionId);
    };
}

void SidebarState::setPinned(const QString& agentId, bool pinned, SidebarStore& sections)
{
    runDetached(sections.setPinned(agentId, pinned));
}

void SidebarState::setUnread(const QString& agentId, bool unread, AppStore& store)
{
    runDetached(store.setAgentUnread(agentId, unread));
}

void SidebarState::hide(const QString& agentId, AppStore& store)
{
    SidebarSelection selection = m_selection;
    selection.clear();
    setSelection(selection);
    runDetached(store.setAgentHiddenFromSidebar(agentId, true));
}

void SidebarState::unhide(const QString& agentId, AppStore& store)
{
    runDetached(store.setAgentHiddenFromSidebar(agentId, false));
}

void SidebarState::duplicate(const QString& agentId, AppStore& store, WindowState& window)
{
    runDetached(sidebarActionsDuplicate(QPointer<AppStore>(&store), QPointer<WindowState>(&window), agentId));
}

} // namespace pelmar
