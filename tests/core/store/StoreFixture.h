#pragma once

#include "core/agents/Agent.h"
#include "core/agents/Entry.h"
#include "core/agents/FacesCatalogue.h"
#include "core/base/Clock.h"
#include "core/cache/SavedChats.h"
#include "core/store/AppStore.h"
#include "core/transcript/ChatRow.h"
#include "core/voice/CallEngine.h"

#include "support/EventLoop.h"
#include "support/FakeBackend.h"
#include "support/TempDir.h"

#include <QSettings>

#include <gtest/gtest.h>

#include <memory>

namespace pelmar::test {

// A call engine that only counts what the store asks of it.
class CountingCallEngine : public CallEngine {
public:
    int hangUps = 0;
    QList<Listener> listeners;

    void start(const QString&, const QString&, const QString&) override {}
    void setMuted(bool) override {}
    void hangUp() override { ++hangUps; }
    void observe(Listener listener) override
    {
        listener(std::nullopt, 0);
        listeners.append(std::move(listener));
    }
    void dismiss() override {}
};

// A store on virtual time and a temporary settings file, over a scripted
// backend.
class StoreFixture : public ::testing::Test {
protected:
    VirtualTime time;
    TempDir dir;
    std::unique_ptr<QSettings> settings =
        std::make_unique<QSettings>(dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
    std::shared_ptr<FakeBackend> backend = std::make_shared<FakeBackend>(&time);
    std::unique_ptr<AppStore> store;

    void SetUp() override { makeStore(); }

    void TearDown() override
    {
        store.reset();
        backend.reset();
        // Cancelled sleeps end once their posted wake-ups are handled.
        for (int i = 0; i < 3; ++i) {
            drainEvents();
            time.advance(std::chrono::hours(1));
        }
        drainEvents();
    }

    void makeStore()
    {
        store = std::make_unique<AppStore>(AppStore::Setup{settings.get(), &time, &time});
        // Stock faces would be given to every test agent (and the roster
        // read again): the face tests hand in a catalogue of their own.
        store->setFacesCatalogue(std::make_shared<FacesCatalogue>());
    }

    // Connects with whatever the backend has scripted (an empty roster when
    // nothing is), then lets the follow-up tasks run.
    void connect(std::shared_ptr<FakeBackend> with = nullptr)
    {
        run(store->connect(with ? with : backend));
        settle();
    }

    void settle()
    {
        drainEvents();
        drainEvents();
    }

    // The chat cache answers from its worker, one read after another: lets
    // each of a connect's reads land.
    void settleCache()
    {
        for (int i = 0; i < 4; ++i) {
            if (store && store->saved())
                store->saved()->waitForWrites();
            settle();
        }
    }

    void advance(std::chrono::milliseconds step)
    {
        time.advance(step);
        settle();
    }

    void emit(const BackendEvent& event)
    {
        backend->emit(event);
        settle();
    }

public:
    static Agent agent(const QString& id, double lastActivity = 0, const QString& name = {})
    {
        Agent a;
        a.id = id;
        a.name = name.isEmpty() ? id : name;
        if (lastActivity > 0)
            a.lastActivityAt = lastActivity;
        return a;
    }

    static JSON agentJSON(const QString& id, double lastActivity = 0)
    {
        JSON::Object object{{QStringLiteral("id"), id}, {QStringLiteral("name"), id}};
        if (lastActivity > 0)
            object.insert(QStringLiteral("lastActivityAt"), lastActivity);
        return JSON(object);
    }

    static JSON roster(const QStringList& ids)
    {
        JSON::Array agents;
        double at = 1000 * ids.size();
        for (const QString& id : ids)
            agents.append(agentJSON(id, at--));
        return JSON::object({{QStringLiteral("agents"), agents}});
    }

    // An agent's message ("role" "assistant") at `ms`.
    static Entry message(const QString& id, std::optional<double> ms, const QString& text = QStringLiteral("hello"),
                         JSON::Object extra = {})
    {
        JSON::Object object{{QStringLiteral("id"), id},
                            {QStringLiteral("kind"), QStringLiteral("message")},
                            {QStringLiteral("role"), QStringLiteral("assistant")},
                            {QStringLiteral("content"), text}};
        if (ms)
            object.insert(QStringLiteral("timestampMs"), *ms);
        for (const auto& member : extra)
            object.insert(member.key, member.value);
        return *Entry::fromJSON(JSON(object));
    }

    static Entry userMessage(const QString& id, double ms, const QString& text, JSON::Object extra = {})
    {
        extra.insert(QStringLiteral("role"), QStringLiteral("user"));
        return message(id, ms, text, extra);
    }

    static JSON page(const QList<Entry>& entries)
    {
        JSON::Array array;
        for (const Entry& entry : entries)
            array.append(entry.raw);
        return JSON::object({{QStringLiteral("entries"), array}});
    }

    static QStringList ids(const QList<Entry>& entries)
    {
        QStringList result;
        for (const Entry& entry : entries)
            result.append(entry.id);
        return result;
    }

    static QStringList rowIds(const QList<ChatRow>& rows)
    {
        QStringList result;
        for (const ChatRow& row : rows)
            result.append(row.id());
        return result;
    }
};

} // namespace pelmar::test
