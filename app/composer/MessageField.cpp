#include "app/composer/MessageField.h"

#include "app/composer/ComposerLists.h"
#include "app/composer/private/EditRepaint.h"
#include "app/composer/private/FieldChips.h"
#include "app/render/TranscriptSelection.h"
#include "core/agents/EmojiCatalog.h"
#include "core/base/Clock.h"
#include "core/base/Detach.h"
#include "core/base/Graphemes.h"

#include <QAbstractTextDocumentLayout>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QInputMethod>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QTimer>

#include <chrono>
#include <cmath>

namespace pelmar {

namespace {

const QChar messageFieldObject(QChar::ObjectReplacementCharacter);

QCoro::Task<> messageFieldClearAfterSend(QPointer<MessageField> view, Sleeper& sleeper, QString sent)
{
    try {
        auto first = sleeper.sleep(std::chrono::milliseconds(FieldHandle::firstCheckMs));
        co_await std::move(first);
    } catch (...) {
        // A cut-short wait still goes on to the check.
    }
    if (view)
        view->clearIfShowing(sent);
    try {
        auto second = sleeper.sleep(std::chrono::milliseconds(FieldHandle::secondCheckMs));
        co_await std::move(second);
    } catch (...) {
    }
    if (view)
        view->clearIfShowing(sent);
}

} // namespace

MessageField::MessageField(const Look& look, const AgentRoster* store, QWidget* parent)
    : FieldTextView(parent), m_look(look), m_store(store)
{
    setObjectName(QStringLiteral("messageField"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setLineWrapMode(QTextEdit::WidgetWidth);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    document()->setDocumentMargin(0);
    document()->setDefaultFont(look.font(14));
    setFont(look.font(14));
    m_painter = FieldChips::ChipPainter::install(*document(), look, store);
    m_repaint = new EditRepaint(*this);
    applyInk();
    applyLineFormat();
    setCurrentCharFormat(textFormat());
    document()->clearUndoRedoStacks();

    connect(this, &QTextEdit::textChanged, this, &MessageField::readBack);
    // The placeholder is no part of the document: Qt repaints only the
    // lines an edit changed, not all of it as it comes or goes.
    connect(this, &QTextEdit::textChanged, this, [this] {
        const bool empty = document()->isEmpty();
        if (empty != m_wasEmpty && !m_placeholder.isEmpty())
            viewport()->update();
        m_wasEmpty = empty;
    });
    connect(this, &QTextEdit::cursorPositionChanged, this, &MessageField::onSelectionChanged);
    connect(this, &QTextEdit::selectionChanged, this, &MessageField::onSelectionChanged);
    onResize = [this] { measureHeight(); };
}

QTextCharFormat MessageField::textFormat() const
{
    QTextCharFormat format;
    format.setFont(m_look.font(14));
    return format;
}

void MessageField::applyInk()
{
    QPalette palette = this->palette();
    palette.setColor(QPalette::Text, m_look.ink());
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::PlaceholderText, m_look.ink(0.3));
    setPalette(palette);
}

void MessageField::applyLineFormat()
{
    QTextBlockFormat line;
    line.setLineHeight(m_look.pt(lineHeight), QTextBlockFormat::FixedHeight);
    line.setTopMargin(0);
    line.setBottomMargin(0);
    QTextCursor cursor(document());
    cursor.select(QTextCursor::Document);
    cursor.mergeBlockFormat(line);
}

void MessageField::setLook(const Look& look)
{
    if (look == m_look)
        return;
    const bool sized = look.scale != m_look.scale;
    m_look = look;
    m_painter->setLook(look);
    applyInk();
    if (sized) {
        // A new scale changes the font and the line height: lay out again,
        // outside the undo stack.
        const bool wasRebuilding = m_rebuilding;
        m_rebuilding = true;
        document()->setDefaultFont(look.font(14));
        setFont(look.font(14));
        QTextCursor cursor(document());
        cursor.select(QTextCursor::Document);
        QTextCharFormat font;
        font.setFont(look.font(14));
        const bool undo = document()->isUndoRedoEnabled();
        document()->setUndoRedoEnabled(false);
        cursor.mergeCharFormat(font);
        applyLineFormat();
        document()->setUndoRedoEnabled(undo);
        setCurrentCharFormat(textFormat());
        m_rebuilding = wasRebuilding;
        measureHeight();
    }
    document()->markContentsDirty(0, document()->characterCount());
    viewport()->update();
}

void MessageField::setPlaceholder(const QString& text, const QString& spoken)
{
    // A screen reader names the field by what it asks for.
    const QString name = spoken.isEmpty() ? text : spoken;
    if (m_placeholder != text) {
        m_placeholder = text;
        m_placeholderWidth = -1;
        if (document()->isEmpty())
            viewport()->update();
    }
    if (accessibleName() != name)
        setAccessibleName(name);
}

void MessageField::paintEvent(QPaintEvent* event)
{
    FieldTextView::paintEvent(event);
    if (m_placeholder.isEmpty() || !document()->isEmpty() || composing())
        return;
    // Where and how QTextEdit draws its own: the viewport inside the
    // document's margin, wrapped at words when it needs more than a line.
    QPainter painter(viewport());
    painter.setPen(palette().placeholderText().color());
    const int margin = int(document()->documentMargin());
    const QRectF rect = viewport()->rect().adjusted(margin, margin, -margin, -margin);
    if (m_placeholderWidth < 0 || m_placeholderFont != painter.font()) {
        m_placeholderFont = painter.font();
        m_placeholderWidth = QFontMetricsF(m_placeholderFont).horizontalAdvance(m_placeholder);
    }
    if (layoutDirection() == Qt::LeftToRight && m_placeholderWidth < rect.width() - 1)
        m_placeholderLine.draw(painter, rect, Qt::AlignTop | Qt::AlignLeft, m_placeholder);
    else
        painter.drawText(rect, Qt::AlignTop | Qt::TextWordWrap, m_placeholder);
}

void MessageField::setContent(const QString& text, const QList<ComposerChip>& chips)
{
    if (m_shown.text == text && m_shown.chips == chips)
        return;
    const bool wasEmpty = m_shown.text.isEmpty();
    const int location = textCursor().position();
    m_rebuilding = true;
    // Outside the undo stack: a change from outside empties it.
    document()->setUndoRedoEnabled(false);
    FieldChips::renderText(*document(), text, chips, textFormat());
    applyLineFormat();
    document()->setUndoRedoEnabled(true);
    const int end = document()->characterCount() - 1;
    QTextCursor cursor(document());
    cursor.setPosition(wasEmpty ? end : std::min(location, end));
    setTextCursor(cursor);
    setCurrentCharFormat(textFormat());
    m_rebuilding = false;
    m_shown = ComposerDocument::Content{text, chips};
    measureHeight();
    QTimer::singleShot(0, this, &MessageField::reportTrigger);
}

void MessageField::readBack()
{
    if (m_rebuilding)
        return;
    ComposerDocument::Content content = FieldChips::readField(*document());
    if (content == m_shown) {
        measureHeight();
        return;
    }
    m_shown = std::move(content);
    Q_EMIT edited(m_shown.text, m_shown.chips);
    measureHeight();
    reportTrigger();
}

void MessageField::onSelectionChanged()
{
    if (m_rebuilding)
        return;
    if (textCursor().hasSelection()) {
        if (TranscriptSelection* selection = TranscriptSelection::current())
            selection->clear();
    }
    reportTrigger();
}

void MessageField::measureHeight()
{
    if (viewport()->width() <= 1)
        return;
    const qreal pixels = document()->documentLayout()->documentSize().height();
    const qreal h = std::max(lineHeight, std::ceil(pixels / m_look.scale - 0.01));
    if (std::abs(h - m_height) <= 0.5)
        return;
    m_height = h;
    Q_EMIT heightChanged(h);
}

std::optional<PickRequest> MessageField::detectTrigger() const
{
    const QTextCursor cursor = textCursor();
    if (composing() || cursor.hasSelection())
        return std::nullopt;
    const QString all = document()->toPlainText();
    const qsizetype c = std::min<qsizetype>(all.size(), cursor.position());
    const QStringView before = QStringView(all).left(c);
    const qsizetype b = before.lastIndexOf(messageFieldObject) + 1;
    const qsizetype s = b > 0 ? Graphemes::count(before.left(b)) : 0;
    static const PickRequest::Kind kindOf[] = {PickRequest::Kind::Mention, PickRequest::Kind::Slash,
                                               PickRequest::Kind::Pull};
    // The triggers of `kindOf`, in its order.
    const QStringView kinds = u"@/#";
    if (const auto found = ComposerLists::findFirstTrigger(kinds, before, s)) {
        const auto& [kind, trigger] = *found;
        const qsizetype location = b + Graphemes::prefix(before.mid(b), trigger.at - s).size();
        return PickRequest{kindOf[kind], trigger.query, PickRange{location, c - location},
                           characterRect(int(location))};
    }
    if (const std::optional<QString> query = EmojiCatalog::shortcodeQuery(before.mid(b))) {
        const qsizetype colon = before.lastIndexOf(u':');
        if (colon >= 0)
            return PickRequest{PickRequest::Kind::Emoji, *query, PickRange{colon, c - colon},
                               characterRect(int(colon))};
    }
    return std::nullopt;
}

void MessageField::reportTrigger()
{
    if (m_rebuilding || !onTrigger)
        return;
    onTrigger(detectTrigger());
}

QRectF MessageField::characterRect(int index) const
{
    QTextDocument* doc = document();
    if (index < 0 || index >= doc->characterCount() - 1)
        return {};
    const QTextBlock block = doc->findBlock(index);
    const QTextLayout* layout = block.layout();
    if (!layout)
        return {};
    const int inBlock = index - block.position();
    const QTextLine line = layout->lineForTextPosition(inBlock);
    if (!line.isValid())
        return {};
    const QRectF blockRect = doc->documentLayout()->blockBoundingRect(block);
    const qreal x = line.cursorToX(inBlock);
    const qreal next = line.cursorToX(inBlock + 1);
    const qreal top = blockRect.top() + line.y() - verticalScrollBar()->value();
    return QRectF(std::min(x, next), top, std::abs(next - x), line.height());
}

void MessageField::takeFocusSoon()
{
    QTimer::singleShot(0, this, [view = QPointer<MessageField>(this)] {
        if (view && view->window())
            view->setFocus(Qt::OtherFocusReason);
    });
}

void MessageField::insertChip(const ComposerChip::Node& node, PickRange range)
{
    QTextCursor cursor = textCursor();
    const int end = document()->characterCount() - 1;
    cursor.setPosition(int(std::min<qsizetype>(range.location, end)));
    cursor.setPosition(int(std::min<qsizetype>(range.end(), end)), QTextCursor::KeepAnchor);
    cursor.beginEditBlock();
    cursor.insertText(QString(messageFieldObject), FieldChips::chipFormat(node, textFormat()));
    cursor.insertText(QStringLiteral(" "), textFormat());
    cursor.endEditBlock();
    setTextCursor(cursor);
    setCurrentCharFormat(textFormat());
}

void MessageField::insertText(const QString& text, PickRange range)
{
    QTextCursor cursor = textCursor();
    const int end = document()->characterCount() - 1;
    cursor.setPosition(int(std::min<qsizetype>(range.location, end)));
    cursor.setPosition(int(std::min<qsizetype>(range.end(), end)), QTextCursor::KeepAnchor);
    cursor.insertText(text, textFormat());
    setTextCursor(cursor);
}

void MessageField::insertWords(const QString& words)
{
    QTextCursor cursor = textCursor();
    QString w = words;
    const int at = cursor.selectionStart();
    if (at >= 1 && at <= document()->characterCount() - 1) {
        const QChar before = document()->characterAt(at - 1);
        if (!before.isSpace() && !w.isEmpty() && !w.front().isSpace())
            w.prepend(u' ');
    }
    cursor.insertText(w, textFormat());
    setTextCursor(cursor);
    if (window())
        setFocus(Qt::OtherFocusReason);
}

void MessageField::clearIfShowing(const QString& sentTrimmed)
{
    const QString shownText = FieldChips::readField(*document()).text;
    if (!FieldChips::showsSent(shownText, sentTrimmed))
        return;
    if (composing())
        QGuiApplication::inputMethod()->reset();
    QTextCursor cursor(document());
    cursor.select(QTextCursor::Document);
    cursor.insertText(QString());
}

void MessageField::inputMethodEvent(QInputMethodEvent* event)
{
    FieldTextView::inputMethodEvent(event);
    if (composing() && onTrigger)
        onTrigger(std::nullopt);
}

void MessageField::keyPressEvent(QKeyEvent* event)
{
    if (composing()) {
        // The input method's: never a send, a list key or a line break here.
        switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Escape:
        case Qt::Key_Tab:
        case Qt::Key_Up:
        case Qt::Key_Down:
            event->ignore();
            return;
        default:
            FieldTextView::keyPressEvent(event);
            return;
        }
    }
    if (handleKeyEquivalent(*event)) {
        event->accept();
        return;
    }
    const Qt::KeyboardModifiers held =
        event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    if (held == Qt::ShiftModifier && event->key() == Qt::Key_F10) {
        // The desktop's key for the context menu, as the Menu key gives it:
        // the field's own menu, at the caret.
        const QPoint at = cursorRect().center();
        QContextMenuEvent menu(QContextMenuEvent::Keyboard, at, viewport()->mapToGlobal(at), event->modifiers());
        contextMenuEvent(&menu);
        event->accept();
        return;
    }
    const auto list = [&](ListKey key) { return onListKey && onListKey(key); };
    switch (event->key()) {
    case Qt::Key_Up:
        if (held == Qt::NoModifier && list(ListKey::Up))
            return;
        break;
    case Qt::Key_Down:
        if (held == Qt::NoModifier && list(ListKey::Down))
            return;
        break;
    case Qt::Key_Tab:
        if (held == Qt::NoModifier && list(ListKey::Choose))
            return;
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (held == Qt::ShiftModifier) {
            textCursor().insertBlock();
            ensureCursorVisible();
            return;
        }
        if (held != Qt::NoModifier)
            break;
        if (list(ListKey::Choose))
            return;
        if (onSend)
            onSend();
        return;
    case Qt::Key_Escape:
        if (list(ListKey::Close))
            return;
        if (onEscape && onEscape())
            return;
        event->ignore();
        return;
    default:
        break;
    }
    const EditRepaint::Narrowing narrowing(*m_repaint);
    FieldTextView::keyPressEvent(event);
}

// --- FieldHandle -------------------------------------------------------------

void FieldHandle::insertChip(const ComposerChip::Node& node, PickRange range) const
{
    if (m_view)
        m_view->insertChip(node, range);
}

void FieldHandle::insertText(const QString& text, PickRange range) const
{
    if (m_view)
        m_view->insertText(text, range);
}

void FieldHandle::insertWords(const QString& words) const
{
    if (m_view)
        m_view->insertWords(words);
}

void FieldHandle::clearAfterSend(const QString& sent, Sleeper& sleeper) const
{
    const QString trimmed = ComposerDocument::trimmed(sent);
    if (trimmed.isEmpty())
        return;
    runDetached(messageFieldClearAfterSend(m_view, sleeper, trimmed));
}

} // namespace pelmar

#include "moc_MessageField.cpp"
