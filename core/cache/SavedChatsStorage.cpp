#include "core/cache/SavedChatsStorage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace pelmar::SavedChatsStorage {

namespace {

constexpr QFileDevice::Permissions privateFolder =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
constexpr QFileDevice::Permissions privateFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

void makePrivateFolders(const QString& folder, const QString& privateRoot)
{
    QDir().mkpath(folder);
    const QString root = QDir::cleanPath(privateRoot);
    QString current = QDir::cleanPath(folder);
    while (current.startsWith(root)) {
        QFile::setPermissions(current, privateFolder);
        if (current == root)
            break;
        current = QFileInfo(current).path();
    }
}

} // namespace

std::optional<QByteArray> read(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > maxReadBytes)
        return std::nullopt;
    QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return data;
}

bool write(const QByteArray& data, const QString& path, const QString& privateRoot)
{
    makePrivateFolders(QFileInfo(path).path(), privateRoot);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.setPermissions(privateFile);
    if (file.write(data) != data.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

} // namespace pelmar::SavedChatsStorage
