#include "app/viewers/private/TableBody.h"

#include "app/ui/Controls.h"
#include "app/viewers/private/ViewerState.h"
#include "core/common/L10n.h"

#include <QAbstractTableModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <cmath>

namespace pelmar {

namespace {

QFont tableBodyFont(const Look& look, bool header)
{
    return look.font(12.5, header ? QFont::Medium : QFont::Normal);
}

// How much of a cell's text is ever measured or drawn. No column is wider
// than 360 pt, and a character that draws anything at the table's size is
// far wider than 360/1024 pt, so the rest of a long cell lies past the
// ellipsis; laying out a cell of megabytes to elide it would hold the window
// in proportion to its size.
constexpr qsizetype tableBodyShownLength = 1024;

QString tableBodyShown(const QString& text)
{
    if (text.size() <= tableBodyShownLength)
        return text;
    qsizetype cut = tableBodyShownLength;
    if (text[cut - 1].isHighSurrogate())
        --cut;
    return text.left(cut);
}

// The data rows of a sheet (its first record is the header).
class TableBodyModel final : public QAbstractTableModel {
public:
    TableBodyModel(const FilePreview::Sheet& sheet, int columns, QObject* parent)
        : QAbstractTableModel(parent), m_sheet(sheet), m_columns(columns)
    {
    }

    int rowCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : int(std::max<qsizetype>(m_sheet.rows.size() - 1, 0));
    }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : m_columns; }

    QString text(int row, int column) const
    {
        const qsizetype at = row + 1;
        if (at < 0 || at >= m_sheet.rows.size())
            return {};
        const QStringList& record = m_sheet.rows[at];
        return column >= 0 && column < record.size() ? record[column] : QString();
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
            return text(index.row(), index.column());
        return {};
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (role != Qt::DisplayRole && role != Qt::ToolTipRole)
            return {};
        if (orientation == Qt::Horizontal)
            return text(-1, section);
        return role == Qt::DisplayRole ? QVariant(QString::number(section + 1)) : QVariant();
    }

private:
    const FilePreview::Sheet& m_sheet;
    int m_columns;
};

void tableBodyCell(QPainter& painter, const QRectF& rect, const Look& look, const QColor& fill, const QString& text,
                   const QFont& font, const QColor& ink)
{
    if (fill.isValid())
        painter.fillRect(rect, fill);
    const qreal line = look.pt(0.5);
    QPen pen(look.ink(0.1), line, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(rect.adjusted(line / 2, line / 2, -line / 2, -line / 2));
    painter.setFont(font);
    painter.setPen(ink);
    const QRectF inner = rect.adjusted(look.pt(10), look.pt(5), -look.pt(10), -look.pt(5));
    const QString shown = QFontMetricsF(font).elidedText(tableBodyShown(text), Qt::ElideRight, inner.width());
    painter.drawText(inner, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
}

class TableBodyDelegate final : public QStyledItemDelegate {
public:
    TableBodyDelegate(TableBody* body) : QStyledItemDelegate(body), m_body(body) {}
    Look look;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const bool chosen = m_body->chosen() == TableBody::Cell{index.row(), index.column()};
        tableBodyCell(*painter, option.rect, look, chosen ? Look::grey(127, 0.18) : QColor(),
                      index.data().toString(), tableBodyFont(look, false), chosen ? look.ink() : look.ink(0.6));
    }

private:
    TableBody* m_body;
};

class TableBodyHeader final : public QHeaderView {
public:
    TableBodyHeader(Qt::Orientation orientation, TableBody* body) : QHeaderView(orientation, body), m_body(body)
    {
        setSectionsClickable(orientation == Qt::Horizontal);
        setHighlightSections(false);
    }
    Look look;

protected:
    // Columns take the widths the body measured, in a row of fixed height;
    // sizing a section from its whole text would lay out a header of
    // megabytes each time the grid asks for its size.
    QSize sectionSizeFromContents(int logicalIndex) const override
    {
        if (orientation() != Qt::Horizontal)
            return QHeaderView::sectionSizeFromContents(logicalIndex);
        return QSize(sectionSize(logicalIndex), look.px(25));
    }

    void paintSection(QPainter* painter, const QRect& rect, int section) const override
    {
        const bool horizontal = orientation() == Qt::Horizontal;
        const QColor headerFill = look.tableHeaderFill();
        if (horizontal) {
            const bool chosen = m_body->chosen() == TableBody::Cell{-1, section};
            tableBodyCell(*painter, rect, look, chosen ? Look::grey(127, 0.18) : headerFill,
                          model()->headerData(section, Qt::Horizontal).toString(), tableBodyFont(look, true), look.ink());
        } else {
            tableBodyCell(*painter, rect, look, headerFill, QString::number(section + 1), tableBodyFont(look, false),
                          look.ink(0.3));
        }
    }

    void paintEvent(QPaintEvent* event) override
    {
        QPainter painter(viewport());
        painter.fillRect(event->rect(), look.ground());
        painter.end();
        QHeaderView::paintEvent(event);
    }

private:
    TableBody* m_body;
};

} // namespace

CellDetail::CellDetail(QString label, QString words, const Look& look, QWidget* parent)
    : QWidget(parent), m_look(look)
{
    setObjectName(QStringLiteral("cellDetail"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* bar = new QHBoxLayout;
    m_caption = new QLabel(label, this);
    m_caption->setTextFormat(Qt::PlainText);
    m_close = new ToolButton(look, QStringLiteral("xmark"), L10n::string("Close cell detail"), ToolButton::Size::tool, this);
    bar->addWidget(m_caption, 1);
    bar->addWidget(m_close);
    column->addLayout(bar);
    m_text = new QPlainTextEdit(this);
    m_text->setReadOnly(true);
    m_text->setFrameShape(QFrame::NoFrame);
    m_text->setPlainText(words);
    m_text->viewport()->setAutoFillBackground(false);
    column->addWidget(m_text, 1);
    connect(m_close, &QAbstractButton::clicked, this, &CellDetail::closeClicked);
    setLook(look);
}

void CellDetail::setContent(const QString& label, const QString& words)
{
    m_caption->setText(label);
    if (m_text->toPlainText() != words)
        m_text->setPlainText(words);
}

QString CellDetail::label() const
{
    return m_caption->text();
}

QString CellDetail::words() const
{
    return m_text->toPlainText();
}

void CellDetail::setLook(const Look& look)
{
    m_look = look;
    auto* bar = static_cast<QHBoxLayout*>(layout()->itemAt(0)->layout());
    bar->setContentsMargins(look.px(12), look.px(6), look.px(8), look.px(6));
    bar->setSpacing(look.px(8));
    m_caption->setFont(look.font(12, QFont::Medium));
    QPalette caption = m_caption->palette();
    caption.setColor(QPalette::WindowText, look.ink(0.4));
    m_caption->setPalette(caption);
    m_close->setLook(look);
    m_text->setFont(look.font(12.5));
    m_text->document()->setDocumentMargin(look.pt(10));
    m_text->setContentsMargins(look.px(4), 0, look.px(4), look.px(2));
    QPalette text = m_text->palette();
    text.setColor(QPalette::Text, look.ink());
    text.setColor(QPalette::Base, Qt::transparent);
    m_text->setPalette(text);
    update();
}

int CellDetail::heightFor(int width) const
{
    const QFontMetricsF metrics(m_text->font());
    const qreal inner = width - m_look.pt(28);
    const QRectF box = metrics.boundingRect(QRectF(0, 0, std::max<qreal>(inner, 1), 1e6), Qt::TextWordWrap,
                                            m_text->toPlainText());
    const qreal lines = std::max(1.0, std::ceil(box.height() / metrics.lineSpacing()));
    const qreal bar = m_look.pt(12) + std::max<qreal>(metrics.height(), m_look.pt(20)) + 1;
    return qCeil(bar + lines * metrics.lineSpacing() + m_look.pt(22) + m_look.pt(4));
}

void CellDetail::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal radius = m_look.pt(10);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    painter.fillPath(shape, m_look.tableFill());
    painter.setPen(QPen(m_look.ink(0.1), 1));
    painter.drawPath(shape);
    const qreal y = layout()->itemAt(0)->geometry().bottom() + 0.5;
    painter.drawLine(QPointF(0, y), QPointF(width(), y));
}

TableBody::TableBody(FilePreview::Sheet sheet, const Look& look, QWidget* parent)
    : QWidget(parent), m_sheet(std::move(sheet)), m_look(look)
{
    setObjectName(QStringLiteral("tableBody"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    if (m_sheet.rows.isEmpty()) {
        m_empty = new ViewerState(look, ViewerState::Fields{{}, QStringLiteral("tablecells"), L10n::string("This sheet is empty"), {}},
                                  nullptr, this);
        column->addWidget(m_empty);
        return;
    }
    const int columns = int(columnCount(m_sheet));
    m_grid = new QTableView(this);
    m_grid->setObjectName(QStringLiteral("tableGrid"));
    // The headers come before the model: the grid sizes its sections from
    // them as soon as it has one.
    m_grid->setHorizontalHeader(new TableBodyHeader(Qt::Horizontal, this));
    m_grid->setVerticalHeader(new TableBodyHeader(Qt::Vertical, this));
    m_grid->setItemDelegate(new TableBodyDelegate(this));
    m_grid->setModel(new TableBodyModel(m_sheet, columns, m_grid));
    m_grid->setShowGrid(false);
    m_grid->setFrameShape(QFrame::NoFrame);
    m_grid->setSelectionMode(QAbstractItemView::NoSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setFocusPolicy(Qt::NoFocus);
    m_grid->setCornerButtonEnabled(false);
    m_grid->setWordWrap(false);
    m_grid->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_grid->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_grid->viewport()->setCursor(Qt::PointingHandCursor);
    m_grid->horizontalHeader()->setCursor(Qt::PointingHandCursor);
    column->addWidget(m_grid);
    connect(m_grid, &QAbstractItemView::clicked, this,
            [this](const QModelIndex& index) { choose(Cell{index.row(), index.column()}); });
    connect(m_grid->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int section) { choose(Cell{-1, section}); });
    m_detail = new CellDetail(QString(), QString(), look, this);
    m_detail->hide();
    connect(m_detail, &CellDetail::closeClicked, this, &TableBody::clearChoice);
    setLook(look);
}

qsizetype TableBody::columnCount(const FilePreview::Sheet& sheet)
{
    qsizetype longest = 0;
    for (const QStringList& row : sheet.rows)
        longest = std::max(longest, row.size());
    return std::min(longest, FilePreview::maxColumns);
}

QList<qreal> TableBody::measureWidths(const QList<QStringList>& rows, qsizetype columns, const Look& look)
{
    QList<qreal> widths(columns, 40.0);
    // Measured at the design size: the widths are points.
    Look design = look;
    design.scale = 1;
    const QFontMetricsF regular(tableBodyFont(design, false));
    const QFontMetricsF medium(tableBodyFont(design, true));
    const qsizetype measured = std::min(rows.size(), FilePreview::maxMeasuredRows);
    for (qsizetype r = 0; r < measured; ++r) {
        const QStringList& row = rows[r];
        const QFontMetricsF& metrics = r == 0 ? medium : regular;
        const qsizetype count = std::min(row.size(), columns);
        for (qsizetype c = 0; c < count; ++c) {
            if (row[c].isEmpty())
                continue;
            widths[c] = std::max(widths[c], columnWidth(metrics.horizontalAdvance(tableBodyShown(row[c]))));
        }
    }
    return widths;
}

qreal TableBody::columnWidth(qreal measured)
{
    return std::max(std::min(std::ceil(measured) + 21, 360.0), 40.0);
}

qreal TableBody::numberColumnWidth() const
{
    Look design = m_look;
    design.scale = 1;
    const qsizetype largest = std::max<qsizetype>(m_sheet.rows.size() - 1, 1);
    return std::ceil(QFontMetricsF(tableBodyFont(design, false)).horizontalAdvance(QString::number(largest))) + 21;
}

void TableBody::setLook(const Look& look)
{
    m_look = look;
    if (m_empty)
        static_cast<ViewerState*>(m_empty)->setLook(look);
    if (!m_grid)
        return;
    static_cast<TableBodyDelegate*>(m_grid->itemDelegate())->look = look;
    static_cast<TableBodyHeader*>(m_grid->horizontalHeader())->look = look;
    static_cast<TableBodyHeader*>(m_grid->verticalHeader())->look = look;
    m_widths = measureWidths(m_sheet.rows, columnCount(m_sheet), look);
    QHeaderView* top = m_grid->horizontalHeader();
    top->setMinimumSectionSize(1);
    for (int c = 0; c < m_widths.size(); ++c)
        top->resizeSection(c, qRound(look.pt(m_widths[c])));
    top->setFixedHeight(look.px(25));
    QHeaderView* side = m_grid->verticalHeader();
    side->setMinimumSectionSize(1);
    side->setDefaultSectionSize(look.px(25));
    side->setSectionResizeMode(QHeaderView::Fixed);
    side->setFixedWidth(qRound(look.pt(numberColumnWidth())));
    QPalette palette = m_grid->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Window, look.ground());
    m_grid->setPalette(palette);
    m_detail->setLook(look);
    placeDetail();
    m_grid->viewport()->update();
}

QString TableBody::cellText(const Cell& cell) const
{
    const qsizetype row = cell.row + 1;
    if (row < 0 || row >= m_sheet.rows.size() || cell.column < 0)
        return {};
    const QStringList& record = m_sheet.rows[row];
    return cell.column < record.size() ? record[cell.column] : QString();
}

void TableBody::choose(Cell cell)
{
    if (m_chosen == cell)
        m_chosen.reset();
    else
        m_chosen = cell;
    placeDetail();
    if (m_grid) {
        m_grid->viewport()->update();
        m_grid->horizontalHeader()->viewport()->update();
    }
}

void TableBody::clearChoice()
{
    m_chosen.reset();
    placeDetail();
    if (m_grid) {
        m_grid->viewport()->update();
        m_grid->horizontalHeader()->viewport()->update();
    }
}

void TableBody::placeDetail()
{
    if (!m_detail)
        return;
    const QString words = m_chosen ? cellText(*m_chosen) : QString();
    if (words.isEmpty()) {
        m_detail->hide();
        return;
    }
    const QString header = m_sheet.rows.isEmpty() || m_chosen->column >= m_sheet.rows[0].size()
        ? QString()
        : m_sheet.rows[0][m_chosen->column];
    m_detail->setContent(FilePreview::cellTitle(m_chosen->column, m_chosen->row, header), words);
    const QRect area = rect().adjusted(m_look.px(12), m_look.px(12), -m_look.px(12), -m_look.px(12));
    const int height = std::min(m_detail->heightFor(area.width()), int(area.height() * 0.45));
    m_detail->setGeometry(area.left(), area.bottom() + 1 - height, area.width(), height);
    m_detail->show();
    m_detail->raise();
}

void TableBody::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeDetail();
}

} // namespace pelmar

#include "private/moc_TableBody.cpp"
