// A long message sent in the whole window, offscreen at 1040 × 760 over the
// demo world: 200 KB of text pasted into a chat's message field, then
// Return, timed to the first paint of the transcript that shows the new
// bubble with the field empty again (the target is 100 ms). A second figure
// times the same at 20 KB, so that the cost's growth with the text shows.
#include "BenchMain.h"
#include "BenchText.h"
#include "BenchWorld.h"

#include "app/chat/ChatPane.h"
#include "app/chat/TranscriptView.h"
#include "app/composer/Composer.h"
#include "app/composer/MessageField.h"
#include "app/shell/AppContext.h"
#include "app/shell/MainWindow.h"
#include "app/state/DesktopSession.h"
#include "app/state/WindowState.h"
#include "core/base/Detach.h"
#include "core/demo/DemoData.h"
#include "core/transcript/ChatRow.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QPaintEvent>

#include <benchmark/benchmark.h>

#include <map>
#include <memory>

namespace {

using namespace pelmar;

// Counts the paints of a widget.
class LongMessagePaints final : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

// Paragraphs of the agents' words, some of their Markdown in them, to
// `bytes` of UTF-8.
QString longMessageText(qsizetype bytes, quint32 seed)
{
    QRandomGenerator random(seed);
    const auto& words = bench::agentWords();
    QString text;
    while (text.toUtf8().size() < bytes) {
        text += bench::sentence(random, words, 40 + random.bounded(80));
        text += random.bounded(4) == 0 ? QStringLiteral("\n\n") : QStringLiteral(". ");
    }
    return text;
}

struct LongMessageWorld : bench::AppWorld {
    std::unique_ptr<MainWindow> window;
    QString agentId;

    LongMessageWorld() : bench::AppWorld(true)
    {
        runDetached(context->session().start());
        pass(std::chrono::milliseconds(1000));
        window = std::make_unique<MainWindow>(*context);
        window->resize(1040, 760);
        window->show();
        agentId = DemoData::personas().first().id;
        context->window().select(agentId, context->store());
        pass(std::chrono::milliseconds(1000));
    }
    ~LongMessageWorld()
    {
        window.reset();
        QCoreApplication::processEvents();
    }
    void pass(std::chrono::milliseconds span)
    {
        for (auto left = span; left.count() > 0; left -= std::chrono::milliseconds(50)) {
            time.advance(std::chrono::milliseconds(50));
            for (int i = 0; i < 4; ++i)
                QCoreApplication::processEvents();
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    ChatPane* pane() const
    {
        for (ChatPane* pane : window->findChildren<ChatPane*>()) {
            if (pane->isVisible() && pane->agentId() == agentId)
                return pane;
        }
        return nullptr;
    }
    MessageField* field() const
    {
        ChatPane* shown = pane();
        return shown ? shown->findChild<MessageField*>() : nullptr;
    }
    // The new bubble's row, once the transcript holds it.
    std::optional<qsizetype> bubbleRow(const QString& text) const
    {
        TranscriptView* rows = pane() ? pane()->transcript() : nullptr;
        if (!rows)
            return std::nullopt;
        const QList<ChatRow>& all = rows->rows();
        for (qsizetype i = all.size() - 1; i >= 0 && i >= all.size() - 4; --i) {
            if (const auto* bubble = std::get_if<Bubble>(&all[i].value); bubble && bubble->text == text.trimmed())
                return i;
        }
        return std::nullopt;
    }
};

std::map<qsizetype, std::unique_ptr<LongMessageWorld>>& longMessageWorlds()
{
    static std::map<qsizetype, std::unique_ptr<LongMessageWorld>> worlds;
    return worlds;
}

LongMessageWorld& longMessageWorld()
{
    auto& worlds = longMessageWorlds();
    if (worlds.empty()) {
        worlds.emplace(0, std::make_unique<LongMessageWorld>());
        bench::atExit([] { longMessageWorlds().clear(); });
    }
    return *worlds.begin()->second;
}

void LongMessageToBubble(benchmark::State& state)
{
    LongMessageWorld& world = longMessageWorld();
    quint32 seed = 1;
    for (auto _ : state) {
        state.PauseTiming();
        const QString text = longMessageText(state.range(0), seed++);
        MessageField* field = world.field();
        if (!field) {
            state.SkipWithError("no message field");
            return;
        }
        field->setFocus(Qt::OtherFocusReason);
        QGuiApplication::clipboard()->setText(text);
        QKeyEvent paste(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier, QStringLiteral("v"));
        QApplication::sendEvent(field, &paste);
        world.pass(std::chrono::milliseconds(200));
        TranscriptView* rows = world.pane()->transcript();
        LongMessagePaints paints;
        rows->viewport()->installEventFilter(&paints);
        state.ResumeTiming();

        QElapsedTimer clock;
        clock.start();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        QApplication::sendEvent(field, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        QApplication::sendEvent(field, &release);
        // Events are handled as a window's loop handles them, until a paint
        // of the transcript after the bubble came on screen.
        int seenAt = -1;
        while (clock.elapsed() < 20'000) {
            QCoreApplication::processEvents();
            const std::optional<qsizetype> row = world.bubbleRow(text);
            if (row && seenAt < 0 && rows->rowsOnScreen().contains(*row) && world.field()->shown().text.isEmpty())
                seenAt = paints.paints;
            if (seenAt >= 0 && paints.paints > seenAt)
                break;
        }
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
        if (seenAt < 0 || paints.paints <= seenAt) {
            state.SkipWithError("the bubble never showed");
            return;
        }

        state.PauseTiming();
        rows->viewport()->removeEventFilter(&paints);
        // The reply comes and goes before the next message.
        world.pass(std::chrono::milliseconds(4000));
        state.ResumeTiming();
    }
}
BENCHMARK(LongMessageToBubble)
    ->Arg(20 * 1024)
    ->Arg(200 * 1024)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

} // namespace
