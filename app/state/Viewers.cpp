#include "app/state/Viewers.h"

namespace pelmar {

Viewers::Shown Viewers::Shown::file(const FileItem& item)
{
    Shown shown;
    shown.kind = Kind::file;
    shown.url = QUrl(item.url);
    shown.address = item.url;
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

Viewers::Shown Viewers::Shown::diagram(QString source)
{
    Shown shown;
    shown.kind = Kind::diagram;
    shown.text = std::move(source);
    return shown;
}

void Viewers::open(const FileItem& item)
{
    openFileItem(item, *this);
}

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

#include "moc_Viewers.cpp"
