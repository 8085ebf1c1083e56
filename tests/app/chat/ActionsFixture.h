#pragma once

#include "app/chat/private/MessageMenu.h"
#include "app/shell/AppContext.h"
#include "app/state/ChatControl.h"
#include "app/ui/MenuBlocks.h"
#include "app/ui/Theme.h"
#include "core/base/Detach.h"

#include "app/AppHarness.h"
#include "app/chat/ChatTestData.h"
#include "support/FakeBackend.h"

#include <QAction>
#include <QMenu>

#include <gtest/gtest.h>

namespace pelmar::test {

// The store over a scripted backend with three agents, Ada's chat loaded,
// and menus that record what they offered and pick by title (on the windows
// given to `recordMenusOn`).
struct ActionsFixture : ::testing::Test {
    AppHarness h{false};
    std::shared_ptr<FakeBackend> backend = std::make_shared<FakeBackend>(&h.time);
    ChatLines lines;
    std::unique_ptr<ChatControl> control;
    // The menus shown, as their titles ("-" for a separator), and where.
    QList<QStringList> menus;
    QList<QPoint> menuPoints;
    QString pick;
    std::function<void()> whileOpen;

    void SetUp() override;

    // The menus of `window` record what they offer and pick by title.
    void recordMenusOn(QWidget* window)
    {
        Menus::setRunner(window, [this](QMenu* menu, QAction*, QPoint at) {
            QStringList titles;
            QAction* chosen = nullptr;
            for (QAction* action : menu->actions()) {
                titles.append(action->isSeparator() ? QStringLiteral("-") : action->text());
                if (!action->isSeparator() && action->text() == pick)
                    chosen = action;
            }
            menus.append(titles);
            menuPoints.append(at);
            if (whileOpen)
                whileOpen();
            if (chosen)
                chosen->trigger();
            return chosen != nullptr;
        });
    }

    AppContext& context() { return *h.context; }
    const Look& look() { return h.context->theme().look(); }
    Bubble bubble(const QString& id, const QString& text, bool mine = false)
    {
        Bubble b;
        b.id = id;
        b.text = text;
        b.fromPerson = mine;
        return b;
    }
};

} // namespace pelmar::test
