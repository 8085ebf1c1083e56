#pragma once

#include <QProcessEnvironment>
#include <QStringList>

namespace pelmar {

// What the command line and the environment ask of this launch.
struct LaunchOptions {
    // Run on the scripted offline demo backend: "--demo" or PELMAR_DEMO=1.
    bool demo = false;

    static LaunchOptions parse(const QStringList& arguments, const QProcessEnvironment& environment);
};

} // namespace pelmar
