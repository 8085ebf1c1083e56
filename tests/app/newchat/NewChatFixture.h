#pragma once

#include "app/AppHarness.h"
#include "app/composer/Composer.h"
#include "app/state/ChatControl.h"
#include "app/state/ChipDrafts.h"
#include "app/state/NewChatState.h"
#include "app/state/SidebarState.h"
#include "core/demo/DemoData.h"
#include "core/gateway/GatewayError.h"
#include "core/store/ChatBook.h"
#include "core/store/ServiceLink.h"

#include "support/FakeBackend.h"

#include <QApplication>
#include <QMessageBox>

#include <gtest/gtest.h>

namespace pelmar::test {

// One window's models over a scripted backend whose roster is the demo's
// four agents and their group ("team").
struct NewChatFixture : ::testing::Test {
    AppHarness h{false};
    std::shared_ptr<FakeBackend> backend = std::make_shared<FakeBackend>(&h.time);

    NewChatState& state() { return h.context->newChat(); }
    AppStore& store() { return h.store(); }
    WindowState& window() { return h.context->window(); }
    SidebarState& sidebar() { return h.context->sidebar(); }

    static JSON roster()
    {
        JSON::Array agents;
        for (const DemoData::Persona& persona : DemoData::personas())
            agents.append(JSON::object({{"id", persona.id}, {"name", persona.name}, {"title", persona.title}}));
        agents.append(JSON::object({{"id", "team"}, {"name", "Launch team"}, {"isGroup", true}}));
        return JSON::object({{"agents", agents}});
    }

    void SetUp() override
    {
        h.context->chipDrafts().clear();
        backend->setFallback("listAgents", FakeBackend::Reply{roster(), nullptr, {}, nullptr});
        run(h.service().connect(backend));
        h.advance(std::chrono::milliseconds(0));
    }
    void TearDown() override
    {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (qobject_cast<QMessageBox*>(top))
                delete top;
        }
        h.context->chipDrafts().clear();
    }

    bool key(NewChatState::Command command)
    {
        return state().handleCommand(command, store(), window(), sidebar());
    }
    bool key(NewChatState::Command::Kind kind) { return key(NewChatState::Command::of(kind)); }
    void type(const QString& text) { state().updateQuery(text, store()); }
    static JSON created(const QString& id) { return JSON::object({{"agent", JSON::object({{"id", id}})}}); }

    QList<QMessageBox*> alerts() const
    {
        QList<QMessageBox*> found;
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (auto* box = qobject_cast<QMessageBox*>(top); box && box->isVisible())
                found.append(box);
        }
        return found;
    }
};

} // namespace pelmar::test
