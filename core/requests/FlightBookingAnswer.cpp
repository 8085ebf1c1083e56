/*
 * Sorts a booking answer into success, with an entry id alone, or failure, with a message and
 * perhaps the traveller and field it concerns.
 */
#include "core/requests/FlightBookingAnswer.h"

#include "core/common/L10n.h"
#include "core/wire/JSONRead.h"

#include <QHashFunctions>

namespace pelmar {

FlightBookingAnswer FlightBookingAnswer::parse(const std::optional<JSON>& answer)
{
    if (!answer)
        return saying(L10n::string("The computer didn't answer. Try again in a moment."));
    const JSON& value = *answer;
    // Success needs both the flag and an entry id; "ok" without an id falls through to the failure
    // below, so there is still a message to show.
    if (JSONRead::flag(value, u"ok"))
        if (auto entryId = JSONRead::text(value, u"entryId"))
            return {std::move(entryId), std::nullopt, std::nullopt, std::nullopt};
    FlightBookingAnswer result = saying(JSONRead::text(value, u"message").value_or(L10n::string("That didn't work.")));
    result.index = JSONRead::whole(value, u"index");
    result.field = JSONRead::text(value, u"field");
    return result;
}

FlightBookingAnswer FlightBookingAnswer::saying(QString message)
{
    return {std::nullopt, std::move(message), std::nullopt, std::nullopt};
}

qsizetype FlightBookingAnswer::travellerIndex(qsizetype count) const
{
    // The range is checked before the conversion to qsizetype. With 2 travellers, index 1 stays 1,
    // while 2 or -1 gives 0; a count of 0 gives 0 too.
    if (index && *index >= 0 && *index < count)
        return qsizetype(*index);
    return 0;
}

size_t qHash(const FlightBookingAnswer& answer, size_t seed)
{
    // An absent index hashes like -1 and an absent text like an empty one; equality still tells
    // them apart.
    return qHashMulti(seed, answer.entryId.value_or(QString()), answer.message.value_or(QString()),
                      answer.index.value_or(-1), answer.field.value_or(QString()));
}

} // namespace pelmar
