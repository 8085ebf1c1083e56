#include "app/viewers/private/DocumentPage.h"

#include <QElapsedTimer>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>
#include <QTimer>

namespace pelmar {

namespace {

// A paragraph is laid out whole, and a cell with its table: longer texts
// go in as several paragraphs, and a cell shows the start of its text.
constexpr qsizetype documentPageParagraphPiece = 4000;
constexpr qsizetype documentPageCellText = 4000;

// Where a long paragraph may be split: at the last white space before the
// piece's end, else at the end itself (never inside a surrogate pair).
qsizetype documentPageSplit(const QString& text, qsizetype from)
{
    qsizetype end = from + documentPageParagraphPiece;
    if (end >= text.size())
        return text.size();
    for (qsizetype at = end; at > from + documentPageParagraphPiece / 2; --at) {
        if (text.at(at).isSpace())
            return at + 1;
    }
    if (text.at(end - 1).isHighSurrogate())
        --end;
    return end;
}

QString documentPageCell(const QString& text)
{
    if (text.size() <= documentPageCellText)
        return text;
    qsizetype end = documentPageCellText;
    if (text.at(end - 1).isHighSurrogate())
        --end;
    return text.left(end) + QChar(0x2026);
}

} // namespace

// Where a build stands: the next block, and within a table the next row
// or within a long paragraph the next character.
struct DocumentPage::Build {
    QTextCursor cursor;
    QTextBlockFormat body;
    QTextCharFormat text;
    qsizetype block = 0;
    qsizetype row = 0;
    qsizetype offset = 0;
    bool first = true;
    QTextList* list = nullptr;
    int listLevel = -1;
    bool listOrdered = false;
};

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
    m_steps = new QTimer(this);
    m_steps->setInterval(0);
    connect(m_steps, &QTimer::timeout, this, &DocumentPage::step);
    rebuild();
}

DocumentPage::~DocumentPage() = default;

bool DocumentPage::built() const
{
    return !m_build;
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
    placeColumn();

    m_build = std::make_unique<Build>();
    m_build->cursor = QTextCursor(page);
    m_build->body.setLineHeight(m_look.pt(24), QTextBlockFormat::FixedHeight);
    m_build->body.setBottomMargin(m_look.pt(12));
    m_build->text.setFont(prose);
    m_build->text.setForeground(m_look.ink());
    // The first step at once: a short document is whole before it shows. A
    // longer one keeps its scroll bar from the start: one that came later
    // would lay out anew all that was built.
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    step();
    if (m_build) {
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        m_steps->start();
    }
}

void DocumentPage::step()
{
    if (!m_build)
        return;
    Build& b = *m_build;
    QTextCursor& cursor = b.cursor;
    QElapsedTimer spent;
    spent.start();
    const QList<WordDocument::Block>& blocks = m_document.blocks;
    // Each piece is one edit, laid out when it ends, and the time that takes
    // counts: a step ends once it has spent its share.
    while (b.block < blocks.size() && spent.elapsed() < stepMilliseconds) {
        cursor.beginEditBlock();
        piece();
        cursor.endEditBlock();
    }
    if (b.block >= blocks.size()) {
        m_steps->stop();
        m_build.reset();
        Q_EMIT finished();
    }
}

// Puts the next piece on the page: a block, a long paragraph's next part,
// or a large table's next rows.
void DocumentPage::piece()
{
    Build& b = *m_build;
    QTextCursor& cursor = b.cursor;
    const QList<WordDocument::Block>& blocks = m_document.blocks;
    const WordDocument::Block& block = blocks.at(b.block);
    // Each block goes in as plain text: nothing in a document is read
    // as markup.
    if (block.kind == WordDocument::Block::Kind::table) {
        b.list = nullptr;
        const int rows = int(block.rows.size());
        int columns = 0;
        for (const QStringList& row : block.rows)
            columns = std::max(columns, int(row.size()));
        if (rows == 0 || columns == 0) {
            ++b.block;
            return;
        }
        // A large table goes in as pieces of rows, one after another,
        // their columns shared out alike so that they line up.
        const bool pieces = qint64(rows) * columns > tableCellsPerPiece;
        const int take = pieces ? std::clamp(int(tableCellsPerPiece / columns), 1, rows - int(b.row)) : rows;
        const bool opening = b.row == 0;
        const bool closing = b.row + take >= rows;
        if (opening && !b.first)
            cursor.insertBlock(b.body, b.text);
        if (!opening) {
            // The block between two pieces takes no room.
            QTextBlockFormat between;
            between.setLineHeight(0, QTextBlockFormat::FixedHeight);
            cursor.setBlockFormat(between);
        }
        QTextTableFormat format;
        format.setBorder(0.5);
        format.setBorderBrush(m_look.ink(0.2));
        format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
        format.setCellPadding(m_look.pt(5));
        format.setCellSpacing(0);
        format.setTopMargin(opening && !b.first ? m_look.pt(8) : 0);
        format.setBottomMargin(closing ? m_look.pt(12) : 0);
        if (pieces)
            format.setColumnWidthConstraints(
                QList<QTextLength>(columns, QTextLength(QTextLength::PercentageLength, 100.0 / columns)));
        QTextTable* table = cursor.insertTable(take, columns, format);
        for (int r = 0; r < take; ++r) {
            const QStringList& cells = block.rows.at(b.row + r);
            for (int c = 0; c < cells.size(); ++c) {
                QTextCursor cell = table->cellAt(r, c).firstCursorPosition();
                QTextCharFormat cellText = b.text;
                if (b.row + r == 0)
                    cellText.setFontWeight(QFont::DemiBold);
                cell.insertText(documentPageCell(cells.at(c)), cellText);
            }
        }
        cursor = table->lastCursorPosition();
        cursor.movePosition(QTextCursor::NextBlock);
        b.first = false;
        b.row += take;
        if (closing) {
            b.row = 0;
            ++b.block;
        }
        return;
    }
    QTextBlockFormat format = b.body;
    QTextCharFormat chars = b.text;
    // A list's items sit closer together than paragraphs.
    if (block.kind == WordDocument::Block::Kind::listItem)
        format.setBottomMargin(m_look.pt(4));
    if (block.kind == WordDocument::Block::Kind::heading) {
        const qreal size = block.level <= 1 ? 24 : block.level == 2 ? 20 : block.level == 3 ? 17 : 15;
        chars.setFont(m_look.font(size, QFont::DemiBold));
        format.setLineHeight(m_look.pt(size * 1.4), QTextBlockFormat::FixedHeight);
        format.setTopMargin(b.first ? 0 : m_look.pt(8));
        format.setHeadingLevel(block.level);
    }
    // A long paragraph's later pieces continue it with no space between.
    const qsizetype end = documentPageSplit(block.text, b.offset);
    if (end < block.text.size())
        format.setBottomMargin(0);
    if (b.offset > 0)
        format.setTopMargin(0);
    if (b.first) {
        cursor.setBlockFormat(format);
        cursor.setBlockCharFormat(chars);
    } else {
        cursor.insertBlock(format, chars);
    }
    b.first = false;
    if (block.kind == WordDocument::Block::Kind::listItem && b.offset == 0) {
        if (!b.list || b.listLevel != block.level || b.listOrdered != block.ordered) {
            QTextListFormat listFormat;
            listFormat.setStyle(block.ordered ? QTextListFormat::ListDecimal : QTextListFormat::ListDisc);
            listFormat.setIndent(block.level + 1);
            b.list = cursor.createList(listFormat);
            b.listLevel = block.level;
            b.listOrdered = block.ordered;
        } else {
            b.list->add(cursor.block());
        }
    } else if (block.kind != WordDocument::Block::Kind::listItem) {
        b.list = nullptr;
    }
    cursor.insertText(block.text.mid(b.offset, end - b.offset), chars);
    if (end < block.text.size()) {
        b.offset = end;
    } else {
        b.offset = 0;
        ++b.block;
    }
}

void DocumentPage::placeColumn()
{
    // The Markdown page's column: at most 624 pt, centred, with its padding.
    // The text keeps one width (so a resize does not lay the page out
    // anew) unless the page grows narrower than the column.
    const int available = width();
    const int column = std::min(available, m_look.px(624));
    const int pad = m_look.px(32);
    const int text = std::max(column - 2 * pad, m_look.px(120));
    const int left = std::max((available - column) / 2 + pad, 0);
    setViewportMargins(left, 0, 0, 0);
    if (lineWrapMode() != QTextEdit::FixedPixelWidth || lineWrapColumnOrWidth() != text) {
        setLineWrapMode(QTextEdit::FixedPixelWidth);
        setLineWrapColumnOrWidth(text);
    }
    QTextFrameFormat root = document()->rootFrame()->frameFormat();
    if (root.topMargin() != m_look.pt(40) || root.bottomMargin() != m_look.pt(56)) {
        root.setTopMargin(m_look.pt(40));
        root.setBottomMargin(m_look.pt(56));
        document()->rootFrame()->setFrameFormat(root);
    }
}

void DocumentPage::resizeEvent(QResizeEvent* event)
{
    QTextEdit::resizeEvent(event);
    placeColumn();
}

} // namespace pelmar

#include "private/moc_DocumentPage.cpp"
