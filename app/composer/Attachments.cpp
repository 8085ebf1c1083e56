#include "app/composer/private/Attachments.h"

#include "app/state/AttachmentLimits.h"
#include "app/state/SvgLogo.h"
#include "app/ui/Icons.h"
#include "app/ui/MenuBlocks.h"
#include "desktop/ImageData.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeDatabase>
#include <QPalette>
#include <QTimer>
#include <QWidget>

namespace pelmar::Attachments {

const QSet<QString>& pictureExtensions()
{
    static const QSet<QString> set{QStringLiteral("avif"), QStringLiteral("bmp"), QStringLiteral("gif"),
                                   QStringLiteral("ico"),  QStringLiteral("jpeg"), QStringLiteral("jpg"),
                                   QStringLiteral("png"),  QStringLiteral("svg"), QStringLiteral("webp")};
    return set;
}

namespace {

QString attachmentsExtension(const QString& name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0 || dot == name.size() - 1)
        return {};
    return name.mid(dot + 1);
}

} // namespace

bool isPicture(const QString& name)
{
    return pictureExtensions().contains(attachmentsExtension(name).toLower());
}

std::pair<QString, QString> splitName(const QString& name)
{
    const QString ext = attachmentsExtension(name);
    if (ext.isEmpty())
        return {name, {}};
    return {name.left(name.size() - ext.size() - 1), QLatin1Char('.') + ext};
}

std::optional<QByteArray> jpegData(const QByteArray& bytes)
{
    QBuffer in;
    in.setData(bytes);
    in.open(QIODevice::ReadOnly);
    QImageReader reader(&in);
    reader.setAutoTransform(true);
    if (isDrawing(reader.format()))
        return std::nullopt;
    QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(90);
    if (image.hasAlphaChannel())
        image = image.convertToFormat(QImage::Format_RGB32);
    if (!writer.write(image))
        return std::nullopt;
    return out;
}

QImage pictureThumbnail(const QByteArray& bytes)
{
    QBuffer in;
    in.setData(bytes);
    in.open(QIODevice::ReadOnly);
    QImageReader reader(&in);
    reader.setAutoTransform(true);
    // A drawing (an .svg file from anywhere) is drawn through the SVG logos'
    // gate, never by the reader: QtSvg would open the files and devices its
    // document names.
    if (isDrawing(reader.format())) {
        const std::optional<QSize> own = SvgLogo::ownSize(bytes);
        if (!own)
            return {};
        QSize size = *own;
        if (std::max(size.width(), size.height()) > thumbnailPixels)
            size.scale(thumbnailPixels, thumbnailPixels, Qt::KeepAspectRatio);
        return SvgLogo::draw(bytes, size.expandedTo(QSize(1, 1))).value_or(QImage());
    }
    QSize size = reader.size();
    if (size.isValid() && !size.isEmpty()) {
        // The transform may swap the sides; the long side is what counts.
        if (std::max(size.width(), size.height()) > thumbnailPixels)
            size.scale(thumbnailPixels, thumbnailPixels, Qt::KeepAspectRatio);
        reader.setScaledSize(size.expandedTo(QSize(1, 1)));
    }
    QImage image = reader.read();
    if (image.isNull())
        return {};
    if (std::max(image.width(), image.height()) > thumbnailPixels)
        image = image.scaled(thumbnailPixels, thumbnailPixels, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}

QList<IncomingFile> readPhotos(const QList<QUrl>& urls)
{
    QList<IncomingFile> files;
    const QMimeDatabase mimes;
    const QList<QUrl> picked = urls.mid(0, photoPickLimit);
    for (qsizetype i = 0; i < picked.size(); ++i) {
        const QUrl& url = picked[i];
        if (!url.isLocalFile())
            continue;
        const QString path = url.toLocalFile();
        const QFileInfo info(path);
        if (!info.isFile())
            continue;
        const QMimeType type = mimes.mimeTypeForFile(info, QMimeDatabase::MatchExtension);
        // The file's own extension when its type knows it ("heic" stays
        // "heic"), else the type's preferred one.
        QString ext = info.suffix().toLower();
        if (!type.suffixes().contains(ext))
            ext = type.preferredSuffix().toLower();
        if (ext.isEmpty())
            ext = QStringLiteral("jpg");
        const QString base = QStringLiteral("Photo %1").arg(i + 1);
        // Sized before read: an oversized item is refused by staging unread.
        if (AttachmentLimits::check(QString(base + QLatin1Char('.') + ext), info.size())) {
            files.append(IncomingFile::fromUrl(url));
            continue;
        }
        QFile source(path);
        if (!source.open(QIODevice::ReadOnly))
            continue;
        QByteArray data = source.readAll();
        if (data.isEmpty())
            continue;
        if (type.name().startsWith(QLatin1String("image/")) && !pictureExtensions().contains(ext)) {
            if (std::optional<QByteArray> jpeg = jpegData(data)) {
                files.append(IncomingFile::fromData(base + QStringLiteral(".jpg"), *jpeg));
                continue;
            }
        }
        files.append(IncomingFile::fromData(base + QLatin1Char('.') + ext, std::move(data)));
    }
    return files;
}

namespace {

// Notices Escape on the menu and, once the menu is gone, runs the handler:
// after the popup's grab has ended, so the focus it moves is announced.
class AttachMenuEscape final : public QObject {
public:
    AttachMenuEscape(QMenu* menu, std::function<void()> escaped) : QObject(menu), m_escaped(std::move(escaped))
    {
        menu->installEventFilter(this);
        QObject::connect(menu, &QMenu::aboutToHide, this, [this] {
            if (!m_pressed || !m_escaped)
                return;
            QTimer::singleShot(0, QCoreApplication::instance(), m_escaped);
        });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape)
            m_pressed = true;
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_escaped;
    bool m_pressed = false;
};

} // namespace

void showMenu(QWidget* anchor, std::function<void()> photos, std::function<void()> files,
              std::function<void()> escaped)
{
    if (!anchor || !anchor->window() || !anchor->isVisible()) {
        if (files)
            files();
        return;
    }
    auto* menu = new QMenu(anchor->window());
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const QColor ink = menu->palette().color(QPalette::Text);
    QAction* photo = menu->addAction(Icons::icon(u"photo.on.rectangle", ink),
                                     QCoreApplication::translate("AttachMenu", "Photo or Video"));
    QAction* file = menu->addAction(Icons::icon(u"folder", ink),
                                    QCoreApplication::translate("AttachMenu", "Choose File"));
    QObject::connect(photo, &QAction::triggered, menu, [photos] {
        if (photos)
            photos();
    });
    QObject::connect(file, &QAction::triggered, menu, [files] {
        if (files)
            files();
    });
    if (escaped)
        new AttachMenuEscape(menu, std::move(escaped));
    // Opens above the anchor, its left edge on the anchor's, 4 points clear.
    Menus::popup(menu, Menus::over(anchor, menu, 4));
}

} // namespace pelmar::Attachments
