#pragma once

#include <QAccessible>
#include <QAccessibleWidget>
#include <QList>
#include <QString>

#include <utility>

namespace pelmar {

class FieldTextView;

// The message field as assistive technology reads it: its text with each
// chip read as its title ("Ada", "#42") where the field's document holds a
// single object character, so a mention is heard as the name it shows.
// Offsets, the caret, selections, character boxes and edits are all in the
// spoken text and mapped onto the document: an offset inside a chip's
// title stands for the chip as a whole.
class FieldAccessible final : public QAccessibleWidget,
                              public QAccessibleTextInterface,
                              public QAccessibleEditableTextInterface {
public:
    explicit FieldAccessible(FieldTextView* field);

    // Installs the factory that gives every message field this interface.
    static void install();

    // The field's text as read: chips as their titles, paragraph breaks as
    // line feeds; `starts` holds for each document position (and the end)
    // where it begins in the spoken text.
    struct Spoken {
        QString text;
        QList<int> starts;
        // Where each chip's title runs in `text`: [from, to).
        QList<std::pair<int, int>> chips;
    };
    static Spoken spoken(const FieldTextView& field);

    QAccessible::State state() const override;
    QString text(QAccessible::Text kind) const override;
    void* interface_cast(QAccessible::InterfaceType type) override;

    void selection(int index, int* start, int* end) const override;
    int selectionCount() const override;
    void addSelection(int start, int end) override;
    void removeSelection(int index) override;
    void setSelection(int index, int start, int end) override;
    int cursorPosition() const override;
    void setCursorPosition(int position) override;
    QString text(int start, int end) const override;
    int characterCount() const override;
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint& point) const override;
    void scrollToSubstring(int start, int end) override;
    QString attributes(int offset, int* start, int* end) const override;
    // Characters, words, sentences, lines (as laid out) and paragraphs of
    // the spoken text; a chip is one character to move over and is never
    // split between two items.
    QString textAtOffset(int offset, QAccessible::TextBoundaryType type, int* start, int* end) const override;
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType type, int* start, int* end) const override;
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType type, int* start, int* end) const override;

    void deleteText(int start, int end) override;
    void insertText(int offset, const QString& text) override;
    void replaceText(int start, int end, const QString& text) override;

private:
    FieldTextView* field() const;
    // The document position of a spoken offset: where the character under
    // it starts (`atEnd`: the position after it).
    int toDocument(int offset, bool atEnd = false) const;
    int toSpoken(int position) const;
    void select(int start, int end);
    // The item of `type` holding `offset` in `words` (its index, or -1
    // when the offset is outside the text).
    int itemAt(const Spoken& words, QAccessible::TextBoundaryType type, int offset, int* start, int* end) const;
};

} // namespace pelmar
