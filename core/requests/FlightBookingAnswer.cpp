#include "core/requests/FlightBookingAnswer.h"

#include "core/common/L10n.h"
#include "core/wire/JSONRead.h"

namespace pelmar {

FlightBookingAnswer FlightBookingAnswer::saying(const QString& message)
{
    FlightBookingAnswer answer;
    answer.message = message;
    return answer;
}

FlightBookingAnswer FlightBookingAnswer::parse(const std::optional<JSON>& answer)
{
    if (!answer)
        return saying(L10n::string("The computer didn't answer. Try again in a moment."));
    if (JSONRead::flag(*answer, u"ok"))
        if (std::optional<QString> entryId = JSONRead::text(*answer, u"entryId"))
            return {std::move(entryId), std::nullopt, std::nullopt, std::nullopt};
    FlightBookingAnswer result;
    result.message = JSONRead::text(*answer, u"message").value_or(L10n::string("That didn't work."));
    result.index = JSONRead::whole(*answer, u"index");
    result.field = JSONRead::text(*answer, u"field");
    return result;
}

} // namespace pelmar
