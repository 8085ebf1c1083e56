#include "desktop/LocalExecLog.h"

#include "core/base/SerialQueue.h"
#include "core/localexec/PrivateFiles.h"

#include <QDir>
#include <QStringBuilder>

namespace pelmar {

namespace {

SerialQueue& queue()
{
    static SerialQueue queue(QStringLiteral("pelmar.local-exec.log"));
    return queue;
}

} // namespace

void logLocalExec(const QString& line)
{
    queue().post([line] {
        const QString folder = QDir::home().filePath(QStringLiteral(".pelmar"));
        if (!PrivateFiles::ensureFolder(folder))
            return;
        PrivateFiles::append(LocalExecLog::path(), (line % u'\n').toUtf8());
    });
}

QString LocalExecLog::path()
{
    return QDir::home().filePath(QStringLiteral(".pelmar/local-exec-daemon.log"));
}

void LocalExecLog::flush()
{
    queue().sync([] {});
}

} // namespace pelmar
