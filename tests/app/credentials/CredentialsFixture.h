/*
 * Sets up what the credentials page and its edit sheet need to run in a test: a connected app over
 * a fake backend, a scripted owner check and a visible host window. SetUp connects first and
 * drains the event loop so the connection is settled before a test acts. Tests build entries as
 * JSON in the shape the service sends, then open a sheet on them or have the backend answer with
 * them.
 */
#pragma once

#include "app/credentials/DesktopCredentialSheet.h"
#include "app/shell/AppContext.h"
#include "app/ui/Theme.h"
#include "core/requests/CredentialsStoreModel.h"
#include "core/store/ServiceLink.h"
#include "core/wire/JSON.h"

#include "app/AppHarness.h"
#include "app/credentials/ScriptedOwnerCheck.h"
#include "support/EventLoop.h"
#include "support/FakeBackend.h"

#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace pelmar::test {

// The window's models over a fake backend, a scripted owner check and a
// shown host window for the credentials page and its sheet.
struct CredentialsFixture : ::testing::Test {
    // Must stay the first member: the backend takes the address of this object's clock when it is
    // constructed.
    AppHarness app{false};
    std::shared_ptr<FakeBackend> backend = std::make_shared<FakeBackend>(&app.time);
    std::shared_ptr<ScriptedOwnerCheck> owner = std::make_shared<ScriptedOwnerCheck>();
    std::unique_ptr<QWidget> host;

    void SetUp() override
    {
        launch(app.service().connect(backend));
        drainEvents();
        app.context->setOwnerAuthenticator(owner);
        host = std::make_unique<QWidget>();
        host->resize(900, 800);
        host->show();
        drainEvents();
    }
    void TearDown() override
    {
        // The host goes first, so widgets it owns are destroyed while the service they use is
        // still connected.
        host.reset();
        app.service().resetAll();
        drainEvents();
    }

    const Look& look() const { return app.context->theme().look(); }

    // Leaves hasPassword false unless asked; the flag says a password is stored without carrying
    // it, so a sheet has to fetch the value.
    static JSON login(const QString& id, const QString& name, const QString& website, const QString& username = {},
                      bool hasPassword = false)
    {
        return JSON::object({{"id", id},
                             {"kind", "login"},
                             {"name", name},
                             {"website", website},
                             {"username", username},
                             {"hasPassword", hasPassword}});
    }
    static JSON contact(const QString& id, const QString& name, const QString& email = {}, const QString& city = {})
    {
        return JSON::object({{"id", id}, {"kind", "contact"}, {"name", name}, {"email", email}, {"city", city}});
    }
    // Dereferences the parsed result unchecked, so the value must be a valid entry such as login
    // or contact builds.
    static StoredCredential entry(const JSON& value) { return *StoredCredential::fromJSON(value); }

    std::shared_ptr<CredentialsStoreModel> model()
    {
        AppHarness* harness = &app;
        // The model is given a way to look up the backend, not the backend itself. The lookup
        // points into this fixture, so the model must not be used after it is gone.
        return CredentialsStoreModel::forStore([harness] { return harness->service().backend(); });
    }
    // A sheet over the host window, shown.
    std::unique_ptr<DesktopCredentialSheet> sheet(DesktopCredentialEdit edit,
                                                  std::shared_ptr<CredentialsStoreModel> over = {})
    {
        // A test passes its own model when it needs to keep hold of it; otherwise each sheet gets
        // a new one.
        auto made = std::make_unique<DesktopCredentialSheet>(app.context->theme(), app.context->ownerAuthenticator(),
                                                             over ? over : model(), std::move(edit), host.get());
        made->show();
        drainEvents();
        return made;
    }
};

} // namespace pelmar::test
