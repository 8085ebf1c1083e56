#pragma once

#include "app/state/Viewers.h"
#include "app/viewers/ViewerModels.h"
#include "app/ui/Look.h"
#include "core/store/PreviewRead.h"
#include "core/viewers/FilePreview.h"
#include "core/viewers/WordDocument.h"

#include <QDateTime>
#include <QObject>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QKeyEvent;
class QLabel;
class QTemporaryDir;

namespace pelmar {

class AudioPlayerView;
class DocumentConversion;
class FileReads;
class LegacyWorkbookRead;
class PDFView;
class ToolButton;
class ViewerKeys;

// The zoom and page place of a PDF: zoom 1.0 to start, kept within 0.5 to
// 4; page and pages 1-based, pages 0 until the document is read. Each
// value notifies only when it changes.
class PDFControl final : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    double zoom() const { return m_zoom; }
    int page() const { return m_page; }
    int pages() const { return m_pages; }
    void setZoom(double zoom);
    void setPage(int page);
    void setPages(int pages);
    void zoomBy(double step) { setZoom(std::min(std::max(m_zoom + step, 0.5), 4.0)); }

Q_SIGNALS:
    void changed();

private:
    double m_zoom = 1.0;
    int m_page = 1;
    int m_pages = 0;
};

// The PDF head's row: zoom out, "page / pages", zoom in.
class PDFToolbar final : public QWidget {
    Q_OBJECT

public:
    PDFToolbar(PDFControl& control, const Look& look, QWidget* parent = nullptr);
    void setLook(const Look& look);
    ToolButton* zoomOut() const { return m_out; }
    ToolButton* zoomIn() const { return m_in; }
    QString pageText() const;

private:
    void refresh();

    PDFControl& m_control;
    Look m_look;
    ToolButton* m_out;
    ToolButton* m_in;
    QLabel* m_page;
};

// A copy of a file's bytes on disk, for a player or another application to
// read: in a private folder "Preview-…" (0700, the file 0600) of its own.
// By default the folder is in the system's temporary folder and goes with
// the copy; a copy made `under` a folder is kept when it goes.
class TemporaryCopy {
public:
    TemporaryCopy();
    // Made inside `parent` (created private when missing) and left there.
    explicit TemporaryCopy(const QString& parent);
    ~TemporaryCopy();
    // The file's name there ("/" and "\" become "-"; empty, "." and ".."
    // become "file").
    static QString safeName(const QString& name);
    // Writes the bytes; the file's path, or empty on failure.
    QString write(const QByteArray& bytes, const QString& name);
    QString folder() const;

private:
    QString m_parent;
    bool m_kept = false;
    std::unique_ptr<QTemporaryDir> m_dir;
};

// One file over the whole window: a dimmed backdrop and a centred card
// with a head (name, a count line, the PDF toolbar, "Download file",
// "Close preview") and a body by the file's kind, or a status view while it
// loads, when it is too large, missing or has no preview. Escape, the close
// button and a click on the backdrop close it.
class FileViewer final : public QWidget {
    Q_OBJECT

public:
    // The most a download reads; a longer file is not saved cut.
    static constexpr qint64 downloadCap = 62914560;

    FileViewer(const ViewerModels& models, FileItem item, QWidget* parent = nullptr);
    ~FileViewer() override;

    const FileItem& item() const { return m_item; }
    FilePreview::Kind kind() const { return m_kind; }
    const std::optional<PreviewRead>& read() const { return m_read; }
    // The head's second line; empty when there is none.
    QString subtitle() const;
    bool cut() const { return m_cut; }
    // The text handed to a text, Markdown or JSON body.
    const QString& previewText() const { return m_text; }
    const std::optional<FilePreview::Sheet>& sheet() const { return m_sheet; }
    const QList<FilePreview::Sheet>& sheets() const { return m_sheets; }
    PDFControl& pdf() const { return *m_pdf; }
    PDFToolbar* pdfToolbar() const { return m_toolbar; }
    PDFView* pdfView() const { return m_pdfView.get(); }
    AudioPlayerView* audioPlayer() const { return m_player.get(); }
    QWidget* body() const { return m_body; }
    QWidget* card() const { return m_card; }
    ToolButton* downloadButton() const { return m_download; }
    ToolButton* closeButton() const { return m_close; }
    // The status view's title, when one shows.
    QString statusTitle() const;
    // A document or workbook being turned into a PDF for its formatting.
    DocumentConversion* conversion() const { return m_conversion.get(); }
    // Whether the body is a PDF view (a PDF's, or a document's as it was
    // made).
    bool showsPDF() const;
    // The line over a document shown as text only; empty when none.
    QString note() const;

    void close();
    void download();
    bool handleKey(QKeyEvent& key);

    // The default name in the save dialog: the file's own name when it
    // agrees with its address's extension, else the address's last piece;
    // path separators, "..", and leading dots are dropped.
    static QString saveName(const QString& name, const QString& address);
    // Downloads a file and saves it where the user chooses: shared with the
    // chat's file cards.
    static void download(FileReads& files, const ViewHooks& hooks, const FileItem& item, QWidget* window);

    // Where the copies opened with the desktop's application live. The
    // other application may read a copy any time after it was handed over,
    // so a copy outlives its viewer; the next start clears them.
    static QString openedCopies();
    // Removes the opened copies last changed before `before` (this run's
    // start), off the GUI thread when `inBackground`.
    static void clearOpenedCopies(const QDateTime& before, bool inBackground = false);

Q_SIGNALS:
    // The load ended and the body shows.
    void loaded();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void applyLook(const Look& look);
    void prepare(PreviewRead read);
    void finish(PreviewRead read);
    // The office kinds: formatted through the converter, else as text.
    bool isOffice() const;
    void convert(PreviewRead read);
    void readText(PreviewRead read, QString note);
    // Opens PDF bytes in the PDF module; `loaded` hears the page count (0:
    // not a readable PDF). False when the module is missing.
    bool openPDF(const QByteArray& pdf, std::function<void(int pages)> loaded);
    void showBody();
    QWidget* statusView(const QString& symbol, const QString& title, const std::optional<QString>& detail,
                        bool withDownload, bool withOpen = false);
    QWidget* readyBody();
    void refreshHead();
    void openCopy();

    ViewerModels m_models;
    FileItem m_item;
    FilePreview::Kind m_kind;
    Look m_look;
    std::optional<PreviewRead> m_read;
    std::unique_ptr<PDFControl> m_pdf;
    std::optional<FilePreview::Sheet> m_sheet;
    // A workbook's sheets (m_sheet is the one shown) and a document's text.
    QList<FilePreview::Sheet> m_sheets;
    std::optional<WordDocument> m_document;
    bool m_cut = false;
    QString m_text;
    std::unique_ptr<PDFView> m_pdfView;
    std::unique_ptr<AudioPlayerView> m_player;
    std::unique_ptr<TemporaryCopy> m_copy;
    std::unique_ptr<DocumentConversion> m_conversion;
    // An old binary workbook's read in its sandbox.
    std::unique_ptr<LegacyWorkbookRead> m_legacyRead;
    QString m_note;

    QWidget* m_card = nullptr;
    QWidget* m_head = nullptr;
    QLabel* m_name = nullptr;
    QLabel* m_subtitle = nullptr;
    PDFToolbar* m_toolbar = nullptr;
    ToolButton* m_download = nullptr;
    ToolButton* m_close = nullptr;
    QWidget* m_bodyHolder = nullptr;
    QLabel* m_noteLine = nullptr;
    QWidget* m_body = nullptr;
    ViewerKeys* m_keys = nullptr;
};

} // namespace pelmar
