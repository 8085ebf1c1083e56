#include "core/sidebar/SidebarSections.h"

#include "core/common/L10n.h"
#include "core/wire/JSONRead.h"

#include <QSet>

namespace pelmar::SidebarSections {

QList<SidebarSection> normalize(const QList<SidebarSection>& sections)
{
    QList<SidebarSection> result;
    QSet<QString> sectionIds;
    QSet<QString> placed;
    for (const SidebarSection& given : sections) {
        SidebarSection section;
        section.id = given.id.trimmed();
        if (section.id.isEmpty() || section.id == QStringView(unassignedId) || sectionIds.contains(section.id))
            continue;
        sectionIds.insert(section.id);
        section.name = given.name;
        for (const QString& agentId : given.agentIds) {
            if (agentId.isEmpty() || placed.contains(agentId))
                continue;
            placed.insert(agentId);
            section.agentIds.append(agentId);
        }
        result.append(std::move(section));
    }
    if (!result.isEmpty())
        result.append(SidebarSection{QString::fromUtf16(unassignedId), L10n::string("Unassigned"), {}});
    return result;
}

QList<SidebarSection> decode(const JSON& value)
{
    const JSON::Array* elements = value.arrayPtr();
    if (!elements)
        return {};
    QList<SidebarSection> sections;
    for (const JSON& element : *elements) {
        const QString* id = JSONRead::string(element, u"id");
        if (!id)
            continue;
        sections.append(SidebarSection{*id, JSONRead::stringOr(element, u"name"), JSONRead::texts(element, u"agentIds")});
    }
    return normalize(sections);
}

QList<SidebarSection> rename(const QList<SidebarSection>& sections, const QString& id, const QString& name)
{
    QList<SidebarSection> renamed = sections;
    if (id != QStringView(unassignedId)) {
        for (SidebarSection& section : renamed) {
            if (section.id == id)
                section.name = name;
        }
    }
    return normalize(renamed);
}

QString newSectionName()
{
    return L10n::string("New section");
}

JSON encode(const QList<SidebarSection>& sections)
{
    JSON::Array array;
    array.reserve(sections.size());
    for (const SidebarSection& section : sections) {
        array.append(JSON::object({{"id", section.id},
                                   {"name", section.name},
                                   {"agentIds", JSON::fromStrings(section.agentIds)}}));
    }
    return JSON(std::move(array));
}

} // namespace pelmar::SidebarSections
