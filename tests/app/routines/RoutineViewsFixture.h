#pragma once

#include "app/shell/AppContext.h"
#include "app/ui/MenuBlocks.h"
#include "app/ui/Theme.h"
#include "core/routines/Routine.h"
#include "core/routines/RoutineStore.h"
#include "core/store/AgentEditing.h"
#include "core/store/ServiceLink.h"

#include "../AppHarness.h"
#include "support/EventLoop.h"
#include "support/FakeBackend.h"

#include <QApplication>
#include <QMenu>

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>

namespace pelmar::test {

// The store over a scripted service with one agent "a1", Reduce Motion on,
// a shown and active host window, and menus answered by the test: each
// showing takes the next step of `menuSteps` (none: dismissed).
class RoutineViews : public ::testing::Test {
public:
    using MenuStep = std::function<bool(QMenu* menu, QAction* positioned)>;

    AppHarness h{false};
    std::shared_ptr<FakeBackend> backend = std::make_shared<FakeBackend>(&h.time);
    std::unique_ptr<QWidget> host = std::make_unique<QWidget>();
    std::deque<MenuStep> menuSteps;
    QList<QPoint> menuPoints;
    int menusShown = 0;

    void SetUp() override
    {
        h.context->theme().setReduceMotion(true);
        backend->setFallback("listAgents", FakeBackend::Reply{JSON::object(
                                               {{"agents", JSON::array({JSON::object({{"id", "a1"}, {"name", "Ada"}})})}})});
        setRoutines({});
        run(h.service().connect(backend));
        h.advance(std::chrono::milliseconds(0));
        host->resize(480, 700);
        host->show();
        QApplication::setActiveWindow(host.get());
        drainEvents();
        Menus::setRunner(host.get(), [this](QMenu* menu, QAction* positioned, QPoint at) {
            ++menusShown;
            menuPoints.append(at);
            if (menuSteps.empty())
                return false;
            const MenuStep step = menuSteps.front();
            menuSteps.pop_front();
            return step(menu, positioned);
        });
    }

    void TearDown() override
    {
        host.reset();
        backend.reset();
    }

    RoutineStore& store() { return h.routineStore(); }
    Theme& theme() { return h.context->theme(); }

    static JSON routineJSON(const QString& id, const QString& name, bool enabled, const QString& cron,
                            JSON::Array runs = {})
    {
        return JSON::object({{"id", id},
                             {"name", name},
                             {"prompt", QString("Do " + name)},
                             {"isEnabled", enabled},
                             {"trigger", JSON::object({{"type", "cron"}, {"schedule", cron}})},
                             {"runs", JSON(std::move(runs))}});
    }

    static JSON runJSON(const QString& id, const QString& status, const QString& trigger = "schedule")
    {
        return JSON::object({{"id", id}, {"status", status}, {"trigger", trigger}, {"at", 1.7e12}});
    }

    // What the service answers to every later read of the agent's routines.
    void setRoutines(JSON::Array routines)
    {
        backend->setFallback("rpc:getAgentAutomations",
                             FakeBackend::Reply{JSON::object({{"automations", JSON(std::move(routines))}})});
    }

    void loadRoutines(JSON::Array routines)
    {
        setRoutines(std::move(routines));
        run(h.edits().getAgentAutomations("a1"));
        drainEvents();
    }

    // The action titled `text` in the menu or its submenus.
    static QAction* findAction(QMenu* menu, const QString& text)
    {
        for (QAction* action : menu->actions()) {
            if (action->text() == text)
                return action;
            if (QMenu* sub = action->menu()) {
                if (QAction* found = findAction(sub, text))
                    return found;
            }
        }
        return nullptr;
    }

    // A step that chooses the item at `path` (submenu titles, then the item).
    static MenuStep choose(QStringList path)
    {
        return [path](QMenu* menu, QAction*) {
            QMenu* current = menu;
            for (qsizetype i = 0; i + 1 < path.size(); ++i) {
                QAction* sub = findAction(current, path[i]);
                if (!sub || !sub->menu())
                    return false;
                current = sub->menu();
            }
            QAction* item = findAction(current, path.last());
            if (!item)
                return false;
            item->trigger();
            return true;
        };
    }
};

} // namespace pelmar::test
