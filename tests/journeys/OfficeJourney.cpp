#include "Journey.h"

#include "app/chat/ChatPane.h"
#include "app/chat/TranscriptView.h"
#include "app/composer/MessageField.h"
#include "app/shell/MainScreen.h"
#include "app/state/ChatControl.h"
#include "app/state/Viewers.h"
#include "app/ui/Links.h"
#include "app/viewers/private/DocumentPage.h"
#include "app/viewers/FileViewer.h"
#include "app/viewers/ViewerLayer.h"
#include "app/viewers/private/WorkbookBody.h"
#include "core/store/ChatBook.h"
#include "desktop/DocumentConverter.h"
#include "fuzz/OfficeInputs.h"

#include "support/Needs.h"
#include "support/QtMessageCheck.h"

#include <QAbstractButton>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTimer>

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer's runtime has it; g++ ships no header for it.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace OfficeJourneys {

using namespace pelmar;
using namespace pelmar::journey;
using namespace std::chrono_literals;

#if defined(__SANITIZE_ADDRESS__)
// Under AddressSanitizer the process's size says little (freed memory is
// held back, every block has guards): what the program holds is the
// sanitizer's count of live heap. Its checks also make this code several
// times slower, so the window's answer gets that much more time.
constexpr qint64 journeyAnswerMs = 400;
double residentMiB()
{
    return double(__sanitizer_get_current_allocated_bytes()) / (1024.0 * 1024.0);
}
#else
constexpr qint64 journeyAnswerMs = 100;
// The process's resident memory now, in MiB.
double residentMiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return 0;
}
#endif

class OfficeJourney : public Journey {
protected:
    ViewerLayer& layer() const { return *static_cast<ViewerLayer*>(screen().layer(MainScreen::Layer::viewer)); }
    FileViewer* viewer() const { return layer().fileViewer(); }

    void withoutOffice()
    {
        DocumentConverter::Settings none;
        none.office = QStringLiteral("/nonexistent/soffice");
        context().converter().setSettings(none);
    }

    // Clicks a file card an agent sent (its card at the row's leading side).
    bool clickAgentFile(const QString& chat, const QString& entry)
    {
        if (shownChat() != chat)
            openChat(chat);
        TranscriptView* view = transcript();
        if (!view)
            return false;
        const std::optional<QRectF> row = view->rowRect(entry);
        if (!row || !QRectF(view->viewport()->rect()).contains(row->center()))
            return false;
        input.click(*view->viewport(), QPoint(int(row->left()) + 60, int(row->center().y())));
        return waitFor([&] { return viewer() != nullptr; }, "the file viewer open");
    }

    // Sends a file from the home folder in the Bookkeeper's chat and opens
    // it from its card.
    bool sendAndOpen(const QString& name, const QByteArray& bytes)
    {
        const QString path = QDir::home().filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return false;
        file.close();
        const QString chat = QStringLiteral("bookkeeper");
        if (shownChat() != chat)
            openChat(chat);
        ChatControl& control = chatPane()->control();
        control.stage({IncomingFile::fromUrl(QUrl::fromLocalFile(path))});
        if (!waitFor([&] { return control.staged().size() == 1; }, "the file staged"))
            return false;
        input.click(*composerField());
        input.type(QStringLiteral("For you\n"));
        QString entry;
        advanceUntil(
            [&] {
                for (const Entry& e : chatBook().transcript(chat))
                    if (e.kind == u"user-attachment" && e.raw.value(u"file_name")
                        && e.raw.value(u"file_name")->stringValue() == name)
                        entry = e.id;
                return !entry.isEmpty();
            },
            "the file in the chat", 10s, 50ms);
        TranscriptView* view = transcript();
        view->scrollToEnd();
        test::drainEvents();
        const std::optional<QRectF> row = view->rowRect(entry);
        if (!row)
            return false;
        input.click(*view->viewport(), QPoint(int(row->right()) - 80, int(row->top() + std::min<qreal>(24, row->height() / 2))));
        return waitFor([&] { return viewer() != nullptr; }, "the file viewer open");
    }

    void closeViewer()
    {
        input.chord({"Escape"});
        waitFor([&] { return !context().viewers().shown(); }, "the viewer closed");
    }
};

// The demo's report and workbook, opened from the cards their agents sent,
// show as they were made: converted by LibreOffice, then as PDF pages.
TEST_F(OfficeJourney, TheDemosReportAndWorkbookShowAsTheyWereMade)
{
    if (!context().converter().available())
        PELMAR_NEEDS("LibreOffice (libreoffice-writer-nogui, libreoffice-calc-nogui) and bubblewrap");
    const std::pair<const char*, const char*> files[] = {{"pelmar", "m1f"}, {"bookkeeper", "t0f"}};
    for (const auto& [chat, entry] : files) {
        ASSERT_TRUE(clickAgentFile(QString::fromLatin1(chat), QString::fromLatin1(entry))) << entry;
        EXPECT_TRUE(waitFor([&] { return viewer() && viewer()->read() && viewer()->showsPDF(); }, "the pages", 60000))
            << entry << ": " << (viewer() ? viewer()->statusTitle().toStdString() : "");
        EXPECT_EQ(viewer()->subtitle(), QStringLiteral("1 page"));
        closeViewer();
    }
}

// Without LibreOffice the same files show their text and cells, with one
// line saying what formatting needs; a file that only claims to be a
// document says it couldn't be read, and "Open with Default App" says when
// nothing on the computer opens it.
TEST_F(OfficeJourney, WithoutLibreOfficeTextCellsAndWhatCantBeOpened)
{
    withoutOffice();
    ASSERT_TRUE(clickAgentFile(QStringLiteral("pelmar"), QStringLiteral("m1f")));
    ASSERT_TRUE(waitFor([&] { return viewer()->read().has_value(); }, "the document read"));
    auto* page = qobject_cast<DocumentPage*>(viewer()->body());
    ASSERT_TRUE(page) << viewer()->statusTitle().toStdString();
    EXPECT_TRUE(page->plainText().contains(QStringLiteral("Thursday holds")));
    EXPECT_EQ(viewer()->note(), QStringLiteral("Showing text only: formatting and pictures need LibreOffice."));
    closeViewer();
    ASSERT_TRUE(clickAgentFile(QStringLiteral("bookkeeper"), QStringLiteral("t0f")));
    ASSERT_TRUE(waitFor([&] { return viewer()->read().has_value(); }, "the workbook read"));
    EXPECT_TRUE(qobject_cast<WorkbookBody*>(viewer()->body())) << viewer()->statusTitle().toStdString();
    closeViewer();

    ASSERT_TRUE(sendAndOpen(QStringLiteral("minutes.docx"), "These minutes are plain text under a document's name.\n"));
    ASSERT_TRUE(waitFor([&] { return viewer()->read().has_value(); }, "the file read"));
    EXPECT_EQ(viewer()->statusTitle(), QStringLiteral("Couldn't read this document"));
    QAbstractButton* open = nullptr;
    for (QAbstractButton* button : viewer()->body()->findChildren<QAbstractButton*>())
        if (button->text() == u"Open with Default App")
            open = button;
    ASSERT_TRUE(open);
    // Qt and the window log that nothing opens it, as the journey means.
    test::ExpectedQtMessage noLauncher(QStringLiteral("^Unable to detect a launcher for 'file:"));
    test::ExpectedQtMessage noApp(QStringLiteral(R"(^nothing could open a link to "file")"));
    input.click(*open);
    EXPECT_TRUE(waitFor([&] { return Links::failureNotice(&window()) != nullptr; }, "the notice that nothing opens it"));
    if (QWidget* notice = Links::failureNotice(&window())) {
        EXPECT_EQ(notice->accessibleName(), QStringLiteral("No app on this computer can open this file"));
    }
}

// A .docx and an .xlsx of random bytes, LibreOffice at hand: LibreOffice
// would read either as plain text and make a page of junk of it. The
// viewer says it couldn't read them, as it does a broken archive, and no
// page shows.
TEST_F(OfficeJourney, ADocumentOfRandomBytesCouldntBeReadAndShowsNoPage)
{
    if (!context().converter().available())
        PELMAR_NEEDS("LibreOffice (libreoffice-writer-nogui, libreoffice-calc-nogui) and bubblewrap");
    QByteArray noise(4096, Qt::Uninitialized);
    QRandomGenerator random(4);
    for (char& byte : noise)
        byte = char(random.bounded(256));
    // Not the opening of a zip archive, whatever the seed gave.
    noise[0] = '\x8f';
    const std::pair<const char*, const char*> files[] = {
        {"noise.docx", "Couldn't read this document"},
        {"noise.xlsx", "Couldn't read this spreadsheet"},
    };
    for (const auto& [name, title] : files) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(sendAndOpen(QString::fromLatin1(name), noise));
        // Either answer ends the wait: the words, or LibreOffice's pages.
        ASSERT_TRUE(waitFor([&] { return viewer()->statusTitle() == QLatin1String(title) || viewer()->showsPDF(); },
                            "the viewer's answer", 60000))
            << viewer()->statusTitle().toStdString();
        EXPECT_EQ(viewer()->statusTitle(), QString::fromLatin1(title));
        EXPECT_FALSE(viewer()->conversion()) << "handed to LibreOffice";
        EXPECT_FALSE(viewer()->showsPDF()) << "a page of junk shows";
        EXPECT_FALSE(qobject_cast<DocumentPage*>(viewer()->body())) << "the bytes show as text";
        EXPECT_FALSE(qobject_cast<WorkbookBody*>(viewer()->body())) << "the bytes show as cells";
        closeViewer();
    }
}

// A 3000 × 3000 table in a few hundred bytes, and a workbook of 64 sheets
// that each hold a cell in the last column of 2000 rows: opened in the real
// window, which answers all the while within 100 ms (a release build; see
// journeyAnswerMs) more than twice its longest hold when idle, and holds
// within 150 MiB more than it did before. The idle hold is measured by the
// same probe before each document and once it is shown, so a busy machine
// widens the bound by what it costs an idle window, while work that grows
// with the document still passes it.
TEST_F(OfficeJourney, HostileDocumentsKeepTheWindowAnswering)
{
    withoutOffice();
    const QByteArray cells = QByteArray("<w:tc/>").repeated(3000);
    const QByteArray table = "<w:tbl><w:tr>" + cells + "</w:tr>" + QByteArray("<w:tr><w:tc/></w:tr>").repeated(2999) + "</w:tbl>";
    const QByteArray docx = fuzz::officeZip(
        {{"word/document.xml", "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
                               "<w:body>" + table + "</w:body></w:document>"}});
    QByteArray rows;
    for (int r = 1; r <= 2000; ++r)
        rows += "<row r=\"" + QByteArray::number(r) + "\"><c r=\"GR" + QByteArray::number(r) + "\"><v>1</v></c></row>";
    QByteArray rels = "<Relationships>";
    QByteArray list = "<workbook xmlns:r=\"r\"><sheets>";
    std::vector<std::pair<QByteArray, QByteArray>> parts;
    QList<QByteArray> names;
    for (int i = 0; i < 64; ++i) {
        rels += "<Relationship Id=\"s" + QByteArray::number(i) + "\" Type=\"x/worksheet\" Target=\"worksheets/s"
            + QByteArray::number(i) + ".xml\"/>";
        list += "<sheet name=\"S" + QByteArray::number(i) + "\" r:id=\"s" + QByteArray::number(i) + "\"/>";
        names.append("xl/worksheets/s" + QByteArray::number(i) + ".xml");
    }
    parts.emplace_back("xl/_rels/workbook.xml.rels", rels + "</Relationships>");
    parts.emplace_back("xl/workbook.xml", list + "</sheets></workbook>");
    const QByteArray sheet = "<worksheet><sheetData>" + rows + "</sheetData></worksheet>";
    for (const QByteArray& name : std::as_const(names))
        parts.emplace_back(name, sheet);
    const QByteArray xlsx = fuzz::officeZip(parts);
    ASSERT_LT(docx.size(), 4096);

    const double before = residentMiB();
    double peak = before;
    qint64 longest = 0;
    QElapsedTimer beat;
    beat.start();
    // The window's pulse: a 10 ms timer whose gaps tell how long the GUI
    // thread was held.
    QTimer pulse;
    pulse.setInterval(10);
    QObject::connect(&pulse, &QTimer::timeout, [&] {
        longest = std::max(longest, beat.restart());
        peak = std::max(peak, residentMiB());
    });
    // The longest hold of the idle window over a hundred beats.
    const auto idleHold = [&] {
        longest = 0;
        int beats = 0;
        QObject probe;
        QObject::connect(&pulse, &QTimer::timeout, &probe, [&beats] { ++beats; });
        beat.restart();
        pulse.start();
        const bool counted = waitFor([&beats] { return beats >= 100; }, "a hundred idle beats", 60000);
        pulse.stop();
        EXPECT_TRUE(counted);
        return longest;
    };
    const std::pair<QString, QByteArray> files[] = {{QStringLiteral("grid.docx"), docx}, {QStringLiteral("sheets.xlsx"), xlsx}};
    for (const auto& [name, bytes] : files) {
        const qint64 idleBefore = idleHold();
        ASSERT_TRUE(sendAndOpen(name, bytes)) << name.toStdString();
        beat.restart();
        longest = 0;
        pulse.start();
        ASSERT_TRUE(waitFor([&] { return viewer()->read().has_value(); }, "the file read", 60000));
        if (auto* page = qobject_cast<DocumentPage*>(viewer()->body()))
            EXPECT_TRUE(waitFor([&] { return page->built(); }, "the page built", 60000));
        else
            EXPECT_TRUE(qobject_cast<WorkbookBody*>(viewer()->body())) << viewer()->statusTitle().toStdString();
        pulse.stop();
        const qint64 held = longest;
        // The shown document is idle now too.
        const qint64 idle = std::max(idleBefore, idleHold());
        // A scroll through what was built. (The pulse sleeps meanwhile: the
        // input's own waits for the X server would count as holds.)
        for (int i = 0; i < 5; ++i) {
            input.moveTo(*viewer()->body());
            input.wheel(5);
        }
        EXPECT_LT(held, 2 * idle + journeyAnswerMs)
            << name.toStdString() << ": the window was held for " << held << " ms, " << idle << " ms when idle";
        RecordProperty(QString(name + QStringLiteral(" longest hold ms")).toStdString(), int(held));
        RecordProperty(QString(name + QStringLiteral(" longest idle hold ms")).toStdString(), int(idle));
        closeViewer();
    }
    EXPECT_LT(peak - before, 150) << "MiB more than before the documents: " << peak - before;
    RecordProperty("MiB before", int(before));
    RecordProperty("MiB at the peak", int(peak));
}

} // namespace OfficeJourneys
