#include "app/viewers/ViewerLayer.h"

#include "app/state/Viewers.h"
#include "app/ui/DialogKeyboard.h"
#include "app/ui/Theme.h"
#include "app/viewers/private/DiagramViewer.h"
#include "app/viewers/FileViewer.h"
#include "app/viewers/private/MediaViewer.h"

#include <QApplication>

#include <utility>

namespace pelmar {

ViewerLayer::ViewerLayer(const ViewerModels& models, QWidget* parent) : QWidget(parent), m_models(models)
{
    setObjectName(QStringLiteral("viewerLayer"));
    m_keys = new DialogKeyboard(this, tr("Viewer"));
    connect(&models.viewers, &Viewers::shownChanged, this, &ViewerLayer::follow);
    follow();
}

FileViewer* ViewerLayer::fileViewer() const
{
    return qobject_cast<FileViewer*>(m_viewer.data());
}

void ViewerLayer::follow()
{
    const std::optional<Viewers::Shown>& shown = m_models.viewers.shown();
    if (!shown) {
        replace(nullptr);
        return;
    }
    switch (shown->kind) {
    case Viewers::Shown::Kind::file: {
        const FileItem item = shown->fileItem();
        if (fileViewer() && m_address == item.url)
            return;
        m_address = item.url;
        replace(new FileViewer(m_models, item, this));
        return;
    }
    case Viewers::Shown::Kind::diagram: {
        auto* diagram = qobject_cast<DiagramViewer*>(m_viewer.data());
        if (diagram && diagram->source() == shown->text)
            return;
        replace(new DiagramViewer(m_models.theme, m_models.viewers, m_models.locks, shown->text, this));
        return;
    }
    case Viewers::Shown::Kind::media: {
        auto* media = qobject_cast<MediaViewer*>(m_viewer.data());
        if (media && m_media == *shown)
            return;
        m_media = *shown;
        replace(new MediaViewer(m_models, shown->media, shown->start, this));
        return;
    }
    }
}

void ViewerLayer::replace(QWidget* viewer)
{
    // The keyboard goes back to what had it before the viewer, while the
    // viewer still holds it.
    if (!viewer)
        hide();
    if (m_viewer && m_viewer != viewer) {
        // A key or click of the old viewer may still be on its way.
        m_viewer->hide();
        m_viewer->deleteLater();
    }
    m_viewer = viewer;
    if (!viewer) {
        m_address.clear();
        return;
    }
    viewer->setGeometry(rect());
    // The viewer holds the keyboard while it shows, so nothing typed goes
    // to the field behind it; its own keys (Escape, arrows) are its.
    viewer->setFocusPolicy(Qt::StrongFocus);
    m_keys->setName(viewer->accessibleName().isEmpty() ? tr("Viewer") : viewer->accessibleName());
    m_keys->setFirst([viewer = QPointer<QWidget>(viewer)]() -> QWidget* { return viewer; });
    viewer->show();
    show();
    if (QWidget* focus = window()->focusWidget(); !focus || !isAncestorOf(focus) || !focus->isVisible())
        m_keys->takeKeyboard();
}

void ViewerLayer::setVisible(bool visible)
{
    QWidget::setVisible(visible && m_viewer);
}

void ViewerLayer::resizeEvent(QResizeEvent*)
{
    if (m_viewer)
        m_viewer->setGeometry(rect());
}

} // namespace pelmar

#include "moc_ViewerLayer.cpp"
