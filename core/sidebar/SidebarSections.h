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

bool isUnassigned(QStringView id);
// A new section named "New section" in front of the others; the agents it
// is given leave the sections that held them.
QList<SidebarSection> add(const QList<SidebarSection>& sections, const QString& id, const QStringList& agentIds);
QList<SidebarSection> remove(const QList<SidebarSection>& sections, const QString& id);
// The agents taken out of every section and appended to the target; to the
// Unassigned section or a missing one they leave every user section.
QList<SidebarSection> move(const QList<SidebarSection>& sections, const QStringList& agentIds,
                           const QString& targetId);
// The moving section placed just before or after the target; the
// Unassigned section never moves and nothing is placed next to it. A
// section placed next to itself stays where it is.
QList<SidebarSection> reorder(const QList<SidebarSection>& sections, const QString& movingId,
                              const QString& targetId, bool before);
// The first user section holding the agent, else the Unassigned id.
QString sectionOf(const QString& agentId, const QList<SidebarSection>& sections);
// "section-" + milliseconds since 1970 in base 36 + "-" + sequence in base 36.
QString newId(qint64 nowMs, quint64 sequence);

QString unassignedName();
QString emptyText();
QString deleteTitle(const QString& name);
QString deleteMessage();
QString moveToLabel(qsizetype count);
QString moveToNewSectionLabel(bool shortForm, qsizetype count);

} // namespace SidebarSections

} // namespace pelmar
