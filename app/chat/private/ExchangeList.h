#pragma once

#include "app/chat/ChatPaneParts.h"
#include "app/render/MessageBlocks.h"
#include "app/ui/AccessibleRows.h"
#include "app/ui/list/PaintedList.h"
#include "core/agents/ExchangeRow.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

class QPainter;

namespace pelmar {

class AgentRoster;
class BarButton;
class ChatControl;
class Clock;
class DrawingSlots;
class Theme;
class TranscriptSelection;
class Viewers;
class WindowState;
struct Look;
struct ViewHooks;

// The rows of an exchange: day stamps and the two agents' messages, laid
// out only near the view and painted from their blocks. Opens at the end;
// after that the row at the top holds still while rows around it are laid
// out. To assistive technology a list of the messages on screen (their
// senders and words as names, "Agent message" as description), then the
// actions button over them.
class ExchangeList final : public PaintedList, public AccessibleRows {
public:
    ExchangeList(ExchangeListParts parts, ChatControl& control, QWidget* parent);
    ~ExchangeList() override;
    DrawingSlots* drawings() const { return m_drawings; }

    const QList<ExchangeRow>& rows() const { return m_rows; }
    bool topFade() const { return m_topFade; }
    bool bottomFade() const { return m_bottomFade; }
    BarButton* button() const;
    TranscriptSelection* selection() const { return m_selection; }

    // The ids of the messages laid out on screen, in reading order.
    QStringList messagesInView() const;
    // A message as it is read: the sender, then the words as its blocks
    // show them (a task item's box as "Done" or "Not done").
    std::optional<QString> spoken(const QString& id) const;

    void setRows(QList<ExchangeRow> rows);
    std::optional<QRect> bubbleRect(const QString& id) const;

    void relayout();

protected:
    void layOutRows() override;
    void rowsPlaced() override;
    void paintRow(QPainter& painter, qsizetype row, const QRectF& span) override;
    void paintOver(QPainter& painter, const QRect& dirty) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    // What a message row paints; its height is kept in `m_heights`.
    struct Laid {
        // The bubble, from the row's top left (the row area's left edge).
        QRectF bubble;
        qreal avatarTop = 0;
        std::shared_ptr<MessageBlocks> blocks;
    };

    qreal estimate(const ExchangeRow& row) const;

    MessageLine lineFor(const ExchangeRow::Message& message) const;

    // Lays a row out at the current width; whether its height changed.
    bool measure(qsizetype i);

    VirtualRows& heights() { return scroll().rows(); }
    const VirtualRows& heights() const { return scroll().rows(); }
    // Rows stand below the list's top padding.
    qreal rowTop(qsizetype i) const { return scroll().rowTop(i); }
    qreal contentHeight() const { return scroll().contentHeight(); }
    // The row at a content height (the first when there is none).
    qsizetype rowAtContent(qreal y) const;
    qsizetype indexOf(const QString& id) const;

    // Where a message's text starts in the viewport.
    QPointF textOrigin(qsizetype i) const;

    // The drawings of the messages in view get their web views.
    void placeDrawings();

    // The message whose bubble is under a point (viewport coordinates).
    std::optional<qsizetype> bubbleAt(QPointF at) const;

    // A viewport point in the scrolled content.
    QPointF wordsPoint(QPointF at) const;

    // Where each message near the view stands, in the content.
    void reportFrames();

    // Links and pills take the pointing hand, text the I-beam.
    void followCursor(std::optional<QPointF> at);
    MessageBlocks::Hit hitAt(qsizetype i, QPointF at) const;

    void track(std::optional<QPointF> at);
    void clearHovered();
    void click(QPointF at);

    // The actions button: beside the hovered bubble, or the one whose menu
    // is open, or while the pointer is on the button.
    void placeButton();
    void showActions(const QRect& at);

    // What the list tells assistive technology.
    QWidget* accessibleSurface() const override { return viewport(); }
    qsizetype accessibleCount() const override;
    Entry accessibleEntry(qsizetype index) const override;
    bool holds(const Key& key) const override;
    QAccessible::Role elementRole(const Key&) const override { return QAccessible::ListItem; }
    QString elementText(const Key& key, QAccessible::Text kind) const override;
    QRect elementRect(const Key& key) const override;
    QAccessible::State elementState(const Key& key) const override;

    ExchangeListParts m_parts;
    QPointer<ChatControl> m_control;
    QList<ExchangeRow> m_rows;
    std::vector<Laid> m_laid;
    // The messages on screen, as assistive technology was last told them.
    mutable QStringList m_readMessages;
    MessageBlocksCache m_cache;
    DrawingSlots* m_drawings = nullptr;
    qreal m_width = -1;
    quint64 m_generation = 0;
    bool m_opening = true;
    bool m_topFade = false;
    bool m_bottomFade = false;
    std::optional<QString> m_hovered;
    std::optional<QString> m_buttonFor;
    bool m_barHovered = false;
    BarButton* m_button = nullptr;
    TranscriptSelection* m_selection = nullptr;
    bool m_selecting = false;
    std::optional<QPointF> m_press;
    bool m_dragging = false;
};

// An agent's mark, or a plain disc for one the roster lacks.
void exchangePaintMark(QPainter& painter, const QRectF& box, const QString& id, const AgentRoster& roster,
                       const Look& look);

} // namespace pelmar
