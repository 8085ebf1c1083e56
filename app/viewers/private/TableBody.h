#pragma once

#include "app/ui/Look.h"
#include "core/viewers/FilePreview.h"

#include <QTableView>
#include <QWidget>

#include <optional>

class QLabel;
class QPlainTextEdit;

namespace pelmar {

class ToolButton;

// A chosen cell's full text in a card over the grid's foot: its caption,
// a close button and the selectable text (scrolling when it is long).
class CellDetail final : public QWidget {
    Q_OBJECT

public:
    CellDetail(QString label, QString words, const Look& look, QWidget* parent = nullptr);
    void setContent(const QString& label, const QString& words);
    void setLook(const Look& look);
    QString label() const;
    QString words() const;
    // The height the card wants at a width, before the grid's cap.
    int heightFor(int width) const;

Q_SIGNALS:
    void closeClicked();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Look m_look;
    QLabel* m_caption;
    QPlainTextEdit* m_text;
    ToolButton* m_close;
};

// One sheet of a delimited file as a read-only grid: the first record
// pinned as the header, row numbers, columns sized to their content (40 to
// 360 pt, from the first 200 rows, at most 200 columns), one-line cells
// with the full text as a tooltip, and a click that picks a cell and shows
// its text in a card.
class TableBody final : public QWidget {
    Q_OBJECT

public:
    struct Cell {
        int row = 0; // -1: the header row
        int column = 0;
        bool operator==(const Cell&) const = default;
    };

    TableBody(FilePreview::Sheet sheet, const Look& look, QWidget* parent = nullptr);

    void setLook(const Look& look);
    // Widths (points) of the drawn columns, from the first 200 rows.
    static QList<qreal> measureWidths(const QList<QStringList>& rows, qsizetype columns, const Look& look);
    // A column's width (points) for a value that measures `measured`.
    static qreal columnWidth(qreal measured);
    static qsizetype columnCount(const FilePreview::Sheet& sheet);
    qreal numberColumnWidth() const;

    const std::optional<Cell>& chosen() const { return m_chosen; }
    // Clicks a cell (the header row is -1): the same cell again lets go.
    void choose(Cell cell);
    void clearChoice();
    const QList<qreal>& widths() const { return m_widths; }
    QTableView* grid() const { return m_grid; }
    CellDetail* detail() const { return m_detail; }
    bool empty() const { return m_sheet.rows.isEmpty(); }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeDetail();
    QString cellText(const Cell& cell) const;

    FilePreview::Sheet m_sheet;
    Look m_look;
    QList<qreal> m_widths;
    std::optional<Cell> m_chosen;
    QTableView* m_grid = nullptr;
    CellDetail* m_detail = nullptr;
    QWidget* m_empty = nullptr;
};

} // namespace pelmar
