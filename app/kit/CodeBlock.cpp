#include "app/kit/CodeBlock.h"

#include "app/render/MessageBlocks.h"
#include "core/agents/MarkdownBlock.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <cmath>

namespace pelmar {

namespace {

const QString codeBlockRow = QStringLiteral("code");

} // namespace

CodeBlock::CodeBlock(QWidget* parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(tr("Code"));
    set(QString(), m_look);
}

CodeBlock::~CodeBlock() = default;

void CodeBlock::set(const QString& text, const Look& look)
{
    if (m_blocks && text == m_text && look == m_look)
        return;
    m_text = text;
    m_look = look;
    MessageLine line;
    line.look = look;
    line.colour = look.ink();
    line.marksNames = false;
    // Code lines always carry their words, so a drag can choose them.
    line.marksWords = true;
    m_blocks = std::make_unique<MessageBlocks>(QList<MarkdownBlock>{MarkdownBlock::code(std::nullopt, text)}, line);
    m_anchor.reset();
    m_span.reset();
    setAccessibleDescription(text);
    if (m_pointer)
        m_blocks->setPointer(m_pointer);
    updateGeometry();
    update();
}

std::optional<QString> CodeBlock::chosenText() const
{
    if (!m_span)
        return std::nullopt;
    return m_chosen.text(codeBlockRow);
}

std::optional<QRectF> CodeBlock::copyButton() const
{
    if (!m_pointer)
        return std::nullopt;
    // The button sits 4 pt in from the top and trailing edges, 24 pt square.
    const qreal side = m_look.pt(24);
    const QRectF button(width() - m_look.pt(4) - side, m_look.pt(4), side, side);
    if (m_blocks->hitTest(button.center()).kind != MessageBlocks::Hit::Kind::copyCode)
        return std::nullopt;
    return button;
}

int CodeBlock::heightForWidth(int width) const
{
    return int(std::ceil(m_blocks->measure(std::max(1, width))));
}

QSize CodeBlock::sizeHint() const
{
    const int width = std::max(this->width(), m_look.px(200));
    return {m_look.px(200), heightForWidth(width)};
}

QSize CodeBlock::minimumSizeHint() const
{
    return {m_look.px(60), heightForWidth(std::max(width(), m_look.px(60)))};
}

void CodeBlock::paintEvent(QPaintEvent*)
{
    m_blocks->measure(width());
    m_chosen.removeAll();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    MessageBlocks::PaintState state;
    state.span = m_span;
    state.chosen = &m_chosen;
    state.row = codeBlockRow;
    m_blocks->paint(painter, QPointF(0, 0), state);
}

void CodeBlock::point(std::optional<QPointF> at)
{
    m_pointer = at;
    if (m_blocks->setPointer(at))
        update();
    const MessageBlocks::Hit hit = at ? m_blocks->hitTest(*at) : MessageBlocks::Hit{};
    setCursor(hit.kind == MessageBlocks::Hit::Kind::copyCode ? Qt::PointingHandCursor : Qt::IBeamCursor);
}

void CodeBlock::mouseMoveEvent(QMouseEvent* event)
{
    point(event->position());
    if (m_anchor && (event->buttons() & Qt::LeftButton)) {
        m_span = WordSpan{*m_anchor, event->position()};
        update();
    }
}

void CodeBlock::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    point(event->position());
    const MessageBlocks::Hit hit = m_blocks->hitTest(event->position());
    if (hit.kind == MessageBlocks::Hit::Kind::copyCode) {
        QApplication::clipboard()->setText(hit.text);
        m_blocks->markCopied(event->position());
        update();
        event->accept();
        return;
    }
    // A press starts a new choice; a click alone chooses nothing.
    m_anchor = event->position();
    m_span.reset();
    update();
    event->accept();
}

void CodeBlock::leaveEvent(QEvent* event)
{
    point(std::nullopt);
    QWidget::leaveEvent(event);
}

void CodeBlock::wheelEvent(QWheelEvent* event)
{
    const QPoint delta = event->pixelDelta().isNull() ? event->angleDelta() / 8 : event->pixelDelta();
    // Sideways turns scroll a long line; the rest is the list's.
    if (delta.x() != 0 && std::abs(delta.x()) >= std::abs(delta.y())
        && m_blocks->scrollSideways(event->position(), -delta.x())) {
        update();
        event->accept();
        return;
    }
    event->ignore();
}

void CodeBlock::keyPressEvent(QKeyEvent* event)
{
    if (event->matches(QKeySequence::Copy)) {
        QApplication::clipboard()->setText(chosenText().value_or(m_text));
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace pelmar

#include "moc_CodeBlock.cpp"
