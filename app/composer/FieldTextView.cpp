#include "app/composer/FieldTextView.h"

#include "app/composer/private/FieldAccessible.h"
#include "app/composer/private/FieldTextEvents.h"
#include "app/composer/private/FieldChips.h"
#include "app/composer/private/PasteReader.h"
#include "app/render/TranscriptSelection.h"
#include "core/base/ControlCharacters.h"

#include <QApplication>
#include <QClipboard>
#include <QDragEnterEvent>
#include <QGuiApplication>
#include <QInputMethod>
#include <QMimeData>
#include <QPointer>
#include <QTextCursor>
#include <QTimer>

namespace pelmar {

FieldTextView::FieldTextView(QWidget* parent) : QTextEdit(parent)
{
    setAcceptRichText(false);
    setTabChangesFocus(false);
    setAcceptDrops(true);
    FieldAccessible::install();
    FieldTextEvents::install();
}

QString FieldTextView::plainRange(int from, int to) const
{
    return FieldChips::readField(*document(), from, to).text;
}

bool FieldTextView::insertPlain(const QMimeData& source)
{
    // Control characters don't reach the field by typing; a paste drops
    // them too rather than sending them to draw as boxes.
    const QString text = source.hasText() ? withoutControlCharacters(source.text()) : QString();
    if (text.isEmpty())
        return false;
    // Pasted text is always plain: it takes the typing format.
    textCursor().insertText(text, currentCharFormat());
    ensureCursorVisible();
    return true;
}

bool FieldTextView::pasteFromClipboard()
{
    const QMimeData* mime = QApplication::clipboard()->mimeData();
    if (!mime)
        return false;
    if (const std::optional<QList<IncomingFile>> files = PasteReader::readFiles(*mime); files && !files->isEmpty()) {
        if (onFiles)
            onFiles(*files);
        return true;
    }
    return insertPlain(*mime);
}

void FieldTextView::copySelection()
{
    const QTextCursor cursor = textCursor();
    if (cursor.hasSelection()) {
        const QString text = plainRange(cursor.selectionStart(), cursor.selectionEnd());
        QApplication::clipboard()->setText(text);
        return;
    }
    if (TranscriptSelection* selection = TranscriptSelection::current()) {
        if (const std::optional<QString> words = selection->copyText())
            QApplication::clipboard()->setText(*words);
    }
}

bool FieldTextView::handleKeyEquivalent(const QKeyEvent& event)
{
    if (!hasFocus() || composing())
        return false;
    const Qt::KeyboardModifiers held =
        event.modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    const int key = event.key();
    if (key == Qt::Key_V) {
        if (held != Qt::ControlModifier && held != (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier))
            return false;
        pasteFromClipboard();
        return true;
    }
    if (held != Qt::ControlModifier)
        return false;
    switch (key) {
    case Qt::Key_C:
        copySelection();
        return true;
    case Qt::Key_X: {
        QTextCursor cursor = textCursor();
        if (cursor.hasSelection()) {
            copySelection();
            cursor.insertText(QString());
            setTextCursor(cursor);
        }
        return true;
    }
    case Qt::Key_A:
        selectAll();
        return true;
    default:
        return false;
    }
}

bool FieldTextView::canInsertFromMimeData(const QMimeData* source) const
{
    return source && (source->hasUrls() || source->hasText() || source->hasImage());
}

QMimeData* FieldTextView::createMimeDataFromSelection() const
{
    // Plain text with chip tokens: no rich text, no attachments.
    auto* mime = new QMimeData;
    const QTextCursor cursor = textCursor();
    mime->setText(plainRange(cursor.selectionStart(), cursor.selectionEnd()));
    return mime;
}

void FieldTextView::insertFromMimeData(const QMimeData* source)
{
    if (!source)
        return;
    if (const std::optional<QList<IncomingFile>> files = PasteReader::readFiles(*source); files && !files->isEmpty()) {
        if (onFiles)
            onFiles(*files);
        return;
    }
    if (!insertPlain(*source))
        QApplication::beep();
}

void FieldTextView::dragEnterEvent(QDragEnterEvent* event)
{
    if (PasteReader::dragHasFiles(*event->mimeData())) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
        return;
    }
    QTextEdit::dragEnterEvent(event);
}

void FieldTextView::dragMoveEvent(QDragMoveEvent* event)
{
    if (PasteReader::dragHasFiles(*event->mimeData())) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
        return;
    }
    QTextEdit::dragMoveEvent(event);
}

void FieldTextView::dropEvent(QDropEvent* event)
{
    QList<IncomingFile> files;
    for (const QUrl& url : event->mimeData()->urls()) {
        if (url.isLocalFile())
            files.append(IncomingFile::fromUrl(url));
    }
    if (files.isEmpty()) {
        QTextEdit::dropEvent(event);
        return;
    }
    if (onFiles)
        onFiles(files);
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void FieldTextView::resizeEvent(QResizeEvent* event)
{
    QTextEdit::resizeEvent(event);
    const int w = viewport()->width();
    if (m_lastWidth < 0 || std::abs(w - m_lastWidth) * 2 > 1) {
        m_lastWidth = w;
        if (onResize)
            onResize();
    }
}

void FieldTextView::showEvent(QShowEvent* event)
{
    QTextEdit::showEvent(event);
    if (!wantsFocus)
        return;
    wantsFocus = false;
    QTimer::singleShot(0, this, [view = QPointer<FieldTextView>(this)] {
        if (view && view->isVisible())
            view->setFocus(Qt::OtherFocusReason);
    });
}

void FieldTextView::inputMethodEvent(QInputMethodEvent* event)
{
    m_preedit = event->preeditString();
    QTextEdit::inputMethodEvent(event);
}

void FieldTextView::commitPreedit()
{
    if (m_preedit.isEmpty())
        return;
    const QString text = m_preedit;
    QInputMethodEvent commit;
    commit.setCommitString(text);
    inputMethodEvent(&commit);
    QGuiApplication::inputMethod()->reset();
}

void FieldTextView::collectFields(QWidget* root, QList<FieldTextView*>& fields)
{
    if (!root)
        return;
    if (auto* field = qobject_cast<FieldTextView*>(root)) {
        if (!field->isReadOnly() && field->isVisible() && !field->visibleRegion().isEmpty())
            fields.append(field);
    }
    for (QObject* child : root->children()) {
        if (auto* widget = qobject_cast<QWidget*>(child); widget && !widget->isWindow())
            collectFields(widget, fields);
    }
}

FieldTextView* FieldTextView::onlyField(QWidget* window)
{
    QList<FieldTextView*> fields;
    collectFields(window, fields);
    return fields.size() == 1 ? fields.first() : nullptr;
}

} // namespace pelmar

#include "moc_FieldTextView.cpp"
