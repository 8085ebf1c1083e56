#pragma once

#include "core/sidebar/SidebarSection.h"
#include "core/wire/JSON.h"

#include <QList>

namespace pelmar {

// Reading and writing the sidebar's section list.
namespace SidebarSections {

// The id of the last section, which holds the agents no other section has.
inline constexpr char16_t unassignedId[] = u"__agents__";

// Any value to a normalised section list; never fails. Ids are trimmed;
// sections without an id, with a repeated id or with the reserved id are
// dropped; an agent is kept only in the first section that lists it. When
// any section remains, the "Unassigned" section is appended.
QList<SidebarSection> decode(const JSON& value);
JSON encode(const QList<SidebarSection>& sections);

// The same rules over a list already read: ids trimmed, sections without
// an id, repeated or reserved dropped, empty agent ids dropped, each agent
// kept in its first section, and the "Unassigned" section appended when any
// section remains.
QList<SidebarSection> normalize(const QList<SidebarSection>& sections);
// The section with `id` renamed (the "Unassigned" section keeps its name),
// then normalised.
QList<SidebarSection> rename(const QList<SidebarSection>& sections, const QString& id, const QString& name);
// The default name of a new section: "New section".
QString newSectionName();

} // namespace SidebarSections

} // namespace pelmar
