#include "app/AppHarness.h"

#include "core/store/AppStore.h"

namespace pelmar::test {

AgentRoster& AppHarness::roster() { return store(); }
ServiceLink& AppHarness::service() { return store(); }
ChatBook& AppHarness::chats() { return store(); }
CardAnswers& AppHarness::cards() { return store(); }
FileReads& AppHarness::files() { return store(); }
ComputerStore& AppHarness::computers() { return store(); }
CallStore& AppHarness::calls() { return store(); }
SidebarStore& AppHarness::sidebar() { return store(); }
AppCatalog& AppHarness::apps() { return store(); }
AgentEditing& AppHarness::edits() { return store(); }
AccountStore& AppHarness::accountStore() { return store(); }
FirstRunStore& AppHarness::firstRunStore() { return store(); }
RoutineStore& AppHarness::routineStore() { return store(); }

} // namespace pelmar::test
