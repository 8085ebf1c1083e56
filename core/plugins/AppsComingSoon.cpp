/*
 * Decides whether an app is marked as coming soon, by comparing names and ids in a reduced form.
 * `parse` reads the service's list, `ids` is the built-in one, and `contains` works on whichever
 * set the caller passes.
 */
#include "core/plugins/AppsComingSoon.h"

#include "core/common/L10n.h"
#include "core/wire/JSON.h"

namespace pelmar::AppsComingSoon {

const QSet<QString>& ids()
{
    static const QSet<QString> list{
        QStringLiteral("gusto"),     QStringLiteral("xero"),           QStringLiteral("shopify"),
        QStringLiteral("brex"),      QStringLiteral("pipedrive"),      QStringLiteral("docusign"),
        QStringLiteral("onenote"),   QStringLiteral("microsoft_todo"), QStringLiteral("metaads"),
        QStringLiteral("jobber"),    QStringLiteral("bamboohr"),       QStringLiteral("tiktok"),
        QStringLiteral("follow_up_boss"), QStringLiteral("matterport"), QStringLiteral("zoominfo"),
        QStringLiteral("clio_manage"),
    };
    return list;
}

const QString& label()
{
    static const QString text = L10n::string("Coming soon");
    return text;
}

QString key(const QString& name)
{
    const QString lowered = name.toLower();
    QString key;
    key.reserve(lowered.size());
    bool keptLast = false;
    // Steps by code point, not by QChar: a letter outside the basic plane takes two units, which
    // must be kept or dropped together.
    for (qsizetype i = 0; i < lowered.size();) {
        const char32_t point = lowered.at(i).isHighSurrogate() && i + 1 < lowered.size()
                                   ? QChar::surrogateToUcs4(lowered.at(i), lowered.at(i + 1))
                                   : lowered.at(i).unicode();
        const qsizetype width = QChar::requiresSurrogates(point) ? 2 : 1;
        // A combining mark belongs to the letter before it.
        const bool keep = QChar::isLetterOrNumber(point) || (keptLast && QChar::isMark(point));
        if (keep)
            key.append(QStringView(lowered).mid(i, width));
        // A mark after a dropped character is dropped too, as is a mark at the very start, since
        // it has no kept letter to belong to.
        keptLast = keep;
        i += width;
    }
    return key;
}

bool contains(const QSet<QString>& ids, const QString& name)
{
    const QString wanted = key(name);
    // A name of punctuation alone reduces to nothing; without this it would match any id that does
    // the same.
    if (wanted.isEmpty())
        return false;
    for (const QString& id : ids) {
        if (key(id) == wanted)
            return true;
    }
    return false;
}

std::optional<QSet<QString>> parse(const std::optional<JSON>& value)
{
    const JSON::Object* object = value ? value->objectPtr() : nullptr;
    if (!object || object->isEmpty())
        return std::nullopt;
    // An empty array gives an empty set, not none: the service then says that no app is coming
    // soon, which differs from sending no list.
    const JSON* list = object->find(u"comingSoon");
    const JSON::Array* array = list ? list->arrayPtr() : nullptr;
    if (!array)
        return std::nullopt;
    QSet<QString> parsed;
    for (const JSON& element : *array) {
        if (const QString* text = element.stringPtr())
            parsed.insert(text->toLower());
    }
    return parsed;
}

} // namespace pelmar::AppsComingSoon
