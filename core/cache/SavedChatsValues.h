#pragma once

#include "core/agents/Agent.h"
#include "core/agents/Entry.h"
#include "core/sidebar/SidebarSection.h"
#include "core/cache/SavedChatsOwner.h"

#include <QList>
#include <QStringList>

#include <optional>

namespace pelmar {

// The saved roster: whose it is and its agents in roster order.
struct SavedChatsRoster {
    SavedChatsOwner owner;
    QList<Agent> agents;
    bool operator==(const SavedChatsRoster&) const = default;
};

// The saved sidebar layout. No sections means none were saved, which is
// not the same as an empty list.
struct SavedChatsLayout {
    SavedChatsOwner owner;
    QStringList pinnedIds;
    std::optional<QList<SidebarSection>> sections;
    bool operator==(const SavedChatsLayout&) const = default;
};

// The latest lines of one chat, oldest first.
struct SavedChatsLines {
    QList<Entry> entries;
    bool hasOlder = false;
    bool operator==(const SavedChatsLines&) const = default;
};

} // namespace pelmar
