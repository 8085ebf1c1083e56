#pragma once

#include "app/render/MessageActions.h"
#include "app/render/SeenRows.h"
#include "app/ui/AccessibleRows.h"
#include "core/transcript/ChatRow.h"

#include <QList>
#include <QRectF>
#include <QSet>

#include <functional>
#include <optional>

class QWidget;

namespace pelmar {

class RowLayout;
class TranscriptLayouts;
class TranscriptScroller;

// What a transcript tells assistive technology: the rows on screen in
// reading order (a card's row is its card), each painted row's clickable
// places as buttons inside it, a message's commands as its actions, where
// the keyboard is, and an agent's message arriving at the end of the chat
// shown, announced once written out. The view answers the accessible list
// through it. It reads the rows and where they stand; of the view, the
// keyboard's row, the widgets shown for rows and over them, and the chat's
// agent; what a reader asks done it asks of the view.
class TranscriptReader {
public:
    using Key = AccessibleRows::Key;
    using Entry = AccessibleRows::Entry;

    struct Reads {
        std::function<QString()> focusRow;
        std::function<bool()> focused;
        std::function<QWidget*(const QString& rowId)> rowWidget;
        std::function<QList<qsizetype>()> rowsOnScreen;
        std::function<std::optional<QRectF>(const QString& rowId)> rowContentRect;
        // The widgets listed after the rows (the jump button, the activity
        // line).
        std::function<QList<QWidget*>()> after;
        // The chat's agent's name, for a chat of one's messages.
        std::function<QString()> agentName;
    };
    struct Asks {
        // The rings on the cards follow the keyboard's row; a card told
        // focused is kept for the reader.
        std::function<void()> ring;
        std::function<void(const QString& rowId)> toldCard;
        std::function<void(const QString& rowId)> focusRow;
        std::function<void(const QString& rowId)> openRow;
        std::function<void(const QString& rowId)> showRowMenu;
        std::function<void(const QString& rowId, qsizetype spot)> clickSpot;
        std::function<void(const Bubble& message, MessageActions::Command command, const QString& rowId)> perform;
        std::function<void(const QString& agentId)> openMention;
    };

    // `list` is the view the adaptor reads, `surface` its viewport.
    TranscriptReader(QWidget& list, QWidget& surface, TranscriptLayouts& rows, const TranscriptScroller& scroll,
                     Reads reads, Asks asks);

    // Tells which row the keyboard is on (a card's row is its card).
    void tellFocus();
    // After the rows changed: announces an agent's message that arrived at
    // the end of the chat shown (once it is written out). `freshChat`: the
    // rows are another chat's, all taken as heard.
    void tellArrivals(bool freshChat);
    // The rows are changed in place next: what was heard stands as heard.
    void settleHeard() { m_heard.settle(); }
    // What a row says: a message with its author ("Ada: Morning!", "You:
    // Thanks"), else the row's own words or its clickable places'.
    QString spokenRow(const QString& rowId) const;
    // The words of a widget row that reads as one of the rows; empty for
    // any other.
    QString spokenWidget(const QString& rowId) const;

    // The accessible list's questions.
    QString listName(const QString& ownName) const;
    qsizetype accessibleCount() const;
    Entry accessibleEntry(qsizetype index) const { return m_readEntries.value(index); }
    qsizetype partCount(const QString& row) const;
    bool holds(const Key& key) const;
    QAccessible::Role elementRole(const Key& key) const;
    QString elementText(const Key& key, QAccessible::Text kind) const;
    QRect elementRect(const Key& key) const;
    QAccessible::State elementState(const Key& key) const;
    QStringList elementActions(const Key& key) const;
    void doElementAction(const Key& key, const QString& action);
    QStringList elementKeys(const Key& key, const QString& action) const;
    std::optional<Key> focusKey() const;

private:
    // A row's layout, laid out on first ask as a paint would.
    const RowLayout* readLayout(qsizetype index) const;

    QWidget& m_list;
    QWidget& m_surface;
    TranscriptLayouts& m_layouts;
    const TranscriptScroller& m_scroll;
    Reads m_reads;
    Asks m_asks;
    // The rows a screen reader was told of (or that were there before it
    // could be), and agent messages still being written, told when done.
    SeenRows m_heard;
    QSet<QString> m_heardWhenDone;
    // What assistive technology was last told the view holds.
    mutable QList<Entry> m_readEntries;
};

} // namespace pelmar
