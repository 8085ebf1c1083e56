// Operations the store calls whose substance belongs to the user-action
// subsystem (voices, connected apps). Each does the least the store needs
// until that subsystem fills it in; the comment on each says what comes.

#include "core/store/AppStorePrivate.h"

namespace pelmar {

// The shared voice assignment of the agents without a usable voice.
QCoro::Task<> AppStore::assignVoices() { co_return; }

// The connected-app rows and the catalogue, read from the service.
QCoro::Task<> AppStore::refreshApps(bool) { co_return; }

} // namespace pelmar
