#pragma once

#include "app/state/IncomingFile.h"

#include <QTextEdit>

#include <functional>

namespace pelmar {

// The text editor under the message field. Beyond a plain rich-text editor
// it takes files and pictures from a paste or a drop and hands them on
// instead of inserting them, pastes text as plain text only (HTML is never
// read), copies chips as their plain tokens (or the transcript's chosen
// words when nothing is selected here), handles its own Ctrl+V, Ctrl+C,
// Ctrl+X and Ctrl+A, reports width changes and takes the keyboard once when
// first shown, when asked to.
class FieldTextView : public QTextEdit {
    Q_OBJECT

public:
    explicit FieldTextView(QWidget* parent = nullptr);

    // Runs when the width changes by more than half a point.
    std::function<void()> onResize;
    // Take the keyboard the next time the view is shown; used once.
    bool wantsFocus = false;
    // Where pasted or dropped files go.
    std::function<void(const QList<IncomingFile>&)> onFiles;

    // An input method is composing (its preedit text is showing).
    bool composing() const { return !m_preedit.isEmpty(); }
    const QString& preeditText() const { return m_preedit; }

    // Pastes from the clipboard: files go to `onFiles`, else its text goes in
    // as plain text; whether anything was pasted.
    bool pasteFromClipboard();
    // The selection (chips as tokens) as plain text on the clipboard, or the
    // transcript's chosen words when nothing is selected here.
    void copySelection();
    // The window's editing keys as the field takes them: Ctrl+V (and
    // Ctrl+Alt+Shift+V), Ctrl+C, Ctrl+X, Ctrl+A; whether it took the key.
    // Nothing while another widget has the focus or an input method composes.
    bool handleKeyEquivalent(const QKeyEvent& event);

    // The window's single visible, editable message field, or none.
    static FieldTextView* onlyField(QWidget* window);
    // Every visible, editable field under `root`, depth first.
    static void collectFields(QWidget* root, QList<FieldTextView*>& fields);

protected:
    bool canInsertFromMimeData(const QMimeData* source) const override;
    QMimeData* createMimeDataFromSelection() const override;
    void insertFromMimeData(const QMimeData* source) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    // Commits what the input method is composing into the text.
    void commitPreedit();

    // The plain text of a document range, chips as their tokens.
    QString plainRange(int from, int to) const;

private:
    bool insertPlain(const QMimeData& source);

    QString m_preedit;
    int m_lastWidth = -1;
};

} // namespace pelmar
