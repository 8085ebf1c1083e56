#include "app/render/TranscriptSelection.h"

#include "app/render/InlineMarkdown.h"
#include "core/agents/Markdown.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

#include <algorithm>
#include <cmath>

namespace pelmar {

namespace {

QPointer<TranscriptSelection>& selectionCurrent()
{
    static QPointer<TranscriptSelection> current;
    return current;
}

QString selectionKey(const QString& row, QPointF origin)
{
    const auto whole = [](qreal v) { return std::isfinite(v) ? qint64(std::round(v)) : qint64(0); };
    return row + u'|' + QString::number(whole(origin.y())) + u'|' + QString::number(whole(origin.x()));
}

// A text field that holds a selection of its own, and collapses it.
bool selectionFieldHasSelection(QWidget* focus, bool collapse)
{
    if (auto* edit = qobject_cast<QTextEdit*>(focus)) {
        QTextCursor cursor = edit->textCursor();
        if (!cursor.hasSelection())
            return false;
        if (collapse) {
            cursor.setPosition(cursor.selectionEnd());
            edit->setTextCursor(cursor);
        }
        return true;
    }
    if (auto* edit = qobject_cast<QPlainTextEdit*>(focus)) {
        QTextCursor cursor = edit->textCursor();
        if (!cursor.hasSelection())
            return false;
        if (collapse) {
            cursor.setPosition(cursor.selectionEnd());
            edit->setTextCursor(cursor);
        }
        return true;
    }
    if (auto* edit = qobject_cast<QLineEdit*>(focus)) {
        if (!edit->hasSelectedText())
            return false;
        if (collapse)
            edit->setCursorPosition(edit->selectionEnd());
        return true;
    }
    // A list or tree whose chosen rows copy themselves (the JSON tree says
    // so with its "copiesSelection" property).
    if (auto* view = qobject_cast<QAbstractItemView*>(focus); view && view->property("copiesSelection").toBool()) {
        if (!view->selectionModel() || !view->selectionModel()->hasSelection())
            return false;
        if (collapse)
            view->clearSelection();
        return true;
    }
    return false;
}

} // namespace

void ChosenWords::record(const QString& row, QPointF origin, const QString& text)
{
    QMutexLocker lock(&m_lock);
    m_pieces.insert(selectionKey(row, origin), Piece{row, origin, text});
}

std::optional<QString> ChosenWords::text(const QString& row) const
{
    QList<Piece> pieces;
    {
        QMutexLocker lock(&m_lock);
        for (const Piece& piece : m_pieces)
            if (piece.row == row)
                pieces.append(piece);
    }
    if (pieces.isEmpty())
        return std::nullopt;
    std::stable_sort(pieces.begin(), pieces.end(), [](const Piece& a, const Piece& b) {
        if (std::abs(a.origin.y() - b.origin.y()) > 1)
            return a.origin.y() < b.origin.y();
        return a.origin.x() < b.origin.x();
    });
    QString out;
    std::optional<qreal> lastY;
    for (const Piece& piece : pieces) {
        if (piece.text.isEmpty())
            continue;
        if (lastY)
            out += std::abs(*lastY - piece.origin.y()) <= 1 ? u'\t' : u'\n';
        out += piece.text;
        lastY = piece.origin.y();
    }
    return out;
}

void ChosenWords::removeAll()
{
    QMutexLocker lock(&m_lock);
    m_pieces.clear();
}

qsizetype ChosenWords::size() const
{
    QMutexLocker lock(&m_lock);
    return m_pieces.size();
}

TranscriptSelection::TranscriptSelection(QObject* parent) : QObject(parent) {}

TranscriptSelection::~TranscriptSelection()
{
    if (selectionCurrent() == this)
        selectionCurrent() = nullptr;
}

void TranscriptSelection::drag(QPointF start, QPointF current)
{
    bool notify = false;
    if (!m_active || m_anchor != start) {
        m_chosen.removeAll();
        m_anchor = start;
        m_anchorRow = rowAt(start.y());
        m_active = true;
        selectionCurrent() = this;
        notify = true;
        // One selection at a time: a text field's own selection gives way.
        selectionFieldHasSelection(QApplication::focusWidget(), true);
    }
    if (m_focus != current) {
        m_focus = current;
        notify = true;
    }
    m_focusRow = rowAt(current.y());
    if (notify)
        Q_EMIT changed();
}

void TranscriptSelection::clear()
{
    if (!m_active && !m_anchor)
        return;
    m_active = false;
    m_anchor.reset();
    m_focus.reset();
    m_anchorRow.reset();
    m_focusRow.reset();
    m_chosen.removeAll();
    if (selectionCurrent() == this)
        selectionCurrent() = nullptr;
    Q_EMIT changed();
}

std::optional<WordSpan> TranscriptSelection::span() const
{
    if (!m_active || !m_anchor || !m_focus)
        return std::nullopt;
    if (m_focus->y() < m_anchor->y())
        return WordSpan{*m_focus, *m_anchor};
    return WordSpan{*m_anchor, *m_focus};
}

std::optional<QString> TranscriptSelection::rowAt(qreal y) const
{
    std::optional<QString> best;
    qreal bestDistance = 0;
    for (auto it = m_frames.cbegin(); it != m_frames.cend(); ++it) {
        const QRectF& frame = it.value();
        if (frame.top() <= y && y <= frame.bottom())
            return it.key();
        const qreal distance = y < frame.top() ? frame.top() - y : y - frame.bottom();
        if (!best || distance < bestDistance) {
            best = it.key();
            bestDistance = distance;
        }
    }
    return best;
}

std::optional<QString> TranscriptSelection::copyText() const
{
    if (!m_active || !m_anchorRow || !m_focusRow)
        return std::nullopt;
    qsizetype a = -1, b = -1;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const QString& id = rows[i].id();
        if (id == *m_anchorRow)
            a = i;
        if (id == *m_focusRow)
            b = i;
    }
    if (a < 0 || b < 0)
        return std::nullopt;
    const qsizetype low = std::min(a, b), high = std::max(a, b);
    QStringList parts;
    for (qsizetype i = low; i <= high; ++i) {
        const ChatRow& row = rows[i];
        const QString recorded = m_chosen.text(row.id()).value_or(QString());
        if (!recorded.isEmpty()) {
            parts.append(recorded);
            continue;
        }
        if (i == low || i == high)
            continue;
        // A row in the middle that was never drawn: the message itself.
        QString text;
        if (const auto* notice = row.get<ChatRow::Notice>())
            text = notice->text;
        else if (const auto* bubble = row.get<Bubble>())
            text = bubble->fromPerson ? bubble->text : blocksText(Markdown::blocks(bubble->text));
        if (!text.isEmpty())
            parts.append(text);
    }
    QString out = parts.join(QStringLiteral("\n\n"));
    out.replace(QChar(0x00A0), u' ');
    out.remove(QChar(0x2009));
    out.remove(QChar(0x2060));
    if (out.trimmed().isEmpty())
        return std::nullopt;
    return out;
}

QString TranscriptSelection::blockText(const MarkdownBlock& block)
{
    using Kind = MarkdownBlock::Kind;
    switch (block.kind) {
    case Kind::Paragraph:
        return Markdown::inlineMath(block.text) ? block.text : InlineMarkdown::plain(block.text);
    case Kind::Heading:
        return InlineMarkdown::plain(block.text);
    case Kind::List: {
        QStringList items;
        for (const MarkdownListItem& item : block.items)
            items.append(blocksText(QList<MarkdownBlock>(item.blocks.begin(), item.blocks.end())));
        return items.join(u'\n');
    }
    case Kind::Quote:
        return blocksText(QList<MarkdownBlock>(block.blocks.begin(), block.blocks.end()));
    case Kind::Code:
        return block.text;
    case Kind::Table: {
        QStringList lines;
        auto cells = [](const QStringList& row) {
            QStringList out;
            for (const QString& cell : row)
                out.append(InlineMarkdown::plain(cell));
            return out.join(u'\t');
        };
        lines.append(cells(block.header));
        for (const QStringList& row : block.rows)
            lines.append(cells(row));
        return lines.join(u'\n');
    }
    case Kind::Math:
    case Kind::Rule:
        return {};
    }
    return {};
}

QString TranscriptSelection::blocksText(const QList<MarkdownBlock>& blocks)
{
    QStringList texts;
    for (const MarkdownBlock& block : blocks) {
        QString text = blockText(block);
        if (!text.isEmpty())
            texts.append(std::move(text));
    }
    return texts.join(u'\n');
}

TranscriptSelection* TranscriptSelection::current()
{
    return selectionCurrent().data();
}

bool TranscriptSelection::currentIsActive()
{
    TranscriptSelection* selection = current();
    return selection && selection->active();
}

bool TranscriptSelection::copyCurrent(QWidget* focus)
{
    if (selectionFieldHasSelection(focus, false))
        return false;
    TranscriptSelection* selection = current();
    if (!selection)
        return false;
    const std::optional<QString> text = selection->copyText();
    if (!text)
        return false;
    QApplication::clipboard()->setText(*text);
    return true;
}

} // namespace pelmar

#include "moc_TranscriptSelection.cpp"
