#include "app/viewers/FileViewer.h"

#include "app/modules/PDFModule.h"
#include "app/state/ViewerWork.h"
#include "core/common/L10n.h"
#include "core/viewers/Workbook.h"
#include "core/viewers/WordDocument.h"
#include "desktop/DocumentConverter.h"
#include "desktop/LegacyWorkbookReader.h"

#include <QPointer>

namespace pelmar {

namespace {

// Text for a text, Markdown or JSON body: UTF-8 with bad bytes replaced,
// cut to its first 1,500,000 UTF-16 units.
struct FileViewerText {
    QString text;
    bool cut = false;
};

FileViewerText fileViewerDecode(const QByteArray& bytes)
{
    FileViewerText made{FilePreview::decodeText(bytes), false};
    if (made.text.size() > FilePreview::maxTextLength) {
        made.cut = true;
        made.text.truncate(FilePreview::maxTextLength);
        // Never end on half a surrogate pair.
        if (!made.text.isEmpty() && made.text.back().isHighSurrogate())
            made.text.chop(1);
    }
    return made;
}

} // namespace

bool FileViewer::isOffice() const
{
    if (m_kind == FilePreview::Kind::docx)
        return true;
    const std::optional<QString> ext = FilePreview::fileExtension(m_item.name);
    return m_kind == FilePreview::Kind::table && (ext == u"xlsx" || ext == u"xls");
}

void FileViewer::prepare(PreviewRead read)
{
    if (read.kind != PreviewRead::Kind::ready) {
        finish(std::move(read));
        return;
    }
    if (isOffice()) {
        // A file that isn't what its name says is not LibreOffice's to
        // guess at: the readers say they couldn't read it.
        const QString extension = FilePreview::fileExtension(m_item.name).value_or(QString());
        if (!FilePreview::openingMatches(read.data, extension))
            readText(std::move(read), QString());
        else if (m_models.converter.available())
            convert(std::move(read));
        else
            readText(std::move(read), L10n::string("Showing text only: formatting and pictures need LibreOffice."));
        return;
    }
    switch (m_kind) {
    case FilePreview::Kind::markdown:
    case FilePreview::Kind::text:
    case FilePreview::Kind::json:
        runOffThread(
            this, [bytes = read.data] { return fileViewerDecode(bytes); },
            [this, read](FileViewerText text) {
                m_text = std::move(text.text);
                m_cut = text.cut;
                finish(read);
            });
        return;
    case FilePreview::Kind::table: {
        const std::optional<QString> ext = FilePreview::fileExtension(m_item.name);
        if (ext != u"csv" && ext != u"tsv")
            break;
        runOffThread(
            this,
            [bytes = read.data, name = m_item.name] { return FilePreview::sheet(FilePreview::decodeText(bytes), name); },
            [this, read](FilePreview::Sheet sheet) {
                m_sheet = std::move(sheet);
                finish(read);
            });
        return;
    }
    case FilePreview::Kind::pdf: {
        QPointer<FileViewer> self(this);
        const bool opened = openPDF(read.data, [self, read](int pages) {
            if (self)
                self->finish(read);
        });
        if (opened)
            return;
        break;
    }
    default:
        break;
    }
    finish(std::move(read));
}

// The bytes go to LibreOffice, with the loading line and a busy bar on
// screen meanwhile; its PDF shows in the PDF view. When it can't make one,
// the document shows as text.
void FileViewer::convert(PreviewRead read)
{
    const QString extension = FilePreview::fileExtension(m_item.name).value_or(QString());
    QPointer<FileViewer> self(this);
    m_conversion = m_models.converter.convert(read.data, extension, [self, read](const DocumentConverter::Result& result) {
        if (!self)
            return;
        // Dropped once this has returned: it is the conversion that calls.
        if (self->m_conversion)
            self->m_conversion.release()->deleteLater();
        const QString unconverted = L10n::string("Showing text only: LibreOffice couldn't convert this file.");
        if (result.outcome != DocumentConverter::Outcome::converted) {
            self->readText(read, unconverted);
            return;
        }
        const bool opened = self->openPDF(result.pdf, [self, read, unconverted](int pages) {
            if (!self)
                return;
            if (pages > 0)
                self->finish(read);
            else
                self->readText(read, unconverted);
        });
        if (!opened)
            self->readText(read, unconverted);
    });
    showBody();
}

void FileViewer::readText(PreviewRead read, QString note)
{
    m_note = std::move(note);
    if (m_kind == FilePreview::Kind::docx) {
        runOffThread(
            this, [bytes = read.data] { return WordDocument::read(bytes); },
            [this, read](std::optional<WordDocument> document) {
                m_document = std::move(document);
                finish(read);
            });
        return;
    }
    const auto show = [this, read](std::optional<Workbook> book) {
        if (book) {
            m_sheet = book->sheets.first();
            m_sheets = std::move(book->sheets);
        }
        finish(read);
    };
    // An old binary workbook is read in a sandbox of its own, never here.
    if (FilePreview::fileExtension(m_item.name) == u"xls") {
        QPointer<FileViewer> self(this);
        m_legacyRead = LegacyWorkbookRead::start(read.data, [self, show](std::optional<Workbook> book) {
            if (!self)
                return;
            // Dropped once this has returned: it is the read that calls.
            if (self->m_legacyRead)
                self->m_legacyRead.release()->deleteLater();
            show(std::move(book));
        });
        return;
    }
    runOffThread(this, [bytes = read.data] { return Workbook::read(bytes); }, show);
}

bool FileViewer::openPDF(const QByteArray& pdf, std::function<void(int pages)> loaded)
{
    PDFModule* module = PDFModule::shared();
    if (!module)
        return false;
    PDFView::Callbacks callbacks;
    QPointer<FileViewer> self(this);
    callbacks.loaded = [self, loaded = std::move(loaded)](int pages) {
        // Dropping the PDF view below ends this very function object:
        // nothing captured is touched after it.
        const QPointer<FileViewer> viewer = self;
        const auto then = loaded;
        if (!viewer)
            return;
        viewer->m_pdf->setPages(pages);
        if (pages <= 0)
            viewer->m_pdfView.reset();
        then(pages);
    };
    callbacks.pageChanged = [self](int page) {
        if (self)
            self->m_pdf->setPage(page);
    };
    m_pdfView = module->open(pdf, m_bodyHolder, std::move(callbacks));
    if (!m_pdfView)
        return false;
    m_pdfView->widget()->hide();
    m_pdfView->setBackground(m_look.ground());
    m_pdfView->setZoom(m_pdf->zoom());
    return true;
}

void FileViewer::finish(PreviewRead read)
{
    if (m_read)
        return;
    m_read = std::move(read);
    showBody();
    Q_EMIT loaded();
}

} // namespace pelmar
