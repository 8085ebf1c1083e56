/*
 * Builds a catalogue record from one JSON object and words the line that sums up what the plugin
 * brings. PluginEntry::decode settles the id first, because the name falls back to it and the
 * display name to the name, and then hands lists and nested records to the helpers. A list that is
 * missing or not an array stays absent instead of becoming empty, and the connector methods
 * further down depend on that difference.
 */
#include "core/plugins/PluginEntry.h"

#include "core/common/L10n.h"
#include "core/wire/JSONRead.h"

#include <QStringList>

namespace pelmar {

namespace {

using namespace JSONRead;

// One record per array element, none dropped: an element that is not a
// non-empty object gives a record of empty texts. Absent unless an array.
template <typename T, typename Read>
std::optional<QList<T>> everyElement(const JSON& entry, QStringView key, Read&& read)
{
    const JSON* member = entry.find(key);
    const JSON::Array* array = member ? member->arrayPtr() : nullptr;
    if (!array)
        return std::nullopt;
    QList<T> list;
    list.reserve(array->size());
    for (const JSON& element : *array) {
        const JSON::Object* object = element.objectPtr();
        // Keeps the record count equal to the array's, which contributionLine later shows: ["x",
        // {"name": "a"}] gives two records, the first with empty texts.
        list.append(object && !object->isEmpty() ? read(element) : T{});
    }
    return list;
}

// Unlike everyElement, this drops what it can't use: a field is identified by its key, so an
// element without one is skipped. An array with no usable element gives an empty list, not an
// absent one; hasSetupFields answers false for both. Repeated keys are all kept, in array order.
std::optional<QList<PluginEntry::Field>> readFields(const JSON& entry)
{
    const JSON* member = entry.find(u"fields");
    const JSON::Array* array = member ? member->arrayPtr() : nullptr;
    if (!array)
        return std::nullopt;
    QList<PluginEntry::Field> fields;
    for (const JSON& element : *array) {
        const JSON::Object* object = element.objectPtr();
        const QString* key = object && !object->isEmpty() ? string(element, u"key") : nullptr;
        if (!key)
            continue;
        fields.append(PluginEntry::Field{
            .key = *key,
            .label = stringOr(element, u"label", *key),
            .isRequired = flag(element, u"isRequired"),
            .isSecret = flag(element, u"isSecret"),
            .placeholder = optString(element, u"placeholder"),
            .hint = text(element, u"hint"),
            .defaultValue = optString(element, u"defaultValue"),
        });
    }
    return fields;
}

} // namespace

// An empty object still gives a record with empty names, and PluginFilter then no longer takes the
// entry for a public one, as it does when the marketplace is absent.
std::optional<PluginEntry::Marketplace> PluginEntry::Marketplace::decode(const JSON& value)
{
    if (!value.objectPtr())
        return std::nullopt;
    return Marketplace{stringOr(value, u"name"), stringOr(value, u"displayName"), optString(value, u"ownership")};
}

std::optional<PluginEntry::Publisher> PluginEntry::Publisher::decode(const JSON& value)
{
    if (!value.objectPtr())
        return std::nullopt;
    return Publisher{stringOr(value, u"name"), stringOr(value, u"displayName"), flag(value, u"isUserOwned")};
}

std::optional<PluginEntry> PluginEntry::decode(const JSON& value)
{
    if (!value.objectPtr())
        return std::nullopt;
    // "id" wins when both are given; "pluginId" is read only when "id" yields no text.
    std::optional<QString> id = text(value, u"id");
    if (!id)
        id = text(value, u"pluginId");
    if (!id)
        return std::nullopt;
    PluginEntry entry;
    entry.id = *id;
    // The order matters, since each fallback reads the member set just before: {"id": "git"} alone
    // gives "git" as both name and display name.
    entry.name = stringOr(value, u"name", entry.id);
    entry.displayName = stringOr(value, u"displayName", entry.name);
    entry.description = stringOr(value, u"description");
    entry.category = stringOr(value, u"category");
    entry.iconUrl = text(value, u"iconUrl");
    entry.homepage = text(value, u"homepage");
    entry.skills = everyElement<Skill>(value, u"skills", [](const JSON& element) {
        return Skill{stringOr(element, u"name"), stringOr(element, u"description"), text(element, u"sourceUrl")};
    });
    entry.connectors = everyElement<Connector>(value, u"connectors", [](const JSON& element) {
        return Connector{stringOr(element, u"name"), stringOr(element, u"description")};
    });
    // A marketplace or publisher of the wrong shape decodes to none, so the entry stands without
    // it.
    if (const JSON* marketplace = value.find(u"marketplace"))
        entry.marketplace = Marketplace::decode(*marketplace);
    if (const JSON* publisher = value.find(u"publisher"))
        entry.publisher = Publisher::decode(*publisher);
    entry.fields = readFields(value);
    return entry;
}

// Only an absent list is replaced by the entry itself, under its name and with an empty
// description; an empty list comes back empty.
QList<PluginEntry::Connector> PluginEntry::connectorList() const
{
    if (connectors)
        return *connectors;
    return {Connector{name, {}}};
}

bool PluginEntry::hasSetupFields() const
{
    return fields && !fields->isEmpty();
}

QString PluginEntry::contributionLine() const
{
    // Must count as connectorList does: 1 for an absent list, 0 for an empty one.
    const qint64 connectorCount = connectors ? connectors->size() : 1;
    const std::optional<qint64> skillCount = skills ? std::optional<qint64>(skills->size()) : std::nullopt;
    return Plugins::contributionLine(connectorCount, skillCount);
}

namespace Plugins {

// A part with a zero count is left out, so 0 connectors and 3 skills read "3 skills". Absent and
// zero skills give the same line.
QString contributionLine(qint64 connectorCount, std::optional<qint64> skillCount)
{
    QStringList parts;
    if (connectorCount >= 1)
        parts.append(countText(connectorCount, QStringLiteral("connector")));
    if (skillCount && *skillCount > 0)
        parts.append(countText(*skillCount, QStringLiteral("skill")));
    if (parts.isEmpty())
        return L10n::string("no supported contributions");
    return parts.join(QStringLiteral(" · "));
}

// The unit is compared as a fixed English word, so callers must not pass a translated one. The two
// known units have whole phrases for singular and plural; another unit just gains an "s", as in 2
// and "tool" giving "2 tools".
QString countText(qint64 count, const QString& unit)
{
    if (unit == u"connector")
        return count == 1 ? L10n::string("1 connector") : L10n::string("%1 connectors").arg(count);
    if (unit == u"skill")
        return count == 1 ? L10n::string("1 skill") : L10n::string("%1 skills").arg(count);
    return QString::number(count) + u' ' + unit + (count == 1 ? QString() : QStringLiteral("s"));
}

} // namespace Plugins

} // namespace pelmar
