#include "app/viewers/Viewers.h"

#include <QSet>

namespace pelmar {

Viewers::Shown Viewers::Shown::file(const FileItem& item)
{
    Shown shown;
    shown.kind = Kind::file;
    shown.url = QUrl(item.url);
    shown.name = item.name;
    shown.agentId = item.agentId;
    return shown;
}

Viewers::Shown Viewers::Shown::mediaFrom(QList<MediaItem> items, qsizetype start)
{
    Shown shown;
    shown.kind = Kind::media;
    if (start >= 0 && start < items.size()) {
        shown.url = QUrl(items[start].url);
        shown.name = items[start].name.value_or(QString());
        shown.agentId = items[start].agentId;
    }
    shown.media = std::move(items);
    shown.start = start;
    return shown;
}

namespace FilePreview {

Kind kind(QStringView fileName)
{
    const qsizetype slash = std::max(fileName.lastIndexOf(u'/'), fileName.lastIndexOf(u'\\'));
    const QStringView base = slash >= 0 ? fileName.mid(slash + 1) : fileName;
    const qsizetype dot = base.lastIndexOf(u'.');
    if (dot <= 0)
        return Kind::unknown;
    const QString ext = base.mid(dot + 1).toString().toLower();
    static const QSet<QString> images{QStringLiteral("png"),  QStringLiteral("jpg"),  QStringLiteral("jpeg"),
                                      QStringLiteral("gif"),  QStringLiteral("webp"), QStringLiteral("heic"),
                                      QStringLiteral("heif"), QStringLiteral("bmp"),  QStringLiteral("tif"),
                                      QStringLiteral("tiff"), QStringLiteral("svg"),  QStringLiteral("ico")};
    static const QSet<QString> videos{QStringLiteral("mp4"), QStringLiteral("mov"), QStringLiteral("m4v"),
                                      QStringLiteral("webm"), QStringLiteral("mkv"), QStringLiteral("avi")};
    static const QSet<QString> audio{QStringLiteral("mp3"), QStringLiteral("wav"),  QStringLiteral("m4a"),
                                     QStringLiteral("aac"), QStringLiteral("ogg"),  QStringLiteral("oga"),
                                     QStringLiteral("flac"), QStringLiteral("opus"), QStringLiteral("aiff")};
    static const QSet<QString> tables{QStringLiteral("csv"), QStringLiteral("tsv"), QStringLiteral("xlsx"),
                                      QStringLiteral("xls")};
    static const QSet<QString> markdown{QStringLiteral("md"), QStringLiteral("markdown"), QStringLiteral("mdx")};
    static const QSet<QString> texts{
        QStringLiteral("txt"),  QStringLiteral("log"),  QStringLiteral("yaml"), QStringLiteral("yml"),
        QStringLiteral("xml"),  QStringLiteral("html"), QStringLiteral("htm"),  QStringLiteral("css"),
        QStringLiteral("js"),   QStringLiteral("ts"),   QStringLiteral("tsx"),  QStringLiteral("jsx"),
        QStringLiteral("py"),   QStringLiteral("sh"),   QStringLiteral("zsh"),  QStringLiteral("swift"),
        QStringLiteral("c"),    QStringLiteral("h"),    QStringLiteral("cpp"),  QStringLiteral("hpp"),
        QStringLiteral("java"), QStringLiteral("kt"),   QStringLiteral("go"),   QStringLiteral("rs"),
        QStringLiteral("rb"),   QStringLiteral("toml"), QStringLiteral("ini"),  QStringLiteral("conf"),
        QStringLiteral("sql"),  QStringLiteral("rtf"),  QStringLiteral("tex"),  QStringLiteral("env")};
    if (images.contains(ext))
        return Kind::image;
    if (videos.contains(ext))
        return Kind::video;
    if (audio.contains(ext))
        return Kind::audio;
    if (ext == u"pdf")
        return Kind::pdf;
    if (tables.contains(ext))
        return Kind::table;
    if (ext == u"json")
        return Kind::json;
    if (markdown.contains(ext))
        return Kind::markdown;
    if (ext == u"docx")
        return Kind::docx;
    if (texts.contains(ext))
        return Kind::text;
    return Kind::unknown;
}

} // namespace FilePreview

void openFileItem(const FileItem& item, Viewers& viewers)
{
    const FilePreview::Kind kind = FilePreview::kind(item.name);
    if (kind == FilePreview::Kind::image || kind == FilePreview::Kind::video) {
        viewers.setShown(Viewers::Shown::mediaFrom({MediaItem{item.url, item.agentId, std::nullopt, item.name}}, 0));
        return;
    }
    viewers.setShown(Viewers::Shown::file(item));
}

} // namespace pelmar
