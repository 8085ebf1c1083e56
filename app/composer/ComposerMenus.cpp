/*
 * Turns two kinds of loose input into typed values: a JSON answer becomes a list of Skill, and
 * free text becomes a list of PullRequest. For workflows, skills finds the array and hands each
 * element to composerMenusSkill, with one set of taken ids shared over the whole pass. For links,
 * pullRequestLinks cuts out link-shaped pieces with a regular expression and pullRequestFromLink
 * decides on each. Input that doesn't fit is dropped without an error, so a caller just sees fewer
 * entries or none.
 */
#include "app/composer/ComposerMenus.h"

#include "core/routines/Routine.h"
#include "core/wire/JSON.h"

#include <QRegularExpression>
#include <QSet>
#include <QUrl>

#ifndef PELMAR_REVIEW_HOST
// The default must stay a string literal, even if empty, because reviewHost joins it to another
// literal.
#define PELMAR_REVIEW_HOST ""
#endif

namespace pelmar::ComposerMenus {

namespace {

// Without leading and trailing spaces and tabs (line breaks stay).
QString composerMenusTrimmed(const QString& text)
{
    qsizetype from = 0;
    qsizetype to = text.size();
    while (from < to && (text[from] == u' ' || text[from] == u'\t'))
        ++from;
    while (to > from && (text[to - 1] == u' ' || text[to - 1] == u'\t'))
        --to;
    return text.mid(from, to - from);
}

// A missing key, a value that isn't a string and an empty string all give nullopt. The text isn't
// trimmed, so a single space counts as a value.
std::optional<QString> composerMenusNonEmpty(const JSON& object, QStringView key)
{
    const JSON* value = object.find(key);
    const QString* string = value ? value->stringPtr() : nullptr;
    return string && !string->isEmpty() ? std::optional<QString>(*string) : std::nullopt;
}

std::optional<Skill> composerMenusSkill(const JSON& element, WorkflowKind kind, QSet<QString>& taken)
{
    if (!element.objectPtr())
        return std::nullopt;
    const JSON* idValue = element.find(u"id");
    const JSON* nameValue = element.find(u"name");
    if (!idValue || !idValue->stringPtr() || !nameValue || !nameValue->stringPtr())
        return std::nullopt;
    const QString id = composerMenusTrimmed(*idValue->stringPtr());
    const QString name = composerMenusTrimmed(*nameValue->stringPtr());
    if (id.isEmpty() || name.isEmpty())
        return std::nullopt;
    const JSON* trigger = element.find(u"trigger");
    const bool hasTrigger = trigger && !trigger->isNull();
    // A trigger that is JSON null counts as absent. Skills must have none and routines must have
    // one, so reading the same answer once per kind sorts each element into at most one of the two
    // lists.
    if (hasTrigger != (kind == WorkflowKind::Routines))
        return std::nullopt;
    const JSON* enabled = element.find(u"isEnabledForAgent");
    const JSON* source = element.find(u"source");
    // Either condition is enough: an element whose source is "automation" passes even when its
    // enabled flag is false or missing.
    const bool available = (enabled && enabled->boolValue() == true)
        || (source && source->stringPtr() && *source->stringPtr() == u"automation");
    if (!available || taken.contains(id))
        return std::nullopt;
    // The id is recorded only after every check has passed, so a rejected element doesn't block a
    // later one. With two elements "a", the first disabled and the second enabled, the second is
    // kept.
    taken.insert(id);

    // A skill has no trigger, but the service may still word its schedule.
    std::optional<QString> subtitle = Routine::localizedSummary(hasTrigger ? std::optional<JSON>(*trigger) : std::nullopt,
                                                                composerMenusNonEmpty(element, u"scheduleDescription"));
    if (!subtitle && hasTrigger)
        subtitle = composerMenusNonEmpty(*trigger, u"schedule");
    return Skill{id,
                 name,
                 subtitle,
                 composerMenusNonEmpty(element, u"description"),
                 composerMenusNonEmpty(element, u"iconId"),
                 composerMenusNonEmpty(element, u"iconUrl")};
}

// A whole decimal number of 1 or more: an optional sign, digits only,
// within a 64-bit integer.
std::optional<qint64> composerMenusNumber(QStringView piece)
{
    QStringView digits = piece;
    if (!digits.isEmpty() && (digits.front() == u'+' || digits.front() == u'-'))
        digits = digits.mid(1);
    if (digits.isEmpty())
        return std::nullopt;
    // toLongLong ignores surrounding white space, so the digits are checked here first. "-5" gets
    // through this loop and is refused below for being less than 1, while "+7" gives 7.
    for (const QChar c : digits) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
    }
    bool ok = false;
    // A run of digits too long for 64 bits, such as 9223372036854775808, clears ok and gives no
    // number.
    const qint64 number = piece.toLongLong(&ok);
    if (!ok || number < 1)
        return std::nullopt;
    return number;
}

} // namespace

QList<Skill> skills(const JSON& answer, WorkflowKind kind)
{
    const JSON::Array* list = answer.arrayPtr();
    if (!list) {
        const JSON* workflows = answer.find(u"workflows");
        list = workflows ? workflows->arrayPtr() : nullptr;
    }
    QList<Skill> found;
    if (!list)
        return found;
    QSet<QString> taken;
    for (const JSON& element : *list) {
        if (std::optional<Skill> skill = composerMenusSkill(element, kind, taken))
            found.append(std::move(*skill));
    }
    return found;
}

QStringView reviewHost()
{
    // Joining the literals makes the whole text UTF-16. A literal lives as long as the program, so
    // the returned view never dangles.
    return QStringView(u"" PELMAR_REVIEW_HOST);
}

std::optional<PullRequest> pullRequestFromLink(QStringView link, QStringView reviewHost)
{
    // Punctuation that ends a sentence is cut in a loop, so "/pull/12?!" still gives 12. The
    // shortened text is also what the result keeps as its url.
    QStringView text = link;
    while (!text.isEmpty() && QStringView(u".,;:!?").contains(text.back()))
        text.chop(1);
    const QUrl url(text.toString(), QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    const QString scheme = url.scheme().toLower();
    if (scheme != u"http" && scheme != u"https")
        return std::nullopt;
    const QString host = url.host().toLower();
    if (host.isEmpty())
        return std::nullopt;
    // A path of "/o/r/pull/12/files" splits into "", "o", "r", "pull", "12", "files". The number
    // is at index 4 and further pieces are ignored, so a link to a subpage counts as well. Query
    // and fragment aren't part of the path.
    const QStringList pieces = url.path(QUrl::FullyDecoded).split(u'/');
    std::optional<qint64> number;
    if (host == u"github.com" || host == u"www.github.com") {
        if (pieces.size() >= 5 && pieces[0].isEmpty() && !pieces[1].isEmpty() && !pieces[2].isEmpty()
            && pieces[3] == u"pull")
            number = composerMenusNumber(pieces[4]);
    } else if (!reviewHost.isEmpty() && host == reviewHost.toString().toLower()) {
        // The leading "/github/pr" moves everything by one: "/github/pr/o/r/12" has six pieces,
        // with the number at index 5.
        if (pieces.size() >= 6 && pieces[0].isEmpty() && pieces[1] == u"github" && pieces[2] == u"pr"
            && !pieces[3].isEmpty() && !pieces[4].isEmpty())
            number = composerMenusNumber(pieces[5]);
    }
    if (!number)
        return std::nullopt;
    return PullRequest{*number, text.toString(), std::nullopt};
}

QList<PullRequest> pullRequestLinks(QStringView text, QStringView reviewHost)
{
    // Static, so the pattern is compiled once. A match ends at white space, angle brackets,
    // parentheses or square brackets, which keeps the closing parenthesis of a Markdown link out
    // of the address.
    static const QRegularExpression links(QStringLiteral(R"(https?://[^\s<>()\[\]]+)"),
                                          QRegularExpression::UseUnicodePropertiesOption);
    QList<PullRequest> found;
    // A cheap search that spares text without links the regular expression.
    if (text.isEmpty() || !text.contains(u"http"))
        return found;
    QRegularExpressionMatchIterator it = links.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        if (std::optional<PullRequest> pull = pullRequestFromLink(match.capturedView(), reviewHost))
            found.append(std::move(*pull));
    }
    return found;
}

} // namespace pelmar::ComposerMenus
