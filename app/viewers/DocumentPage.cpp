#include "app/viewers/DocumentPage.h"

#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>

namespace pelmar {

DocumentPage::DocumentPage(WordDocument document, const Look& look, QWidget* parent)
    : QTextEdit(parent), m_document(std::move(document)), m_look(look)
{
    setObjectName(QStringLiteral("documentPage"));
    setReadOnly(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setUndoRedoEnabled(false);
    viewport()->setAutoFillBackground(false);
    setAccessibleName(tr("Document"));
    rebuild();
}

void DocumentPage::setLook(const Look& look)
{
    m_look = look;
    rebuild();
}

void DocumentPage::rebuild()
{
    QPalette palette = this->palette();
    palette.setColor(QPalette::Text, m_look.ink());
    palette.setColor(QPalette::Base, Qt::transparent);
    setPalette(palette);

    QTextDocument* page = document();
    page->clear();
    page->setDocumentMargin(0);
    const QFont prose = m_look.font(15);
    page->setDefaultFont(prose);

    QTextBlockFormat body;
    body.setLineHeight(m_look.pt(24), QTextBlockFormat::FixedHeight);
    body.setBottomMargin(m_look.pt(12));
    QTextCharFormat text;
    text.setFont(prose);
    text.setForeground(m_look.ink());

    QTextCursor cursor(page);
    bool first = true;
    QTextList* list = nullptr;
    int listLevel = -1;
    bool listOrdered = false;
    // Each block goes in as plain text: nothing in a document is read as
    // markup.
    for (const WordDocument::Block& block : m_document.blocks) {
        if (block.kind == WordDocument::Block::Kind::table) {
            list = nullptr;
            const int rows = int(block.rows.size());
            int columns = 0;
            for (const QStringList& row : block.rows)
                columns = std::max(columns, int(row.size()));
            if (rows == 0 || columns == 0)
                continue;
            if (!first)
                cursor.insertBlock(body, text);
            QTextTableFormat format;
            format.setBorder(0.5);
            format.setBorderBrush(m_look.ink(0.2));
            format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
            format.setCellPadding(m_look.pt(5));
            format.setCellSpacing(0);
            format.setTopMargin(first ? 0 : m_look.pt(8));
            format.setBottomMargin(m_look.pt(12));
            QTextTable* table = cursor.insertTable(rows, columns, format);
            for (int r = 0; r < rows; ++r)
                for (int c = 0; c < block.rows[r].size(); ++c) {
                    QTextCursor cell = table->cellAt(r, c).firstCursorPosition();
                    QTextCharFormat cellText = text;
                    if (r == 0)
                        cellText.setFontWeight(QFont::DemiBold);
                    cell.insertText(block.rows[r][c], cellText);
                }
            cursor = table->lastCursorPosition();
            cursor.movePosition(QTextCursor::NextBlock);
            first = false;
            continue;
        }
        QTextBlockFormat format = body;
        QTextCharFormat chars = text;
        // A list's items sit closer together than paragraphs.
        if (block.kind == WordDocument::Block::Kind::listItem)
            format.setBottomMargin(m_look.pt(4));
        if (block.kind == WordDocument::Block::Kind::heading) {
            const qreal size = block.level <= 1 ? 24 : block.level == 2 ? 20 : block.level == 3 ? 17 : 15;
            chars.setFont(m_look.font(size, QFont::DemiBold));
            format.setLineHeight(m_look.pt(size * 1.4), QTextBlockFormat::FixedHeight);
            format.setTopMargin(first ? 0 : m_look.pt(8));
            format.setHeadingLevel(block.level);
        }
        if (first) {
            cursor.setBlockFormat(format);
            cursor.setBlockCharFormat(chars);
        } else {
            cursor.insertBlock(format, chars);
        }
        first = false;
        if (block.kind == WordDocument::Block::Kind::listItem) {
            if (!list || listLevel != block.level || listOrdered != block.ordered) {
                QTextListFormat listFormat;
                listFormat.setStyle(block.ordered ? QTextListFormat::ListDecimal : QTextListFormat::ListDisc);
                listFormat.setIndent(block.level + 1);
                list = cursor.createList(listFormat);
                listLevel = block.level;
                listOrdered = block.ordered;
            } else {
                list->add(cursor.block());
            }
        } else {
            list = nullptr;
        }
        cursor.insertText(block.text, chars);
    }
    placeColumn();
}

void DocumentPage::placeColumn()
{
    // The Markdown page's column: at most 624 pt, centred, with its padding.
    const int available = width();
    const int column = std::min(available, m_look.px(624));
    const int side = std::max((available - column) / 2 + m_look.px(32), 0);
    setViewportMargins(0, 0, 0, 0);
    QTextFrameFormat root = document()->rootFrame()->frameFormat();
    root.setLeftMargin(side);
    root.setRightMargin(side);
    root.setTopMargin(m_look.pt(40));
    root.setBottomMargin(m_look.pt(56));
    document()->rootFrame()->setFrameFormat(root);
}

void DocumentPage::resizeEvent(QResizeEvent* event)
{
    QTextEdit::resizeEvent(event);
    placeColumn();
}

} // namespace pelmar
