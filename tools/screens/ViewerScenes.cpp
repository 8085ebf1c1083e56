/*
 * Builds the pictures of the file and diagram viewers. The samples are written here, drawn on the
 * spot, or read from the program's resources and the tests' files. A file scene signs in, stores
 * the bytes as a sent file, shows the viewer on the same url and waits until it has read them.
 * Reading, colouring and drawing go on in real time, outside the stage's clock, so the scenes poll
 * for a condition with a time limit. When the limit passes, the picture is taken as things stand.
 */
#include "Scenes.h"

#include "app/shell/MainWindow.h"
#include "app/shell/AppContext.h"
#include "app/state/DesktopSession.h"
#include "app/state/Viewers.h"
#include "app/viewers/private/CodeBody.h"
#include "app/viewers/private/DiagramViewer.h"
#include "app/viewers/FileViewer.h"
#include "app/viewers/private/JSONBody.h"
#include "app/viewers/private/TableBody.h"
#include "core/base/Detach.h"
#include "core/store/ChatBook.h"
#include "desktop/DocumentConverter.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <QThread>

namespace pelmar::screens {

namespace {

using namespace std::chrono_literals;

// Work off the GUI thread and the web pages run in real time: waits for
// them (a few seconds at most).
void viewerScenesWait(Stage& s, const std::function<bool()>& done, int ms = 8000)
{
    QElapsedTimer timer;
    timer.start();
    // Each turn moves both clocks: 20 ms of virtual time, then real events and a short sleep that
    // leaves the other threads room. The limit counts real time. Running out of it isn't reported,
    // so callers can't take the condition as met.
    while (!done() && timer.elapsed() < ms) {
        s.advance(20ms);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    s.settle();
}

FileViewer* viewerScenesOpen(Stage& s, const QString& name, const QByteArray& bytes)
{
    // Signs in itself, so scenes that open a file must not do it before.
    runDetached(s.context().session().start());
    s.advance(500ms);
    const QString url = QStringLiteral("file:///home/agent/work/") + name;
    // The bytes are kept under the url before the viewer is shown, so they are there when it looks
    // the url up.
    s.context().chats().keepSentFile({url}, bytes);
    s.context().viewers().setShown(Viewers::Shown::file(FileItem{name, url, QStringLiteral("demo")}));
    s.settle();
    // Null when no viewer came up; the wait is then skipped, and callers have to check before they
    // use the result.
    FileViewer* viewer = s.window().findChild<FileViewer*>();
    // A document LibreOffice converts takes a few seconds more.
    if (viewer)
        viewerScenesWait(s, [viewer] { return viewer->read().has_value(); }, 30000);
    return viewer;
}

// The same without LibreOffice: documents as text and cells.
FileViewer* viewerScenesOpenAsText(Stage& s, const QString& name, const QByteArray& bytes)
{
    DocumentConverter::Settings none;
    // A path with no program behind it rules the conversion out even where LibreOffice is
    // installed. It has to be set before the file is opened, as the reading starts there.
    none.office = QStringLiteral("/nonexistent/soffice");
    s.context().converter().setSettings(none);
    return viewerScenesOpen(s, name, bytes);
}

QByteArray viewerScenesDemo(const char* name)
{
    QFile file(QStringLiteral(":/demo/") + QLatin1String(name));
    // A missing resource gives an empty array, so the scene still runs, with an empty file.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Text to show, not code to build: it has includes, both kinds of comment, a string, keywords and
// numbers for the colouring.
const char* const viewerScenesCode = R"(#include "Inventory.h"

#include <algorithm>
#include <string>

namespace shop {

// Items below their reorder level, fewest first.
std::vector<Item> Inventory::lowStock(int margin) const
{
    std::vector<Item> low;
    for (const Item& item : m_items) {
        if (item.count <= item.reorderLevel + margin)
            low.push_back(item);
    }
    std::sort(low.begin(), low.end(), [](const Item& a, const Item& b) {
        return a.count < b.count;
    });
    return low; /* copied once */
}

double Inventory::value() const
{
    double total = 0.0;
    for (const Item& item : m_items)
        total += item.count * item.price;
    return total;
}

} // namespace shop
)";

// Has each kind of JSON value, nested too. The keys that look like numbers stand last in the text,
// so the picture shows the order the viewer gives them.
const char* const viewerScenesJSON = R"({
  "order": 10428,
  "customer": {"name": "Ada Byron", "email": "ada@example.com", "vip": true},
  "items": [
    {"sku": "TEA-001", "title": "Sencha, 100 g", "price": 12.5, "count": 2},
    {"sku": "CUP-014", "title": "Glazed cup", "price": 18, "count": 1}
  ],
  "discount": null,
  "notes": "Leave at the door",
  "10": "array-like key",
  "2": "comes first"
})";

QByteArray viewerScenesCSV()
{
    QByteArray csv = "Date,Region,Product,Units,Price,Notes\n";
    const char* regions[] = {"North", "South", "East", "West"};
    const char* products[] = {"Sencha", "Genmaicha", "Hojicha", "Matcha", "Oolong"};
    // The values come from the row number, so each run gives the same table. Row 2 is 2026-03-03,
    // East, Hojicha, 84 units (10 + 74) at 6.50, and it alone has a note, a long quoted one for a
    // cell that doesn't fit. The days start again at 01 on row 28.
    for (int i = 0; i < 60; ++i)
        csv += QStringLiteral("2026-03-%1,%2,%3,%4,%5,%6\n")
                   .arg(1 + i % 28, 2, 10, QLatin1Char('0'))
                   .arg(QString::fromLatin1(regions[i % 4]), QString::fromLatin1(products[i % 5]))
                   .arg(10 + (i * 37) % 90)
                   .arg(4.5 + (i % 7), 0, 'f', 2)
                   .arg(i == 2 ? QStringLiteral("\"Shipped late because the harbour was closed for two days; "
                                                "the customer was told and agreed to the new date.\"")
                               : QString())
                   .toUtf8();
    return csv;
}

QByteArray viewerScenesPDF()
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    // At 72 dots an inch one unit is one point, so the positions below are in points: the 30 lines
    // run from 140 down to 720.
    writer.setResolution(72);
    QPainter painter(&writer);
    QFont title = painter.font();
    title.setPointSize(24);
    for (int page = 1; page <= 3; ++page) {
        // The writer begins with a page open, so a new one is asked for only from the second on.
        if (page > 1)
            writer.newPage();
        painter.setFont(title);
        painter.drawText(60, 90, QStringLiteral("Quarterly report — part %1").arg(page));
        QFont body = title;
        body.setPointSize(11);
        painter.setFont(body);
        for (int line = 0; line < 30; ++line)
            painter.drawText(60, 140 + line * 20,
                             QStringLiteral("Line %1: sales rose in every region while costs held steady.").arg(line + 1));
    }
    return bytes;
}

// A document or workbook written by a real office library (the readers'
// test files).
QByteArray viewerScenesOffice(const char* name)
{
    // Read from the source tree named at build time, so that tree has to be there when the scenes
    // run. A file that can't be opened gives an empty array.
    QFile file(QStringLiteral(PELMAR_SOURCE_DIR "/tests/core/viewers/office/") + QLatin1String(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

QList<Scene> viewerScenes()
{
    return {
        {"viewer-code", [](Stage& s) {
             FileViewer* viewer = viewerScenesOpen(s, QStringLiteral("Inventory.cpp"), viewerScenesCode);
             // The text is there before its colours, so this waits a second time. The cast gives
             // null when the viewer shows another body, and the picture is then taken without
             // waiting.
             if (auto* code = viewer ? qobject_cast<CodeBody*>(viewer->body()) : nullptr)
                 viewerScenesWait(s, [code] { return code->coloured(); });
         }, {}},
        {"viewer-text", [](Stage& s) {
             viewerScenesOpen(s, QStringLiteral("notes.txt"),
                              "Meeting notes\n\n- Ship the tea sampler by Friday\n- Ask Ada about the new cups\n"
                              "\tIndented line with a tab\nA very long line that keeps going past the edge of the card "
                              "so that it scrolls sideways rather than wrapping, as code should.\n");
         }, {}},
        {"viewer-json", [](Stage& s) {
             FileViewer* viewer = viewerScenesOpen(s, QStringLiteral("order.json"), viewerScenesJSON);
             // Having read the bytes isn't enough here: the tree is pictured only once the body
             // has parsed them.
             if (auto* json = viewer ? qobject_cast<JSONBody*>(viewer->body()) : nullptr)
                 viewerScenesWait(s, [json] { return json->parsed(); });
         }, {}},
        {"viewer-table", [](Stage& s) {
             FileViewer* viewer = viewerScenesOpen(s, QStringLiteral("sales.csv"), viewerScenesCSV());
             if (auto* table = viewer ? qobject_cast<TableBody*>(viewer->body()) : nullptr) {
                 table->choose({2, 5});
                 s.settle();
             }
         }, {}},
        {"viewer-pdf", [](Stage& s) {
             FileViewer* viewer = viewerScenesOpen(s, QStringLiteral("Quarterly report.pdf"), viewerScenesPDF());
             // The file counts as read before its pages are known, so the wait goes on until there
             // is at least one.
             if (viewer)
                 viewerScenesWait(s, [viewer] { return viewer->pdf().pages() > 0; });
         }, {}},
        {"viewer-docx", [](Stage& s) {
             viewerScenesOpen(s, QStringLiteral("Launch review.docx"), viewerScenesDemo("Launch review.docx"));
         }, {}},
        {"viewer-docx-text", [](Stage& s) {
             // Goes by way of text even though the file is a sound document, to picture the reader
             // that works without LibreOffice.
             viewerScenesOpenAsText(s, QStringLiteral("Quarterly report.docx"), viewerScenesOffice("headings-lists-and-table.docx"));
         }, {}},
        {"viewer-xls", [](Stage& s) {
             viewerScenesOpen(s, QStringLiteral("September close.xls"), viewerScenesOffice("september-close.xls"));
         }, {}},
        {"viewer-docx-unreadable", [](Stage& s) {
             // These four bytes are the whole file, too few for any document, so the viewer has to
             // show that it can't read it.
             viewerScenesOpen(s, QStringLiteral("Contract draft.docx"), "PK\x03\x04");
         }, {}},
        {"viewer-xlsx", [](Stage& s) {
             viewerScenesOpen(s, QStringLiteral("September close.xlsx"), viewerScenesDemo("September close.xlsx"));
         }, {}},
        {"viewer-xlsx-text", [](Stage& s) {
             viewerScenesOpenAsText(s, QStringLiteral("Figures.xlsx"), viewerScenesOffice("two-sheets.xlsx"));
         }, {}},
        {"viewer-too-large", [](Stage& s) {
             viewerScenesOpen(s, QStringLiteral("export.csv"), QByteArray(26214401, 'x'));
         }, {}},
        {"viewer-diagram", [](Stage& s) {
             // A diagram comes as text and not as a file, so viewerScenesOpen isn't used and the
             // sign-in is done here.
             runDetached(s.context().session().start());
             s.advance(500ms);
             s.context().viewers().setShown(Viewers::Shown::diagram(QStringLiteral(
                 "graph LR\n  Order[Order placed] --> Pay{Paid?}\n  Pay -->|yes| Pack[Pack the box]\n"
                 "  Pay -->|no| Remind[Send a reminder]\n  Pack --> Ship[Ship it]\n  Remind --> Pay")));
             s.settle();
             // Mermaid draws in the page; give it a moment.
             QElapsedTimer timer;
             timer.start();
             // No sign from the page is polled: the condition is just that 3000 ms of real time
             // have gone by. The limit of 4000 has to stay above that, or it would cut the wait
             // short.
             viewerScenesWait(s, [&timer] { return timer.elapsed() > 3000; }, 4000);
         }, {}},
    };
}

} // namespace pelmar::screens
