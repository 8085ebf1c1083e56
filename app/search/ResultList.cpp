#include "app/search/private/ResultList.h"

#include "app/state/SearchState.h"
#include "app/ui/Theme.h"
#include "core/base/Clock.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

namespace pelmar {

namespace {

// Row i takes 60 points and the 4 above it; the list keeps 10 points at
// its sides and its foot.
constexpr qreal resultListGap = 4;
constexpr qreal resultListSide = 10;

} // namespace

// --- ResultModel ---------------------------------------------------------------

void ResultModel::setListing(const SearchState::Listing& listing)
{
    QStringList ids;
    ids.reserve(listing.rows.size());
    for (const Jump::Row& row : listing.rows)
        ids.append(row.id());
    if (ids == m_ids) {
        // Same rows: their content may still differ (a new answer's text).
        m_listing = listing;
        if (!ids.isEmpty())
            Q_EMIT dataChanged(index(0), index(int(ids.size()) - 1));
        return;
    }
    beginResetModel();
    m_listing = listing;
    m_ids = std::move(ids);
    endResetModel();
}

int ResultModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_ids.size());
}

QVariant ResultModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_ids.size())
        return {};
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
        return m_listing.rows[index.row()].title();
    if (role == Qt::UserRole)
        return m_ids[index.row()];
    return {};
}

// --- ResultDelegate --------------------------------------------------------------

ResultDelegate::ResultDelegate(Theme& theme, Clock& clock, const SearchState& search, const ResultModel& model,
                               QObject* parent)
    : QAbstractItemDelegate(parent), m_theme(theme), m_clock(clock), m_search(search), m_model(model)
{
}

ResultRow::Input ResultDelegate::inputFor(int index) const
{
    const SearchState& search = m_search;
    const SearchState::Listing& listing = m_model.listing();
    ResultRow::Input input;
    input.row = &listing.rows[index];
    input.index = index;
    input.lit = index == m_lit;
    input.listing = &listing;
    input.query = search.query();
    input.tab = listing.tab;
    input.shortcuts = search.modifierHeld();
    input.now = m_clock.now();
    return input;
}

const ResultRow& ResultDelegate::layoutFor(int index, qreal width) const
{
    const QString id = m_model.listing().rows[index].id();
    std::shared_ptr<ResultRow>& layout = m_layouts[id];
    if (!layout)
        layout = std::make_shared<ResultRow>();
    layout->prepare(inputFor(index), width, m_theme.look());
    // Rows come and go with every query; a bound keeps the kept ones few.
    if (m_layouts.size() > 1000) {
        const std::shared_ptr<ResultRow> keep = layout;
        m_layouts.clear();
        m_layouts.insert(id, keep);
        return *keep;
    }
    return *layout;
}

void ResultDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    if (!index.isValid() || index.row() >= m_model.listing().rows.size())
        return;
    const Look& look = m_theme.look();
    const QRectF rect = QRectF(option.rect).adjusted(look.pt(resultListSide), look.pt(resultListGap),
                                                      -look.pt(resultListSide), 0);
    const ResultRow& row = layoutFor(index.row(), rect.width());
    row.paint(*painter, rect, inputFor(index.row()), look);
}

QSize ResultDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const
{
    const Look& look = m_theme.look();
    return {option.rect.width(), look.px(ResultRow::height + resultListGap)};
}

// --- ResultList ------------------------------------------------------------------

ResultList::ResultList(const SearchParts& parts, QWidget* parent)
    : QListView(parent), m_parts(parts), m_model(new ResultModel(this)),
      m_delegate(new ResultDelegate(parts.theme, parts.clock, parts.search, *m_model, this))
{
    setObjectName(QStringLiteral("searchResults"));
    setAccessibleName(tr("Results"));
    setModel(m_model);
    setItemDelegate(m_delegate);
    setUniformItemSizes(true);
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::NoFocus);
    // The lit row is the one selected, for assistive technology: the
    // pointer and the keys light rows through the palette's state.
    setSelectionMode(QAbstractItemView::SingleSelection);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setMouseTracking(true);
    viewport()->setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    setAttribute(Qt::WA_TranslucentBackground);
    viewport()->setAttribute(Qt::WA_TranslucentBackground);
    followLook(parts.theme, this, [this](const Look& look) {
        setViewportMargins(0, 0, 0, look.px(resultListSide));
        verticalScrollBar()->setSingleStep(look.px(ResultRow::height / 2));
        // A thin bar over the card: a rounded thumb, no arrows, no groove.
        const QColor thumb = look.ink(0.2);
        verticalScrollBar()->setStyleSheet(
            QStringLiteral("QScrollBar:vertical { background: transparent; width: %1px; margin: %2px %3px %2px 0; }"
                           "QScrollBar::handle:vertical { background: rgba(%4, %5, %6, %7); border-radius: %8px;"
                           " min-height: %9px; }"
                           "QScrollBar::add-line, QScrollBar::sub-line { height: 0; width: 0; }"
                           "QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }")
                .arg(look.px(10))
                .arg(look.px(6))
                .arg(look.px(3))
                .arg(thumb.red())
                .arg(thumb.green())
                .arg(thumb.blue())
                .arg(thumb.alpha())
                .arg(look.px(3.5))
                .arg(look.px(24)));
        doItemsLayout();
    });
}

void ResultList::present(const SearchState::Listing& listing, int lit)
{
    m_delegate->setLit(lit);
    m_model->setListing(listing);
    selectLit();
    viewport()->update();
}

void ResultList::selectLit()
{
    const QModelIndex lit = m_model->index(m_delegate->lit());
    if (lit.isValid() && !selectionModel()->isSelected(lit))
        selectionModel()->select(lit, QItemSelectionModel::ClearAndSelect);
}

void ResultList::setLit(int lit)
{
    if (m_delegate->lit() == lit)
        return;
    const int before = m_delegate->lit();
    m_delegate->setLit(lit);
    selectLit();
    viewport()->update(visualRect(m_model->index(before)));
    viewport()->update(visualRect(m_model->index(lit)));
}

void ResultList::scrollToLit()
{
    const QModelIndex lit = m_model->index(m_delegate->lit());
    if (lit.isValid())
        scrollTo(lit, QAbstractItemView::EnsureVisible);
}

void ResultList::mouseMoveEvent(QMouseEvent* event)
{
    // Hover lights the row and never scrolls.
    const QModelIndex under = indexAt(event->position().toPoint());
    if (under.isValid() && under.row() != m_parts.search.highlight())
        m_parts.search.setHighlight(under.row());
}

void ResultList::mousePressEvent(QMouseEvent* event)
{
    const QModelIndex under = indexAt(event->position().toPoint());
    m_pressed = event->button() == Qt::LeftButton && under.isValid() ? under.row() : -1;
    event->accept();
}

void ResultList::mouseReleaseEvent(QMouseEvent* event)
{
    const QModelIndex under = indexAt(event->position().toPoint());
    const int pressed = m_pressed;
    m_pressed = -1;
    event->accept();
    if (event->button() != Qt::LeftButton || !under.isValid() || under.row() != pressed)
        return;
    if (pressed >= m_model->listing().rows.size())
        return;
    // A copy: opening the row closes the palette, which discards this list.
    const Jump::Row row = m_model->listing().rows[pressed];
    m_parts.search.openRow(row, m_parts.store, m_parts.window, m_parts.sidebar);
}

} // namespace pelmar

#include "private/moc_ResultList.cpp"
