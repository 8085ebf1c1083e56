#pragma once

#include "app/shell/WindowWiring.h"
#include "app/shell/AppContext.h"
#include "app/state/DesktopSession.h"
#include "core/base/Clock.h"

#include "support/EventLoop.h"
#include "support/TempDir.h"

#include <QApplication>
#include <QPalette>
#include <QSettings>

#include <chrono>
#include <memory>
#include <optional>

namespace pelmar {
class AccountStore;
class AgentEditing;
class AgentRoster;
class AppCatalog;
class CallStore;
class CardAnswers;
class ChatBook;
class ComputerStore;
class FileReads;
class FirstRunStore;
class RoutineStore;
class ServiceLink;
class SidebarStore;
} // namespace pelmar

namespace pelmar::test {

// One window's models over the scripted demo world on virtual time, with
// settings in a temporary folder and the desktop's portal settings left out,
// wired as the application wires them. `start` signs into the demo and
// waits for its first reads.
class AppHarness {
public:
    explicit AppHarness(bool demo = true) : AppHarness(demo, std::nullopt) {}
    // One that follows the desktop's settings portal on `desktopBus`.
    AppHarness(bool demo, std::optional<QDBusConnection> desktopBus)
        : settings(dir.filePath("settings.ini"), QSettings::IniFormat),
          drafts(dir.filePath("drafts.ini"), QSettings::IniFormat)
    {
        AppContext::Setup setup;
        setup.demo = demo;
        setup.settings = &settings;
        setup.demoDrafts = &drafts;
        setup.clock = &time;
        setup.sleeper = &time;
        setup.followDesktopScheme = desktopBus.has_value();
        setup.desktopBus = std::move(desktopBus);
        context = std::make_unique<AppContext>(setup);
        wiring = std::make_unique<WindowWiring>(*context);
    }

    ~AppHarness()
    {
        wiring.reset();
        context.reset();
        // Let the demo's scripted tasks see the store go and end.
        for (int i = 0; i < 3; ++i) {
            drainEvents();
            time.advance(std::chrono::hours(1));
        }
        drainEvents();
        // A dark look sets the application's palette; the next harness
        // starts from the platform's again, as a fresh launch does.
        QApplication::setPalette(QPalette());
    }

    void start()
    {
        run(context->session().start());
        drainEvents();
    }

    // Moves virtual time on and handles what it woke.
    void advance(std::chrono::milliseconds step)
    {
        time.advance(step);
        drainEvents();
    }

    AppStore& store() { return context->store(); }
    // The store through its narrow interfaces, for tests that read or drive
    // only part of it (and so need not see the whole store's header).
    AgentRoster& roster();
    ServiceLink& service();
    ChatBook& chats();
    CardAnswers& cards();
    FileReads& files();
    ComputerStore& computers();
    CallStore& calls();
    SidebarStore& sidebar();
    AppCatalog& apps();
    AgentEditing& edits();
    AccountStore& accountStore();
    FirstRunStore& firstRunStore();
    RoutineStore& routineStore();

    TempDir dir;
    QSettings settings;
    QSettings drafts;
    VirtualTime time;
    std::unique_ptr<AppContext> context;
    std::unique_ptr<WindowWiring> wiring;
};

} // namespace pelmar::test
