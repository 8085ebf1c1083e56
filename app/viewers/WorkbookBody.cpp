#include "app/viewers/private/WorkbookBody.h"

#include "app/viewers/private/TableBody.h"

#include <QTabBar>
#include <QVBoxLayout>

namespace pelmar {

WorkbookBody::WorkbookBody(QList<FilePreview::Sheet> sheets, const Look& look, QWidget* parent)
    : QWidget(parent), m_sheets(std::move(sheets)), m_look(look)
{
    setObjectName(QStringLiteral("workbookBody"));
    if (m_sheets.isEmpty())
        m_sheets.append(FilePreview::Sheet());
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (m_sheets.size() > 1) {
        m_tabs = new QTabBar(this);
        m_tabs->setDocumentMode(true);
        m_tabs->setDrawBase(false);
        m_tabs->setExpanding(false);
        m_tabs->setAccessibleName(tr("Sheets"));
        // Sheet names are the file's text, shown as they are.
        for (const FilePreview::Sheet& sheet : std::as_const(m_sheets))
            m_tabs->addTab(sheet.name);
        column->addWidget(m_tabs);
        connect(m_tabs, &QTabBar::currentChanged, this, [this](int index) { choose(index); });
    }
    m_table = new TableBody(m_sheets.first(), m_look, this);
    column->addWidget(m_table, 1);
    setLook(look);
}

void WorkbookBody::setLook(const Look& look)
{
    m_look = look;
    m_table->setLook(look);
    if (m_tabs) {
        m_tabs->setFont(look.font(12.5));
        QPalette palette = m_tabs->palette();
        palette.setColor(QPalette::WindowText, look.ink(0.8));
        palette.setColor(QPalette::ButtonText, look.ink(0.8));
        m_tabs->setPalette(palette);
    }
}

void WorkbookBody::choose(int index)
{
    if (index < 0 || index >= m_sheets.size() || index == m_current)
        return;
    m_current = index;
    if (m_tabs && m_tabs->currentIndex() != index)
        m_tabs->setCurrentIndex(index);
    // A new sheet gets a new grid: nothing chosen, widths measured anew.
    auto* next = new TableBody(m_sheets.at(index), m_look, this);
    delete layout()->replaceWidget(m_table, next);
    m_table->hide();
    m_table->deleteLater();
    m_table = next;
    Q_EMIT sheetChanged(index);
}

} // namespace pelmar

#include "private/moc_WorkbookBody.cpp"
