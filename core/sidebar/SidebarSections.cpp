#include "core/sidebar/SidebarSections.h"

#include "core/common/L10n.h"
#include "core/wire/JSONRead.h"

#include <QSet>

namespace pelmar::SidebarSections {

QList<SidebarSection> decode(const JSON& value)
{
    const JSON::Array* elements = value.arrayPtr();
    if (!elements)
        return {};
    QList<SidebarSection> sections;
    QSet<QString> sectionIds;
    QSet<QString> placed;
    for (const JSON& element : *elements) {
        const QString* id = JSONRead::string(element, u"id");
        if (!id)
            continue;
        SidebarSection section;
        section.id = id->trimmed();
        if (section.id.isEmpty() || section.id == QStringView(unassignedId) || sectionIds.contains(section.id))
            continue;
        sectionIds.insert(section.id);
        section.name = JSONRead::stringOr(element, u"name");
        for (const QString& agentId : JSONRead::texts(element, u"agentIds")) {
            if (placed.contains(agentId))
                continue;
            placed.insert(agentId);
            section.agentIds.append(agentId);
        }
        sections.append(std::move(section));
    }
    if (!sections.isEmpty())
        sections.append(SidebarSection{QString::fromUtf16(unassignedId), L10n::string("Unassigned"), {}});
    return sections;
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
