/*
 * Reads starter packs from links and service answers, and turns a confirmed pack into agents and a
 * sidebar section. A link yields an id, `load` fetches and decodes the pack under it, and `add`
 * creates the members one after another and files the created ones in a section. The section's id
 * is derived from the pack's, which is how `addedAgentIds` later finds out what an earlier `add`
 * made. All account state is reached through the `PackStore`, which has to outlive the tasks.
 */
#include "core/onboarding/StarterPack.h"

#include "core/account/PelmarAPIError.h"
#include "core/backend/AgentBackend.h"
#include "core/common/L10n.h"
#include "core/onboarding/PackStore.h"
#include "core/sidebar/SidebarSections.h"
#include "core/wire/JSONRead.h"

#include <QSet>
#include <QUrlQuery>

namespace pelmar {

namespace {

// A member needs a name; the other texts fall back when missing, and entries of "apps" that are
// not strings are skipped.
std::optional<StarterPack::Member> memberFrom(const JSON& value, const JSON* appNames)
{
    if (!value.objectPtr())
        return std::nullopt;
    const std::optional<QString> name = JSONRead::text(value, u"name");
    if (!name)
        return std::nullopt;
    StarterPack::Member member;
    member.name = *name;
    member.title = JSONRead::stringOr(value, u"title");
    member.face = JSONRead::stringOr(value, u"face");
    member.summary = JSONRead::stringOr(value, u"summary");
    member.instructions = JSONRead::stringOr(value, u"description");
    if (const JSON::Array* apps = JSONRead::array(value, u"apps")) {
        for (const JSON& app : *apps) {
            const QString* id = app.stringPtr();
            if (!id)
                continue;
            // An app without an entry in `appNames` shows its id. With {"crm": "Sales CRM"}, "crm"
            // becomes "Sales CRM" while "mail" stays "mail".
            const QString* named = appNames ? JSONRead::string(*appNames, *id) : nullptr;
            member.apps.append(StarterPack::App{*id, named ? *named : *id});
        }
    }
    return member;
}

// Shared by a malformed id and an undecodable answer, so the user sees the same message for both.
PelmarAPIError unavailable()
{
    return PelmarAPIError(L10n::string("This team isn't available anymore."), 404);
}

} // namespace

bool StarterPack::isValidId(const QString& text)
{
    if (text.isEmpty() || text.size() > 64)
        return false;
    // The ranges are plain ASCII, so capitals, accented letters, "/" and "." are all refused.
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (!((u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9') || u == u'-'))
            return false;
    }
    return true;
}

std::optional<StarterPack> StarterPack::decode(const JSON& value)
{
    if (!value.objectPtr())
        return std::nullopt;
    const QString* id = JSONRead::string(value, u"id");
    const std::optional<QString> folder = JSONRead::text(value, u"folder");
    if (!id || !isValidId(*id) || !folder)
        return std::nullopt;

    StarterPack pack;
    pack.id = *id;
    pack.folder = *folder;
    const JSON* appNames = JSONRead::object(value, u"appNames");
    if (const JSON::Array* agents = JSONRead::array(value, u"agents")) {
        for (const JSON& element : *agents) {
            // A member that cannot be read is dropped without failing the pack; the pack fails
            // below when none is left.
            if (std::optional<Member> member = memberFrom(element, appNames))
                pack.members.append(std::move(*member));
        }
    }
    if (pack.members.isEmpty())
        return std::nullopt;
    pack.title = JSONRead::stringOr(value, u"title", pack.folder);
    pack.summary = JSONRead::stringOr(value, u"summary");
    return pack;
}

QString StarterPack::sectionId(const QString& packId)
{
    // `withSection` and `addedAgentIds` must agree on this id: changing the prefix would make
    // packs added earlier look as if they never were.
    return QStringLiteral("pack-") + packId;
}

std::optional<QString> StarterPack::idFromLink(const QUrl& url, const QString& scheme)
{
    if (!url.isValid() || url.scheme().compare(scheme, Qt::CaseInsensitive) != 0 || url.host() != u"app" ||
        url.path() != u"/v1/pack/add")
        return std::nullopt;
    // Decoding comes before the check, so an escaped character is judged as what it stands for:
    // "id=a%2Fb" is tested as "a/b" and refused.
    const QList<std::pair<QString, QString>> items = QUrlQuery(url).queryItems(QUrl::FullyDecoded);
    if (items.size() != 1 || items.first().first != u"id" || !isValidId(items.first().second))
        return std::nullopt;
    return items.first().second;
}

QCoro::Task<StarterPack> StarterPack::load(QString packId, PackStore& store)
{
    // The backend is checked first, so without one even a malformed id gives the sign-in error.
    const std::shared_ptr<AgentBackend> backend = store.backend();
    if (!backend)
        throw PelmarAPIError::signInFirst();
    // The id becomes part of a request path: only a well-formed one goes out.
    if (!isValidId(packId))
        throw unavailable();
    auto call = backend->callAPI(QStringLiteral("packs/") + packId, std::nullopt, std::nullopt);
    const JSON answer = co_await std::move(call);
    std::optional<StarterPack> pack = decode(answer);
    if (!pack)
        throw unavailable();
    co_return *pack;
}

QStringList StarterPack::addedAgentIds(const QString& packId, const PackStore& store)
{
    const std::optional<QList<SidebarSection>> sections = store.sidebarSections();
    if (!sections)
        return {};
    const QString id = sectionId(packId);
    for (const SidebarSection& section : *sections) {
        if (section.id != id)
            continue;
        const QStringList roster = store.agentIds();
        // Agents deleted since the pack was added may still be listed in the section; ids that the
        // roster lacks are left out.
        const QSet<QString> known(roster.cbegin(), roster.cend());
        QStringList result;
        for (const QString& agentId : section.agentIds) {
            if (known.contains(agentId))
                result.append(agentId);
        }
        return result;
    }
    return {};
}

QList<SidebarSection> StarterPack::withSection(const StarterPack& pack, const QStringList& createdIds,
                                               const QList<SidebarSection>& sections)
{
    // The new section goes in front of the existing ones with a placeholder name; the folder's
    // name is set by `rename` once the list is normalised.
    QList<SidebarSection> result{SidebarSection{sectionId(pack.id), SidebarSections::newSectionName(), createdIds}};
    result.append(sections);
    return SidebarSections::rename(SidebarSections::normalize(result), sectionId(pack.id), pack.folder);
}

QCoro::Task<QStringList> StarterPack::add(StarterPack pack, PackStore& store)
{
    const std::shared_ptr<AgentBackend> backend = store.backend();
    if (!backend)
        co_return QStringList();
    // The section edit at the end needs loaded sections. If they are still missing after this, the
    // agents are created all the same but not gathered.
    if (!store.sidebarSections()) {
        auto load = store.getHostSettings();
        co_await std::move(load);
    }

    QStringList created;
    // Each creation is awaited before the next begins, which keeps `created` in member order. When
    // the second of three fails, the first and third ids remain and the section holds those two.
    for (const Member& member : pack.members) {
        try {
            auto create = backend->createAgent(member.name, member.title, member.instructions,
                                               member.face.isEmpty() ? std::nullopt : std::optional(member.face),
                                               std::nullopt);
            created.append(co_await std::move(create));
        } catch (...) {
            const QString reason =
                describeFailure(std::current_exception()).value_or(L10n::string("That didn't work"));
            store.setProblem(L10n::string("Couldn't create %1: %2").arg(member.name, reason));
        }
    }

    // Runs even when nothing was created. `addedAgentIds` goes by the roster, so the new agents
    // count there once it has been read again.
    auto refresh = store.refreshRoster();
    co_await std::move(refresh);
    if (!created.isEmpty() && store.sidebarSections()) {
        // The edit holds copies of the pack and the ids, so it does not depend on this coroutine's
        // frame.
        store.editSidebarSections([pack, created](const QList<SidebarSection>& sections) {
            return withSection(pack, created, sections);
        });
    }
    co_return created;
}

} // namespace pelmar
