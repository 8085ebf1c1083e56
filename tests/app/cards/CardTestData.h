#pragma once

#include "app/kit/Card.h"
#include "app/shell/ChatParts.h"
#include "app/shell/AppContext.h"
#include "app/state/ChatControl.h"
#include "app/ui/Theme.h"
#include "core/agents/Entry.h"
#include "core/wire/JSON.h"

#include "app/AppHarness.h"
#include "support/EventLoop.h"
#include "support/FakeBackend.h"

#include <QList>
#include <QString>

#include <gtest/gtest.h>

#include <memory>

namespace pelmar::test {

// Agent posts of the card kinds, a minute apart.
struct CardLines {
    QString agentId = QStringLiteral("agent-cards");
    double baseMs = 1'700'000'000'000.0 - 3'600'000.0;
    QList<Entry> entries;

    // A post of `message`; `extra` fields go on the entry itself.
    Entry post(const QString& id, JSON message, JSON extra = JSON::object({}))
    {
        const double ms = baseMs + double(entries.size()) * 60'000;
        JSON raw = JSON::object({{"id", id},
                                 {"kind", "send-message"},
                                 {"timestampMs", ms},
                                 {"author", JSON::object({{"id", agentId}, {"name", "Ana"}})},
                                 {"message", std::move(message)}});
        if (const JSON::Object* fields = extra.objectPtr()) {
            for (const QString& key : fields->keys())
                raw = raw.setting(key, *fields->find(key));
        }
        return Entry{id, QStringLiteral("send-message"), raw};
    }
    Entry text(const QString& id, const QString& words)
    {
        return post(id, JSON::object({{"type", "text"}, {"content", words}}));
    }
    Entry secret(const QString& id, const QString& label, const QString& description = {},
                 JSON extra = JSON::object({}))
    {
        return post(id,
                    JSON::object({{"type", "secret-request"},
                                  {"secretRequest", JSON::object({{"label", label}, {"description", description}})}}),
                    std::move(extra));
    }
    void add(Entry entry) { entries.append(std::move(entry)); }
    // Puts the lines in the store as the chat's transcript.
    template <typename Store>
    void store(Store& store) const
    {
        store.setTranscript(agentId, entries, false);
    }
};

// The window's models over a fake backend, a chat's control and a look,
// for driving cards offscreen.
struct CardFixture : ::testing::Test {
    AppHarness app{false};
    std::shared_ptr<FakeBackend> backend = std::make_shared<FakeBackend>(&app.time);
    std::unique_ptr<ChatControl> control;
    std::unique_ptr<RowHost> host;
    CardLines lines;

    // Connects the store to the backend and makes the rows' host.
    void SetUp() override;
    // Signs out.
    void TearDown() override;

    const Look& look() const { return app.context->theme().look(); }
    void setDark(bool dark)
    {
        app.settings.setValue(Theme::themeKey, dark ? QStringLiteral("dark") : QStringLiteral("light"));
        app.context->theme().applyTheme();
    }

    // A card of `View` bound to a value, sized to its height at `width`
    // and shown.
    template <typename View, typename Value>
    std::unique_ptr<View> make(const QString& entryId, const Value& value, int width = 520)
    {
        auto view = std::make_unique<View>(*host, nullptr);
        bind(*view, entryId, value, width);
        view->show();
        drainEvents();
        return view;
    }
    template <typename View, typename Value>
    void bind(View& view, const QString& entryId, const Value& value, int width = 520)
    {
        view.setFrame(width, 0);
        view.bindIfChanged(entryId, lines.agentId, value, qHash(entryId), look());
        view.resize(width, view.heightForWidth(width));
    }
};

} // namespace pelmar::test
