#pragma once

#include "app/composer/ComposerDocument.h"
#include "app/composer/ComposerPicks.h"
#include "app/composer/FieldTextView.h"
#include "app/ui/Look.h"
#include "app/ui/PlainLine.h"

#include <QPointer>
#include <QTextCharFormat>

#include <functional>
#include <optional>

namespace pelmar {

class AgentRoster;
class EditRepaint;
class Sleeper;

namespace FieldChips {
class ChipPainter;
}

// The composer's message field: plain text with chips painted inline.
// Every edit is read back into the composer's text and chips (`edited`);
// a change from outside (`setContent`: a restored draft, the reset after a
// send) rebuilds the document and empties the undo stack, which is the
// field's own. After every edit and caret move it looks for a pick trigger
// before the caret ("@", "/", "#", or an emoji ":"). Up, Down, Tab, Return
// and Escape go to an open pick list first; Return sends, Shift+Return
// breaks the line, and Escape falls back to the composer's chain. While an
// input method composes, every key and no trigger is the input method's.
// One line is 20 points; the field reports the height of all its lines.
class MessageField final : public FieldTextView {
    Q_OBJECT

public:
    static constexpr qreal lineHeight = 20;

    MessageField(const Look& look, const AgentRoster* store, QWidget* parent = nullptr);

    // What the field shows, as last written into it or read back from it.
    const ComposerDocument::Content& shown() const { return m_shown; }
    // Shows the composer's text and chips; nothing when they are what the
    // field shows already. A rebuild keeps the caret (at the end when the
    // field was empty or the text got shorter) and empties the undo stack.
    void setContent(const QString& text, const QList<ComposerChip>& chips);
    // Redraws the chips and the text in the look's colours; keeps the undo
    // stack.
    void setLook(const Look& look);
    // `spoken`, when given, names the field for a screen reader in place of
    // the placeholder.
    void setPlaceholder(const QString& text, const QString& spoken = {});
    // What the field shows while it is empty.
    const QString& placeholder() const { return m_placeholder; }

    // The height of all lines in points, at least one line.
    qreal fieldHeight() const { return m_height; }
    // Lays the text out at the current width and reports its height.
    void measureHeight();
    // The pick trigger before the caret, or none.
    std::optional<PickRequest> detectTrigger() const;
    // Looks for a trigger and reports it (`onTrigger`).
    void reportTrigger();
    // The rectangle of the character at a UTF-16 index, in the field's
    // viewport (scrolling taken off); empty past the end.
    QRectF characterRect(int index) const;
    // Asks for the keyboard on the next turn of the event loop.
    void takeFocusSoon();
    // Commits a composing input method's text.
    void finishComposing() { commitPreedit(); }

    // Edits like typing (undoable; read back as any edit).
    void insertChip(const ComposerChip::Node& node, PickRange range);
    void insertText(const QString& text, PickRange range);
    // Dictated words at the caret (or over the selection): a space before
    // them after anything but white space, when they don't start with it.
    void insertWords(const QString& words);
    // Empties the field as an edit when, read back and trimmed, it still
    // shows the sent text (or a tail of it of at least two characters).
    void clearIfShowing(const QString& sentTrimmed);

    std::function<void()> onSend;
    std::function<bool()> onEscape;
    std::function<void(const std::optional<PickRequest>&)> onTrigger;
    std::function<bool(ListKey)> onListKey;

    // The field's text format (font, 20-point lines).
    QTextCharFormat textFormat() const;

Q_SIGNALS:
    // The person edited the text: what it reads back as now.
    void edited(const QString& text, const QList<ComposerChip>& chips);
    void heightChanged(qreal points);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void readBack();
    void onSelectionChanged();
    void applyLineFormat();
    void applyInk();

    Look m_look;
    const AgentRoster* m_store = nullptr;
    FieldChips::ChipPainter* m_painter = nullptr;
    EditRepaint* m_repaint = nullptr;
    ComposerDocument::Content m_shown;
    // Drawn here rather than by QTextEdit, which lays it out anew on every
    // paint: the empty field is painted again on each frame of a glide
    // under the composer's glass.
    QString m_placeholder;
    PlainLine m_placeholderLine;
    // The placeholder's width in the font it was measured in.
    qreal m_placeholderWidth = -1;
    QFont m_placeholderFont;
    bool m_wasEmpty = true;
    bool m_rebuilding = false;
    qreal m_height = lineHeight;
};

// The composer's handle on its field, through which chips, emoji and
// dictated words go in; it does nothing once the field is gone.
class FieldHandle {
public:
    void setView(MessageField* view) { m_view = view; }
    MessageField* view() const { return m_view; }

    void insertChip(const ComposerChip::Node& node, PickRange range) const;
    void insertText(const QString& text, PickRange range) const;
    void insertWords(const QString& words) const;
    // After a send: at 50 ms and again at 350 ms, clears the field when it
    // still shows the sent text; typing in between is left alone.
    void clearAfterSend(const QString& sent, Sleeper& sleeper) const;

    static constexpr int firstCheckMs = 50;
    static constexpr int secondCheckMs = 300;

private:
    QPointer<MessageField> m_view;
};

} // namespace pelmar
