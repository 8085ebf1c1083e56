#include "app/kit/PaneTextArea.h"

#include "app/render/RowText.h"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTimer>

#include <cmath>

namespace pelmar {

PaneTextArea::PaneTextArea(QWidget* parent) : QTextEdit(parent)
{
    setAcceptRichText(false);
    // Plain text, never given tabs: Tab and Shift+Tab move the keyboard on
    // through the view, as they do from every other field of a form.
    setTabChangesFocus(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    document()->setDocumentMargin(0);
    QPalette colours = palette();
    colours.setColor(QPalette::Base, Qt::transparent);
    setPalette(colours);
    connect(this, &QTextEdit::textChanged, this, [this] {
        if (m_setting)
            return;
        Q_EMIT textEdited(toPlainText());
        measureSoon();
    });
}

void PaneTextArea::setMetrics(const QFont& font, qreal lineHeight, QSizeF inset)
{
    if (font == this->font() && lineHeight == m_lineHeight && inset == m_inset && m_metricsSet)
        return;
    m_metricsSet = true;
    m_lineHeight = lineHeight;
    m_inset = inset;
    setFont(font);
    document()->setDefaultFont(font);
    setViewportMargins(int(std::round(inset.width())), int(std::round(inset.height())),
                       int(std::round(inset.width())), int(std::round(inset.height())));
    applyLineHeight();
    measureSoon();
}

void PaneTextArea::setInk(const QColor& ink)
{
    QPalette colours = palette();
    if (colours.color(QPalette::Text) == ink)
        return;
    colours.setColor(QPalette::Text, ink);
    setPalette(colours);
}

void PaneTextArea::setEditable(bool editable)
{
    setReadOnly(!editable);
    setTextInteractionFlags(editable ? Qt::TextEditorInteraction
                                     : Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
}

void PaneTextArea::setText(const QString& text)
{
    if (text == toPlainText())
        return;
    m_setting = true;
    setPlainText(text);
    applyLineHeight();
    moveCursor(QTextCursor::End);
    m_setting = false;
    measureSoon();
}

// Every block gets the fixed line height; new blocks inherit it from the
// block they split from.
void PaneTextArea::applyLineHeight()
{
    const bool undo = document()->isUndoRedoEnabled();
    document()->setUndoRedoEnabled(false);
    QTextCursor cursor(document());
    cursor.select(QTextCursor::Document);
    QTextBlockFormat format;
    format.setLineHeight(m_lineHeight, QTextBlockFormat::FixedHeight);
    const bool setting = m_setting;
    m_setting = true;
    cursor.mergeBlockFormat(format);
    m_setting = setting;
    document()->setUndoRedoEnabled(undo);
}

qreal PaneTextArea::textHeight(qreal width) const
{
    const qreal inner = std::max<qreal>(1, width - 2 * m_inset.width());
    // Paragraph ends break lines like the editor's blocks do.
    QString text = toPlainText();
    text.replace(u'\n', QChar::LineSeparator);
    const RowText laid(text, {font(), m_lineHeight, Qt::AlignLeft, false}, inner);
    return std::max(m_lineHeight, std::ceil(laid.height()));
}

void PaneTextArea::measureSoon()
{
    if (m_measureDue)
        return;
    m_measureDue = true;
    QTimer::singleShot(0, this, [this] {
        m_measureDue = false;
        // Until a layout (or the owner) has given the editor its size, its
        // width is the one every new widget starts with: measured there, the
        // box it sizes would grow for a frame and shrink back. The size
        // given, or the showing, measures.
        if (!testAttribute(Qt::WA_Resized)) {
            m_measureWaits = true;
            return;
        }
        m_measureWaits = false;
        const qreal height = textHeight(width());
        if (std::abs(height - m_reported) > 0.5) {
            m_reported = height;
            Q_EMIT heightChanged(height);
        }
    });
}

void PaneTextArea::keyPressEvent(QKeyEvent* event)
{
    // An input method composing keeps its keys.
    if (m_composing) {
        QTextEdit::keyPressEvent(event);
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        Q_EMIT cancelled();
        clearFocus();
        event->accept();
        return;
    }
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && m_commandReturn && (event->modifiers() & Qt::ControlModifier)) {
        Q_EMIT commandReturn();
        event->accept();
        return;
    }
    QTextEdit::keyPressEvent(event);
}

void PaneTextArea::inputMethodEvent(QInputMethodEvent* event)
{
    m_composing = !event->preeditString().isEmpty();
    QTextEdit::inputMethodEvent(event);
}

void PaneTextArea::focusInEvent(QFocusEvent* event)
{
    QTextEdit::focusInEvent(event);
    Q_EMIT focusChangedTo(true);
}

void PaneTextArea::focusOutEvent(QFocusEvent* event)
{
    QTextEdit::focusOutEvent(event);
    Q_EMIT focusChangedTo(false);
}

void PaneTextArea::resizeEvent(QResizeEvent* event)
{
    QTextEdit::resizeEvent(event);
    if (std::abs(width() - m_laidWidth) > 0.5 || m_measureWaits) {
        m_laidWidth = width();
        measureSoon();
    }
}

void PaneTextArea::showEvent(QShowEvent* event)
{
    QTextEdit::showEvent(event);
    if (m_focusOnAppear && !m_shown) {
        setFocus();
        moveCursor(QTextCursor::End);
    }
    m_shown = true;
    if (m_measureWaits)
        measureSoon();
}

} // namespace pelmar

#include "moc_PaneTextArea.cpp"
