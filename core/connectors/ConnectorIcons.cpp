/*
 * Finds the icon for an app's name through one lookup table. The icon list and aliases are read
 * from the resource at first use, table expands them into lower-case names and slugs, and icon
 * looks a name up in it. Both the lists and the table are built once and kept.
 */
#include "core/connectors/ConnectorIcons.h"

#include "core/common/CoreBundle.h"
#include "core/connectors/ConnectConsent.h"
#include "core/wire/JSON.h"
#include "core/wire/JSONRead.h"

namespace pelmar {

namespace {

// The icon list and the aliases live in one resource, each a list of
// [key, name] pairs. A file that doesn't read gives empty lists.
struct IconLists {
    QList<GeneratedAppIcons::Pair> icons;
    QList<GeneratedAppIcons::Pair> aliases;
};

QList<GeneratedAppIcons::Pair> pairs(const JSON& file, QStringView name)
{
    QList<GeneratedAppIcons::Pair> list;
    if (const JSON::Array* rows = JSONRead::array(file, name)) {
        for (const JSON& row : *rows) {
            const JSON::Array* cells = row.arrayPtr();
            // A row that is not exactly two strings is skipped, so one bad row doesn't cost the
            // others.
            if (cells && cells->size() == 2 && cells->at(0).stringPtr() && cells->at(1).stringPtr())
                list.append({*cells->at(0).stringPtr(), *cells->at(1).stringPtr()});
        }
    }
    return list;
}

const IconLists& lists()
{
    // Runs once, at the first call; if the file can't be read, the lists stay empty from then on.
    static const IconLists loaded = [] {
        IconLists l;
        const auto data = CoreBundle::shared().data(QStringLiteral("connectors/icons.json"));
        const auto file = data ? JSON::tryParse(*data) : std::nullopt;
        if (file && file->objectPtr()) {
            l.icons = pairs(*file, u"icons");
            l.aliases = pairs(*file, u"aliases");
        }
        return l;
    }();
    return loaded;
}

} // namespace

const QList<GeneratedAppIcons::Pair>& GeneratedAppIcons::list()
{
    return lists().icons;
}

namespace ConnectorIcons {

QString slug(const QString& text)
{
    // One rule with the consent sheet's connector keys.
    return ConnectConsent::connectorKey(text);
}

const QList<GeneratedAppIcons::Pair>& aliases()
{
    return lists().aliases;
}

// Each icon is entered under up to three spellings: a pair "gcal", "Google Calendar" answers to
// "gcal", "google calendar" and "google-calendar". If two icons share a spelling, the later row
// wins.
const QHash<QString, QString>& table()
{
    static const QHash<QString, QString> keys = [] {
        QHash<QString, QString> t;
        for (const auto& [icon, display] : GeneratedAppIcons::list()) {
            t.insert(icon, icon);
            t.insert(display.toLower(), icon);
            if (const QString s = slug(display); !s.isEmpty())
                t.insert(s, icon);
        }
        // Aliases come last and only fill gaps, so they never displace an icon's own spelling; of
        // two equal aliases the first stays. Their keys are entered as written and must be lower
        // case to be found.
        for (const auto& [key, icon] : aliases()) {
            if (!t.contains(key))
                t.insert(key, icon);
        }
        return t;
    }();
    return keys;
}

std::optional<QString> icon(const QString& name)
{
    const QString key = name.trimmed().toLower();
    if (key.isEmpty())
        return std::nullopt;
    const QHash<QString, QString>& keys = table();
    if (const auto found = keys.constFind(key); found != keys.cend())
        return *found;
    // The second try forgives punctuation: "Google_Calendar" misses as "google_calendar" but can
    // match as "google-calendar".
    if (const auto found = keys.constFind(slug(key)); found != keys.cend())
        return *found;
    return std::nullopt;
}

} // namespace ConnectorIcons

} // namespace pelmar
