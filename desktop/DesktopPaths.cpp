#include "desktop/DesktopPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace pelmar::DesktopPaths {

QString appData()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

QString cache()
{
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
}

QString pelmarHome()
{
    return QDir::home().filePath(QStringLiteral(".pelmar"));
}

bool ensurePrivateFolder(const QString& path)
{
    if (path.isEmpty())
        return false;
    QFileInfo info(path);
    if (info.exists() && !info.isDir())
        return false;
    if (!info.exists() && !QDir().mkpath(path))
        return false;
    return QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

} // namespace pelmar::DesktopPaths
