#include "app/viewers/FileViewer.h"

#include "app/kit/CardButton.h"
#include "app/render/DrawingView.h"
#include "app/state/ViewerKeys.h"
#include "app/ui/OutsideClickCatcher.h"
#include "app/ui/PlainTip.h"
#include "app/ui/Theme.h"
#include "app/viewers/private/CodeBody.h"
#include "app/viewers/private/DocumentPage.h"
#include "app/viewers/private/JSONBody.h"
#include "app/viewers/private/MarkdownPage.h"
#include "app/modules/PDFModule.h"
#include "app/modules/PlayerModule.h"
#include "app/viewers/private/TableBody.h"
#include "app/viewers/private/ViewerState.h"
#include "app/viewers/private/WorkbookBody.h"
#include "core/base/Detach.h"
#include "core/common/L10n.h"
#include "core/store/FileReads.h"
#include "core/viewers/WordDocument.h"
#include "desktop/DocumentConverter.h"
#include "desktop/HeavyModules.h"
#include "desktop/LegacyWorkbookReader.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QUrl>
#include <QVBoxLayout>

namespace pelmar {

PDFModule* PDFModule::shared()
{
    return qobject_cast<PDFModule*>(HeavyModules::load(QStringLiteral("pdf")));
}

PlayerModule* PlayerModule::shared()
{
    return qobject_cast<PlayerModule*>(HeavyModules::load(QStringLiteral("player")));
}

namespace {

// The card: its ground, a hairline of ink inside its edge, and its corners;
// clicks inside it never reach the backdrop.
class FileViewerCard final : public QWidget {
public:
    explicit FileViewerCard(QWidget* parent) : QWidget(parent) {}
    Look look;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const qreal radius = look.pt(12);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), radius, radius);
        painter.fillPath(shape, look.ground());
        QPainterPath edge;
        edge.addRoundedRect(QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25), radius, radius);
        painter.setPen(QPen(look.ink(0.15), look.pt(0.5)));
        painter.drawPath(edge);
    }
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }
};

class FileViewerHead final : public QWidget {
public:
    explicit FileViewerHead(QWidget* parent) : QWidget(parent) {}
    Look look;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The card's top corners round the head too.
        const qreal radius = look.pt(12);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()).adjusted(0, 0, 0, radius), radius, radius);
        painter.setClipRect(rect());
        painter.fillPath(shape, look.viewerHeadFill());
    }
};

// The file's name on one line, cut at its end to the width it gets.
class FileViewerName final : public QLabel {
public:
    explicit FileViewerName(QWidget* parent) : QLabel(parent)
    {
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        setMinimumWidth(1);
    }
    QString full;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setPen(palette().color(QPalette::WindowText));
        painter.setFont(font());
        const QString shown = fontMetrics().elidedText(full, Qt::ElideRight, width());
        painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
    }
};

void fileViewerInk(QLabel* label, const QFont& font, const QColor& colour)
{
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
}

QString fileViewerLoadingText(FilePreview::Kind kind)
{
    switch (kind) {
    case FilePreview::Kind::pdf: return L10n::string("Loading PDF…");
    case FilePreview::Kind::table: return L10n::string("Loading spreadsheet…");
    case FilePreview::Kind::docx: return L10n::string("Loading document…");
    default: return L10n::string("Loading file…");
    }
}

QString fileViewerSymbol(FilePreview::Kind kind)
{
    switch (kind) {
    case FilePreview::Kind::pdf: return QStringLiteral("doc.richtext");
    case FilePreview::Kind::table: return QStringLiteral("tablecells");
    case FilePreview::Kind::json: return QStringLiteral("curlybraces");
    default: return QStringLiteral("doc.text");
    }
}

std::pair<QString, QString> fileViewerTooLarge(FilePreview::Kind kind)
{
    switch (kind) {
    case FilePreview::Kind::pdf:
        return {L10n::string("PDF too large to preview"),
                L10n::string("This PDF is too large to preview here. Download it to open in your PDF reader.")};
    case FilePreview::Kind::docx:
        return {L10n::string("Document too large to preview"),
                L10n::string("This document is too large to preview here. Download it to open it in Word.")};
    case FilePreview::Kind::table:
        return {L10n::string("Spreadsheet too large to preview"),
                L10n::string("This spreadsheet is too large to preview here. Download it to open it in full.")};
    default:
        return {L10n::string("File too large to preview"),
                L10n::string("This file is too large to preview here. Download it to open it in full.")};
    }
}

QCoro::Task<> fileViewerLoad(QPointer<FileViewer> viewer, FileReads* files, FileItem item,
                             std::function<void(PreviewRead)> prepare)
{
    auto task = files->readPreview(item.url, item.agentId);
    PreviewRead read = co_await std::move(task);
    if (viewer)
        prepare(std::move(read));
}

} // namespace

FileViewer::FileViewer(const ViewerModels& models, FileItem item, QWidget* parent)
    : QWidget(parent), m_models(models), m_item(std::move(item)), m_kind(FilePreview::kind(m_item.name)),
      m_pdf(std::make_unique<PDFControl>())
{
    setObjectName(QStringLiteral("fileViewer"));
    setAccessibleName(m_item.name);
    m_card = new FileViewerCard(this);
    // A left press on the backdrop closes the viewer.
    auto* outside = new OutsideClickCatcher(m_card, [this] { close(); }, true);
    outside->setBackdrop(this);
    outside->setButtons(Qt::LeftButton);
    auto* column = new QVBoxLayout(m_card);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_head = new FileViewerHead(m_card);
    auto* row = new QHBoxLayout(m_head);
    auto* names = new QVBoxLayout;
    names->setSpacing(1);
    m_name = new FileViewerName(m_head);
    m_name->setTextFormat(Qt::PlainText);
    m_subtitle = new QLabel(m_head);
    m_subtitle->setTextFormat(Qt::PlainText);
    names->addWidget(m_name);
    names->addWidget(m_subtitle);
    row->addLayout(names, 1);
    m_toolbar = new PDFToolbar(*m_pdf, models.theme.look(), m_head);
    row->addWidget(m_toolbar);
    auto* buttons = new QHBoxLayout;
    m_download = new ToolButton(models.theme.look(), QStringLiteral("arrow.down.to.line"),
                                L10n::string("Download file"), ToolButton::Size::head, m_head);
    m_close = new ToolButton(models.theme.look(), QStringLiteral("xmark"), L10n::string("Close preview"),
                             ToolButton::Size::head, m_head);
    buttons->addWidget(m_download);
    buttons->addWidget(m_close);
    row->addLayout(buttons);
    column->addWidget(m_head);
    m_bodyHolder = new QWidget(m_card);
    auto* holder = new QVBoxLayout(m_bodyHolder);
    holder->setContentsMargins(0, 0, 0, 0);
    holder->setSpacing(0);
    m_noteLine = new QLabel(m_bodyHolder);
    m_noteLine->setObjectName(QStringLiteral("previewNote"));
    m_noteLine->setTextFormat(Qt::PlainText);
    m_noteLine->setAlignment(Qt::AlignCenter);
    m_noteLine->setWordWrap(true);
    m_noteLine->hide();
    holder->addWidget(m_noteLine);
    column->addWidget(m_bodyHolder, 1);
    connect(m_download, &QAbstractButton::clicked, this, qOverload<>(&FileViewer::download));
    connect(m_close, &QAbstractButton::clicked, this, &FileViewer::close);
    connect(m_pdf.get(), &PDFControl::changed, this, [this] {
        if (m_pdfView)
            m_pdfView->setZoom(m_pdf->zoom());
        refreshHead();
    });
    m_keys = new ViewerKeys(models.locks, this, false, [this](QKeyEvent& key) { return handleKey(key); });
    followLook(models.theme, this, [this](const Look& look) { applyLook(look); });
    showBody();
    runDetached(fileViewerLoad(QPointer<FileViewer>(this), &models.files, m_item,
                               [this](PreviewRead read) { prepare(std::move(read)); }));
}

FileViewer::~FileViewer()
{
    // A conversion still running is killed with its sandbox; the modules'
    // widgets are children, and their views let them go first.
    m_conversion.reset();
    m_legacyRead.reset();
    m_pdfView.reset();
    m_player.reset();
}

void FileViewer::applyLook(const Look& look)
{
    m_look = look;
    static_cast<FileViewerCard*>(m_card)->look = look;
    static_cast<FileViewerHead*>(m_head)->look = look;
    auto* row = static_cast<QHBoxLayout*>(m_head->layout());
    row->setContentsMargins(look.px(16), look.px(8), look.px(12), look.px(8));
    row->setSpacing(look.px(12));
    row->itemAt(2)->layout()->setSpacing(look.px(8));
    fileViewerInk(m_name, look.font(13, QFont::Medium), look.ink());
    m_name->setFixedHeight(look.px(18));
    fileViewerInk(m_subtitle, look.font(11), look.ink(0.4));
    m_subtitle->setFixedHeight(look.px(16));
    fileViewerInk(m_noteLine, look.font(11), look.ink(0.5));
    m_noteLine->setContentsMargins(look.px(16), look.px(6), look.px(16), look.px(6));
    m_toolbar->setLook(look);
    m_download->setLook(look);
    m_close->setLook(look);
    if (m_pdfView)
        m_pdfView->setBackground(look.ground());
    if (auto* state = qobject_cast<ViewerState*>(m_body))
        state->setLook(look);
    else if (auto* code = qobject_cast<CodeBody*>(m_body))
        code->setLook(look);
    else if (auto* json = qobject_cast<JSONBody*>(m_body))
        json->setLook(look);
    else if (auto* table = qobject_cast<TableBody*>(m_body))
        table->setLook(look);
    else if (auto* page = qobject_cast<MarkdownPage*>(m_body))
        page->setLook(look);
    else if (auto* document = qobject_cast<DocumentPage*>(m_body))
        document->setLook(look);
    else if (auto* book = qobject_cast<WorkbookBody*>(m_body))
        book->setLook(look);
    refreshHead();
    resizeEvent(nullptr);
    update();
}

QWidget* FileViewer::statusView(const QString& symbol, const QString& title, const std::optional<QString>& detail,
                                bool withDownload, bool withOpen)
{
    QWidget* action = nullptr;
    if (withDownload || withOpen) {
        action = new QWidget;
        auto* row = new QHBoxLayout(action);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(m_look.px(8));
        if (withDownload) {
            auto* button = new CardButton(L10n::string("Download"), false, action, [this] { download(); });
            button->setLook(m_look);
            row->addWidget(button);
        }
        if (withOpen) {
            auto* button = new CardButton(L10n::string("Open with Default App"), false, action, [this] { openCopy(); });
            button->setLook(m_look);
            row->addWidget(button);
        }
    }
    return new ViewerState(m_look, ViewerState::Fields{{}, symbol, title, detail}, action);
}

QWidget* FileViewer::readyBody()
{
    const QString unavailable = L10n::string("Preview not available");
    const QString cannot = L10n::string("This file type can't be previewed. Download it to open it on your computer.");
    switch (m_kind) {
    case FilePreview::Kind::audio:
        if (PlayerModule* module = PlayerModule::shared()) {
            m_player = module->audio(m_read->data, m_item.name, nullptr);
            m_player->setColours(m_look.ink(0.8), m_look.ink(0.4));
            return new ViewerState(m_look, ViewerState::Fields{{}, QStringLiteral("doc"), m_item.name, {}},
                                   m_player->widget());
        }
        return statusView(QStringLiteral("doc"), unavailable, cannot, true);
    case FilePreview::Kind::docx:
        if (m_pdfView) {
            m_pdfView->widget()->show();
            return m_pdfView->widget();
        }
        if (m_document)
            return new DocumentPage(*m_document, m_look);
        // A document of a known kind that isn't what it says it is.
        return statusView(QStringLiteral("doc.text"), L10n::string("Couldn't read this document"),
                          L10n::string("Download it to open it on your computer."), true, true);
    case FilePreview::Kind::pdf:
        if (m_pdfView) {
            m_pdfView->widget()->show();
            return m_pdfView->widget();
        }
        return statusView(QStringLiteral("doc.richtext"), L10n::string("Couldn't render this PDF"), std::nullopt, true);
    case FilePreview::Kind::table: {
        if (m_pdfView) {
            m_pdfView->widget()->show();
            return m_pdfView->widget();
        }
        if (!m_sheets.isEmpty()) {
            auto* book = new WorkbookBody(m_sheets, m_look);
            connect(book, &WorkbookBody::sheetChanged, this, [this](int index) {
                m_sheet = m_sheets.value(index);
                refreshHead();
            });
            return book;
        }
        if (m_sheet)
            return new TableBody(*m_sheet, m_look);
        if (isOffice())
            return statusView(QStringLiteral("tablecells"), L10n::string("Couldn't read this spreadsheet"),
                              L10n::string("Download it to open it on your computer."), true, true);
        return statusView(QStringLiteral("tablecells"), L10n::string("Couldn't read this spreadsheet"), std::nullopt,
                          false);
    }
    case FilePreview::Kind::json:
        return new JSONBody(m_text, m_item.name, m_look);
    case FilePreview::Kind::markdown: {
        auto* page = new MarkdownPage(m_text, m_look);
        page->setOpenLink([this](const QUrl& url) { m_models.openLink(url); });
        page->setOpenDiagram([this](const QString& source) { openDiagramFullScreen(m_models.viewers, source); });
        return page;
    }
    case FilePreview::Kind::text:
        return new CodeBody(m_text, m_item.name, m_look);
    case FilePreview::Kind::image:
    case FilePreview::Kind::video:
    case FilePreview::Kind::unknown:
        break;
    }
    return statusView(QStringLiteral("doc"), unavailable, cannot, true);
}

void FileViewer::showBody()
{
    QWidget* next = nullptr;
    if (!m_read) {
        next = new ViewerState(m_look,
                               ViewerState::Fields{fileViewerLoadingText(m_kind), {}, {}, {}, m_conversion != nullptr});
    } else {
        switch (m_read->kind) {
        case PreviewRead::Kind::tooLarge: {
            const auto [title, detail] = fileViewerTooLarge(m_kind);
            next = statusView(fileViewerSymbol(m_kind), title, detail, true);
            break;
        }
        case PreviewRead::Kind::missing:
            next = statusView(fileViewerSymbol(m_kind), L10n::string("File unavailable"), std::nullopt, false);
            break;
        case PreviewRead::Kind::ready:
            next = readyBody();
            break;
        }
    }
    if (m_body && m_body != next) {
        m_body->hide();
        if (!m_pdfView || m_body != m_pdfView->widget())
            m_body->deleteLater();
        m_bodyHolder->layout()->removeWidget(m_body);
    }
    m_body = next;
    m_body->setParent(m_bodyHolder);
    m_bodyHolder->layout()->addWidget(m_body);
    m_body->show();
    // The note goes with the text it is about.
    const bool reads = qobject_cast<DocumentPage*>(m_body) || qobject_cast<WorkbookBody*>(m_body)
        || qobject_cast<TableBody*>(m_body);
    m_noteLine->setText(m_note);
    m_noteLine->setVisible(reads && !m_note.isEmpty());
    refreshHead();
}

bool FileViewer::showsPDF() const
{
    return m_pdfView && m_body == m_pdfView->widget();
}

QString FileViewer::note() const
{
    return m_noteLine->isVisibleTo(const_cast<FileViewer*>(this)) ? m_noteLine->text() : QString();
}

QString FileViewer::statusTitle() const
{
    if (const auto* state = qobject_cast<const ViewerState*>(m_body))
        return state->fields().loading ? *state->fields().loading : state->fields().title.value_or(QString());
    return {};
}

QString FileViewer::subtitle() const
{
    if (showsPDF())
        return m_pdf->pages() > 0 ? FilePreview::pageSummary(m_pdf->pages()) : QString();
    switch (m_kind) {
    case FilePreview::Kind::pdf:
        return m_pdf->pages() > 0 ? FilePreview::pageSummary(m_pdf->pages()) : QString();
    case FilePreview::Kind::table:
        return m_sheet ? FilePreview::rowSummary(m_sheet->totalRows) : QString();
    case FilePreview::Kind::markdown:
    case FilePreview::Kind::text:
        return m_cut ? L10n::string("Showing the start of this file") : QString();
    default:
        return {};
    }
}

void FileViewer::refreshHead()
{
    static_cast<FileViewerName*>(m_name)->full = m_item.name;
    m_name->setText(m_item.name);
    m_name->setToolTip(plainToolTip(m_item.name));
    const QString line = subtitle();
    m_subtitle->setText(line);
    m_subtitle->setVisible(!line.isEmpty());
    m_toolbar->setVisible((m_kind == FilePreview::Kind::pdf || showsPDF()) && m_pdf->pages() > 0);
}

void FileViewer::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), m_look.darkGlass());
    // The card's soft shadow: black at 0.55, 40 pt wide, 32 pt down.
    const QRectF card = QRectF(m_card->geometry()).translated(0, m_look.pt(32));
    const int steps = 10;
    const qreal spread = m_look.pt(40);
    for (int i = steps; i >= 1; --i) {
        const qreal grow = spread * i / steps;
        QPainterPath shape;
        shape.addRoundedRect(card.adjusted(-grow / 2, -grow / 2, grow / 2, grow / 2), m_look.pt(12) + grow / 2,
                             m_look.pt(12) + grow / 2);
        painter.fillPath(shape, Look::shadow(qRound(255 * 0.55 / steps * 0.6)));
    }
}

void FileViewer::resizeEvent(QResizeEvent*)
{
    const int margin = m_look.px(40);
    const int width = std::min(this->width() - 2 * margin, m_look.px(1100));
    const int height = this->height() - 2 * margin;
    m_card->setGeometry((this->width() - width) / 2, margin, std::max(width, 0), std::max(height, 0));
    refreshHead();
}

void FileViewer::close()
{
    m_models.viewers.setShown(std::nullopt);
}

bool FileViewer::handleKey(QKeyEvent& key)
{
    if (key.key() == Qt::Key_Escape) {
        close();
        return true;
    }
    if (m_kind != FilePreview::Kind::pdf && !showsPDF())
        return false;
    const QString text = key.text();
    if (key.key() == Qt::Key_Plus || key.key() == Qt::Key_Equal || text == u"+" || text == u"=") {
        m_pdf->zoomBy(0.25);
        return true;
    }
    if (key.key() == Qt::Key_Minus || text == u"-") {
        m_pdf->zoomBy(-0.25);
        return true;
    }
    return false;
}

} // namespace pelmar

#include "moc_FileViewer.cpp"
