/*
 * Builds sample pictures of transcript rows and of the emoji picker from fixed content. A builder
 * starts the session, makes its rows or picker, lays a widget over the stage's window, settles the
 * stage and returns that widget. The scene then gives the widget a shared object name, and the
 * shot function finds it again by that name, so the setup has to run first. Rows go through
 * RowScenesSheet, which lays them out and paints them itself on every paint event.
 */
#include "Scenes.h"

#include "app/chat/private/EmojiPopover.h"
#include "app/render/TranscriptRow.h"
#include "app/shell/ChatParts.h"
#include "app/shell/MainWindow.h"
#include "app/shell/AppContext.h"
#include "app/state/ChatControl.h"
#include "app/state/DesktopSession.h"
#include "app/ui/Theme.h"
#include "core/base/Clock.h"
#include "core/base/Detach.h"
#include "core/demo/DemoData.h"
#include "core/transcript/ChatRow.h"
#include "app/shell/RowKinds.h"

#include <QLineEdit>
#include <QPainter>
#include <QWidget>

namespace pelmar::screens {

namespace {

// A column of hand-made transcript rows painted through the registry, as
// the transcript places them, over the window's ground.
class RowScenesSheet final : public QWidget {
public:
    // Takes the parent's rectangle once, so the parent must not be null and a later resize of it
    // is not followed.
    RowScenesSheet(AppContext& context, QList<std::pair<ChatRow, RunFlags>> rows, bool isGroup, QWidget* parent)
        : QWidget(parent), m_context(context), m_control(context.sleeper(), nullptr), m_rows(std::move(rows)),
          m_isGroup(isGroup), m_host{rowServices(context), m_control, {}, this, {}, {}, {}, {}}
    {
        // A repaint is enough whichever row asks, because paintEvent builds every layout afresh.
        m_host.relayoutRow = [this](const QString&) { update(); };
        setGeometry(parent->rect());
    }

    void unfold(const QString& id) { m_host.unfolded.insert(id); }
    // The url is the key, so it must equal the one in the ChatRow::File exactly. Call this before
    // show(), as it requests no repaint.
    void facts(const QString& url, const QString& line, bool text)
    {
        m_host.fileFacts.insert(url, RowHost::FileFacts{line, text});
        m_host.factsAsked.insert(url);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const Look& look = m_context.theme().look();
        QPainter painter(this);
        painter.fillRect(rect(), look.ground());
        const double gutter = look.pt(24);
        const double width = this->width() - 2 * gutter;
        const QString agent = QStringLiteral("scene-agent");
        const std::optional<QString> root;
        // Filled before the first layout, so that even the top row's input already holds the ids
        // of the rows below it.
        QSet<QString> visible;
        for (const auto& [row, run] : m_rows)
            visible.insert(row.id());
        double y = look.pt(12);
        for (const auto& [row, run] : m_rows) {
            // Two fixed ids stand for rows with a thread and get the value 3; any other row passes
            // an empty optional. Renaming those rows in the builders drops their thread here.
            std::optional<qint64> thread;
            if (row.id() == u"threaded" || row.id() == u"threaded-pills")
                thread = 3;
            // The row gets its width divided by look.scale, while the placement below goes on with
            // the undivided width: 800 at a scale of 2 is handed over as 400.
            RowInput input{row, agent, m_isGroup, run, false, thread, root, visible, width / look.scale, look};
            input.now = m_context.clock().now();
            input.host = &m_host;
            std::unique_ptr<RowLayout> layout = standardRows().kind(row).layout(input);
            // A row without a layout takes no space, since y stays where it was.
            if (!layout)
                continue;
            double x = gutter;
            // With a column 600 wide and content 200 wide, a leading row stays at the gutter, a
            // centred one moves 200 further and a trailing one 400.
            switch (TranscriptRow::placement(row)) {
            case TranscriptRow::Placement::leading:
                break;
            case TranscriptRow::Placement::centre:
                x += (width - layout->contentWidth()) / 2;
                break;
            case TranscriptRow::Placement::trailing:
                x += width - layout->contentWidth();
                break;
            }
            // Layouts paint from their own origin; without the save and restore, the translations
            // would add up from row to row.
            painter.save();
            painter.translate(x, y + look.pt(2));
            layout->paint(painter, look);
            painter.restore();
            // Two of these four points lie above the row, from the translate, and two below it.
            y += layout->height() + look.pt(4);
        }
    }

private:
    AppContext& m_context;
    ChatControl m_control;
    QList<std::pair<ChatRow, RunFlags>> m_rows;
    bool m_isGroup;
    // Declared after m_control because its initializer uses it, and members are initialized in the
    // order of declaration.
    RowHost m_host;
};

// Speaks as the first demo persona, so the persona list must not be empty.
Bubble rowScenesAgent(const QString& id, const QString& text)
{
    Bubble b;
    b.id = id;
    b.text = text;
    b.author = Party{DemoData::personas().at(0).id, DemoData::personas().at(0).name};
    return b;
}

Bubble rowScenesMine(const QString& id, const QString& text)
{
    Bubble b;
    b.id = id;
    b.text = text;
    b.fromPerson = true;
    return b;
}

RunFlags rowScenesStart()
{
    RunFlags run;
    run.startsGroup = true;
    return run;
}

// The start runs detached and its result is not looked at here; the 500 ms give it time to proceed
// before rows are built.
void rowScenesSignIn(Stage& stage)
{
    runDetached(stage.context().session().start());
    stage.advance(std::chrono::milliseconds(500));
}

QWidget* rowScenesBubbles(Stage& stage)
{
    rowScenesSignIn(stage);
    QList<std::pair<ChatRow, RunFlags>> rows;
    rows.append({ChatRow(rowScenesAgent("a1", QStringLiteral("Here's the plan for **Thursday**:\n\n- Draft the "
                                                             "launch notes\n- Book the venue\n- Send `invites.csv` "
                                                             "to the team"))),
                 rowScenesStart()});
    Bubble pills = rowScenesMine("m1", QStringLiteral("Looks great, go ahead with all three."));
    // Three reactions over two symbols, the thumb twice and the heart once, with the heart also
    // listed as the person's own.
    pills.reactions = {QStringLiteral("👍"), QStringLiteral("❤️"), QStringLiteral("👍")};
    pills.myReactions = {QStringLiteral("❤️")};
    rows.append({ChatRow(pills), rowScenesStart()});
    rows.append({ChatRow(rowScenesMine("m2", QStringLiteral("ok"))), rowScenesStart()});
    rows.append({ChatRow(rowScenesAgent("e1", QStringLiteral("🎉"))), rowScenesStart()});
    Bubble quoted = rowScenesAgent("q1", QStringLiteral("Yes — the venue confirmed this morning."));
    // Refers to the first row by its id; the quoted words are a separate copy and have to be kept
    // in step with that row's text by hand.
    quoted.replyTo = QStringLiteral("a1");
    quoted.quote = QStringLiteral("Book the venue");
    rows.append({ChatRow(quoted), rowScenesStart()});
    // This id is what makes paintEvent hand the row a thread.
    rows.append({ChatRow(rowScenesAgent("threaded", QStringLiteral("I opened a thread for the budget questions."))),
                 rowScenesStart()});
    // No text, just two pictures of different proportions, 4:3 and square, with their sizes given
    // up front.
    Bubble pictures = rowScenesAgent("p1", QString());
    pictures.images = {ChatImage{"https://example.com/a.png", "", 800, 600},
                       ChatImage{"https://example.com/b.png", "", 600, 600}};
    rows.append({ChatRow(pictures), rowScenesStart()});
    // The window owns the sheet as its parent. A child added to a window already on screen stays
    // hidden until show().
    auto* sheet = new RowScenesSheet(stage.context(), rows, false, &stage.window());
    sheet->show();
    stage.settle();
    return sheet;
}

QWidget* rowScenesMore(Stage& stage)
{
    rowScenesSignIn(stage);
    QList<std::pair<ChatRow, RunFlags>> rows;
    QString note;
    for (int i = 1; i <= 11; ++i)
        note += QStringLiteral("%1. A line of the long packing list\n").arg(i);
    // Trimming drops the newline after the eleventh item, so the text ends with its last line.
    rows.append({ChatRow(rowScenesMine("fold", note.trimmed())), rowScenesStart()});
    Bubble reacted = rowScenesAgent("threaded-pills", QStringLiteral("The draft is in the shared folder."));
    reacted.reactions = {QStringLiteral("🙌")};
    rows.append({ChatRow(reacted), rowScenesStart()});
    const QList<DemoData::Persona>& people = DemoData::personas();
    rows.append({ChatRow(ChatRow::Teammates{"x1", Exchange{Exchange::Single{false, Party{people.at(1).id, people.at(1).name}}}, {}}), {}});
    QList<Party> peers;
    // Takes at most five personas and copes with fewer; the 12 below is a fixed number that does
    // not follow from this list.
    for (qsizetype i = 0; i < people.size() && i < 5; ++i)
        peers.append(Party{people.at(i).id, people.at(i).name});
    rows.append({ChatRow(ChatRow::Teammates{"x2", Exchange{Exchange::Thread{12, peers}}, {}}), {}});
    rows.append({ChatRow(ChatRow::Routines{"r1", "created", {{"r-a", "Morning brief"}, {"r-b", "Weekly digest"}}}), {}});
    rows.append({ChatRow(ChatRow::Routines{"r2", "disabled", {{"a", "A"}, {"b", "B"}, {"c", "C"}}}), {}});
    rows.append({ChatRow(ChatRow::File{"f1", "quarterly_report.pdf", "file:///home/agent/quarterly_report.pdf", false}),
                 rowScenesStart()});
    // The shown name differs from the file name in the url, and the facts below are matched by the
    // url.
    rows.append({ChatRow(ChatRow::File{"f2", "Budget 2027.xlsx", "file:///home/agent/budget.xlsx", false}), {}});
    rows.append({ChatRow(ChatRow::File{"f3", "photos-archive.zip", "file:///tmp/photos.zip", true}), rowScenesStart()});
    rows.append({ChatRow(ChatRow::Thread{"t1", "root", 1, ChatRow::Side::agent()}), {}});
    auto* sheet = new RowScenesSheet(stage.context(), rows, false, &stage.window());
    sheet->facts("file:///home/agent/quarterly_report.pdf", QStringLiteral("1.2 MB"), false);
    sheet->facts("file:///home/agent/budget.xlsx", QStringLiteral("88 KB"), false);
    sheet->facts("file:///tmp/photos.zip", QStringLiteral("24.6 MB"), false);
    sheet->show();
    stage.settle();
    return sheet;
}

// The one sheet here built with isGroup true. Its three rows have different authors, so the demo
// data must hold at least three personas.
QWidget* rowScenesGroup(Stage& stage)
{
    rowScenesSignIn(stage);
    const QList<DemoData::Persona>& people = DemoData::personas();
    QList<std::pair<ChatRow, RunFlags>> rows;
    for (int i = 0; i < 3; ++i) {
        Bubble b;
        b.id = QStringLiteral("g%1").arg(i);
        b.text = i == 0 ? QStringLiteral("I can take the research part.")
                        : i == 1 ? QStringLiteral("And I'll write it up once that's in.")
                                 : QStringLiteral("Sounds good.");
        b.author = Party{people.at(i).id, people.at(i).name};
        b.showsName = true;
        b.showsAvatar = true;
        rows.append({ChatRow(b), rowScenesStart()});
    }
    auto* sheet = new RowScenesSheet(stage.context(), rows, true, &stage.window());
    sheet->show();
    stage.settle();
    return sheet;
}

QWidget* rowScenesEmoji(Stage& stage)
{
    rowScenesSignIn(stage);
    // The backdrop, not the picker, is returned, so the picture includes a margin around the
    // picker. It fills its own background, which a plain child widget would not do.
    auto* backdrop = new QWidget(&stage.window());
    backdrop->setGeometry(0, 0, 360, 400);
    backdrop->setAutoFillBackground(true);
    auto* picker = new EmojiPicker(stage.context().theme(), {QStringLiteral("😀")}, {}, backdrop);
    picker->move(33, 40);
    // Shows the picker too, as it was made a child before this call.
    backdrop->show();
    stage.settle();
    return backdrop;
}

// Starts from the finished picker scene and types into its field, so the stage is settled a second
// time for the results. Without a picker the backdrop is returned as it was.
QWidget* rowScenesEmojiSearch(Stage& stage)
{
    QWidget* backdrop = rowScenesEmoji(stage);
    if (auto* picker = backdrop->findChild<EmojiPicker*>())
        picker->field()->setText(QStringLiteral("heart"));
    stage.settle();
    return backdrop;
}

// Shared by the scenes below, so a window should hold one widget of this name at a time; findChild
// returns a single match.
const QString rowScenesName = QStringLiteral("rowScene");

// Gives null when no setup has named a widget in this window.
QWidget* rowScenesShot(Stage& stage)
{
    return stage.window().findChild<QWidget*>(rowScenesName);
}

} // namespace

QList<Scene> rowScenes()
{
    return {
        {"rows-bubbles", [](Stage& s) { rowScenesBubbles(s)->setObjectName(rowScenesName); }, rowScenesShot},
        {"rows-group", [](Stage& s) { rowScenesGroup(s)->setObjectName(rowScenesName); }, rowScenesShot},
        {"rows-events-files", [](Stage& s) { rowScenesMore(s)->setObjectName(rowScenesName); }, rowScenesShot},
        {"rows-emoji", [](Stage& s) { rowScenesEmoji(s)->setObjectName(rowScenesName); }, rowScenesShot},
        {"rows-emoji-search", [](Stage& s) { rowScenesEmojiSearch(s)->setObjectName(rowScenesName); },
         rowScenesShot},
    };
}

} // namespace pelmar::screens
