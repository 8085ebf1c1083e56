# Precompiled headers: the Qt and coroutine headers nearly every file
# includes. pelmar_core compiles them once and the other libraries reuse that
# header (REUSE_FROM) rather than each compiling its own copy; the test
# support library adds GoogleTest on top and the suites reuse that one. A
# reused header must be built with the same flags, so only targets compiled
# like the core may reuse it.
set(PELMAR_PCH_CORE
  <QByteArray> <QDateTime> <QHash> <QList> <QObject> <QPointer> <QString>
  <QStringList> <QVariant> <QUrl>
  <qcorotask.h>
  <functional> <memory> <optional> <variant> <vector>)

# Gives `target` its own precompiled header: the shared list plus ARGN.
function(pelmar_precompile target)
  target_precompile_headers(${target} PRIVATE ${PELMAR_PCH_CORE} ${ARGN})
endfunction()

# Lets `target` use the precompiled header `owner` built.
function(pelmar_reuse_precompiled target owner)
  target_precompile_headers(${target} REUSE_FROM ${owner})
endfunction()
