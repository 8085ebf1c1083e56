#include "app/viewers/FileViewer.h"
#include "core/store/FileReads.h"

#include "app/state/ViewHooks.h"
#include "app/ui/Links.h"
#include "core/base/Detach.h"
#include "core/common/L10n.h"
#include "desktop/DesktopPaths.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QUrl>

#include <memory>

namespace pelmar {

TemporaryCopy::TemporaryCopy() = default;

TemporaryCopy::TemporaryCopy(const QString& parent) : m_parent(parent), m_kept(true) { }

TemporaryCopy::~TemporaryCopy() = default;

QString TemporaryCopy::safeName(const QString& name)
{
    QString safe = name;
    safe.replace(u'/', u'-');
    safe.replace(u'\\', u'-');
    if (safe.isEmpty() || safe == u"." || safe == u"..")
        return QStringLiteral("file");
    return safe;
}

QString TemporaryCopy::write(const QByteArray& bytes, const QString& name)
{
    if (!m_dir) {
        if (m_kept && !DesktopPaths::ensurePrivateFolder(m_parent))
            return {};
        const QString parent = m_kept ? m_parent : QDir::tempPath();
        m_dir = std::make_unique<QTemporaryDir>(parent + QStringLiteral("/Preview-XXXXXX"));
        if (!m_dir->isValid()) {
            m_dir.reset();
            return {};
        }
        m_dir->setAutoRemove(!m_kept);
        QFile::setPermissions(m_dir->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    const QString path = m_dir->filePath(safeName(name));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return {};
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    if (file.write(bytes) != bytes.size())
        return {};
    file.close();
    return path;
}

QString TemporaryCopy::folder() const
{
    return m_dir ? m_dir->path() : QString();
}

namespace {

// The window's own ways of saving, each filled with the plain one where
// the window sets none.
FileSaveHooks fileViewerSaveHooks(const ViewHooks& window)
{
    FileSaveHooks hooks = window.fileSave;
    if (!hooks.choose)
        hooks.choose = [](QWidget* window, const QString& suggested) {
            const QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
            const QString start = downloads.isEmpty() ? suggested : QDir(downloads).filePath(suggested);
            return QFileDialog::getSaveFileName(window, QString(), start);
        };
    if (!hooks.failed)
        hooks.failed = [](QWidget* window) {
            QMessageBox box(QMessageBox::Critical, QString(), L10n::string("Couldn't save this file"), QMessageBox::Ok,
                            window);
            box.setWindowModality(window ? Qt::WindowModal : Qt::ApplicationModal);
            box.exec();
        };
    // Links' way: when nothing on the computer opens the file, the window
    // says so.
    if (!hooks.openCopy)
        hooks.openCopy = [](const QString& path) { Links::open(QUrl::fromLocalFile(path)); };
    return hooks;
}

// The hooks are the window's as the download started: the window may be
// gone by the time the bytes arrive.
QCoro::Task<> fileViewerDownload(QPointer<QWidget> window, FileReads* files, FileItem item, FileSaveHooks hooks)
{
    // One byte more than the cap tells a longer file from one that fits.
    auto task = files->readAttachmentImage(item.url, item.agentId, FileViewer::downloadCap + 1, true);
    const std::optional<QByteArray> bytes = co_await std::move(task);
    if (!bytes || bytes->size() > FileViewer::downloadCap) {
        hooks.failed(window);
        co_return;
    }
    const QString path = hooks.choose(window, FileViewer::saveName(item.name, item.url));
    if (path.isEmpty())
        co_return;
    // Written beside and moved into place: a failed save leaves the file
    // that was there.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(*bytes) != bytes->size() || !file.commit()) {
        file.cancelWriting();
        hooks.failed(window);
        co_return;
    }
    if (hooks.saved)
        hooks.saved(path);
}

} // namespace

void FileViewer::download()
{
    download(m_models.files, m_models.hooks, m_item, window());
}

void FileViewer::download(FileReads& files, const ViewHooks& hooks, const FileItem& item, QWidget* window)
{
    runDetached(fileViewerDownload(QPointer<QWidget>(window), &files, item, fileViewerSaveHooks(hooks)));
}

QString FileViewer::openedCopies()
{
    const QString cache = DesktopPaths::cache();
    return cache.isEmpty() ? QString() : cache + QStringLiteral("/opened-files");
}

void FileViewer::clearOpenedCopies(const QDateTime& before, bool inBackground)
{
    const QString folder = openedCopies();
    if (folder.isEmpty())
        return;
    const auto clear = [folder, before] {
        const QFileInfoList copies = QDir(folder).entryInfoList({QStringLiteral("Preview-*")}, QDir::Dirs | QDir::NoDotAndDotDot);
        for (const QFileInfo& copy : copies) {
            if (copy.isDir() && !copy.isSymLink() && copy.lastModified() < before)
                QDir(copy.filePath()).removeRecursively();
        }
    };
    if (inBackground)
        QThreadPool::globalInstance()->start(clear);
    else
        clear();
}

void FileViewer::openCopy()
{
    if (!m_read || m_read->kind != PreviewRead::Kind::ready)
        return;
    // Kept after the viewer closes: the other application may only read it
    // later. Without a cache folder the copy goes with the viewer.
    if (!m_copy)
        m_copy = openedCopies().isEmpty() ? std::make_unique<TemporaryCopy>()
                                          : std::make_unique<TemporaryCopy>(openedCopies());
    const QString path = m_copy->write(m_read->data, m_item.name);
    if (!path.isEmpty())
        fileViewerSaveHooks(m_models.hooks).openCopy(path);
}

QString FileViewer::saveName(const QString& name, const QString& address)
{
    QString last;
    const QUrl url(address, QUrl::StrictMode);
    if (url.isValid() && !address.isEmpty()) {
        last = url.path(QUrl::FullyDecoded);
        const qsizetype slash = last.lastIndexOf(u'/');
        if (slash >= 0 && last.size() > 1)
            last = last.mid(slash + 1);
    } else {
        last = QFileInfo(address).fileName();
    }
    const auto extension = [](const QString& text) {
        return QFileInfo(text).suffix().toLower();
    };
    const QString urlExtension = extension(last);
    const QString nameExtension = extension(name);
    const QString trimmed = name.trimmed();
    QString result;
    if (!trimmed.isEmpty()
        && (nameExtension == urlExtension || (urlExtension == u"bin" && nameExtension.isEmpty())))
        result = trimmed;
    else
        result = last.isEmpty() || last == u"/" ? QStringLiteral("download") : last;
    // Nothing that climbs out of the chosen folder or hides the file.
    result.replace(u'/', u'-');
    result.replace(u'\\', u'-');
    while (result.contains(QStringLiteral("..")))
        result.replace(QStringLiteral(".."), QStringLiteral("."));
    while (result.startsWith(u'.'))
        result.remove(0, 1);
    return result.trimmed().isEmpty() ? QStringLiteral("download") : result;
}

} // namespace pelmar
