#pragma once

#include <QString>

class QObject;

namespace pelmar {

// The parts of the application that pull in large Qt modules (multimedia,
// web engine, PDF) live in plugin libraries loaded the first time they are
// needed, so that starting the application and drawing its first window maps
// none of them. Each library is named "pelmar_<name>.so" and sits in the
// modules folder: $PELMAR_MODULES_DIR when set, else "modules" beside the
// folder of the executable, else the build's own. The modules named in
// $PELMAR_MODULES_OFF (separated by commas) are never loaded: the
// application runs without them, as when they are missing.
namespace HeavyModules {

// The library's root object, loaded once per run and kept; null when the
// library is missing or does not load (the reason is logged once). Safe from
// any thread.
QObject* load(const QString& name);

// The folders searched, in order.
QStringList directories();

} // namespace HeavyModules

} // namespace pelmar
