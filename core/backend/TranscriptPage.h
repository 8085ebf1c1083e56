#pragma once

#include "core/agents/Entry.h"

#include <QList>

#include <optional>

namespace pelmar {

// One page of an agent's transcript, oldest first as the service sent it.
struct TranscriptPage {
    QList<Entry> entries;
    // The sequence number to ask for as "beforeSeq" to get the next older
    // page; none when there is nothing older.
    std::optional<qint64> olderBefore;

    bool operator==(const TranscriptPage&) const = default;
};

} // namespace pelmar
