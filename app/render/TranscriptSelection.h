#pragma once

#include "app/render/MessageTextView.h"
#include "core/agents/MarkdownBlock.h"
#include "core/transcript/ChatRow.h"

#include <QHash>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QRectF>

#include <optional>

class QWidget;

namespace pelmar {

// The chosen text of every message text drawn while a selection is active,
// one piece per text, keyed by row and the text's rounded origin.
class ChosenWords {
public:
    struct Piece {
        QString row;
        QPointF origin;
        QString text;
    };

    void record(const QString& row, QPointF origin, const QString& text);
    // The row's pieces in reading order: side by side with a tab, one under
    // another with a line feed; none when the row recorded nothing.
    std::optional<QString> text(const QString& row) const;
    void removeAll();
    qsizetype size() const;

private:
    mutable QMutex m_lock;
    QHash<QString, Piece> m_pieces;
};

// The selection across the messages of one transcript, fed by the
// transcript's drag over its rows. Points are in the transcript's scrolled
// content ("transcript.words"): they stay put while it scrolls.
//
// The transcript owns one, sets `rows` on every change of its rows and
// `setFrame` for each row it lays out, calls `drag` while the pointer drags
// and `clear` on a click or a change of chat or thread. Message layouts
// paint with `span` and record into `chosen` (see MessageBlocks::PaintState).
class TranscriptSelection final : public QObject {
    Q_OBJECT

public:
    explicit TranscriptSelection(QObject* parent = nullptr);
    ~TranscriptSelection() override;

    bool active() const { return m_active; }
    const std::optional<QPointF>& anchor() const { return m_anchor; }
    const std::optional<QPointF>& focus() const { return m_focus; }
    const std::optional<QString>& anchorRow() const { return m_anchorRow; }
    const std::optional<QString>& focusRow() const { return m_focusRow; }
    ChosenWords& chosen() { return m_chosen; }

    QList<ChatRow> rows;
    void setFrame(const QString& row, const QRectF& frame) { m_frames.insert(row, frame); }
    void removeFrame(const QString& row) { m_frames.remove(row); }
    void clearFrames() { m_frames.clear(); }
    const QHash<QString, QRectF>& frames() const { return m_frames; }

    // Starts (from a new start point) or extends the selection.
    void drag(QPointF start, QPointF current);
    // Ends it; nothing happens when there is none.
    void clear();
    // The two points in reading order, or none.
    std::optional<WordSpan> span() const;
    // The row nearest to a height.
    std::optional<QString> rowAt(qreal y) const;
    // The text to copy, or none (nothing or only white space chosen).
    std::optional<QString> copyText() const;

    // Plain text of a message's blocks for rows never drawn.
    static QString blocksText(const QList<MarkdownBlock>& blocks);
    static QString blockText(const MarkdownBlock& block);

    // The selection that most recently started; it lapses with its owner.
    static TranscriptSelection* current();
    static bool currentIsActive();
    // Copy for the window (Ctrl+C) and the composer: copies the current
    // selection to the clipboard unless `focus` is a text field with a
    // selection of its own; whether it copied.
    static bool copyCurrent(QWidget* focus);

Q_SIGNALS:
    // `active`, `anchor` or `focus` changed: message texts paint again.
    void changed();

private:
    bool m_active = false;
    std::optional<QPointF> m_anchor;
    std::optional<QPointF> m_focus;
    std::optional<QString> m_anchorRow;
    std::optional<QString> m_focusRow;
    ChosenWords m_chosen;
    QHash<QString, QRectF> m_frames;
};

} // namespace pelmar
