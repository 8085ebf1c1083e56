#pragma once

#include "core/computer/BoxStatus.h"

#include <QString>

#include <optional>

namespace pelmar {

// What the store knows of the open agent and its computer, as the rebuild
// driver takes it.
struct RebuildInputs {
    std::optional<QString> boxId; // none when no agent or a group is open
    bool isCurrentGroup = false;
    ComputerPhase phase = ComputerPhase::off;
    std::optional<bool> imageUpdateAvailable;
    bool anyRunning = false;         // some agent of the roster is working
    bool transportConnected = false; // live, or the computer asleep
    bool operator==(const RebuildInputs&) const = default;
};

} // namespace pelmar
