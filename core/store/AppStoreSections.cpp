// The user's sidebar sections kept in step with the service's host setting
// "sidebarSections": reads that an edit overtook are dropped, edits show at
// once and are written one at a time, and while the shown list is the
// cache's an edit is re-applied to the service's copy before it is written.

#include "core/backend/AgentBackend.h"
#include "core/base/Clock.h"
#include "core/sidebar/SidebarSections.h"
#include "core/store/AppStorePrivate.h"

namespace pelmar {

namespace {

QCoro::Task<std::optional<JSON>> trySectionCall(QCoro::Task<JSON> call)
{
    try {
        co_return co_await std::move(call);
    } catch (...) {
    }
    co_return std::nullopt;
}

QList<SidebarSection> sectionsOf(const JSON& hostSettings)
{
    const JSON* sections = hostSettings.find(u"sidebarSections");
    return SidebarSections::decode(sections ? *sections : JSON(JSON::Array()));
}

// "section-", the time in milliseconds and the sequence number, both in
// base 36: sections made in the same millisecond still differ.
QString newSectionId(const QDateTime& now, qint64 sequence)
{
    return QStringLiteral("section-") + QString::number(now.toMSecsSinceEpoch(), 36) + u'-'
        + QString::number(sequence, 36);
}

} // namespace

void AppStorePrivate::setSidebarSections(const std::optional<QList<SidebarSection>>& sections)
{
    if (sidebarSections == sections)
        return;
    sidebarSections = sections;
    Q_EMIT q->sidebarSectionsChanged();
    touch(StoreChange::Pins);
}

QCoro::Task<> AppStore::getHostSettings()
{
    QPointer<AppStore> self(this);
    const qint64 writes = d->sectionWrites;
    const std::shared_ptr<AgentBackend> backend = d->backend;
    if (!backend)
        co_return;
    auto call = trySectionCall(backend->rpcIfAwake(QStringLiteral("getHostSettings"), JSON(JSON::Object())));
    const std::optional<JSON> answer = co_await std::move(call);
    // An edit made while the read was out decides.
    if (!self || !answer || d->sectionWrites != writes || d->backend != backend)
        co_return;
    applyHostSettings(*answer);
}

void AppStore::applyHostSettings(const JSON& answer)
{
    const QList<SidebarSection> list = sectionsOf(answer);
    d->sectionsKept = false;
    d->setSidebarSections(list);
    d->saveLayoutSoon();
}

bool AppStore::editSidebarSections(SectionEdit edit)
{
    if (!d->sidebarSections)
        return false;
    const QList<SidebarSection> before = *d->sidebarSections;
    const QList<SidebarSection> after = SidebarSections::normalize(edit(before));
    if (after == before)
        return true;
    ++d->sectionWrites;
    d->setSidebarSections(after);
    d->saveLayoutSoon();
    AppStorePrivate::detach(
        AppStorePrivate::writeSidebarSections(QPointer<AppStore>(this), after, d->sectionsKept, before, edit));
    return true;
}

std::optional<QString> AppStore::addSidebarSection(QStringList agentIds)
{
    if (!d->sidebarSections)
        return std::nullopt;
    ++d->sectionSeed;
    const QString id = newSectionId(d->clock->now(), d->sectionSeed);
    editSidebarSections([id, agentIds](const QList<SidebarSection>& sections) {
        QList<SidebarSection> list = sections;
        list.prepend(SidebarSection{id, SidebarSections::newSectionName(), agentIds});
        return SidebarSections::normalize(list);
    });
    return id;
}

QCoro::Task<> AppStorePrivate::writeSidebarSections(QPointer<AppStore> store, QList<SidebarSection> edited, bool kept,
                                                    QList<SidebarSection> before, AppStore::SectionEdit edit)
{
    if (!store)
        co_return;
    if (!kept) {
        auto send = sendSections(store, edited);
        co_await std::move(send);
        co_return;
    }
    // The list shown is the cache's: the edit goes onto the service's copy.
    AppStorePrivate* d = store->d.get();
    const std::shared_ptr<AgentBackend> backend = d->backend;
    std::optional<JSON> answer;
    if (backend) {
        auto call = trySectionCall(backend->rpc(QStringLiteral("getHostSettings"), JSON(JSON::Object())));
        answer = co_await std::move(call);
        if (!store)
            co_return;
        d = store->d.get();
        // Another account's settings are not this edit's.
        if (d->backend != backend)
            co_return;
    }
    if (!answer) {
        // Undone only while nothing else changed the list meanwhile.
        if (d->sidebarSections == edited)
            d->setSidebarSections(before);
        co_return;
    }
    const QList<SidebarSection> result = SidebarSections::normalize(edit(sectionsOf(*answer)));
    d->sectionsKept = false;
    d->setSidebarSections(result);
    store->d->saveLayoutSoon();
    auto send = sendSections(store, result);
    co_await std::move(send);
}

QCoro::Task<> AppStorePrivate::sendSections(QPointer<AppStore> store, QList<SidebarSection> sections)
{
    if (!store)
        co_return;
    AppStorePrivate* d = store->d.get();
    // Writes that answered out of order could leave the service with an
    // older list than the one shown: one goes out at a time, and an edit
    // made meanwhile only replaces the list sent next.
    if (d->sectionWriteRunning) {
        d->sectionsToWrite = sections;
        co_return;
    }
    d->sectionWriteRunning = true;
    const CancelToken connection = d->connection;
    bool written = false;
    for (;;) {
        const std::shared_ptr<AgentBackend> backend = d->backend;
        if (!backend) {
            written = false;
            break;
        }
        auto call = trySectionCall(backend->rpc(
            QStringLiteral("setHostSettings"),
            JSON::object({{QStringLiteral("sidebarSections"), SidebarSections::encode(sections)}})));
        written = (co_await std::move(call)).has_value();
        // A reset ended this connection's writes and cleared their marks.
        if (!store || connection.isCancelled())
            co_return;
        d = store->d.get();
        if (!d->sectionsToWrite)
            break;
        sections = *std::exchange(d->sectionsToWrite, std::nullopt);
    }
    d->sectionWriteRunning = false;
    if (!written) {
        // The service's copy comes back unless another edit came meanwhile.
        auto reread = store->getHostSettings();
        co_await std::move(reread);
    }
}

} // namespace pelmar
