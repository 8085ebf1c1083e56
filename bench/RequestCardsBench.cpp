// The request cards' readers inside a chat's layout: 5,000 entries of which
// 300 are cards (purchases, products, traveller details, credential fills),
// against the same chat with those 300 entries as plain agent texts. The
// difference is what reading the cards costs a full layout.
#include "BenchMain.h"
#include "BenchText.h"

#include "core/agents/Entry.h"
#include "core/transcript/ChatRow.h"
#include "core/transcript/Rows.h"
#include "core/wire/JSON.h"

#include <QRandomGenerator>

#include <benchmark/benchmark.h>

namespace {

using pelmar::Entry;
using pelmar::JSON;

JSON flight()
{
    return JSON::object({{"offerId", "off_0000AbC"}, {"route", "SEA → DEN"}, {"airline", "United Airlines"},
                         {"date", "Fri, Oct 16"}, {"depart", "2:30 PM"}, {"arrive", "6:40 AM +1"},
                         {"duration", "2h 40m"}, {"stops", "Nonstop · 2h 40m"}, {"total", "$412.20"},
                         {"lastFlightDate", "2030-06-15"},
                         {"passengers", JSON::array({JSON::object({{"id", "pas_1"}, {"type", "adult"}}),
                                                     JSON::object({{"id", "pas_2"}, {"type", "child"}})})}});
}

// The message and the service's answer members of card number `n`.
std::pair<JSON, JSON> card(int n)
{
    switch (n % 4) {
    case 0:
        return {JSON::object({{"type", "purchase"},
                              {"purchase", JSON::object({{"domain", "acme.com"}, {"merchant", "Acme"}, {"total", "$42.00"},
                                                         {"items", JSON::array({JSON::object({{"name", "Mug"}, {"quantity", 2}})})},
                                                         {"card", JSON::object({{"brand", "visa"}, {"last4", "4242"}})},
                                                         {"preview", "https://acme.com/mug.png"}})}}),
                JSON::object({{"purchaseState", "ordered"}, {"purchaseOrder", "A-1"}})};
    case 1: {
        JSON::Array products;
        for (int i = 0; i < 6; ++i)
            products.append(JSON::object({{"title", QStringLiteral("Kettle %1").arg(i)},
                                          {"url", QStringLiteral("https://shop.example/k%1").arg(i)},
                                          {"price", "$30"}, {"rating", 4.5}, {"reviewCount", 128}}));
        return {JSON::object({{"type", "products"}, {"products", JSON(std::move(products))}}),
                JSON::object({{"productsBought", JSON::array({1})}})};
    }
    case 2:
        return {JSON::object({{"type", "flight-passengers"}, {"flight", flight()},
                              {"prefill", JSON::array({JSON::object({{"given_name", "Ann"}})})}}),
                JSON::object({{"passengersState", "saved"}, {"passengersNames", JSON::array({"Ann Lee", "Bo Lee"})}})};
    default:
        return {JSON::object({{"type", "credential-request"},
                              {"credential", JSON::object({{"title", "Bank"}, {"site", "bank.com"}, {"purpose", "Pay the bill"}})}}),
                JSON::object({{"credentialState", "filled"}})};
    }
}

QList<Entry> transcript(bool withCards)
{
    QRandomGenerator random(20261217);
    const auto words = pelmar::bench::agentWordsWith({});
    const JSON agent = JSON::object({{"id", "agent-7"}, {"name", "Ana"}});
    QList<Entry> list;
    double ms = 1765000000000.0;
    for (int i = 0; i < 5000; ++i) {
        ms += random.bounded(20) * 60000.0;
        const QString id = QStringLiteral("e-%1").arg(i);
        JSON raw = JSON::object({{"id", id}, {"timestampMs", ms}});
        QString kind = QStringLiteral("send-message");
        const QString text = pelmar::bench::sentence(random, words, 20 + random.bounded(100));
        // One entry in 16 is a card: 300 of the first 4,800.
        const bool isCard = (i % 16 == 5) && (i / 16) < 300;
        if (isCard && withCards) {
            auto [message, answer] = card(i / 16);
            raw = raw.setting("author", agent).setting("message", message);
            for (const QString& key : answer.objectPtr()->keys())
                raw = raw.setting(key, *answer.value(key));
        } else if (isCard || random.bounded(2)) {
            raw = raw.setting("author", agent).setting("message", JSON::object({{"type", "text"}, {"content", text}}));
        } else {
            kind = QStringLiteral("message");
            raw = raw.setting("role", "user").setting("content", text);
        }
        raw = raw.setting("kind", kind);
        list.append(Entry{id, kind, raw});
    }
    return list;
}

void layout(benchmark::State& state, bool withCards)
{
    const QList<Entry> entries = transcript(withCards);
    for (auto _ : state)
        benchmark::DoNotOptimize(pelmar::Chat::rows(entries, false, std::nullopt, true));
    state.SetItemsProcessed(int64_t(state.iterations()) * entries.size());
}

void RowsWithCards(benchmark::State& state)
{
    layout(state, true);
}
BENCHMARK(RowsWithCards)->Unit(benchmark::kMillisecond);

void RowsWithCardsAsText(benchmark::State& state)
{
    layout(state, false);
}
BENCHMARK(RowsWithCardsAsText)->Unit(benchmark::kMillisecond);

} // namespace
