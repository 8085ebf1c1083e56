#include "app/composer/FieldAccessible.h"

#include "app/composer/FieldChips.h"
#include "app/composer/FieldTextView.h"

#include <QScrollBar>
#include <QTextBlock>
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
                    if (node)
                        out.text.append(FieldChips::ChipPainter::title(*node));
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

QString FieldAccessible::textAtOffset(int offset, QAccessible::TextBoundaryType type, int* start, int* end) const
{
    if (type == QAccessible::CharBoundary) {
        const Spoken words = spoken(*field());
        if (offset >= 0 && offset < words.text.size()) {
            const int position = toDocument(offset);
            const int from = words.starts.value(position);
            const int to = words.starts.value(position + 1, from);
            if (to - from > 1) {
                *start = from;
                *end = to;
                return words.text.mid(from, to - from);
            }
        }
    }
    return QAccessibleTextInterface::textAtOffset(offset, type, start, end);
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
