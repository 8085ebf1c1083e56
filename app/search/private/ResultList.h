#pragma once

#include "app/search/private/ResultRow.h"
#include "app/search/SearchParts.h"
#include "app/state/SearchState.h"

#include <QAbstractItemDelegate>
#include <QAbstractListModel>
#include <QHash>
#include <QListView>

#include <functional>
#include <memory>

namespace pelmar {

class Clock;
class Theme;

// The palette's rows as a list model over one listing.
class ResultModel final : public QAbstractListModel {
    Q_OBJECT

public:
    using QAbstractListModel::QAbstractListModel;

    void setListing(const SearchState::Listing& listing);
    const SearchState::Listing& listing() const { return m_listing; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    SearchState::Listing m_listing;
    QStringList m_ids;
};

// Paints the rows from layouts kept by row id; only rows on screen are
// laid out.
class ResultDelegate final : public QAbstractItemDelegate {
    Q_OBJECT

public:
    ResultDelegate(Theme& theme, Clock& clock, const SearchState& search, const ResultModel& model,
                   QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // The layout of row `index` at `width` pixels, made when missing.
    const ResultRow& layoutFor(int index, qreal width) const;
    // The lit row and what every row reads of the palette's state.
    void setLit(int lit) { m_lit = lit; }
    int lit() const { return m_lit; }

private:
    ResultRow::Input inputFor(int index) const;

    Theme& m_theme;
    Clock& m_clock;
    const SearchState& m_search;
    const ResultModel& m_model;
    int m_lit = 0;
    mutable QHash<QString, std::shared_ptr<ResultRow>> m_layouts;
};

// The results: a virtualised list of fixed-height rows. The pointer lights
// the row under it (never scrolling); a click opens it. The lit row is the
// list's one selected row.
class ResultList final : public QListView {
    Q_OBJECT

public:
    explicit ResultList(const SearchParts& parts, QWidget* parent = nullptr);

    ResultModel& model() const { return *m_model; }
    ResultDelegate& delegate() const { return *m_delegate; }
    // Shows a new listing with row `lit` lit.
    void present(const SearchState::Listing& listing, int lit);
    void setLit(int lit);
    void scrollToLit();

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // Selects the lit row (a selection event tells assistive technology).
    void selectLit();

    SearchParts m_parts;
    ResultModel* m_model;
    ResultDelegate* m_delegate;
    int m_pressed = -1;
};

} // namespace pelmar
