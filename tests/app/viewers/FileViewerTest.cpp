#include "app/shell/ViewParts.h"
#include "app/viewers/private/CodeBody.h"
#include "app/viewers/private/CodeColours.h"
#include "app/viewers/private/DocumentPage.h"
#include "app/viewers/FileViewer.h"
#include "app/viewers/private/JSONBody.h"
#include "app/modules/PDFModule.h"
#include "app/modules/PlayerModule.h"
#include "app/viewers/private/TableBody.h"
#include "app/viewers/private/ViewerState.h"
#include "app/viewers/private/WorkbookBody.h"
#include "core/store/ChatBook.h"

#include "desktop/DocumentConverter.h"
#include "desktop/ProcessEnd.h"

#include "app/AppHarness.h"
#include "support/Needs.h"
#include "support/SoundServer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QRandomGenerator>
#include <QPdfWriter>
#include <QTabBar>
#include <QTextFrame>
#include <QTextTable>
#include <QTest>

#include <gtest/gtest.h>

#include <ctime>

#include <utime.h>

namespace FileViewerTests {

using namespace pelmar;

class FileViewerOverDemo : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Sounds play through a server of the tests' own, whatever the
        // machine has.
        if (const QString why = test::useOwnSoundServer(); !why.isEmpty())
            PELMAR_NEEDS("a sound server of the tests' own") << why.toStdString();
        app.start();
        // No highlight.js page here: the web engine stays out of the test.
        CodeColours::shared().setEngineForTest(nullptr);
        FileSaveHooks& hooks = app.context->viewHooks().fileSave;
        hooks.choose = [this](QWidget*, const QString& suggested) {
            suggestions << suggested;
            return target;
        };
        hooks.failed = [this](QWidget*) { ++failures; };
        hooks.saved = [this](const QString& path) { saved << path; };
        hooks.openCopy = [this](const QString& path) { opened << path; };
        // Without LibreOffice unless a test says otherwise: documents show
        // through the text and cell readers.
        withoutOffice();
    }

    void withoutOffice()
    {
        DocumentConverter::Settings none;
        none.office = QStringLiteral("/nonexistent/soffice");
        app.context->converter().setSettings(none);
    }

    // A viewer of a file the user sent, loaded.
    std::unique_ptr<FileViewer> open(const QString& name, const QByteArray& bytes)
    {
        const QString url = QStringLiteral("file:///sent/") + QString::number(++files) + QLatin1Char('/') + name;
        app.chats().keepSentFile({url}, bytes);
        auto viewer =
            std::make_unique<FileViewer>(viewerModels(*app.context), FileItem{name, url, QStringLiteral("agent")});
        viewer->resize(1000, 700);
        viewer->show();
        EXPECT_TRUE(until([&] { return viewer->read().has_value(); })) << name.toStdString();
        test::drainEvents();
        return viewer;
    }

    // Waits in real time (work off the GUI thread) and virtual time (the
    // demo's replies) together.
    bool until(const std::function<bool()>& done)
    {
        for (int i = 0; i < 400; ++i) {
            if (done())
                return true;
            app.advance(std::chrono::milliseconds(50));
            test::waitUntil(done, 50);
        }
        return done();
    }

    test::AppHarness app;
    QString target;
    QStringList suggestions;
    QStringList saved;
    QStringList opened;
    int failures = 0;
    int files = 0;
};

TEST_F(FileViewerOverDemo, LimitsOfWhatLoadsAndHowMuchTextShows)
{
    QByteArray lines(26214400, 'a');
    for (qsizetype i = 99; i < lines.size(); i += 100)
        lines[i] = '\n';
    auto fits = open(QStringLiteral("big.log"), lines);
    EXPECT_EQ(fits->read()->kind, PreviewRead::Kind::ready);
    EXPECT_EQ(fits->previewText().size(), 1500000);
    EXPECT_EQ(fits->subtitle(), QStringLiteral("Showing the start of this file"));
    fits.reset();

    auto over = open(QStringLiteral("big.log"), lines + 'a');
    EXPECT_EQ(over->read()->kind, PreviewRead::Kind::tooLarge);
    EXPECT_EQ(over->statusTitle(), QStringLiteral("File too large to preview"));
    over.reset();

    auto exact = open(QStringLiteral("a.txt"), lines.left(1500000));
    EXPECT_EQ(exact->subtitle(), QString());
    auto cut = open(QStringLiteral("a.txt"), lines.left(1500001));
    EXPECT_EQ(cut->previewText().size(), 1500000);
    EXPECT_EQ(cut->subtitle(), QStringLiteral("Showing the start of this file"));
    QByteArray wide;
    for (int i = 0; i < 600000; ++i)
        wide += i % 100 == 99 ? "\n" : "\xE2\x82\xAC";
    auto whole = open(QStringLiteral("euro.txt"), wide);
    EXPECT_EQ(whole->previewText().size(), 600000);
    EXPECT_EQ(whole->subtitle(), QString());
    auto bad = open(QStringLiteral("bad.txt"), QByteArray("ok\xFFok"));
    EXPECT_EQ(bad->previewText(), QString::fromUtf16(u"ok\uFFFDok"));
    auto json = open(QStringLiteral("cut.json"), lines.left(1500001));
    EXPECT_TRUE(json->cut());
    EXPECT_EQ(json->subtitle(), QString()) << "JSON is cut without a note";
}

TEST_F(FileViewerOverDemo, BodiesByKind)
{
    auto code = open(QStringLiteral("main.tsx"), "let a = 1;\n");
    EXPECT_TRUE(qobject_cast<CodeBody*>(code->body()));

    auto table = open(QStringLiteral("data.csv"), "name;price\na;1\nb;2\n");
    auto* grid = qobject_cast<TableBody*>(table->body());
    ASSERT_TRUE(grid);
    EXPECT_EQ(table->subtitle(), QStringLiteral("2 rows"));
    EXPECT_EQ(table->sheet()->rows.first(), (QStringList{"name", "price"}));

    auto json = open(QStringLiteral("data.json"), "{\"a\": [1, 2]}");
    auto* tree = qobject_cast<JSONBody*>(json->body());
    ASSERT_TRUE(tree);
    ASSERT_TRUE(test::waitUntil([&] { return tree->parsed(); }));
    EXPECT_TRUE(tree->treeView());

    auto sound = open(QStringLiteral("song.weba"), "RIFF");
    if (PlayerModule::shared()) {
        EXPECT_TRUE(sound->audioPlayer()) << "sounds play in the viewer";
        EXPECT_EQ(sound->statusTitle(), QStringLiteral("song.weba"));
    }

    auto sheet = open(QStringLiteral("report.xlsx"), "PK");
    EXPECT_EQ(sheet->statusTitle(), QStringLiteral("Couldn't read this spreadsheet"));
    EXPECT_EQ(sheet->subtitle(), QString());
    auto unknown = open(QStringLiteral("archive.tar.gz"), "x");
    EXPECT_EQ(unknown->statusTitle(), QStringLiteral("Preview not available"));
    auto broken = open(QStringLiteral("broken.pdf"), "not a pdf");
    EXPECT_EQ(broken->statusTitle(), QStringLiteral("Couldn't render this PDF"));
    EXPECT_FALSE(broken->pdfToolbar()->isVisible());
    EXPECT_EQ(broken->subtitle(), QString());

    // Missing: nothing at that address on the demo's computer.
    FileViewer missing(viewerModels(*app.context),
                       FileItem{"gone.txt", "file:///nowhere/gone.txt", "no-such-agent"});
    ASSERT_TRUE(until([&] { return missing.read().has_value(); }));
    test::drainEvents();
    EXPECT_EQ(missing.statusTitle(), QStringLiteral("File unavailable"));
}

// The explanation under "Preview not available" gets the height its lines
// take at the width it has, under the title and clear of it.
TEST_F(FileViewerOverDemo, AStatusTextTakesTheHeightOfItsLines)
{
    auto unknown = open(QStringLiteral("archive.tar.gz"), "x");
    auto* state = qobject_cast<ViewerState*>(unknown->body());
    ASSERT_TRUE(state);
    const QLabel* title = nullptr;
    const QLabel* detail = nullptr;
    for (const QLabel* label : state->findChildren<QLabel*>()) {
        if (label->text() == state->fields().title)
            title = label;
        if (label->text() == state->fields().detail)
            detail = label;
    }
    ASSERT_TRUE(title && detail);
    EXPECT_GT(detail->heightForWidth(detail->width()), QFontMetrics(detail->font()).lineSpacing())
        << "the explanation takes two lines";
    EXPECT_GE(detail->height(), detail->heightForWidth(detail->width()));
    EXPECT_GE(detail->y(), title->geometry().bottom() + 1) << "the explanation touches the title";
}

// The office fixtures of the core's reader tests (made by python3-docx and
// python3-openpyxl).
QByteArray fileViewerOffice(const char* name)
{
    QFile file(QStringLiteral(PELMAR_SOURCE_DIR "/tests/core/viewers/office/") + QLatin1String(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST_F(FileViewerOverDemo, DocumentsAndWorkbooksShowTheirTextAndCells)
{
    auto doc = open(QStringLiteral("report.docx"), fileViewerOffice("headings-lists-and-table.docx"));
    auto* page = qobject_cast<DocumentPage*>(doc->body());
    ASSERT_TRUE(page);
    const QString text = page->plainText();
    for (const char* shown : {"Quarterly report", "the <north> grew most & fastest", "Fewer returns", "Export the figures",
                              "Region", "South", "*not emphasis*"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(shown))) << shown;
    EXPECT_TRUE(page->isReadOnly());

    auto book = open(QStringLiteral("figures.xlsx"), fileViewerOffice("two-sheets.xlsx"));
    auto* sheets = qobject_cast<WorkbookBody*>(book->body());
    ASSERT_TRUE(sheets);
    ASSERT_TRUE(sheets->tabs());
    EXPECT_EQ(sheets->tabs()->count(), 2);
    EXPECT_EQ(sheets->tabs()->tabText(1), QStringLiteral("Notes"));
    EXPECT_EQ(book->subtitle(), QStringLiteral("5 rows"));
    EXPECT_EQ(sheets->table()->grid()->model()->index(0, 1).data().toString(), QStringLiteral("120"));
    sheets->tabs()->setCurrentIndex(1);
    EXPECT_EQ(sheets->sheet().name, QStringLiteral("Notes"));
    EXPECT_EQ(book->subtitle(), QStringLiteral("1 row"));

    // Shown as text, each says once what it lacks.
    EXPECT_EQ(doc->note(), QStringLiteral("Showing text only: formatting and pictures need LibreOffice."));
    EXPECT_EQ(book->note(), doc->note());

    // An old binary workbook shows its cells too.
    auto old = open(QStringLiteral("close.xls"), fileViewerOffice("september-close.xls"));
    auto* oldSheets = qobject_cast<WorkbookBody*>(old->body());
    ASSERT_TRUE(oldSheets);
    EXPECT_EQ(oldSheets->sheet().name, QStringLiteral("September close"));
    EXPECT_EQ(old->subtitle(), QStringLiteral("5 rows"));

    // A file of a known kind that isn't what it says it is couldn't be
    // read (its kind can be previewed): both offer the download and the
    // desktop's own application.
    const QByteArray docx = fileViewerOffice("headings-lists-and-table.docx");
    const std::tuple<const char*, QByteArray, const char*> unreadable[] = {
        {"old.xls", QByteArray("\xd0\xcf\x11\xe0"), "Couldn't read this spreadsheet"},
        {"cut.docx", docx.left(2000), "Couldn't read this document"},
        {"Launch review.docx", "Launch review: Thursday holds.\n", "Couldn't read this document"},
    };
    for (const auto& [name, bytes, title] : unreadable) {
        auto viewer = open(QString::fromLatin1(name), bytes);
        EXPECT_EQ(viewer->statusTitle(), QString::fromLatin1(title)) << name;
        QStringList texts;
        for (QAbstractButton* b : viewer->body()->findChildren<QAbstractButton*>())
            texts << b->text();
        EXPECT_TRUE(texts.contains("Download")) << name;
        EXPECT_TRUE(texts.contains("Open with Default App")) << name;
    }
}

// The largest document the reader keeps (a table cut to its grid cap, and
// paragraphs past one piece's length) goes on the page in steps while the
// window runs, and ends whole: every cell kept, a long paragraph in pieces
// of it with nothing lost, the first row bold.
// Work that takes a while says so: the loading line alone at first, then,
// half a second in, a turning wheel under it, which takes the room kept
// for it so the line stays where it was. Without work going on, none.
TEST(ViewerStates, ALongConversionShowsAWheelAfterHalfASecond)
{
    const Look look = Look::make(false);
    ViewerState converting(look, ViewerState::Fields{QStringLiteral("Loading document…"), {}, {}, {}, true});
    converting.resize(600, 400);
    converting.show();
    test::drainEvents();
    QWidget* wheel = converting.busyIndicator();
    ASSERT_TRUE(wheel);
    EXPECT_FALSE(wheel->isVisible()) << "a wheel at once flashes for work done quickly";
    const QList<QLabel*> labels = converting.findChildren<QLabel*>();
    ASSERT_EQ(labels.size(), 1);
    const QPoint line = labels.first()->pos();
    EXPECT_TRUE(test::waitUntil([&] { return wheel->isVisible(); }, 5000));
    EXPECT_EQ(labels.first()->pos(), line);
    EXPECT_GT(wheel->mapTo(&converting, QPoint(0, 0)).y(), line.y());
    EXPECT_EQ(wheel->accessibleName(), QStringLiteral("Loading document…"));

    ViewerState reading(look, ViewerState::Fields{QStringLiteral("Loading file…"), {}, {}, {}, false});
    EXPECT_FALSE(reading.busyIndicator());
}

TEST(DocumentPageSteps, ALargeDocumentGoesOnThePageInStepsAndEndsWhole)
{
    WordDocument document;
    WordDocument::Block table;
    table.kind = WordDocument::Block::Kind::table;
    for (int r = 0; r < 99; ++r) {
        QStringList row;
        for (int c = 0; c < 200; ++c)
            row << QStringLiteral("r%1c%2").arg(r).arg(c);
        table.rows << row;
    }
    document.blocks << table;
    WordDocument::Block paragraph;
    paragraph.text = QStringLiteral("word ").repeated(3000).trimmed();
    document.blocks << paragraph;
    DocumentPage page(document, Look::make(false));
    page.resize(900, 600);
    page.show();
    EXPECT_FALSE(page.built()) << "one step holds the window for a few milliseconds, not the whole table";
    ASSERT_TRUE(test::waitUntil([&] { return page.built(); }, 120000));
    const QString text = page.plainText();
    EXPECT_TRUE(text.contains(QStringLiteral("r0c0"))) << "the first row";
    EXPECT_TRUE(text.contains(QStringLiteral("r98c199"))) << "the last cell";
    EXPECT_EQ(text.count(QStringLiteral("word")), 3000) << "the long paragraph whole, in pieces";
    int tables = 0;
    for (QTextFrame* frame : page.document()->rootFrame()->childFrames())
        tables += qobject_cast<QTextTable*>(frame) ? 1 : 0;
    EXPECT_EQ(tables, 99) << "a 200-column table goes in a row at a time";

    // A short one is whole at once.
    WordDocument small;
    small.blocks << paragraph;
    small.blocks.first().text = QStringLiteral("Short and whole.");
    DocumentPage at(small, Look::make(true));
    EXPECT_TRUE(at.built());
    EXPECT_EQ(at.plainText(), QStringLiteral("Short and whole."));
}

// With LibreOffice the demo's report, its workbook and the same workbook
// in the old binary form show as they were made: converted in the
// background (the loading line and a busy wheel meanwhile), then as a PDF
// with its page count, toolbar and zoom keys. The same file again is
// answered from the session's cache; a viewer closed while converting
// takes the conversion with it.
TEST_F(FileViewerOverDemo, DocumentsShowAsTheyWereMadeWithLibreOffice)
{
    app.context->converter().setSettings({});
    if (!app.context->converter().available())
        PELMAR_NEEDS("LibreOffice (libreoffice-writer-nogui, libreoffice-calc-nogui) and bubblewrap");
    if (!PDFModule::shared())
        PELMAR_NEEDS("the PDF module (qt6-pdf-dev)");
    QFile report(QStringLiteral(":/demo/Launch review.docx"));
    QFile workbook(QStringLiteral(":/demo/September close.xlsx"));
    ASSERT_TRUE(report.open(QIODevice::ReadOnly) && workbook.open(QIODevice::ReadOnly));
    const QByteArray docx = report.readAll();
    const std::pair<QString, QByteArray> files[] = {
        {QStringLiteral("Launch review.docx"), docx},
        {QStringLiteral("September close.xlsx"), workbook.readAll()},
        {QStringLiteral("close.xls"), fileViewerOffice("september-close.xls")},
    };
    for (const auto& [name, bytes] : files) {
        const QString url = QStringLiteral("file:///sent/office/") + name;
        app.chats().keepSentFile({url}, bytes);
        FileViewer viewer(viewerModels(*app.context), FileItem{name, url, QStringLiteral("agent")});
        viewer.resize(1000, 700);
        viewer.show();
        ASSERT_TRUE(until([&] { return viewer.conversion() != nullptr || viewer.read().has_value(); })) << name.toStdString();
        EXPECT_FALSE(viewer.read()) << "still converting";
        auto* state = qobject_cast<ViewerState*>(viewer.body());
        ASSERT_TRUE(state);
        EXPECT_TRUE(state->busyIndicator()) << name.toStdString();
        ASSERT_TRUE(until([&] { return viewer.read().has_value(); })) << name.toStdString();
        test::drainEvents();
        ASSERT_TRUE(viewer.showsPDF()) << name.toStdString() << ": " << viewer.statusTitle().toStdString();
        EXPECT_EQ(viewer.subtitle(), QStringLiteral("1 page")) << name.toStdString();
        EXPECT_TRUE(viewer.pdfToolbar()->isVisible());
        EXPECT_EQ(viewer.note(), QString());
        QKeyEvent plus(QEvent::KeyPress, Qt::Key_Plus, Qt::NoModifier, QStringLiteral("+"));
        EXPECT_TRUE(viewer.handleKey(plus));
        EXPECT_DOUBLE_EQ(viewer.pdf().zoom(), 1.25);
    }

    // Again: from the cache, with nothing run.
    const QString again = QStringLiteral("file:///sent/office/again.docx");
    app.chats().keepSentFile({again}, docx);
    FileViewer cached(viewerModels(*app.context), FileItem{"again.docx", again, QStringLiteral("agent")});
    ASSERT_TRUE(until([&] { return cached.conversion() != nullptr || cached.read().has_value(); }));
    EXPECT_TRUE(!cached.conversion() || !cached.conversion()->running());
    ASSERT_TRUE(until([&] { return cached.read().has_value(); }));
    EXPECT_TRUE(cached.showsPDF());

    // Closed while converting: the sandbox goes with the viewer.
    test::TempDir dir;
    QFile slow(dir.filePath("office"));
    ASSERT_TRUE(slow.open(QIODevice::WriteOnly));
    slow.write("#!/bin/sh\nexec sleep 300\n");
    slow.close();
    slow.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    DocumentConverter::Settings sleepy;
    sleepy.office = slow.fileName();
    app.context->converter().setSettings(sleepy);
    const QString other = QStringLiteral("file:///sent/office/other.docx");
    app.chats().keepSentFile({other}, QByteArray(docx + "changed"));
    auto closing = std::make_unique<FileViewer>(viewerModels(*app.context),
                                                FileItem{"other.docx", other, QStringLiteral("agent")});
    ASSERT_TRUE(until([&] { return closing->conversion() && closing->conversion()->processId() > 0; }));
    const qint64 sandbox = closing->conversion()->processId();
    closing.reset();
    EXPECT_TRUE(processEnded(sandbox));
}

// A .docx or an .xlsx that isn't what its name says (random bytes, text)
// never goes to LibreOffice, which would show it as a page of junk: the
// readers say they couldn't read it. The office here never answers, so a
// file handed to it would never be read.
TEST_F(FileViewerOverDemo, AFileThatIsntWhatItsNameSaysIsNeverConverted)
{
    test::TempDir dir;
    QFile slow(dir.filePath("office"));
    ASSERT_TRUE(slow.open(QIODevice::WriteOnly));
    slow.write("#!/bin/sh\nexec sleep 300\n");
    slow.close();
    slow.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    DocumentConverter::Settings sleepy;
    sleepy.office = slow.fileName();
    app.context->converter().setSettings(sleepy);
    if (!app.context->converter().available())
        PELMAR_NEEDS("bubblewrap");
    QByteArray noise(4096, Qt::Uninitialized);
    QRandomGenerator random(99);
    for (char& byte : noise)
        byte = char(random.bounded(256));
    noise[0] = '\x8f';
    const std::pair<const char*, const char*> files[] = {
        {"noise.docx", "Couldn't read this document"},
        {"noise.xlsx", "Couldn't read this spreadsheet"},
    };
    for (const auto& [name, title] : files) {
        auto viewer = open(QString::fromLatin1(name), noise);
        EXPECT_FALSE(viewer->conversion()) << name;
        EXPECT_EQ(viewer->statusTitle(), QString::fromLatin1(title)) << name;
        EXPECT_EQ(viewer->note(), QString()) << name << ": nothing was asked of LibreOffice";
    }
}

namespace {

QByteArray twoPagePDF()
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    QPainter painter(&writer);
    painter.drawText(100, 100, QStringLiteral("one"));
    writer.newPage();
    painter.drawText(100, 100, QStringLiteral("two"));
    painter.end();
    return bytes;
}

} // namespace

TEST_F(FileViewerOverDemo, APDFShowsItsPagesAndZoomsWithinBounds)
{
    if (!PDFModule::shared())
        PELMAR_NEEDS("the PDF module (qt6-pdf-dev)");
    const QByteArray bytes = twoPagePDF();
    auto pdf = open(QStringLiteral("Report.PDF"), bytes);
    ASSERT_TRUE(until([&] { return pdf->pdf().pages() == 2; }));
    EXPECT_EQ(pdf->subtitle(), QStringLiteral("2 pages"));
    ASSERT_TRUE(pdf->pdfView());
    EXPECT_EQ(pdf->body(), pdf->pdfView()->widget()) << "the pages show";
    EXPECT_TRUE(pdf->pdfToolbar()->isVisible());
    EXPECT_EQ(pdf->pdfToolbar()->pageText(), QStringLiteral("1 / 2"));
    ToolButton* out = pdf->pdfToolbar()->zoomOut();
    out->click();
    out->click();
    EXPECT_EQ(pdf->pdf().zoom(), 0.5);
    EXPECT_FALSE(out->isEnabled());
    QKeyEvent minus(QEvent::KeyPress, Qt::Key_Minus, Qt::NoModifier, QStringLiteral("-"));
    EXPECT_TRUE(pdf->handleKey(minus));
    EXPECT_EQ(pdf->pdf().zoom(), 0.5) << "the bound holds";
    QKeyEvent plus(QEvent::KeyPress, Qt::Key_Equal, Qt::NoModifier, QStringLiteral("="));
    EXPECT_TRUE(pdf->handleKey(plus));
    EXPECT_EQ(pdf->pdf().zoom(), 0.75);

    auto text = open(QStringLiteral("t.txt"), "x");
    EXPECT_FALSE(text->handleKey(plus)) << "+ goes on for other kinds";
}

// The head's buttons are Tab stops in the order they read, and Space
// presses them: zoom out, zoom in, "Download file", "Close preview".
TEST_F(FileViewerOverDemo, TheHeadsButtonsAreTabStopsInReadingOrder)
{
    if (!PDFModule::shared())
        PELMAR_NEEDS("the PDF module (qt6-pdf-dev)");
    auto pdf = open(QStringLiteral("Report.pdf"), twoPagePDF());
    ASSERT_TRUE(until([&] { return pdf->pdf().pages() == 2 && pdf->pdfToolbar()->isVisible(); }));
    QApplication::setActiveWindow(pdf.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(pdf.get()));
    pdf->pdfToolbar()->zoomOut()->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(QApplication::focusWidget(), pdf->pdfToolbar()->zoomOut());
    QStringList stops{QApplication::focusWidget()->accessibleName()};
    for (int i = 0; i < 3; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        stops << (QApplication::focusWidget() ? QApplication::focusWidget()->accessibleName() : QString());
    }
    EXPECT_EQ(stops, (QStringList{"Zoom out", "Zoom in", "Download file", "Close preview"}));

    pdf->pdfToolbar()->zoomIn()->setFocus(Qt::TabFocusReason);
    const double zoom = pdf->pdf().zoom();
    QTest::keyClick(pdf->pdfToolbar()->zoomIn(), Qt::Key_Space);
    EXPECT_EQ(pdf->pdf().zoom(), zoom + 0.25);
}

// QPdfView draws pages off the GUI thread; a drawing for the size before
// the view fitted its width, or before a zoom step, must not stay on
// screen scaled up (a blurred page) once the page shows at another size.
TEST_F(FileViewerOverDemo, APDFsPagesEndDrawnAtTheSizeTheyShow)
{
    if (!PDFModule::shared())
        PELMAR_NEEDS("the PDF module (qt6-pdf-dev)");
    auto pdf = open(QStringLiteral("Report.pdf"), twoPagePDF());
    ASSERT_TRUE(until([&] { return pdf->pdf().pages() == 2; }));
    ASSERT_TRUE(pdf->pdfView());
    EXPECT_TRUE(until([&] { return pdf->pdfView()->drawnAtShownSize(); })) << "after the fit to the width";
    pdf->pdfToolbar()->zoomIn()->click();
    test::drainEvents();
    pdf->pdfToolbar()->zoomIn()->click();
    EXPECT_TRUE(until([&] { return pdf->pdfView()->drawnAtShownSize(); })) << "after two zoom steps";
}

// A PDF whose viewer, or whose view alone, goes at once after opening: the
// load's news, already on its way, reaches nothing that is gone (the
// sanitizers would tell).
TEST_F(FileViewerOverDemo, APDFClosedAtOnceAfterOpeningTellsNothing)
{
    if (!PDFModule::shared())
        PELMAR_NEEDS("the PDF module (qt6-pdf-dev)");
    const QByteArray bytes = twoPagePDF();

    QWidget holder;
    int told = 0;
    PDFView::Callbacks callbacks;
    callbacks.loaded = [&told](int) { ++told; };
    std::unique_ptr<PDFView> dropped = PDFModule::shared()->open(bytes, &holder, callbacks);
    ASSERT_TRUE(dropped);
    dropped.reset();
    std::unique_ptr<PDFView> kept = PDFModule::shared()->open(bytes, &holder, callbacks);
    ASSERT_TRUE(until([&] { return told > 0; }));
    test::drainEvents();
    EXPECT_EQ(told, 1) << "only the view that stayed tells of its pages";
    kept.reset();

    for (int i = 0; i < 3; ++i) {
        const QString url = QStringLiteral("file:///sent/at-once/%1/r.pdf").arg(i);
        app.chats().keepSentFile({url}, bytes);
        const FileItem item{"r.pdf", url, QStringLiteral("agent")};
        auto viewer = std::make_unique<FileViewer>(viewerModels(*app.context), item);
        viewer->show();
        ASSERT_TRUE(until([&] { return viewer->read().has_value(); }));
        viewer.reset();
        test::drainEvents();
    }
}

TEST(FileViewer, SaveNames)
{
    const struct {
        const char* name;
        const char* address;
        const char* saved;
    } cases[] = {
        {"Report.PDF", "file:///w/x.pdf", "Report.PDF"},
        {"Report", "file:///w/abc.bin", "Report"},
        {"Report.pdf", "file:///w/abc.bin", "abc.bin"},
        {" Notes.MD", "file:///w/x.md", "Notes.MD"},
        {"", "/", "download"},
        {"x.txt", "file:///w/My%20Notes.md", "My Notes.md"},
        {"../../etc/x.md", "file:///w/x.md", "-.-etc-x.md"},
        {".hidden.md", "file:///w/x.md", "hidden.md"},
        {"..", "file:///w/..", "download"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FileViewer::saveName(QString::fromUtf8(c.name), QString::fromUtf8(c.address)), QString::fromUtf8(c.saved))
            << c.name;
}

TEST_F(FileViewerOverDemo, DownloadsSaveWholeOrNotAtAll)
{
    test::TempDir dir;
    auto viewer = open(QStringLiteral("Report.txt"), "all of it");
    target = dir.filePath(QStringLiteral("Report.txt"));
    viewer->downloadButton()->click();
    ASSERT_TRUE(until([&] { return !saved.isEmpty() || failures; }));
    EXPECT_EQ(suggestions.last(), QStringLiteral("Report.txt"));
    QFile written(target);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), "all of it");

    // A save that fails leaves what was at the place.
    const QString folder = dir.filePath(QStringLiteral("taken"));
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/inside")));
    target = folder;
    viewer->download();
    ASSERT_TRUE(until([&] { return failures == 1; }));
    EXPECT_TRUE(QFileInfo(folder + QStringLiteral("/inside")).isDir());

    // Longer than the download cap: nothing is written.
    const QString url = QStringLiteral("file:///sent/huge.bin");
    app.chats().keepSentFile({url}, QByteArray(FileViewer::downloadCap + 1, 'z'));
    target = dir.filePath(QStringLiteral("huge.bin"));
    FileViewer::download(app.files(), app.context->viewHooks(), FileItem{"huge.bin", url, "agent"}, nullptr);
    ASSERT_TRUE(until([&] { return failures == 2; }));
    EXPECT_FALSE(QFileInfo::exists(target));
    EXPECT_EQ(suggestions.size(), 2) << "no dialog for a file too long to save whole";
}

TEST_F(FileViewerOverDemo, EachWindowSavesAndOpensCopiesThroughItsOwnHooks)
{
    // A second window set up after this one: its hooks are its own.
    test::AppHarness other(false);
    QStringList otherChosen;
    QStringList otherOpened;
    other.context->viewHooks().fileSave.choose = [&](QWidget*, const QString& suggested) {
        otherChosen << suggested;
        return QString();
    };
    other.context->viewHooks().fileSave.openCopy = [&](const QString& path) { otherOpened << path; };

    test::TempDir dir;
    auto viewer = open(QStringLiteral("Notes.txt"), "mine");
    target = dir.filePath(QStringLiteral("Notes.txt"));
    viewer->download();
    ASSERT_TRUE(until([&] { return !saved.isEmpty() || failures || !otherChosen.isEmpty(); }));
    EXPECT_EQ(suggestions, QStringList{QStringLiteral("Notes.txt")});
    EXPECT_EQ(saved, QStringList{target});
    EXPECT_TRUE(otherChosen.isEmpty()) << "the other window's save dialog stays shut";

    auto doc = open(QStringLiteral("d.docx"), "PK-doc");
    auto* state = qobject_cast<ViewerState*>(doc->body());
    ASSERT_TRUE(state && state->action());
    state->action()->findChildren<QAbstractButton*>()[1]->click();
    EXPECT_EQ(opened.size(), 1);
    EXPECT_TRUE(otherOpened.isEmpty());
}

TEST_F(FileViewerOverDemo, OpeningWithTheDefaultAppUsesAPrivateCopy)
{
    auto doc = open(QStringLiteral("a/b.docx"), "PK-doc");
    auto* state = qobject_cast<ViewerState*>(doc->body());
    ASSERT_TRUE(state && state->action());
    const QList<QAbstractButton*> buttons = state->action()->findChildren<QAbstractButton*>();
    ASSERT_EQ(buttons.size(), 2);
    buttons[1]->click();
    ASSERT_EQ(opened.size(), 1);
    const QFileInfo copy(opened.first());
    EXPECT_EQ(copy.fileName(), QStringLiteral("a-b.docx"));
    EXPECT_TRUE(copy.dir().dirName().startsWith(QStringLiteral("Preview-")));
    EXPECT_EQ(QFileInfo(copy.dir().path()).permissions() & 0x0077, 0) << "the folder is the user's alone";
    EXPECT_EQ(copy.permissions() & 0x0077, 0);
    const QString folder = copy.dir().path();
    EXPECT_EQ(QFileInfo(folder).absolutePath(), QFileInfo(FileViewer::openedCopies()).absoluteFilePath());
    EXPECT_EQ(QFileInfo(FileViewer::openedCopies()).permissions() & 0x0077, 0);
    doc.reset();
    // The other application may read it any time later: the copy outlives
    // the viewer, until the next start clears what earlier runs left.
    EXPECT_TRUE(QFileInfo::exists(copy.filePath())) << "the copy outlives the viewer";
    auto later = open(QStringLiteral("c.docx"), "PK-later");
    auto* laterState = qobject_cast<ViewerState*>(later->body());
    ASSERT_TRUE(laterState && laterState->action());
    const QDateTime started = QDateTime::currentDateTime().addSecs(-1);
    const utimbuf yesterday{std::time(nullptr) - 86400, std::time(nullptr) - 86400};
    ASSERT_EQ(utime(QFile::encodeName(folder).constData(), &yesterday), 0);
    laterState->action()->findChildren<QAbstractButton*>()[1]->click();
    ASSERT_EQ(opened.size(), 2);
    FileViewer::clearOpenedCopies(started);
    EXPECT_FALSE(QFileInfo::exists(folder)) << "an earlier run's copy is cleared";
    EXPECT_TRUE(QFileInfo::exists(opened.last())) << "one made since the start stays";
    FileViewer::clearOpenedCopies(QDateTime::currentDateTime().addSecs(1));
    EXPECT_FALSE(QFileInfo::exists(opened.last()));

    EXPECT_EQ(TemporaryCopy::safeName(QString()), QStringLiteral("file"));
    EXPECT_EQ(TemporaryCopy::safeName(QStringLiteral("..")), QStringLiteral("file"));
    EXPECT_EQ(TemporaryCopy::safeName(QStringLiteral("x\\y")), QStringLiteral("x-y"));
}

} // namespace FileViewerTests
