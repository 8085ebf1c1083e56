/*
 * Claims the free month with one POST and maps the "outcome" word of the answer to a result. An
 * exception from the call gives failed, while an answer with a missing or unknown word gives
 * unavailable.
 */
#include "core/account/FreeMonth.h"

#include "core/account/InternetDate.h"
#include "core/wire/JSONRead.h"

namespace pelmar::FreeMonth {

Outcome Outcome::fromJSON(const JSON& answer)
{
    std::optional<double> endsAt;
    // Stays empty without a readable date; only started and running carry it on.
    if (std::optional<QString> text = JSONRead::text(answer, u"endsAt"))
        endsAt = InternetDate::parseMs(*text);
    const QString* outcome = JSONRead::string(answer, u"outcome");
    if (!outcome)
        return unavailable();
    if (*outcome == u"started")
        return started(endsAt);
    if (*outcome == u"running")
        return running(endsAt);
    if (*outcome == u"not_needed")
        return notNeeded();
    if (*outcome == u"had_trial")
        return hadTrial();
    return unavailable();
}

bool Outcome::isSettled() const
{
    // Unavailable and failed results are not settled.
    return kind == Kind::Started || kind == Kind::Running || kind == Kind::NotNeeded || kind == Kind::HadTrial;
}

QCoro::Task<Outcome> claim(CallAPI callAPI)
{
    try {
        auto call = callAPI(path, QStringLiteral("POST"), JSON::object({}));
        const JSON answer = co_await std::move(call);
        co_return Outcome::fromJSON(answer);
    } catch (...) {
    }
    co_return Outcome::failed();
}

} // namespace pelmar::FreeMonth
