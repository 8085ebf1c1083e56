#include "app/viewers/MarkdownPage.h"

#include "app/render/MessageBlocks.h"
#include "core/agents/Markdown.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

namespace pelmar {

// The page's content: the blocks painted in their column; links open
// through the handler the page was given.
class MarkdownPageSheet final : public QWidget {
public:
    explicit MarkdownPageSheet(MarkdownPage* page) : QWidget(page), m_page(page) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (!m_page->m_blocks)
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        m_page->m_blocks->paint(painter, m_page->column().topLeft());
    }

private:
    MarkdownPage* m_page;
};

MarkdownPage::MarkdownPage(QString text, const Look& look, QWidget* parent)
    : QScrollArea(parent), m_text(std::move(text)), m_look(look)
{
    setObjectName(QStringLiteral("markdownPage"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(false);
    m_sheet = new MarkdownPageSheet(this);
    setWidget(m_sheet);
    viewport()->setAutoFillBackground(false);
    m_sheet->setAutoFillBackground(false);
    rebuild();
}

MarkdownPage::~MarkdownPage() = default;

void MarkdownPage::setText(const QString& text)
{
    if (text == m_text)
        return;
    m_text = text;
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
    MessageBlocks::Options options;
    options.spacing = 12;
    options.document = true;
    m_blocks = std::make_unique<MessageBlocks>(Markdown::parse(m_text), line, options);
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
    m_sheet->update();
}

void MarkdownPage::resizeEvent(QResizeEvent* event)
{
    QScrollArea::resizeEvent(event);
    relayout();
}

} // namespace pelmar
