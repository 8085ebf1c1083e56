#include "app/feedback/DesktopFeedbackSheet.h"

#include "app/feedback/private/FeedbackSheetParts.h"
#include "app/state/ViewerWork.h"
#include "app/ui/Theme.h"
#include "desktop/FeedbackPictures.h"

#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QImageReader>
#include <QPointer>

namespace pelmar {

void DesktopFeedbackSheet::rebuildShots()
{
    if (!m_shotsRow)
        return;
    auto* line = static_cast<QHBoxLayout*>(m_shotsRow->layout());
    while (QLayoutItem* item = line->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    m_addTile = nullptr;
    Theme& theme = m_theme;
    for (qsizetype i = 0; i < m_report.screenshots.size(); ++i) {
        auto* shot = new DesktopFeedbackShot(theme, m_report.screenshots[i], m_shotsRow);
        connect(shot, &DesktopFeedbackShot::removeRequested, this, [this, i] { removeScreenshot(i); });
        line->addWidget(shot);
    }
    if (m_report.screenshotsLeft() > 0) {
        m_addTile = new DesktopFeedbackAddTile(theme, m_shotsRow);
        connect(m_addTile, &QAbstractButton::clicked, this, &DesktopFeedbackSheet::pickScreenshots);
        line->addWidget(m_addTile);
    }
    line->addStretch(1);
    if (m_addTile || !m_report.screenshots.isEmpty())
        m_shotsRow->setMinimumHeight(m_theme.look().px(64));
}

void DesktopFeedbackSheet::addScreenshots(const QStringList& paths)
{
    const QStringList kept = paths.mid(0, m_report.screenshotsLeft());
    if (kept.isEmpty())
        return;
    ++m_reading;
    runOffThread(
        this,
        [kept]() {
            QList<QByteArray> pictures;
            for (const QString& path : kept) {
                QFile file(path);
                if (!file.open(QIODevice::ReadOnly))
                    continue;
                if (std::optional<QByteArray> jpeg = FeedbackPictures::jpeg(file.readAll()))
                    pictures.append(*jpeg);
            }
            return pictures;
        },
        [this](QList<QByteArray> pictures) {
            --m_reading;
            // The room is measured again: another addition may have come first.
            m_report.screenshots.append(pictures.mid(0, m_report.screenshotsLeft()));
            rebuildShots();
            fitHeight();
            Q_EMIT screenshotsChanged();
        });
}

bool DesktopFeedbackSheet::takeDrop(const QList<QUrl>& urls)
{
    QStringList paths;
    for (const QUrl& url : urls) {
        if (url.isLocalFile())
            paths.append(url.toLocalFile());
    }
    // Taken whenever an address came, room or not.
    if (paths.isEmpty())
        return false;
    addScreenshots(paths);
    return true;
}

void DesktopFeedbackSheet::removeScreenshot(qsizetype index)
{
    if (index < 0 || index >= m_report.screenshots.size())
        return;
    m_report.screenshots.removeAt(index);
    rebuildShots();
    fitHeight();
    Q_EMIT screenshotsChanged();
}

void DesktopFeedbackSheet::pickScreenshots()
{
    QStringList patterns;
    for (const QByteArray& format : QImageReader::supportedImageFormats())
        patterns.append(QStringLiteral("*.") + QString::fromLatin1(format));
    auto* dialog = new QFileDialog(nullptr, tr("Choose screenshots to add"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::ExistingFiles);
    dialog->setNameFilter(tr("Images (%1)").arg(patterns.join(u' ')));
    QPointer<DesktopFeedbackSheet> self(this);
    connect(dialog, &QFileDialog::filesSelected, this, [self](const QStringList& files) {
        if (self)
            self->addScreenshots(files);
    });
    dialog->open();
}

} // namespace pelmar
