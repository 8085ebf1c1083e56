#include "core/computer/ComputerRecreate.h"

#include "core/account/AccountClient.h"
#include "core/account/PelmarAPIError.h"
#include "core/computer/MigrationRelay.h"
#include "core/common/L10n.h"

namespace pelmar::ComputerRecreate {

namespace {

QCoro::Task<RecreateAnswer> call(AccountClient* api, QString method, JSON body, bool isUpdate)
{
    if (!api)
        throw PelmarAPIError(L10n::string("Sign in to Pelmar first."), 401);
    const JSON answer = co_await api->callComputerService(std::move(method), std::move(body));
    co_return RecreateAnswer::fromJSON(answer, isUpdate);
}

} // namespace

QCoro::Task<RecreateAnswer> update(AccountClient* api, bool force)
{
    return call(api, QStringLiteral("RecreateTarnBox"), JSON::object({{"preserveData", true}, {"force", force}}),
                true);
}

QCoro::Task<RecreateAnswer> reset(AccountClient* api)
{
    return call(api, QStringLiteral("ForceRecreateTarnBox"), JSON::object({}), false);
}

void expectAfter(MigrationRelay& relay, const RecreateAnswer& answer)
{
    switch (answer.kind) {
    case RecreateAnswer::Kind::Started:
        relay.expect(answer.text);
        break;
    case RecreateAnswer::Kind::Untrackable:
        relay.expect(std::nullopt);
        break;
    case RecreateAnswer::Kind::Rejected:
        break;
    }
}

} // namespace pelmar::ComputerRecreate
