#include "app/chat/RowActions.h"

#include "app/chat/BubbleRow.h"
#include "app/chat/private/EmojiPopover.h"
#include "app/chat/EventRows.h"
#include "app/chat/private/ExchangeView.h"
#include "app/chat/private/HoverBar.h"
#include "app/chat/private/ReactionWords.h"
#include "app/chat/private/Tapback.h"
#include "app/chat/TranscriptView.h"
#include "app/kit/AgentPictureCache.h"
#include "app/state/ChatControl.h"
#include "app/state/ViewHooks.h"
#include "app/ui/Theme.h"
#include "core/agents/AgentPictureSource.h"
#include "core/base/Detach.h"
#include "core/store/ChatBook.h"

#include <QPointer>
#include <QScrollBar>

namespace pelmar {

namespace {

// The hover bar of one transcript, a child of its viewport: placed beside
// the message the pointer entered, moved with the scroll, shown while the
// pointer is over the message or the bar or a menu of the message is open,
// never during a time peek.
class RowActionsHover final : public QObject {
public:
    RowActionsHover(TapbackParts parts, ChatControl& control, TranscriptView& view)
        : QObject(view.viewport()), m_parts(parts), m_control(&control), m_view(&view)
    {
        setObjectName(QStringLiteral("rowActionsHover"));
        connect(&control, &ChatControl::hoveredChanged, this, &RowActionsHover::refresh);
        connect(&control, &ChatControl::menuForChanged, this, &RowActionsHover::refresh);
        connect(&control, &ChatControl::peekingChanged, this, &RowActionsHover::refresh);
        m_value = view.verticalScrollBar()->value();
        connect(view.verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
            m_bubbleRect.translate(0, m_value - value);
            m_value = value;
            place();
        });
    }

    static RowActionsHover* of(const RowPointer& at)
    {
        if (!at.viewport)
            return nullptr;
        QObject* found = at.viewport->findChild<QObject*>(QStringLiteral("rowActionsHover"), Qt::FindDirectChildrenOnly);
        if (auto* hover = dynamic_cast<RowActionsHover*>(found))
            return hover;
        auto* view = qobject_cast<TranscriptView*>(at.viewport->parentWidget());
        if (!view)
            return nullptr;
        const RowHost& host = at.host;
        const TapbackParts parts{host.theme, host.clock, host.chats, host.viewHooks};
        return new RowActionsHover(parts, host.control, *view);
    }

    void showFor(const Bubble& bubble, const QRectF& bubbleRect, bool inThread)
    {
        if (!m_control || !m_view)
            return;
        if (!m_bar) {
            m_bar = new HoverBar(m_parts, *m_control, bubble, m_view->agentId(), inThread, m_view->viewport());
            connect(m_bar, &HoverBar::pointerChanged, this, &RowActionsHover::refresh);
            // The reactions bar stands by the bubble, in window coordinates.
            m_bar->setBubbleSpot([this] {
                if (!m_view)
                    return QRect();
                QWidget* viewport = m_view->viewport();
                const QRect rect = m_bubbleRect.toAlignedRect();
                return QRect(viewport->mapTo(viewport->window(), rect.topLeft()), rect.size());
            });
        } else {
            m_bar->setBubble(bubble);
            m_bar->setInThread(inThread);
        }
        m_bubbleRect = bubbleRect;
        m_value = m_view->verticalScrollBar()->value();
        place();
        refresh();
    }

    void refresh()
    {
        if (!m_bar || !m_control)
            return;
        const QString& id = m_bar->bubble().id;
        const bool overBubble = m_control->hovered() && m_control->hovered()->id == id;
        const bool menuOpen = m_control->menuFor() == id;
        const bool shown = HoverBar::shows(overBubble, m_bar->pointerInside(), menuOpen, m_control->peeking());
        m_bar->setVisible(shown);
        if (shown)
            m_bar->raise();
    }

    HoverBar* bar() const { return m_bar; }

private:
    void place()
    {
        if (m_bar)
            m_bar->setGeometry(
                HoverBar::frameFor(m_bubbleRect.toAlignedRect(), m_bar->sizeHint(), m_bar->bubble().fromPerson));
    }

    TapbackParts m_parts;
    QPointer<ChatControl> m_control;
    QPointer<TranscriptView> m_view;
    QPointer<HoverBar> m_bar;
    QRectF m_bubbleRect;
    int m_value = 0;
};

} // namespace

void RowActions::install(ViewHooks& hooks)
{
    // Mention pills show the agent's picture, cut to its circle once per
    // size and kept with the other marks' pictures.
    hooks.mentionPicture = [](const AgentPictureSource& source, int diameter) -> std::optional<QImage> {
        const QPixmap circle = AgentPictureCache::circle(source.key(), AgentPictureCache::image(source), diameter);
        if (circle.isNull())
            return std::nullopt;
        return circle.toImage();
    };
    hooks.hoverBar = [](const RowPointer& at, const std::optional<Bubble>& bubble, const QRectF& bubbleRect,
                        bool inThread) {
        RowActionsHover* hover = RowActionsHover::of(at);
        if (!hover)
            return;
        if (bubble)
            hover->showFor(*bubble, bubbleRect, inThread);
        else
            hover->refresh();
    };

    hooks.exchangeMenu = [](const QList<Party>& peers, const AgentRoster& roster, ChatControl& control, bool dark,
                            QWidget* over) { ExchangeMenu::show(peers, roster, control, dark, over); };

    hooks.moreEmoji = [](Theme& theme, ChatBook& chats, ChatControl& control, const Bubble& bubble,
                         const QString& agentId, QWidget* window, const QRect& anchor) {
        const QSet<QString> mine(bubble.myReactions.begin(), bubble.myReactions.end());
        // Told on the chat's window: the popup is gone by the time the
        // words are read.
        QPointer<QWidget> host = window ? window->window() : nullptr;
        EmojiPopover::present(
            theme, mine,
            [&chats, agentId, bubble, host](const QString& emoji) {
                runDetached(chats.reactToMessage(agentId, bubble.id, emoji));
                ReactionWords::announce(host, bubble, emoji);
            },
            control, bubble.id, anchor, window);
    };
}

} // namespace pelmar
