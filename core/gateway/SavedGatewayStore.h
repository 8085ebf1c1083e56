#pragma once

#include <QByteArray>

#include <optional>

#include <qcorotask.h>

namespace pelmar {

// Where the last adopted gateway connection is kept between launches, as
// opaque record bytes. The store neither reads nor checks them: the record's
// format, its account scope and its age are the reader's business.
//
// Neither call blocks its caller: a store behind a slow keychain reads in the
// background and writes behind, in the order the saves were made.
class SavedGatewayStore {
public:
    virtual ~SavedGatewayStore() = default;

    // The saved record; none when nothing is saved. Throws an `Error` when
    // the record could not be read (the keychain did not answer, say): a
    // failed read says nothing about what is saved, and the next load tries
    // again. A load after a save answers what was saved.
    virtual QCoro::Task<std::optional<QByteArray>> load() = 0;
    // Replaces the record; none deletes it. Returns at once.
    virtual void save(std::optional<QByteArray> data) = 0;
};

} // namespace pelmar
