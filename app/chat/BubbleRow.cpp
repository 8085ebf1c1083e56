#include "app/chat/BubbleRow.h"

#include "app/chat/private/BubbleRowWords.h"
#include "app/render/PictureStrip.h"
#include "app/ui/Look.h"
#include "core/transcript/Emoji.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QSaveFile>
#include <QThreadPool>

#include <algorithm>
#include <cmath>

namespace pelmar {

// --- Rules ------------------------------------------------------------------

namespace BubbleRow {

double columnWidth(double widthPt, bool avatarLayout)
{
    const double w = avatarLayout ? widthPt - 30 : widthPt;
    return std::max(0.0, std::min({0.88 * w, 640.0, w - 82}));
}

double pictureLimit(double widthPt, bool avatarLayout)
{
    const double w = avatarLayout ? widthPt - 30 : widthPt;
    return std::max(0.0, std::min({0.86 * w, 560.0, w - 82}));
}

double linkWidth(double widthPt, bool avatarLayout)
{
    const double w = avatarLayout ? widthPt - 30 : widthPt;
    return std::max(0.0, std::min({0.88 * w, 480.0, w - 82}));
}

bool isShortText(const Bubble& bubble)
{
    const QString trimmed = bubbleRowTrimmed(bubble);
    return !bubble.channel && !trimmed.isEmpty() && trimmed.size() < 3;
}

bool isBigEmoji(const Bubble& bubble)
{
    return !bubble.channel && Chat::isSingleEmoji(bubbleRowTrimmed(bubble));
}

bool showsQuote(const Bubble& bubble, const std::optional<QString>& threadRoot)
{
    if (!bubble.quote || !bubble.replyTo)
        return false;
    return !(threadRoot && *threadRoot == *bubble.replyTo);
}

QString quoteLabel(const Bubble& bubble, const QSet<QString>& visibleIds)
{
    return bubble.replyTo && visibleIds.contains(*bubble.replyTo) ? bubbleRowTr("Jump to replied message")
                                                                  : bubbleRowTr("Open reply thread");
}

Corners corners(const Bubble& bubble, const RunFlags& run, bool isGroup, bool seamsBelow, bool chinAttached)
{
    Corners c;
    if (bubble.fromPerson) {
        c.topRight = run.continuesPrevious ? 6 : 18;
        c.bottomRight = chinAttached ? 0 : run.continuesNext ? 6 : 18;
        c.bottomLeft = chinAttached ? 0 : 18;
        return c;
    }
    c.topLeft = run.continuesPrevious ? 6 : 18;
    c.bottomRight = chinAttached ? 0 : 18;
    if (chinAttached)
        c.bottomLeft = 0;
    else if (run.continuesNext || (seamsBelow && bubble.reactions.isEmpty()))
        c.bottomLeft = 6;
    else if (isGroup)
        c.bottomLeft = bubble.showsAvatar ? 6 : 18;
    else
        c.bottomLeft = 18;
    return c;
}

QStringList pictureMenu(const QString& url, bool decodes)
{
    QStringList entries;
    if (decodes)
        entries << bubbleRowTr("Copy image") << bubbleRowTr("Save image\u2026");
    if (url.startsWith(u"https://") || url.startsWith(u"http://"))
        entries << bubbleRowTr("Copy image address");
    return entries;
}

QFileDialog* savePicture(QWidget* window, const QString& url, const QByteArray& bytes)
{
    const QString name = PictureStrip::saveName(url);
    auto* dialog = new QFileDialog(window, QString(), name);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setMimeTypeFilters(PictureStrip::saveTypes());
    if (const QString type = PictureStrip::saveType(name); !type.isEmpty())
        dialog->selectMimeTypeFilter(type);
    dialog->setDefaultSuffix(QFileInfo(name).suffix());
    QObject::connect(dialog, &QFileDialog::fileSelected, dialog, [bytes](const QString& path) {
        // The bytes as they came, whole or not at all, written off the
        // window's thread.
        QThreadPool::globalInstance()->start([bytes, path] {
            QSaveFile file(path);
            if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size())
                file.commit();
        });
    });
    dialog->open();
    return dialog;
}

} // namespace BubbleRow

namespace ReactionPills {

QList<Pill> pills(const QStringList& reactions)
{
    QList<Pill> result;
    for (const QString& emoji : reactions) {
        auto it = std::find_if(result.begin(), result.end(), [&](const Pill& pill) { return pill.emoji == emoji; });
        if (it == result.end())
            result.append(Pill{emoji, 1});
        else
            ++it->count;
    }
    return result;
}

QString label(const QString& emoji, bool mine)
{
    return mine ? bubbleRowTr("Remove your %1 reaction").arg(emoji) : bubbleRowTr("Toggle your %1 reaction").arg(emoji);
}

} // namespace ReactionPills

// --- Kind -------------------------------------------------------------------

std::unique_ptr<RowLayout> BubbleKind::layout(const RowInput& input) const
{
    const Bubble* bubble = input.row.get<Bubble>();
    if (!bubble)
        return nullptr;
    return std::make_unique<BubbleLayout>(input, *bubble);
}

qreal BubbleKind::estimate(const RowInput& input) const
{
    return input.look.pt(guessPt(input.row, input.widthPt) + (input.run.startsGroup ? 12 : 0));
}

double BubbleKind::guessPt(const ChatRow& row, double widthPt) const
{
    const Bubble* bubble = row.get<Bubble>();
    const double column = std::max(1.0, BubbleRow::columnWidth(widthPt, false));
    // About 7 pt a character at 14 pt, 20 a line, the padding, the pills
    // and the pictures.
    double h = 16;
    if (bubble) {
        h += std::max(1.0, std::ceil(double(bubble->text.size()) * 7.0 / column)) * 20;
        if (!bubble->reactions.isEmpty())
            h += 16;
        if (!bubble->images.isEmpty())
            h += 180;
    }
    return h;
}

} // namespace pelmar
