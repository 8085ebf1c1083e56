#pragma once

#include "app/ui/Look.h"
#include "core/viewers/FilePreview.h"

#include <QList>
#include <QWidget>

class QTabBar;

namespace pelmar {

class TableBody;

// A workbook's sheets in the table body, one at a time: a tab per sheet
// over the grid when there are several (a new grid for each sheet chosen).
class WorkbookBody final : public QWidget {
    Q_OBJECT

public:
    WorkbookBody(QList<FilePreview::Sheet> sheets, const Look& look, QWidget* parent = nullptr);

    void setLook(const Look& look);
    int current() const { return m_current; }
    const FilePreview::Sheet& sheet() const { return m_sheets.at(m_current); }
    void choose(int index);
    TableBody* table() const { return m_table; }
    // Null with one sheet.
    QTabBar* tabs() const { return m_tabs; }

Q_SIGNALS:
    void sheetChanged(int index);

private:
    QList<FilePreview::Sheet> m_sheets;
    Look m_look;
    int m_current = 0;
    QTabBar* m_tabs = nullptr;
    TableBody* m_table = nullptr;
};

} // namespace pelmar
