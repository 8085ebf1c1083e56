#pragma once

#include "core/base/Clock.h"

#include <QSettings>
#include <QTemporaryDir>

#include <memory>

namespace pelmar {
class AppContext;
class WindowWiring;
}

namespace pelmar::bench {

// The application context the view benchmarks run on: offline, on virtual
// time, its settings and demo drafts in a folder of its own that goes with
// it, and a fixed colour scheme so the desktop's choice can't change a
// figure. A benchmark's world derives from it and builds its views in its
// own constructor, after this one. With `demo` the context signs into the
// scripted demo world when its session starts.
struct AppWorld {
    explicit AppWorld(bool demo = false);
    ~AppWorld();
    AppWorld(const AppWorld&) = delete;
    AppWorld& operator=(const AppWorld&) = delete;

    QTemporaryDir dir;
    QSettings settings{dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat};
    QSettings drafts{dir.filePath(QStringLiteral("drafts.ini")), QSettings::IniFormat};
    VirtualTime time;
    std::unique_ptr<AppContext> context;
    // The call banner, the owner check and the views' hooks, as the
    // application hands them in; it goes before the context.
    std::unique_ptr<WindowWiring> wiring;
};

} // namespace pelmar::bench
