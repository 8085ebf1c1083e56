// The asking cards: binding a recycled question card to another row and
// laying it out, and one viewport painted per 120 pt scroll step over a
// 5,000-row chat of which 300 rows are cards (questions, drafts, approvals,
// secrets), offscreen at 1040 × 760.
#include "BenchMain.h"
#include "BenchWorld.h"
#include "BenchText.h"

#include "app/cards/QuestionCardView.h"
#include "app/chat/TranscriptView.h"
#include "app/shell/ChatParts.h"
#include "app/shell/AppContext.h"
#include "app/state/ChatControl.h"
#include "app/ui/Theme.h"
#include "core/agents/Entry.h"
#include "core/base/Clock.h"
#include "core/wire/JSON.h"
#include "app/shell/RowKinds.h"
#include "core/store/ChatBook.h"

#include <QCoreApplication>
#include <QImage>
#include <QLayout>
#include <QRandomGenerator>
#include <QSettings>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using namespace pelmar;

const QString cardBenchChat = QStringLiteral("bench-cards");

JSON cardBenchMessage(int kind, QRandomGenerator& random, const std::vector<const char*>& words)
{
    switch (kind) {
    case 0:
        return JSON::object({{"type", "widget"},
                             {"widget", JSON::object({{"prompt", bench::sentence(random, words, 12)},
                                                      {"multiSelect", true},
                                                      {"allowCustom", true},
                                                      {"options", JSON::array({"Monday", "Tuesday", "Friday"})}})}});
    case 1:
        return JSON::object({{"type", "email-draft"},
                             {"draft", JSON::object({{"from", "me@acme.com"},
                                                     {"to", JSON::array({"dana@acme.com"})},
                                                     {"subject", "Numbers"},
                                                     {"body", bench::sentence(random, words, 40)}})}});
    case 2:
        return JSON::object({{"type", "auto-review-approval"},
                             {"approval", JSON::object({{"requestId", "r"},
                                                        {"summary", bench::sentence(random, words, 8)},
                                                        {"reason", bench::sentence(random, words, 12)},
                                                        {"command", "make -j8 all"},
                                                        {"surface", "host_shell"}})}});
    default:
        return JSON::object({{"type", "secret-request"},
                             {"secretRequest", JSON::object({{"label", "API_KEY"},
                                                             {"description", bench::sentence(random, words, 10)}})}});
    }
}

QList<Entry> cardBenchLines()
{
    QRandomGenerator random(20261218);
    const auto words = bench::agentWordsWith({});
    QList<Entry> list;
    double ms = 1765000000000.0;
    const JSON agent = JSON::object({{"id", cardBenchChat}, {"name", "Ana"}});
    for (int i = 0; list.size() < 5000; ++i) {
        ms += random.bounded(3) * 60000.0;
        const QString id = QStringLiteral("e-%1").arg(i);
        // Every 16th or 17th row a card: 300 in all.
        const bool card = i % 50 == 0 || i % 50 == 17 || i % 50 == 33;
        const JSON message = card ? cardBenchMessage(i % 4, random, words)
                                  : JSON::object({{"type", "text"},
                                                  {"content", bench::sentence(random, words, 8 + random.bounded(80))}});
        JSON raw = JSON::object(
            {{"id", id}, {"timestampMs", ms}, {"kind", "send-message"}, {"author", agent}, {"message", message}});
        list.append(Entry{id, QStringLiteral("send-message"), raw});
    }
    return list;
}

struct CardBenchWorld : bench::AppWorld {
    std::unique_ptr<ChatControl> control;

    CardBenchWorld()
    {
        context->chats().setLayoutWorkerThreshold(1'000'000);
        context->chats().setTranscript(cardBenchChat, cardBenchLines(), false);
        QCoreApplication::processEvents();
        control = std::make_unique<ChatControl>(time, &context->flags());
    }
};

CardBenchWorld& cardBenchWorld()
{
    static CardBenchWorld world;
    return world;
}

QuestionCard cardBenchQuestion(int n)
{
    QuestionCard card;
    card.prompt = QStringLiteral("Which of these days suits the offsite, question %1?").arg(n);
    card.help = QStringLiteral("Pick every day that works for you.");
    card.options = {QuestionOption("Monday", std::nullopt, std::nullopt),
                    QuestionOption("Tuesday", QStringLiteral("Rooms are cheaper"), std::nullopt),
                    QuestionOption("Friday", std::nullopt, std::nullopt)};
    card.multiSelect = true;
    card.allowsOwnAnswer = true;
    return card;
}

void BM_CardRebindAndLayout(benchmark::State& state)
{
    CardBenchWorld& world = cardBenchWorld();
    RowHost host{rowServices(*world.context), *world.control, {}};
    QuestionCardView view(host, nullptr);
    view.setAttribute(Qt::WA_DontShowOnScreen);
    view.setFrame(640, 0);
    const Look look = world.context->theme().look();
    const QuestionCard cards[2] = {cardBenchQuestion(1), cardBenchQuestion(2)};
    view.show();
    int n = 0;
    for (auto _ : state) {
        n ^= 1;
        view.bindIfChanged(QStringLiteral("q%1").arg(n), cardBenchChat, cards[n], size_t(n + 1), look);
        const int height = view.heightForWidth(640);
        view.resize(640, height);
        view.layout()->activate();
        benchmark::DoNotOptimize(height);
    }
}
BENCHMARK(BM_CardRebindAndLayout)->Unit(benchmark::kMicrosecond);

void BM_CardChatScrollFrame(benchmark::State& state)
{
    CardBenchWorld& world = cardBenchWorld();
    TranscriptView view(transcriptParts(*world.context), standardRows(), *world.control, cardBenchChat);
    view.resize(1040, 760);
    view.setAttribute(Qt::WA_DontShowOnScreen);
    view.show();
    view.settle();
    QImage image(view.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    const double step = world.context->theme().look().pt(120);
    for (int i = 0; i < 4000 && view.scrollTop() > 0; ++i)
        view.scrollByUser(-step * 4);
    view.scrollByUser(1e9);
    QCoreApplication::processEvents();
    for (auto _ : state) {
        if (view.scrollTop() <= 0)
            view.scrollByUser(1e9);
        view.scrollByUser(-step);
        view.viewport()->render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_CardChatScrollFrame)->Unit(benchmark::kMillisecond);

} // namespace
