#include "app/chat/FileCard.h"

#include "app/ui/FileIcons.h"
#include "app/ui/Icons.h"
#include "core/agents/Preview.h"
#include "core/base/ControlCharacters.h"
#include "core/base/Detach.h"
#include "core/store/FileReads.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QSaveFile>
#include <QStandardPaths>
#include <QThreadPool>
#include <QUrl>

#include <memory>

namespace pelmar {

namespace {

QString fileCardTr(const char* text)
{
    return QCoreApplication::translate("FileCard", text);
}

constexpr qint64 fileCardSaveLimit = 62914560;

void fileCardAlert(QWidget* parent)
{
    auto* box = new QMessageBox(QMessageBox::Critical, fileCardTr("Couldn't save this file"),
                                fileCardTr("Couldn't save this file"), QMessageBox::Ok, parent);
    box->button(QMessageBox::Ok)->setText(fileCardTr("OK"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

// `laying` is true while the card that asked is still being laid out: facts
// known at once (a file sent from here, or read before) are taken by that
// layout itself, since laying the row out again from inside a layout would
// lay the whole transcript out twice.
QCoro::Task<> fileCardFacts(QPointer<QObject> owner, RowHost* host, QString url, QString rowId,
                            std::shared_ptr<bool> laying)
{
    FileReads::FileFacts facts;
    try {
        auto read = host->files.readAttachmentText(url, false);
        facts = co_await std::move(read);
    } catch (...) {
        co_return;
    }
    if (!owner)
        co_return;
    host->fileFacts.insert(url, RowHost::FileFacts{facts.line, facts.readsAsText});
    if (!*laying && host->relayoutRow)
        host->relayoutRow(rowId);
}

QCoro::Task<> fileCardSave(FileReads* files, QString url, QString agentId, QString name, QPointer<QWidget> parent)
{
    std::optional<QByteArray> data;
    try {
        // One byte more than the limit tells a longer file, which is never
        // saved cut short, from one that fits.
        auto read = files->readAttachmentImage(url, agentId, fileCardSaveLimit + 1, true);
        data = co_await std::move(read);
    } catch (...) {
        data.reset();
    }
    if (data && data->size() > fileCardSaveLimit)
        data.reset();
    QWidget* window = parent ? parent->window() : nullptr;
    if (!data) {
        fileCardAlert(window);
        co_return;
    }
    QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    if (downloads.isEmpty())
        downloads = QDir::homePath();
    auto* dialog = new QFileDialog(window, QString(), QDir(downloads).filePath(FileCard::suggestedName(name, url)));
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<QWidget> owner(window);
    QObject::connect(dialog, &QFileDialog::fileSelected, dialog, [bytes = *data, owner](const QString& path) {
        // The write runs off the GUI thread; a failed one leaves nothing
        // behind (QSaveFile never replaces the target) and says so.
        QThreadPool::globalInstance()->start([bytes, path, owner] {
            QSaveFile file(path);
            const bool ok = file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
            if (!ok)
                QMetaObject::invokeMethod(qApp, [owner] { fileCardAlert(owner); }, Qt::QueuedConnection);
        });
    });
    dialog->open();
}

} // namespace

namespace FileCard {

bool canOpen(FilePreview::Kind kind, std::optional<bool> readsAsText)
{
    switch (kind) {
    case FilePreview::Kind::json:
    case FilePreview::Kind::markdown:
    case FilePreview::Kind::text:
        return readsAsText.value_or(false);
    case FilePreview::Kind::unknown:
        return false;
    default:
        return true;
    }
}

double cardWidth(double widthPt, double titleWidthPt, double metaWidthPt)
{
    const double largest = std::max(0.0, std::min({widthPt - 82, 0.76 * widthPt, 460.0}));
    return std::min(std::min(largest, 340.0),
                    std::max(std::ceil(std::max(titleWidthPt, metaWidthPt)) + 92, std::min(largest, 220.0)));
}

QString suggestedName(const QString& name, const QString& url)
{
    QString base = QFileInfo(name.trimmed()).fileName();
    if (base.isEmpty())
        base = QFileInfo(QUrl(url).path()).fileName();
    if (base.isEmpty() || base.startsWith(u'.'))
        base = QStringLiteral("download") + base;
    if (QFileInfo(base).suffix().isEmpty()) {
        QString ext = QFileInfo(QUrl(url).path()).suffix();
        if (ext.isEmpty())
            ext = QStringLiteral("bin");
        base += u'.' + ext;
    }
    return base;
}

void save(FileReads& files, const QString& url, const QString& agentId, const QString& name, QWidget* parent)
{
    runDetached(fileCardSave(&files, url, agentId, name, QPointer<QWidget>(parent)));
}

} // namespace FileCard

FileCardLayout::FileCardLayout(const RowInput& input, const QString& name, const QString& url)
    : m_name(name), m_title(onOneLine(fileDisplayName(name)))
{
    const Look& look = input.look;
    std::optional<bool> readsAsText;
    if (RowHost* host = input.host) {
        if (!host->fileFacts.contains(url) && !host->factsAsked.contains(url)) {
            host->factsAsked.insert(url);
            auto laying = std::make_shared<bool>(true);
            runDetached(fileCardFacts(host->owner, host, url, input.row.id(), laying));
            *laying = false;
        }
        if (const auto facts = host->fileFacts.constFind(url); facts != host->fileFacts.cend()) {
            m_meta = facts->line;
            readsAsText = facts->readsAsText;
        }
    }
    const FilePreview::Kind kind = FilePreview::kind(name);
    m_openable = FileCard::canOpen(kind, readsAsText);

    const QFontMetricsF titleMetrics(look.font(13, QFont::Medium));
    const QFontMetricsF metaMetrics(look.font(12));
    const double width = FileCard::cardWidth(input.widthPt, titleMetrics.horizontalAdvance(m_title) / look.scale,
                                             m_meta.isEmpty() ? 0 : metaMetrics.horizontalAdvance(m_meta) / look.scale);
    const qreal top = look.pt(input.run.startsGroup ? 12 : 0) + look.pt(4);
    m_card = QRectF(0, top, look.pt(width), look.pt(8 + 36 + 8));
    m_icon = QRectF(look.pt(8), top + look.pt(8), look.pt(36), look.pt(36));
    m_save = QRectF(m_card.right() - look.pt(8 + 24), m_icon.center().y() - look.pt(12), look.pt(24), look.pt(24));
    const qreal textLeft = m_icon.right() + look.pt(8);
    const qreal textWidth = std::max<qreal>(0, m_save.left() - look.pt(8) - textLeft);
    const qreal lines = look.pt(m_meta.isEmpty() ? 18 : 34);
    const qreal textTop = m_icon.center().y() - lines / 2;
    m_titleRect = QRectF(textLeft, textTop, textWidth, look.pt(18));
    if (!m_meta.isEmpty())
        m_metaRect = QRectF(textLeft, m_titleRect.bottom(), textWidth, look.pt(16));
    m_width = m_card.width();
    m_height = m_card.bottom() + look.pt(4);

    if (m_openable) {
        FileItem item{name, url, input.agentId};
        m_spots.append(RowSpot{m_titleRect, QString(), [item](const RowPointer& at) {
                                   openFileItem(item, at.host.viewers);
                                   return RowClick::handled;
                               },
                               true, fileCardTr("Open %1").arg(name)});
    }
    const QString agentId = input.agentId;
    m_spots.append(RowSpot{m_save, fileCardTr("Save %1").arg(name), [url, agentId, name](const RowPointer& at) {
                               FileCard::save(at.host.files, url, agentId, name, at.viewport);
                               return RowClick::handled;
                           }});
}

void FileCardLayout::paint(QPainter& painter, const Look& look) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal radius = look.pt(12);
    QPainterPath card;
    card.addRoundedRect(m_card, radius, radius);
    const QColor ink = Look::shade(255);
    if (!look.dark)
        painter.fillPath(card.translated(0, look.pt(1)), Look::withAlpha(ink, 0.04));
    painter.fillPath(card, look.cardFill());
    if (!look.dark) {
        QPainterPath outline;
        const qreal grow = look.pt(0.25);
        outline.addRoundedRect(m_card.adjusted(-grow, -grow, grow, grow), radius + grow, radius + grow);
        QPen pen(Look::withAlpha(ink, 0.07), look.pt(0.5));
        pen.setMiterLimit(10);
        painter.strokePath(outline, pen);
    }
    FileIcons::paint(painter, m_icon, m_name, look);
    const QFont titleFont = look.font(13, QFont::Medium);
    painter.setFont(titleFont);
    painter.setPen(look.cardInk());
    m_titleLine.draw(painter, m_titleRect, Qt::AlignLeft | Qt::AlignVCenter, m_title, Qt::ElideRight);
    if (!m_meta.isEmpty()) {
        const QFont metaFont = look.font(12);
        painter.setFont(metaFont);
        painter.setPen(look.ink(0.6));
        m_metaLine.draw(painter, m_metaRect, Qt::AlignLeft | Qt::AlignVCenter, m_meta, Qt::ElideRight);
    }
    const qreal symbol = look.pt(12);
    Icons::paint(painter,
                 QRectF(m_save.center().x() - symbol / 2, m_save.center().y() - symbol / 2, symbol, symbol),
                 u"arrow.down.to.line", look.ink(0.6));
    painter.restore();
}

QString FileCardLayout::accessibleText() const
{
    return m_meta.isEmpty() ? m_title : m_title + u", " + m_meta;
}

std::unique_ptr<RowLayout> FileCardKind::layout(const RowInput& input) const
{
    const ChatRow::File* file = input.row.get<ChatRow::File>();
    if (!file)
        return nullptr;
    return std::make_unique<FileCardLayout>(input, file->name, file->url);
}

qreal FileCardKind::estimate(const RowInput& input) const
{
    return input.look.pt((input.run.startsGroup ? 12 : 0) + 60);
}

double FileCardKind::guessPt(const ChatRow&, double) const
{
    return 60;
}

} // namespace pelmar
