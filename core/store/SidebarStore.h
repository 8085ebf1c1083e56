#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

#include <qcorotask.h>

namespace pelmar {

struct SidebarSection;
struct TrayList;

// What the sidebar keeps on the service: pins, sections, trays and the
// agents' unread and hidden marks. Each `on…` connects `slot` to the
// store's announcement of that change, for as long as `context` lives.
// Main thread only.
class SidebarStore {
public:
    virtual const QStringList& pinnedIds() const = 0;
    virtual const std::optional<QList<SidebarSection>>& sidebarSections() const = 0;
    virtual const TrayList& trayList() const = 0;
    virtual QCoro::Task<> loadPins() = 0;
    virtual QCoro::Task<> loadTrays() = 0;
    virtual QCoro::Task<> dismissTray(QString trayId, bool removeNow) = 0;
    virtual QCoro::Task<> clearTrays() = 0;
    virtual QCoro::Task<> setPinned(QString agentId, bool pinned) = 0;
    virtual QCoro::Task<> movePin(QString agentId, qsizetype position) = 0;
    virtual QCoro::Task<> writePins(QStringList pins, QString failureText) = 0;
    virtual QCoro::Task<> refreshPinsIfKept() = 0;
    // Sidebar sections. An edit shows at once and is written in the
    // background, one write at a time; false (none) while the sections are
    // not known yet.
    using SectionEdit = std::function<QList<SidebarSection>(const QList<SidebarSection>&)>;
    virtual bool editSidebarSections(SectionEdit edit) = 0;
    virtual std::optional<QString> addSidebarSection(QStringList agentIds) = 0;
    virtual QCoro::Task<> setAgentUnread(QString agentId, bool isUnread) = 0;
    virtual QCoro::Task<> setAgentHiddenFromSidebar(QString agentId, bool hidden) = 0;

    virtual QMetaObject::Connection onPinnedIdsChanged(QObject* context, std::function<void()> slot) const = 0;
    virtual QMetaObject::Connection onSidebarSectionsChanged(QObject* context, std::function<void()> slot) const = 0;
    virtual QMetaObject::Connection onTrayListChanged(QObject* context, std::function<void()> slot) const = 0;

protected:
    ~SidebarStore() = default;
};

} // namespace pelmar
