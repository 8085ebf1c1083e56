#pragma once

#include "core/wire/JSON.h"

#include <optional>

namespace pelmar {

// What the settings page knows of its copy of the host settings: whether a
// read succeeded or failed, and how many writes it started, so that the
// answer to a read that overlaps a later write never overwrites the user's
// newer change.
struct HostSettingsLoad {
    bool loaded = false;
    // A read failed before any read succeeded.
    bool failed = false;
    int writes = 0;

    bool operator==(const HostSettingsLoad&) const = default;

    // Taken when a read starts.
    int token() const { return writes; }
    // A write of host settings starts.
    void noteWrite() { ++writes; }
    // Whether to apply a read's answer (none: the read failed). An answer to
    // a read that a write overtook is dropped; a failure after a success
    // keeps what the page shows.
    bool accept(const std::optional<JSON>& answer, int token);
};

} // namespace pelmar
