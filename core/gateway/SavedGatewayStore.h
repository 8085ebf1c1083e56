#pragma once

#include <QByteArray>

#include <optional>

namespace pelmar {

// Where the last adopted gateway connection is kept between launches, as
// opaque record bytes. The store neither reads nor checks them: the record's
// format, its account scope and its age are the reader's business.
class SavedGatewayStore {
public:
    virtual ~SavedGatewayStore() = default;

    // The saved record; none when nothing is saved.
    virtual std::optional<QByteArray> load() = 0;
    // Replaces the record; none deletes it.
    virtual void save(std::optional<QByteArray> data) = 0;
};

} // namespace pelmar
