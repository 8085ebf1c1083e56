#include "app/composer/private/EditRepaint.h"

#include <QAbstractTextDocumentLayout>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>

#include <algorithm>
#include <climits>

namespace pelmar {

namespace {

// The text layout asks for the repaint of a paragraph as a band as wide as
// can be; the view's own requests (the caret, a selection) are as wide as
// what they cover.
constexpr qreal layoutWide = 1e9;

// Past this many lines, finding the changed ones is left to Qt.
constexpr size_t mostLines = 400;

QObject* textControlOf(QTextEdit& view)
{
    for (QObject* child : view.children()) {
        if (qstrcmp(child->metaObject()->className(), "QWidgetTextControl") == 0)
            return child;
    }
    return nullptr;
}

} // namespace

EditRepaint::EditRepaint(QTextEdit& view) : QObject(&view), m_view(view), m_document(view.document())
{
    QObject* control = textControlOf(view);
    if (!control || !QObject::disconnect(control, SIGNAL(updateRequest(QRectF)), &view, nullptr))
        return;
    m_active = connect(control, SIGNAL(updateRequest(QRectF)), this, SLOT(repaintContents(QRectF)));
    connect(m_document, &QTextDocument::contentsChange, this, [this](int position, int removed, int added) {
        if (m_holding && m_edits++ == 0)
            m_edit = {position, removed, added};
    });
}

EditRepaint::Narrowing::Narrowing(EditRepaint& repaint)
{
    if (repaint.begin())
        m_repaint = &repaint;
}

EditRepaint::Narrowing::~Narrowing()
{
    if (m_repaint)
        m_repaint->end();
}

bool EditRepaint::begin()
{
    if (!m_active || m_holding || m_view.document() != m_document || m_document->isEmpty())
        return false;
    m_before = lines();
    if (m_before.empty())
        return false;
    m_caretBefore = m_view.textCursor().position();
    m_holding = true;
    m_heldAll = false;
    m_held = {};
    m_edits = 0;
    return true;
}

void EditRepaint::end()
{
    m_holding = false;
    if (!m_heldAll && m_held.isNull())
        return;
    // One insertion or one deletion: a format or a replaced selection
    // changes characters that keep their places.
    const bool oneWay = m_edits == 1 && (m_edit.removed == 0) != (m_edit.added == 0);
    const bool narrow = !m_heldAll && oneWay && m_view.document() == m_document && !m_document->isEmpty();
    const std::vector<Line> after = narrow ? lines() : std::vector<Line>();
    if (after.empty()) {
        if (m_heldAll)
            m_view.viewport()->update();
        else
            update(m_held);
        return;
    }
    // The caret is drawn in the lines it stood in before and after.
    update(changedLines(after, m_edit) | caretLines(m_before, m_caretBefore)
           | caretLines(after, m_view.textCursor().position()));
}

void EditRepaint::repaintContents(const QRectF& contents)
{
    if (m_holding && !contents.isValid()) {
        m_heldAll = true;
        return;
    }
    if (m_holding && contents.width() >= layoutWide) {
        m_held |= contents;
        return;
    }
    update(contents);
}

std::vector<EditRepaint::Line> EditRepaint::lines() const
{
    std::vector<Line> found;
    QAbstractTextDocumentLayout* layout = m_document->documentLayout();
    for (QTextBlock block = m_document->begin(); block.isValid(); block = block.next()) {
        const QTextLayout* text = block.layout();
        if (!text || text->lineCount() == 0 || found.size() + size_t(text->lineCount()) > mostLines)
            return {};
        const qreal top = layout->blockBoundingRect(block).top();
        for (int i = 0; i < text->lineCount(); ++i) {
            const QTextLine line = text->lineAt(i);
            found.push_back({block.position() + line.textStart(), line.textLength(), top + line.y(), line.height()});
        }
    }
    return found;
}

QPoint EditRepaint::scrolled() const
{
    const QScrollBar* across = m_view.horizontalScrollBar();
    const int x = m_view.isRightToLeft() ? across->maximum() - across->value() : across->value();
    return {x, m_view.verticalScrollBar()->value()};
}

QRectF EditRepaint::band(const Line& line)
{
    // A quarter of the line beyond it, for glyphs that reach past it.
    const qreal over = line.height / 4;
    return QRectF(0, line.top - over, qreal(INT_MAX), line.height + 2 * over);
}

QRectF EditRepaint::caretLines(const std::vector<Line>& lines, int position)
{
    // Between two lines, the caret may be at the end of the one or the
    // start of the other.
    QRectF found;
    for (const Line& line : lines) {
        if (line.start <= position && position <= line.start + line.length)
            found |= band(line);
    }
    return found;
}

QRectF EditRepaint::changedLines(const std::vector<Line>& after, const Edit& edit) const
{
    // A line wholly before the edit keeps its characters; one wholly after
    // it keeps them moved by what the edit added or took. Such a line that
    // also keeps its band is drawn as it was. The lines kept so at the top
    // and at the bottom are left alone, and every line between them, before
    // and after the edit, is repainted.
    const int moved = edit.added - edit.removed;
    const auto kept = [&](const Line& before, const Line& now) {
        if (before.top != now.top || before.height != now.height || before.length != now.length)
            return false;
        if (before.start + before.length <= edit.position)
            return before.start == now.start;
        return before.start >= edit.position + edit.removed && before.start + moved == now.start;
    };
    const size_t most = std::min(m_before.size(), after.size());
    size_t top = 0;
    while (top < most && kept(m_before[top], after[top]))
        ++top;
    size_t bottom = 0;
    while (bottom < most - top && kept(m_before[m_before.size() - 1 - bottom], after[after.size() - 1 - bottom]))
        ++bottom;
    QRectF changed;
    for (size_t i = top; i < m_before.size() - bottom; ++i)
        changed |= band(m_before[i]);
    for (size_t i = top; i < after.size() - bottom; ++i)
        changed |= band(after[i]);
    return changed;
}

void EditRepaint::update(const QRectF& contents)
{
    QWidget* viewport = m_view.viewport();
    if (!contents.isValid()) {
        viewport->update();
        return;
    }
    const QPoint at = scrolled();
    const QRect shown = contents.intersected(QRectF(at, viewport->size())).toAlignedRect();
    if (!shown.isEmpty())
        viewport->update(shown.translated(-at));
}

} // namespace pelmar

#include "private/moc_EditRepaint.cpp"
