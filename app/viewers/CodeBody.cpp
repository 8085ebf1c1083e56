#include "app/viewers/private/CodeBody.h"

#include "core/viewers/FilePreview.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPlainTextDocumentLayout>
#include <QSyntaxHighlighter>
#include <QTextBlock>
#include <QTextLayout>

#include <cmath>

namespace pelmar {

namespace {

// Lays every line out on a fixed pitch, whatever the font's own line
// height.
class CodeBodyLayout final : public QPlainTextDocumentLayout {
public:
    using QPlainTextDocumentLayout::QPlainTextDocumentLayout;

    qreal pitch = 20;
    qreal base = 0;

    QRectF blockBoundingRect(const QTextBlock& block) const override
    {
        QRectF rect = QPlainTextDocumentLayout::blockBoundingRect(block);
        QTextLayout* layout = block.layout();
        if (!layout)
            return rect;
        const qreal top = base;
        const int lines = std::max(1, layout->lineCount());
        for (int i = 0; i < layout->lineCount(); ++i) {
            QTextLine line = layout->lineAt(i);
            const qreal y = top + i * pitch;
            if (line.y() != y)
                line.setPosition(QPointF(line.x(), y));
        }
        // The text edit itself keeps the document margin above the first
        // line and below the last.
        rect.setHeight(lines * pitch);
        return rect;
    }
};

} // namespace

// Puts the coloured runs on the blocks they cover.
class CodeBodyColours final : public QSyntaxHighlighter {
public:
    CodeBodyColours(CodeBody* body) : QSyntaxHighlighter(body->document()), m_body(body) {}

protected:
    void highlightBlock(const QString& text) override
    {
        const std::optional<CodeColours::Runs>& runs = m_body->m_runs;
        if (!runs || runs->isEmpty())
            return;
        const qsizetype begin = currentBlock().position();
        const qsizetype end = begin + text.size();
        // The first run that ends after the block's start.
        auto it = std::lower_bound(runs->cbegin(), runs->cend(), begin, [](const CodeColours::Run& run, qsizetype at) {
            return run.start + run.length <= at;
        });
        const Look& look = m_body->m_look;
        const qsizetype textLength = m_body->m_text.size();
        for (; it != runs->cend() && it->start < end; ++it) {
            // Runs past the text's end stop the colouring there.
            if (it->start + it->length > textLength)
                break;
            QTextCharFormat format;
            if (it->colour)
                format.setForeground(CodeColours::colour(*it->colour, look));
            if (it->italic)
                format.setFontItalic(true);
            if (it->bold) {
                format.setFontItalic(false);
                format.setFontWeight(QFont::DemiBold);
            }
            if (it->mark)
                format.setBackground(CodeColours::markBackground(*it->mark));
            const qsizetype from = std::max(it->start, begin);
            const qsizetype to = std::min(it->start + it->length, end);
            if (to > from)
                setFormat(int(from - begin), int(to - from), format);
        }
    }

private:
    CodeBody* m_body;
};

CodeBody::CodeBody(QString text, QString name, const Look& look, QWidget* parent)
    : QPlainTextEdit(parent), m_text(std::move(text)), m_name(std::move(name)), m_look(look)
{
    setObjectName(QStringLiteral("codeBody"));
    auto* layout = new CodeBodyLayout(document());
    document()->setDocumentLayout(layout);
    setReadOnly(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setFrameShape(QFrame::NoFrame);
    setUndoRedoEnabled(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    m_numbers = new LineNumbers(this);
    m_highlighter = new CodeBodyColours(this);
    setPlainText(m_text);
    showText(true);
}

CodeBody::~CodeBody() = default;

QFont CodeBody::font(const Look& look)
{
    return look.monoFont(12.5);
}

int CodeBody::lineCount(QStringView text)
{
    int lines = 1;
    for (qsizetype i = 0; i < text.size(); ++i)
        if (text[i] == u'\n')
            ++lines;
    return lines;
}

qreal CodeBody::ruleThickness(int lines)
{
    const int digits = int(QString::number(std::max(lines, 1)).size());
    return std::max(digits * 7.6 + 28, 37.0);
}

void CodeBody::setContent(const QString& text, const QString& name, const Look& look)
{
    const bool sameText = text == m_text;
    if (sameText && look.dark == m_look.dark && look.scale == m_look.scale && name == m_name)
        return;
    m_name = name;
    m_look = look;
    if (!sameText) {
        m_text = text;
        setPlainText(m_text);
    }
    showText(true);
}

void CodeBody::setLook(const Look& look)
{
    setContent(m_text, m_name, look);
}

void CodeBody::showText(bool colour)
{
    ++m_generation;
    m_lines = lineCount(m_text);
    const QFont code = font(m_look);
    setFont(code);
    document()->setDefaultFont(code);
    auto* layout = static_cast<CodeBodyLayout*>(document()->documentLayout());
    const qreal pitch = m_look.pt(lineHeight);
    const QFontMetricsF metrics(code);
    layout->pitch = pitch;
    layout->base = std::max(0.0, (pitch - metrics.height()) * 0.75);
    document()->setDocumentMargin(m_look.pt(16));
    QPalette palette = this->palette();
    palette.setColor(QPalette::Text, m_look.ink());
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Window, Qt::transparent);
    setPalette(palette);
    // Drop any earlier colours: the text shows in the ink until new runs
    // come.
    if (m_runs) {
        m_runs.reset();
        m_highlighter->rehighlight();
    }
    document()->markContentsDirty(0, document()->characterCount());
    placeNumbers();
    m_numbers->update();
    if (!colour)
        return;
    const std::optional<QString> language = FilePreview::language(m_name);
    if (!language)
        return;
    const quint64 generation = m_generation;
    CodeColours::shared().highlight(m_text, *language, this, [this, generation](std::optional<CodeColours::Runs> runs) {
        if (!runs || generation != m_generation)
            return;
        m_runs = std::move(runs);
        m_highlighter->rehighlight();
    });
}

void CodeBody::placeNumbers()
{
    const int width = qCeil(m_look.pt(ruleThickness(m_lines)));
    setViewportMargins(width, 0, 0, 0);
    const QRect area = contentsRect();
    m_numbers->setGeometry(area.left(), area.top(), width, area.height());
}

void CodeBody::resizeEvent(QResizeEvent* event)
{
    QPlainTextEdit::resizeEvent(event);
    placeNumbers();
}

void CodeBody::keyPressEvent(QKeyEvent* event)
{
    // A read-only body leaves Escape to its viewer.
    if (event->key() == Qt::Key_Escape) {
        event->ignore();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

LineNumbers::LineNumbers(CodeBody* body) : QWidget(body), m_body(body)
{
    setObjectName(QStringLiteral("lineNumbers"));
    connect(body, &QPlainTextEdit::updateRequest, this, [this](const QRect& rect, int dy) {
        if (dy)
            scroll(0, dy);
        else
            update(0, rect.y(), width(), rect.height());
    });
}

qreal LineNumbers::thickness() const
{
    return CodeBody::ruleThickness(m_body->lines());
}

void LineNumbers::paintEvent(QPaintEvent* event)
{
    const Look& look = m_body->m_look;
    QPainter painter(this);
    painter.fillRect(event->rect(), look.ground());
    painter.setFont(CodeBody::font(look));
    painter.setPen(look.ink(0.3));
    m_painted.clear();
    const QFontMetricsF metrics(painter.font());
    const qreal right = width() - look.pt(12);
    const int lines = m_body->lines();
    QTextBlock block = m_body->firstVisibleBlock();
    qreal top = m_body->blockBoundingGeometry(block).translated(m_body->contentOffset()).top();
    const auto* layout = static_cast<const CodeBodyLayout*>(m_body->document()->documentLayout());
    while (block.isValid() && top <= event->rect().bottom()) {
        const qreal height = m_body->blockBoundingRect(block).height();
        const int number = block.blockNumber();
        if (number >= lines)
            break;
        if (top + height >= event->rect().top()) {
            const qreal lineTop = top + layout->base;
            const QString label = QString::number(number + 1);
            painter.drawText(QPointF(right - metrics.horizontalAdvance(label), lineTop + metrics.ascent()), label);
            m_painted.append(number + 1);
        }
        top += height;
        block = block.next();
    }
}

} // namespace pelmar

#include "private/moc_CodeBody.cpp"
