#pragma once

#include "core/wire/RecreateAnswer.h"

#include <qcorotask.h>

namespace pelmar {

class AccountClient;
class MigrationRelay;

// The computer service's reset and update requests, as the live backend
// makes them, and what the migration relay is told afterwards.
namespace ComputerRecreate {

// "RecreateTarnBox" {"preserveData": true, "force": force}: rebuild the
// computer keeping its data. Without an account client it fails with
// "Sign in to Pelmar first." (status 401); call failures pass on.
QCoro::Task<RecreateAnswer> update(AccountClient* api, bool force);
// "ForceRecreateTarnBox" {}: rebuild the computer from scratch.
QCoro::Task<RecreateAnswer> reset(AccountClient* api);

// Tells `relay` which operation an accepted request started (none when the
// service named none); a rejected request tells it nothing.
void expectAfter(MigrationRelay& relay, const RecreateAnswer& answer);

} // namespace ComputerRecreate

} // namespace pelmar
