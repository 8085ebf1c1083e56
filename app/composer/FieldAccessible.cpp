#include "app/composer/private/FieldAccessible.h"

#include "app/composer/private/FieldChips.h"
#include "app/composer/FieldTextView.h"

#include <QScrollBar>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextLayout>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

namespace pelmar {

namespace {

QAccessibleInterface* fieldAccessibleFactory(const QString&, QObject* object)
{
    if (auto* field = qobject_cast<FieldTextView*>(object))
        return new FieldAccessible(field);
    return nullptr;
}

constexpr QChar objectCharacter(0xFFFC);
constexpr QChar paragraphSeparator(0x2029);

} // namespace

void FieldAccessible::install()
{
    static const bool installed = [] {
        QAccessible::installFactory(fieldAccessibleFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

FieldAccessible::FieldAccessible(FieldTextView* field) : QAccessibleWidget(field, QAccessible::EditableText) {}

FieldTextView* FieldAccessible::field() const
{
    return static_cast<FieldTextView*>(widget());
}

FieldAccessible::Spoken FieldAccessible::spoken(const FieldTextView& field)
{
    Spoken out;
    const QTextDocument& document = *field.document();
    // The document's characters, one per position (its final paragraph end
    // excluded).
    const int length = std::max(0, document.characterCount() - 1);
    out.starts.reserve(length + 1);
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (block.position() > 0 && block.position() <= length) {
            out.starts.append(int(out.text.size()));
            out.text.append(u'\n');
        }
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid())
                continue;
            const QString words = fragment.text();
            const std::optional<ComposerChip::Node> node = FieldChips::nodeOf(fragment.charFormat());
            for (const QChar c : words) {
                out.starts.append(int(out.text.size()));
                if (c == objectCharacter) {
                    // A chip reads as its title; any other object as nothing.
                    if (node) {
                        const QString title = FieldChips::ChipPainter::title(*node);
                        out.chips.append({int(out.text.size()), int(out.text.size() + title.size())});
                        out.text.append(title);
                    }
                } else if (c == paragraphSeparator || c == QChar::LineSeparator) {
                    out.text.append(u'\n');
                } else {
                    out.text.append(c);
                }
            }
        }
    }
    // A document whose fragments miss characters (never expected) still
    // maps every position.
    while (out.starts.size() < length)
        out.starts.append(int(out.text.size()));
    out.starts.append(int(out.text.size()));
    return out;
}

int FieldAccessible::toSpoken(int position) const
{
    const Spoken words = spoken(*field());
    return words.starts.value(std::clamp<qsizetype>(position, 0, words.starts.size() - 1));
}

int FieldAccessible::toDocument(int offset, bool atEnd) const
{
    const Spoken words = spoken(*field());
    const QList<int>& starts = words.starts;
    if (offset <= 0)
        return 0;
    if (offset >= words.text.size())
        return int(starts.size() - 1);
    if (atEnd) {
        // The first position that begins at or after the offset.
        return int(std::lower_bound(starts.begin(), starts.end(), offset) - starts.begin());
    }
    // The last position that begins at or before it.
    return int(std::upper_bound(starts.begin(), starts.end(), offset) - starts.begin()) - 1;
}

QAccessible::State FieldAccessible::state() const
{
    QAccessible::State state = QAccessibleWidget::state();
    state.editable = !field()->isReadOnly();
    state.readOnly = field()->isReadOnly();
    state.multiLine = true;
    state.selectableText = true;
    return state;
}

QString FieldAccessible::text(QAccessible::Text kind) const
{
    if (kind == QAccessible::Value)
        return spoken(*field()).text;
    return QAccessibleWidget::text(kind);
}

void* FieldAccessible::interface_cast(QAccessible::InterfaceType type)
{
    if (type == QAccessible::TextInterface)
        return static_cast<QAccessibleTextInterface*>(this);
    if (type == QAccessible::EditableTextInterface)
        return static_cast<QAccessibleEditableTextInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
}

void FieldAccessible::selection(int index, int* start, int* end) const
{
    *start = *end = 0;
    const QTextCursor cursor = field()->textCursor();
    if (index != 0 || !cursor.hasSelection())
        return;
    *start = toSpoken(cursor.selectionStart());
    *end = toSpoken(cursor.selectionEnd());
}

int FieldAccessible::selectionCount() const
{
    return field()->textCursor().hasSelection() ? 1 : 0;
}

void FieldAccessible::select(int start, int end)
{
    QTextCursor cursor = field()->textCursor();
    cursor.setPosition(toDocument(std::min(start, end)));
    cursor.setPosition(toDocument(std::max(start, end), true), QTextCursor::KeepAnchor);
    field()->setTextCursor(cursor);
}

void FieldAccessible::addSelection(int start, int end)
{
    select(start, end);
}

void FieldAccessible::removeSelection(int index)
{
    if (index != 0)
        return;
    QTextCursor cursor = field()->textCursor();
    cursor.clearSelection();
    field()->setTextCursor(cursor);
}

void FieldAccessible::setSelection(int index, int start, int end)
{
    if (index == 0)
        select(start, end);
}

int FieldAccessible::cursorPosition() const
{
    return toSpoken(field()->textCursor().position());
}

void FieldAccessible::setCursorPosition(int position)
{
    QTextCursor cursor = field()->textCursor();
    cursor.setPosition(toDocument(position));
    field()->setTextCursor(cursor);
}

QString FieldAccessible::text(int start, int end) const
{
    const QString words = spoken(*field()).text;
    start = std::clamp<int>(start, 0, int(words.size()));
    end = end < 0 ? int(words.size()) : std::clamp<int>(end, start, int(words.size()));
    return words.mid(start, end - start);
}

int FieldAccessible::characterCount() const
{
    return int(spoken(*field()).text.size());
}

QRect FieldAccessible::characterRect(int offset) const
{
    FieldTextView* view = field();
    const int position = toDocument(offset);
    QTextCursor cursor(view->document());
    cursor.setPosition(position);
    QRect box = view->cursorRect(cursor);
    // As wide as the character: up to where the next one starts on the
    // same line (a chip's whole pill).
    const int last = std::max(0, view->document()->characterCount() - 1);
    if (position < last) {
        cursor.setPosition(position + 1);
        const QRect next = view->cursorRect(cursor);
        if (next.top() == box.top() && next.left() > box.left())
            box.setRight(next.left() - 1);
    }
    return QRect(view->viewport()->mapToGlobal(box.topLeft()), box.size());
}

int FieldAccessible::offsetAtPoint(const QPoint& point) const
{
    FieldTextView* view = field();
    const QPoint local = view->viewport()->mapFromGlobal(point);
    if (!view->viewport()->rect().contains(local))
        return -1;
    return toSpoken(view->cursorForPosition(local).position());
}

void FieldAccessible::scrollToSubstring(int start, int)
{
    FieldTextView* view = field();
    QTextCursor cursor(view->document());
    cursor.setPosition(toDocument(start));
    const QRect box = view->cursorRect(cursor);
    QScrollBar* bar = view->verticalScrollBar();
    if (box.top() < 0)
        bar->setValue(bar->value() + box.top());
    else if (box.bottom() > view->viewport()->height())
        bar->setValue(bar->value() + box.bottom() - view->viewport()->height());
}

QString FieldAccessible::attributes(int offset, int* start, int* end) const
{
    // One plain run: the field's text has a single style.
    Q_UNUSED(offset);
    *start = 0;
    *end = characterCount();
    return {};
}

namespace {

// The boundaries of one kind of item in the spoken text, ascending, from 0
// to its length. A chip's title is never split: positions inside it are
// dropped and its two ends are boundaries.
QList<int> itemBounds(const FieldAccessible::Spoken& words, QAccessible::TextBoundaryType type, const FieldTextView& field)
{
    const QString& text = words.text;
    const int length = int(text.size());
    QList<int> bounds{0};
    auto add = [&](int at) {
        if (at > 0 && at < length)
            bounds.append(at);
    };
    switch (type) {
    case QAccessible::CharBoundary:
    case QAccessible::WordBoundary:
    case QAccessible::SentenceBoundary: {
        const QTextBoundaryFinder::BoundaryType kind = type == QAccessible::CharBoundary ? QTextBoundaryFinder::Grapheme
            : type == QAccessible::WordBoundary                                        ? QTextBoundaryFinder::Word
                                                                                       : QTextBoundaryFinder::Sentence;
        QTextBoundaryFinder finder(kind, text);
        // Each step moves forward or ends, so this ends within `length`
        // steps whatever the finder makes of the text.
        for (int step = 0, at = 0; step <= length; ++step) {
            const int next = int(finder.toNextBoundary());
            if (next <= at || next >= length)
                break;
            at = next;
            // Words and sentences run between the starts and ends of
            // items: a run of spaces is an item of its own.
            if (kind == QTextBoundaryFinder::Grapheme
                || (finder.boundaryReasons() & (QTextBoundaryFinder::StartOfItem | QTextBoundaryFinder::EndOfItem)))
                add(at);
        }
        break;
    }
    case QAccessible::LineBoundary: {
        // The lines as laid out on screen, each ending after its line
        // break when it has one.
        const QTextDocument& document = *field.document();
        for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
            add(words.starts.value(block.position()));
            if (const QTextLayout* layout = block.layout()) {
                for (int i = 1; i < layout->lineCount(); ++i)
                    add(words.starts.value(block.position() + layout->lineAt(i).textStart()));
            }
        }
        break;
    }
    case QAccessible::ParagraphBoundary:
        for (int i = 0; i < length; ++i) {
            if (text.at(i) == u'\n')
                add(i + 1);
        }
        break;
    case QAccessible::NoBoundary:
        break;
    }
    // A chip's title stays whole: no boundary inside it, one at each end
    // for characters.
    for (const auto& [from, to] : words.chips) {
        bounds.removeIf([&](int at) { return at > from && at < to; });
        if (type == QAccessible::CharBoundary) {
            add(from);
            add(to);
        }
    }
    bounds.append(length);
    std::sort(bounds.begin(), bounds.end());
    bounds.erase(std::unique(bounds.begin(), bounds.end()), bounds.end());
    return bounds;
}

} // namespace

int FieldAccessible::itemAt(const Spoken& words, QAccessible::TextBoundaryType type, int offset, int* start, int* end) const
{
    const int length = int(words.text.size());
    *start = *end = -1;
    if (offset < 0 || offset > length)
        return -1;
    const QList<int> bounds = itemBounds(words, type, *field());
    // The item holding the offset: from the last boundary at or before it
    // to the next one. At the very end only a line or a paragraph (the
    // last one, where the caret stands) holds it.
    if (offset == length) {
        const bool whole = type == QAccessible::LineBoundary || type == QAccessible::ParagraphBoundary
            || type == QAccessible::NoBoundary;
        *end = length;
        *start = whole && bounds.size() >= 2 ? bounds.at(bounds.size() - 2) : length;
        return int(bounds.size()) - 2;
    }
    const int index = int(std::upper_bound(bounds.begin(), bounds.end(), offset) - bounds.begin()) - 1;
    *start = bounds.at(index);
    *end = bounds.at(index + 1);
    return index;
}

QString FieldAccessible::textAtOffset(int offset, QAccessible::TextBoundaryType type, int* start, int* end) const
{
    const Spoken words = spoken(*field());
    if (itemAt(words, type, offset, start, end) < 0)
        return {};
    return words.text.mid(*start, *end - *start);
}

QString FieldAccessible::textBeforeOffset(int offset, QAccessible::TextBoundaryType type, int* start, int* end) const
{
    const Spoken words = spoken(*field());
    int from = -1, to = -1;
    if (itemAt(words, type, offset, &from, &to) < 0 || from <= 0) {
        *start = *end = -1;
        return {};
    }
    // The item that ends where the one at the offset starts.
    itemAt(words, type, from - 1, start, end);
    return words.text.mid(*start, *end - *start);
}

QString FieldAccessible::textAfterOffset(int offset, QAccessible::TextBoundaryType type, int* start, int* end) const
{
    const Spoken words = spoken(*field());
    int from = -1, to = -1;
    if (itemAt(words, type, offset, &from, &to) < 0 || to >= words.text.size()) {
        *start = *end = -1;
        return {};
    }
    // The item that starts where the one at the offset ends.
    itemAt(words, type, to, start, end);
    return words.text.mid(*start, *end - *start);
}

void FieldAccessible::deleteText(int start, int end)
{
    replaceText(start, end, QString());
}

void FieldAccessible::insertText(int offset, const QString& text)
{
    replaceText(offset, offset, text);
}

void FieldAccessible::replaceText(int start, int end, const QString& text)
{
    FieldTextView* view = field();
    if (view->isReadOnly())
        return;
    QTextCursor cursor(view->document());
    cursor.setPosition(toDocument(std::min(start, end)));
    cursor.setPosition(toDocument(std::max(start, end), true), QTextCursor::KeepAnchor);
    // Words put in by assistive technology are plain text, never a chip.
    QTextCharFormat format = view->currentCharFormat();
    format.setObjectType(QTextFormat::NoObject);
    format.clearProperty(FieldChips::nodeProperty);
    cursor.insertText(text, format);
    view->setTextCursor(cursor);
}

} // namespace pelmar
