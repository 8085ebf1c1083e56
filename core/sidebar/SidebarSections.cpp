/*
 * Edits, reads and writes the sidebar's list of sections, and supplies the texts shown around it.
 * The editing functions take a list by reference and return a new one, each passing its result
 * through normalize, so they can build rough intermediate lists and leave duplicates and the
 * Unassigned section to it. decode ends the same way, and encode writes the form that decode
 * reads.
 */
#include "core/sidebar/SidebarSections.h"

#include "core/common/L10n.h"
#include "core/wire/JSONRead.h"

#include <QSet>

#include <algorithm>

namespace pelmar::SidebarSections {

QList<SidebarSection> normalize(const QList<SidebarSection>& sections)
{
    QList<SidebarSection> result;
    QSet<QString> sectionIds;
    // Shared by all sections of the pass, which is what lets the first listing win. A[a, b], A[c],
    // B[b, d] gives A[a, b], B[d] and Unassigned; c is not marked as placed, because the second A
    // is skipped before its agents are read.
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
    // The Unassigned section is rebuilt with an empty list: its agents are those that no other
    // section lists, so they are not stored. Without a user section the result is empty.
    if (!result.isEmpty())
        result.append(SidebarSection{QString::fromUtf16(unassignedId), unassignedName(), {}});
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
    // Looked up once; later calls return the same text.
    static const QString text = L10n::string("New section");
    return text;
}

bool isUnassigned(QStringView id)
{
    return id == QStringView(unassignedId);
}

QList<SidebarSection> add(const QList<SidebarSection>& sections, const QString& id, const QStringList& agentIds)
{
    // Being in front makes normalize keep the agents here and drop them from the older sections.
    // An older section with the same id is dropped too.
    QList<SidebarSection> added{SidebarSection{id, newSectionName(), agentIds}};
    added.append(sections);
    return normalize(added);
}

QList<SidebarSection> remove(const QList<SidebarSection>& sections, const QString& id)
{
    if (isUnassigned(id))
        return normalize(sections);
    // The removed section's agents need no new home: listed nowhere, they count as Unassigned.
    QList<SidebarSection> kept;
    for (const SidebarSection& section : sections) {
        if (section.id != id)
            kept.append(section);
    }
    return normalize(kept);
}

QList<SidebarSection> move(const QList<SidebarSection>& sections, const QStringList& agentIds,
                           const QString& targetId)
{
    QStringList moving;
    QSet<QString> movingSet;
    for (const QString& id : agentIds) {
        // Repeats are dropped while the given order is kept, since that is the order in which the
        // agents are appended.
        if (!movingSet.contains(id)) {
            movingSet.insert(id);
            moving.append(id);
        }
    }
    QList<SidebarSection> moved = sections;
    for (SidebarSection& section : moved) {
        // Removal comes before the append, so agents already in the target go to its end: moving b
        // within [a, b, c] gives [a, c, b].
        section.agentIds.removeIf([&](const QString& id) { return movingSet.contains(id); });
        if (!isUnassigned(targetId) && section.id == targetId)
            section.agentIds.append(moving);
    }
    return normalize(moved);
}

QList<SidebarSection> reorder(const QList<SidebarSection>& sections, const QString& movingId,
                              const QString& targetId, bool before)
{
    if (isUnassigned(movingId) || isUnassigned(targetId) || movingId == targetId)
        return normalize(sections);
    const auto hasId = [](const QString& id) { return [&id](const SidebarSection& s) { return s.id == id; }; };
    const auto moving = std::find_if(sections.cbegin(), sections.cend(), hasId(movingId));
    if (moving == sections.cend() || std::none_of(sections.cbegin(), sections.cend(), hasId(targetId)))
        return normalize(sections);
    const SidebarSection section = *moving;
    QList<SidebarSection> rest;
    for (const SidebarSection& each : sections) {
        if (each.id != movingId)
            rest.append(each);
    }
    // The index is taken after the moving section is out, so it needs no correction. In [A, B, C],
    // moving A leaves [B, C] with C at 1: before C inserts at 1 for [B, A, C], after C at 2 for
    // [B, C, A].
    const qsizetype target = std::find_if(rest.cbegin(), rest.cend(), hasId(targetId)) - rest.cbegin();
    rest.insert(std::min(before ? target : target + 1, rest.size()), section);
    return normalize(rest);
}

QString sectionOf(const QString& agentId, const QList<SidebarSection>& sections)
{
    for (const SidebarSection& section : sections) {
        if (!isUnassigned(section.id) && section.agentIds.contains(agentId))
            return section.id;
    }
    return QString::fromUtf16(unassignedId);
}

QString newId(qint64 nowMs, quint64 sequence)
{
    // A time of 1000 and sequence 37 give "section-rs-11". Ids made in the same millisecond differ
    // only by their sequence, so the caller must vary it.
    return u"section-" + QString::number(nowMs, 36) + u'-' + QString::number(sequence, 36);
}

QString unassignedName()
{
    static const QString text = L10n::string("Unassigned");
    return text;
}

QString emptyText()
{
    static const QString text = L10n::string("Drag chats here");
    return text;
}

QString deleteTitle(const QString& name)
{
    return L10n::string("Delete “%1”").arg(name);
}

QString deleteMessage()
{
    static const QString text = L10n::string("Its agents move to Unassigned. No agents are deleted.");
    return text;
}

QString moveToLabel(qsizetype count)
{
    // One agent, or none, gets the wording without a number.
    if (count < 2)
        return L10n::string("Move to");
    return L10n::string("Move %1 agents to").arg(count);
}

QString moveToNewSectionLabel(bool shortForm, qsizetype count)
{
    if (shortForm)
        return newSectionName();
    if (count < 2)
        return L10n::string("Move to new section");
    return L10n::string("Move %1 agents to new section").arg(count);
}

JSON encode(const QList<SidebarSection>& sections)
{
    JSON::Array array;
    array.reserve(sections.size());
    for (const SidebarSection& section : sections) {
        // The Unassigned section is written like the others; decode drops it by its reserved id
        // and appends a fresh one.
        array.append(JSON::object({{"id", section.id},
                                   {"name", section.name},
                                   {"agentIds", JSON::fromStrings(section.agentIds)}}));
    }
    return JSON(std::move(array));
}

} // namespace pelmar::SidebarSections
