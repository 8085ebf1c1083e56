// The store's reading of the links of every chat. It lives with the search
// models because the readers it uses sit above the store; the store only
// keeps the result.
#include "core/search/Search.h"
#include "core/store/AppStore.h"
#include "core/store/AppStorePrivate.h"

namespace pelmar {

QList<LinkHit> AppStore::links()
{
    if (!d->linksRead)
        d->linksRead = std::make_shared<Search::LinksRead>();
    return d->linksRead->links(d->transcripts, d->transcriptsVersion);
}

} // namespace pelmar
