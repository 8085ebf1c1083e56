// The message row under the pointer (hover, cursor, clicks, the picture
// menu) and as a screen reader reads it.

#include "app/chat/BubbleRow.h"

#include "app/chat/private/BubbleRowWords.h"
#include "app/chat/private/Threads.h"
#include "app/render/DrawingView.h"
#include "app/render/MentionClicks.h"
#include "app/render/MessageBlocks.h"
#include "app/state/ChatControl.h"
#include "app/state/Pictures.h"
#include "app/state/ViewHooks.h"
#include "app/state/Viewers.h"
#include "app/ui/MenuBlocks.h"
#include "app/ui/Theme.h"
#include "core/agents/Markdown.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QPainterPath>
#include <QPointer>

namespace pelmar {

// The index has to fit both lists: m_pictureKeys is filled only when the layout has a host, while
// the bubble's images are there either way. Any other index, -1 included, gives an empty list,
// which contextMenu reads as no menu at this point.
QStringList BubbleLayout::pictureMenu(qsizetype index) const
{
    if (!m_host || index < 0 || index >= m_bubbleValue.images.size() || index >= m_pictureKeys.size())
        return {};
    return BubbleRow::pictureMenu(m_bubbleValue.images[index].url,
                                  m_host->pictures.decodes(m_pictureKeys[index]));
}

// Returns false when no picture lies under the point, so that the caller can offer another menu.
// The address, key and window are copied out before the menu opens, and the actions capture those
// copies and not the layout, so they hold even if this row is laid out anew meanwhile.
bool BubbleLayout::contextMenu(QPointF point, const RowPointer& at, QPoint global)
{
    qsizetype index = -1;
    // The loop runs to the end, so the last rectangle wins where two overlap, and index stays -1
    // when none holds the point.
    for (qsizetype i = 0; i < m_pictures.size(); ++i)
        if (m_pictures[i].contains(point))
            index = i;
    const QStringList entries = pictureMenu(index);
    if (entries.isEmpty())
        return false;
    const QString url = m_bubbleValue.images[index].url;
    const QString key = m_pictureKeys[index];
    Pictures* pictures = &at.host.pictures;
    QWidget* window = at.viewport ? at.viewport->window() : nullptr;
    QMenu menu(at.viewport);
    for (const QString& entry : entries) {
        QAction* action = menu.addAction(entry);
        // Entries are told apart by their translated words, so these must match what
        // BubbleRow::pictureMenu returns. An entry with any other words lands in the last branch
        // and saves the picture.
        if (entry == bubbleRowTr("Copy image")) {
            QObject::connect(action, &QAction::triggered, pictures, [pictures, key] {
                pictures->fullPicture(key, [](const QImage& image) { QGuiApplication::clipboard()->setImage(image); });
            });
        } else if (entry == bubbleRowTr("Copy image address")) {
            QObject::connect(action, &QAction::triggered, pictures,
                             [url] { QGuiApplication::clipboard()->setText(url); });
        } else {
            // The window can be destroyed before the action runs; the QPointer then reads as null
            // instead of dangling. Nothing is saved when the picture's bytes are not at hand.
            QPointer<QWidget> owner(window);
            QObject::connect(action, &QAction::triggered, pictures, [pictures, url, key, owner] {
                if (const std::optional<QByteArray> bytes = pictures->bytes(key))
                    BubbleRow::savePicture(owner, url, *bytes);
            });
        }
    }
    Menus::exec(&menu, global);
    return true;
}

QString BubbleLayout::accessibleText() const
{
    // An agent's Markdown reads as its blocks show it: no markup, a task
    // item's box as "Done" or "Not done".
    if (m_blocks && !m_spoken)
        m_spoken = spokenBlocksText(Markdown::blocks(m_bubbleValue.text)).trimmed();
    // m_spoken is filled just above whenever m_blocks is set, and kept for later calls. Rows
    // without blocks, such as the person's own text, read as typed. A message of pictures alone
    // from an agent named Ada reads "Ada: Photo".
    QString words = m_blocks ? *m_spoken : m_bubbleValue.text.trimmed();
    if (words.isEmpty() && !m_bubbleValue.images.isEmpty())
        words = bubbleRowTr("Photo");
    if (m_bubbleValue.author && !m_bubbleValue.fromPerson)
        return m_bubbleValue.author->name + u": " + words;
    return words;
}

QList<MentionAction> BubbleLayout::mentionActions() const
{
    if (!m_blocks)
        return {};
    return pelmar::mentionActions(m_blocks->mentionedAgents(), m_blocks->line());
}

// A point of nullopt means that the pointer has left the row. The result tells the caller whether
// to repaint; shared state is written only when something differs from the last call.
bool BubbleLayout::hover(const std::optional<QPointF>& point, const RowPointer& at)
{
    // An attached chin counts as part of the message, so moving from the bubble onto it does not
    // end the hover. A detached chin lies outside this rectangle.
    const QRectF message = m_chinAttached ? m_bubble.united(m_chin) : m_bubble;
    const bool over = point && !message.isNull() && message.contains(*point);
    bool repaint = false;
    // While the pointer is on a picture, the chat's message menu leaves the
    // picture's own menu be.
    bool onPicture = false;
    if (point) {
        for (const QRectF& rect : std::as_const(m_pictures))
            onPicture = onPicture || rect.contains(*point);
    }
    if (onPicture != m_pictureHovered) {
        m_pictureHovered = onPicture;
        at.host.control.setPictureHovered(onPicture);
    }
    const bool onChin = point && !m_chin.isNull()
        && MessageActions::ThreadChin::shape(at.host.theme.look(), m_chin, m_chinAttached).contains(*point);
    if (onChin != m_chinHovered) {
        m_chinHovered = onChin;
        repaint = true;
    }
    if (m_blocks) {
        std::optional<QPointF> inText;
        if (point && m_text.contains(*point))
            inText = *point - m_text.topLeft();
        // setPointer stands left of the || so that it runs even when repaint is already true; the
        // other way round, the blocks would miss this move. An empty inText clears their pointer.
        repaint = m_blocks->setPointer(inText) || repaint;
    }
    if (over == m_hovered)
        return repaint;
    m_hovered = over;
    ChatControl& control = at.host.control;
    if (over) {
        control.setHovered(m_bubbleValue);
        control.setHoveredSpot(at.viewport, message.translated(at.frame.topLeft()).toAlignedRect());
    } else if (control.hovered() && control.hovered()->id == m_bubbleValue.id) {
        // Reached only while the shared hover still names this bubble. When another row has
        // already taken it, that row's value stays.
        control.setHovered(std::nullopt);
        control.setHoveredSpot(nullptr);
    }
    // The hook hears of both entering and leaving, the latter as an empty bubble with the same
    // rectangle.
    if (const auto& hook = at.host.viewHooks.hoverBar)
        hook(at, over ? std::optional<Bubble>(m_bubbleValue) : std::nullopt, message.translated(at.frame.topLeft()),
             m_inThread);
    return repaint;
}

// Spots are asked before the text, in the same order as in click, so the cursor shown matches what
// a click there would do.
Qt::CursorShape BubbleLayout::cursor(QPointF point) const
{
    if (spotAt(point))
        return SpottedLayout::cursor(point);
    if (m_blocks && m_text.contains(point)) {
        const MessageBlocks::Hit hit = m_blocks->hitTest(point - m_text.topLeft());
        switch (hit.kind) {
        case MessageBlocks::Hit::Kind::link:
        case MessageBlocks::Hit::Kind::mention:
        case MessageBlocks::Hit::Kind::copyCode:
        case MessageBlocks::Hit::Kind::diagram:
            return Qt::PointingHandCursor;
        case MessageBlocks::Hit::Kind::text:
            return Qt::IBeamCursor;
        case MessageBlocks::Hit::Kind::none:
            break;
        }
    }
    return Qt::ArrowCursor;
}

// Plain text is left out on purpose of the kinds listed: a press on it returns false here,
// although cursor shows an I-beam over it.
bool BubbleLayout::takesPress(QPointF point) const
{
    if (SpottedLayout::takesPress(point))
        return true;
    if (m_blocks && m_text.contains(point)) {
        const MessageBlocks::Hit::Kind kind = m_blocks->hitTest(point - m_text.topLeft()).kind;
        return kind == MessageBlocks::Hit::Kind::link || kind == MessageBlocks::Hit::Kind::mention
            || kind == MessageBlocks::Hit::Kind::copyCode || kind == MessageBlocks::Hit::Kind::diagram;
    }
    return false;
}

QList<DrawingHole> BubbleLayout::drawingHoles() const
{
    if (!m_blocks || m_blocks->drawingCount() == 0)
        return {};
    QList<DrawingHole> holes = m_blocks->drawings();
    // The blocks give their holes relative to the text; the row's callers need them relative to
    // the row.
    for (DrawingHole& hole : holes)
        hole.rect.translate(m_text.topLeft());
    return holes;
}

RowClick BubbleLayout::click(QPointF point, const RowPointer& at)
{
    if (spotAt(point))
        return SpottedLayout::click(point, at);
    if (!m_blocks || !m_text.contains(point))
        return RowClick::ignored;
    const QPointF inText = point - m_text.topLeft();
    const MessageBlocks::Hit hit = m_blocks->hitTest(inText);
    switch (hit.kind) {
    case MessageBlocks::Hit::Kind::link:
        if (hit.url)
            at.host.opens.link(*hit.url);
        return RowClick::handled;
    case MessageBlocks::Hit::Kind::mention:
        openMention(hit.agentId, at.host.window, at.host.roster, at.host.opens.chat);
        return RowClick::handled;
    case MessageBlocks::Hit::Kind::copyCode:
        QGuiApplication::clipboard()->setText(hit.text);
        // markCopied changes what the blocks draw at this point, hence the repaint answer where
        // the other kinds return handled.
        m_blocks->markCopied(inText);
        return RowClick::repaint;
    case MessageBlocks::Hit::Kind::diagram:
        openDiagramFullScreen(at.host.viewers, hit.text);
        return RowClick::handled;
    default:
        return RowClick::ignored;
    }
}

} // namespace pelmar
