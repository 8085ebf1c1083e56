/*
 * Converts a token pair to and from JSON under the same two keys, so toJSON's output reads back
 * through fromJSON as long as neither token is empty; half a pair is never returned.
 */
#include "core/account/TokenPair.h"

#include "core/wire/JSONRead.h"

namespace pelmar {

std::optional<TokenPair> TokenPair::fromJSON(const JSON& value)
{
    const JSON::Object* object = value.objectPtr();
    if (!object || object->isEmpty())
        return std::nullopt;
    std::optional<QString> access = JSONRead::text(value, u"accessToken");
    std::optional<QString> refresh = JSONRead::text(value, u"refreshToken");
    if (!access || !refresh)
        return std::nullopt;
    return TokenPair{*access, *refresh};
}

JSON TokenPair::toJSON() const
{
    return JSON::object({{QStringLiteral("accessToken"), accessToken}, {QStringLiteral("refreshToken"), refreshToken}});
}

} // namespace pelmar
