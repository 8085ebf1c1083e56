#include "app/viewers/private/MarkdownPage.h"

#include "app/render/DrawingSlots.h"
#include "app/render/MessageBlocks.h"
#include "app/render/TranscriptSelection.h"
#include "app/ui/MenuBlocks.h"
#include "core/agents/Markdown.h"
#include "core/common/L10n.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineF>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

namespace pelmar {

namespace {

// The page is one row of its selection.
const QString markdownPageRow = QStringLiteral("page");

} // namespace

// The page's content: the blocks painted in their column, with the
// selection's highlight; the pointer over it follows links, code blocks'
// copy buttons and diagrams, and a drag chooses text.
class MarkdownPageSheet final : public QWidget {
public:
    explicit MarkdownPageSheet(MarkdownPage* page) : QWidget(page), m_page(page) { setMouseTracking(true); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (!m_page->m_blocks)
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        const QPointF origin = m_page->column().topLeft();
        const std::optional<WordSpan> span = m_page->m_selection->span();
        if (!span) {
            m_page->m_blocks->paint(painter, origin);
            return;
        }
        MessageBlocks::PaintState state;
        state.span = WordSpan{span->start - origin, span->end - origin};
        state.chosen = &m_page->m_selection->chosen();
        state.row = markdownPageRow;
        state.origin = origin;
        m_page->m_blocks->paint(painter, origin, state);
    }

    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() != Qt::LeftButton) {
            QWidget::mousePressEvent(event);
            return;
        }
        m_press = event->position();
        m_dragging = false;
        event->accept();
    }

    void mouseMoveEvent(QMouseEvent* event) override
    {
        const QPointF at = event->position();
        if (m_press && (event->buttons() & Qt::LeftButton)) {
            if (m_dragging || QLineF(*m_press, at).length() >= m_page->m_look.pt(3)) {
                m_dragging = true;
                m_page->m_selection->drag(*m_press, at);
            }
            return;
        }
        if (!m_page->m_blocks)
            return;
        const QPointF inBlocks = at - m_page->column().topLeft();
        if (m_page->m_blocks->setPointer(inBlocks))
            update();
        switch (m_page->m_blocks->hitTest(inBlocks).kind) {
        case MessageBlocks::Hit::Kind::link:
        case MessageBlocks::Hit::Kind::copyCode:
        case MessageBlocks::Hit::Kind::diagram:
            setCursor(Qt::PointingHandCursor);
            break;
        case MessageBlocks::Hit::Kind::text:
        case MessageBlocks::Hit::Kind::mention:
            setCursor(Qt::IBeamCursor);
            break;
        case MessageBlocks::Hit::Kind::none:
            unsetCursor();
            break;
        }
    }

    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (event->button() != Qt::LeftButton || !m_press) {
            QWidget::mouseReleaseEvent(event);
            return;
        }
        const bool dragged = m_dragging;
        m_press.reset();
        m_dragging = false;
        if (dragged)
            return;
        // A click ends the selection and acts on what it hit.
        m_page->m_selection->clear();
        click(event->position());
    }

    void leaveEvent(QEvent*) override
    {
        if (m_page->m_blocks && m_page->m_blocks->setPointer(std::nullopt))
            update();
    }

    void contextMenuEvent(QContextMenuEvent* event) override
    {
        const std::optional<QString> text = m_page->selectedText();
        QMenu menu(this);
        QAction* copy = menu.addAction(L10n::string("Copy"));
        copy->setShortcut(QKeySequence::Copy);
        copy->setEnabled(text.has_value());
        if (Menus::exec(&menu, event->globalPos()) == copy)
            m_page->copySelection();
    }

private:
    void click(QPointF at)
    {
        if (!m_page->m_blocks)
            return;
        const QPointF inBlocks = at - m_page->column().topLeft();
        const MessageBlocks::Hit hit = m_page->m_blocks->hitTest(inBlocks);
        switch (hit.kind) {
        case MessageBlocks::Hit::Kind::link:
            if (hit.url && m_page->m_openLink)
                m_page->m_openLink(*hit.url);
            break;
        case MessageBlocks::Hit::Kind::copyCode:
            QGuiApplication::clipboard()->setText(hit.text);
            m_page->m_blocks->markCopied(inBlocks);
            update();
            break;
        case MessageBlocks::Hit::Kind::diagram:
            if (m_page->m_openDiagram)
                m_page->m_openDiagram(hit.text);
            break;
        case MessageBlocks::Hit::Kind::mention:
        case MessageBlocks::Hit::Kind::text:
        case MessageBlocks::Hit::Kind::none:
            break;
        }
    }

    MarkdownPage* m_page;
    std::optional<QPointF> m_press;
    bool m_dragging = false;
};

MarkdownPage::MarkdownPage(QString text, const Look& look, QWidget* parent)
    : QScrollArea(parent), m_text(std::move(text)), m_look(look)
{
    setObjectName(QStringLiteral("markdownPage"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(false);
    // It takes the keyboard on a click, for Ctrl+C.
    setFocusPolicy(Qt::ClickFocus);
    m_sheet = new MarkdownPageSheet(this);
    setWidget(m_sheet);
    viewport()->setAutoFillBackground(false);
    m_sheet->setAutoFillBackground(false);
    m_selection = new TranscriptSelection(this);
    connect(m_selection, &TranscriptSelection::changed, this, [this] {
        // The text marks its words only while it is being chosen.
        if (m_selection->active() != m_selecting) {
            m_selecting = m_selection->active();
            rebuild();
            return;
        }
        m_sheet->update();
    });
    m_drawings = new DrawingSlots(m_sheet, this);
    connect(m_drawings, &DrawingSlots::settled, this, [this] { relayout(); });
    connect(m_drawings, &DrawingSlots::drawn, m_sheet, qOverload<>(&QWidget::update));
    rebuild();
}

MarkdownPage::~MarkdownPage() = default;

void MarkdownPage::setText(const QString& text)
{
    if (text == m_text)
        return;
    m_text = text;
    m_selection->clear();
    rebuild();
}

void MarkdownPage::setLook(const Look& look)
{
    m_look = look;
    rebuild();
}

void MarkdownPage::rebuild()
{
    MessageLine line;
    line.size = 15;
    line.lineHeight = 24;
    line.colour = m_look.ink();
    line.look = m_look;
    line.marksNames = false;
    line.marksWords = m_selecting;
    MessageBlocks::Options options;
    options.spacing = 12;
    options.document = true;
    m_blocks = std::make_unique<MessageBlocks>(Markdown::parse(m_text), line, options);
    m_blocks->setDrawingMemory(&m_drawings->memory());
    m_selection->rows = {ChatRow(Bubble{.id = markdownPageRow, .text = m_text})};
    relayout();
}

QRect MarkdownPage::column() const
{
    const int available = viewport()->width();
    const int width = std::min(available, m_look.px(624));
    const int left = (available - width) / 2;
    return QRect(left + m_look.px(32), m_look.px(40), std::max(width - m_look.px(64), 1), 0);
}

void MarkdownPage::relayout()
{
    if (!m_blocks)
        return;
    const QRect at = column();
    const qreal height = m_blocks->measure(at.width());
    m_sheet->resize(viewport()->width(), qCeil(height) + m_look.px(40) + m_look.px(56));
    m_selection->setFrame(markdownPageRow, QRectF(at.left(), at.top(), at.width(), height));
    placeDrawings();
    m_sheet->update();
}

// The drawings in view get their web views (the sheet scrolls them along).
void MarkdownPage::placeDrawings()
{
    if (!m_blocks)
        return;
    const QPointF origin = column().topLeft();
    const QRectF shown(0, verticalScrollBar()->value(), viewport()->width(), viewport()->height());
    QList<DrawingSlots::Hole> holes;
    for (const DrawingHole& hole : m_blocks->drawings()) {
        const QRectF rect = hole.rect.translated(origin);
        if (rect.intersects(shown))
            holes.append({markdownPageRow, hole.drawing, rect});
    }
    m_drawings->place(std::move(holes), m_look.scale, m_look.dark);
}

std::optional<QString> MarkdownPage::selectedText() const
{
    return m_selection->copyText();
}

bool MarkdownPage::copySelection() const
{
    const std::optional<QString> text = selectedText();
    if (!text)
        return false;
    QGuiApplication::clipboard()->setText(*text);
    return true;
}

void MarkdownPage::keyPressEvent(QKeyEvent* event)
{
    if (event->matches(QKeySequence::Copy) && copySelection()) {
        event->accept();
        return;
    }
    QScrollArea::keyPressEvent(event);
}

void MarkdownPage::scrollContentsBy(int dx, int dy)
{
    QScrollArea::scrollContentsBy(dx, dy);
    placeDrawings();
}

void MarkdownPage::resizeEvent(QResizeEvent* event)
{
    QScrollArea::resizeEvent(event);
    relayout();
}

} // namespace pelmar

#include "private/moc_MarkdownPage.cpp"
