// The new-chat pane with 500 agents: one keystroke in the To field, from
// the key to the recipient menu repainted (rows rebuilt and ranked, the
// highlight chosen, the visible rows painted offscreen). The target is one
// 16 ms frame.
#include "BenchMain.h"
#include "BenchWorld.h"

#include "app/newchat/NewChatPane.h"
#include "app/newchat/private/RecipientMenu.h"
#include "app/newchat/private/ToField.h"
#include "app/shell/ChatParts.h"
#include "app/shell/AppContext.h"
#include "app/state/NewChatState.h"
#include "core/backend/BackendEvent.h"
#include "core/base/Clock.h"
#include "app/shell/RowKinds.h"
#include "core/store/AgentRoster.h"
#include "core/store/ServiceLink.h"

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QSettings>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

using namespace pelmar;

QList<Agent> newChatBenchRoster()
{
    static const char* const first[] = {"Ada", "Bo", "Cy", "Dee", "Eli", "Fay", "Gus", "Hal", "Ivy", "Jo"};
    static const char* const role[] = {"Research", "Books", "Support", "Launch", "Design"};
    QList<Agent> agents;
    for (int i = 0; i < 500; ++i) {
        Agent agent;
        agent.id = QStringLiteral("agent-%1").arg(i, 3, 10, QLatin1Char('0'));
        agent.name = QStringLiteral("%1 %2 %3").arg(QLatin1String(first[i % 10]), QLatin1String(role[i % 5])).arg(i);
        agent.isGroup = i % 25 == 0;
        agents.append(agent);
    }
    return agents;
}

struct NewChatBenchWorld : bench::AppWorld {
    std::unique_ptr<NewChatPane> pane;

    NewChatBenchWorld()
    {
        context->link().apply(BackendEvent(BackendEvent::Agents{newChatBenchRoster()}));
        QCoreApplication::processEvents();
        context->newChat().setOpen(true);
        pane = std::make_unique<NewChatPane>(newChatPaneParts(*context), standardRows());
        pane->resize(760, 700);
        pane->show();
        QCoreApplication::processEvents();
    }
};

std::unique_ptr<NewChatBenchWorld>& newChatBenchSlot()
{
    static std::unique_ptr<NewChatBenchWorld> world;
    return world;
}

NewChatBenchWorld& newChatBenchWorld()
{
    std::unique_ptr<NewChatBenchWorld>& world = newChatBenchSlot();
    if (!world) {
        world = std::make_unique<NewChatBenchWorld>();
        bench::atExit([] { newChatBenchSlot().reset(); });
    }
    return *world;
}

// Typing "a", then its Backspace: every iteration is two keystrokes, each
// followed by the menu's repaint.
void BM_NewChatKeystroke(benchmark::State& state)
{
    NewChatBenchWorld& world = newChatBenchWorld();
    ToField* field = world.pane->toLine()->field();
    RecipientMenu* menu = world.pane->menu();
    if (world.context->roster().agents().size() != 500) {
        state.SkipWithError("the roster is not 500 agents");
        return;
    }
    field->setFocus();
    field->setText(QString());
    QImage image(menu->size(), QImage::Format_ARGB32_Premultiplied);
    auto press = [&](int key, const QString& text) {
        QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, text);
        QCoreApplication::sendEvent(field, &down);
        image.fill(Qt::transparent);
        menu->render(&image);
    };
    for (auto _ : state) {
        press(Qt::Key_A, QStringLiteral("a"));
        press(Qt::Key_Backspace, QString());
    }
    state.counters["rows"] = double(menu->shownRows().size());
    state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_NewChatKeystroke)->Unit(benchmark::kMillisecond);

} // namespace
