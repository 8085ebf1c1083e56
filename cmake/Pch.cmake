# Precompiled headers shared by the project's targets: the Qt and coroutine
# headers nearly every file includes.
set(PELMAR_PCH_CORE
  <QByteArray> <QDateTime> <QHash> <QList> <QObject> <QPointer> <QString>
  <QStringList> <QVariant> <QUrl>
  <qcorotask.h>
  <functional> <memory> <optional> <variant> <vector>)

function(pelmar_precompile target)
  target_precompile_headers(${target} PRIVATE ${PELMAR_PCH_CORE} ${ARGN})
endfunction()
