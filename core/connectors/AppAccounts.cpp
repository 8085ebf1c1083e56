/*
 * Turns the service's JSON account lists into values and derives an app's slug from its server
 * address. `AppAccounts::decode` hands each element to `AppAccount::decode` and keeps what that
 * accepts, so one bad element does not cost the rest of the list. `slug` gives out a candidate
 * only after `isSlug` has passed it.
 */
#include "core/connectors/AppAccounts.h"

#include "core/common/L10n.h"
#include "core/wire/JSON.h"
#include "core/wire/JSONRead.h"

#include <QUrl>

namespace pelmar {

namespace {

const QString mcpPathMark = QStringLiteral("/desktop/api/apps/mcp/");
constexpr qsizetype maxSlugLength = 64;

} // namespace

std::optional<AppAccount> AppAccount::decode(const JSON& value)
{
    if (!value.objectPtr())
        return std::nullopt;
    const auto id = JSONRead::text(value, u"id");
    if (!id)
        return std::nullopt;
    AppAccount account;
    account.id = *id;
    account.name = JSONRead::text(value, u"name");
    account.identity = JSONRead::text(value, u"identity");
    account.label = JSONRead::text(value, u"label").value_or(*id);
    return account;
}

QString AppAccount::title(qint64 number) const
{
    if (name)
        return *name;
    if (identity)
        return *identity;
    return L10n::string("Account %1").arg(number);
}

std::optional<QString> AppAccount::detail() const
{
    return name ? identity : std::nullopt;
}

std::optional<AppAccounts> AppAccounts::decode(const JSON& value)
{
    const JSON::Array* list = value.objectPtr() ? JSONRead::array(value, u"accounts") : nullptr;
    if (!list)
        return std::nullopt;
    AppAccounts result;
    for (const JSON& element : *list) {
        if (auto account = AppAccount::decode(element))
            result.accounts.append(std::move(*account));
    }
    result.max = JSONRead::whole(value, u"max").value_or(defaultMax);
    return result;
}

bool AppAccounts::isSlug(const QString& text)
{
    if (text.isEmpty() || text.size() > maxSlugLength)
        return false;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // The ranges are compared directly because QChar's own letter and digit tests would also
        // admit capitals, accented letters and non-Latin digits.
        if (!((u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9') || u == u'_'))
            return false;
    }
    return true;
}

std::optional<QString> AppAccounts::slug(const std::optional<QString>& serverURL)
{
    if (!serverURL)
        return std::nullopt;
    const QUrl url(*serverURL);
    if (!url.isValid())
        return std::nullopt;
    // Decoding comes before the search and the split, so an encoded slash also ends the slug:
    // "mcp/notes%2Fx" gives "notes".
    const QString path = url.path(QUrl::FullyDecoded);
    const qsizetype at = path.indexOf(mcpPathMark);
    if (at < 0)
        return std::nullopt;
    // For ".../desktop/api/apps/mcp/notes_2/sse" the rest is "notes_2/sse" and the first piece
    // "notes_2". With nothing after the mark the candidate is empty, which `isSlug` refuses.
    const QStringList pieces = path.mid(at + mcpPathMark.size()).split(u'/', Qt::SkipEmptyParts);
    const QString candidate = pieces.isEmpty() ? QString() : pieces.first();
    if (!isSlug(candidate))
        return std::nullopt;
    return candidate;
}

} // namespace pelmar
