#include "app/viewers/FileViewer.h"

#include "app/ui/Look.h"
#include "app/viewers/private/ViewerState.h"
#include "core/common/L10n.h"

#include <QHBoxLayout>
#include <QLabel>

namespace pelmar {

void PDFControl::setZoom(double zoom)
{
    if (zoom == m_zoom)
        return;
    m_zoom = zoom;
    Q_EMIT changed();
}

void PDFControl::setPage(int page)
{
    if (page == m_page)
        return;
    m_page = page;
    Q_EMIT changed();
}

void PDFControl::setPages(int pages)
{
    if (pages == m_pages)
        return;
    m_pages = pages;
    Q_EMIT changed();
}

PDFToolbar::PDFToolbar(PDFControl& control, const Look& look, QWidget* parent)
    : QWidget(parent), m_control(control), m_look(look)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    m_out = new ToolButton(look, QStringLiteral("minus.magnifyingglass"), L10n::string("Zoom out"), ToolButton::Size::tool, this);
    m_page = new QLabel(this);
    m_page->setAlignment(Qt::AlignCenter);
    m_in = new ToolButton(look, QStringLiteral("plus.magnifyingglass"), L10n::string("Zoom in"), ToolButton::Size::tool, this);
    row->addWidget(m_out);
    row->addWidget(m_page);
    row->addWidget(m_in);
    connect(m_out, &QAbstractButton::clicked, this, [this] { m_control.zoomBy(-0.25); });
    connect(m_in, &QAbstractButton::clicked, this, [this] { m_control.zoomBy(0.25); });
    connect(&m_control, &PDFControl::changed, this, &PDFToolbar::refresh);
    setLook(look);
}

void PDFToolbar::setLook(const Look& look)
{
    m_look = look;
    layout()->setSpacing(look.px(8));
    m_out->setLook(look);
    m_in->setLook(look);
    m_page->setFont(look.font(11));
    m_page->setFixedWidth(look.px(78));
    QPalette palette = m_page->palette();
    palette.setColor(QPalette::WindowText, look.ink(0.6));
    m_page->setPalette(palette);
    refresh();
}

QString PDFToolbar::pageText() const
{
    return m_page->text();
}

void PDFToolbar::refresh()
{
    m_page->setText(L10n::string("%1 / %2").arg(m_control.page()).arg(m_control.pages()));
    m_out->setEnabled(m_control.zoom() > 0.5);
    m_in->setEnabled(m_control.zoom() < 4.0);
}

} // namespace pelmar
