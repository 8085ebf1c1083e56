// The transcript with its real rows over a 5,000-entry chat, offscreen at
// 1040 × 760: agents' Markdown bubbles (emphasis, lists, code), the user's
// bubbles, reactions, pictures' places; one viewport painted per 120 pt
// scroll step. And one keystroke of the emoji picker's search over the
// whole catalogue, with its grid laid out and painted.
#include "BenchMain.h"
#include "BenchWorld.h"
#include "BenchText.h"

#include "app/chat/private/EmojiPopover.h"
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
#include <QLineEdit>
#include <QRandomGenerator>
#include <QScrollArea>
#include <QSettings>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using namespace pelmar;

// One id for the stored chat, the view opened on it and the agent who writes in it; a view given
// another id would not show these rows.
const QString transcriptRowsChat = QStringLiteral("bench-rows");

// One text in five opens with bold words, one holds a list, one has inline code, emphasis and a
// code block, and the remaining two are plain sentences of 8 to 97 words.
QString transcriptRowsMarkdown(QRandomGenerator& random, const std::vector<const char*>& words)
{
    switch (random.bounded(5)) {
    case 0:
        return QStringLiteral("**%1** %2").arg(bench::sentence(random, words, 3), bench::sentence(random, words, 30));
    case 1:
        return QStringLiteral("%1\n\n- %2\n- %3\n- %4")
            .arg(bench::sentence(random, words, 10), bench::sentence(random, words, 6), bench::sentence(random, words, 8),
                 bench::sentence(random, words, 5));
    case 2:
        // Filled in two steps because the arg overload for several values takes strings only: the
        // first call fills %1 and %2, the second puts the number into %3.
        return QStringLiteral("%1 `code` and *%2*.\n\n```\nlet x = %3\n```")
            .arg(bench::sentence(random, words, 12), bench::sentence(random, words, 2))
            .arg(random.bounded(1000));
    default:
        return bench::sentence(random, words, 8 + random.bounded(90));
    }
}

QList<Entry> transcriptRowsLines()
{
    QRandomGenerator random(20261218);
    const auto words = bench::agentWordsWith({});
    QList<Entry> list;
    double ms = 1765000000000.0;
    const JSON agent = JSON::object({{"id", transcriptRowsChat}, {"name", "Ana"}});
    const char* emojis[] = {"👍", "❤️", "🎉", "😂"};
    for (int i = 0; list.size() < 5000; ++i) {
        // Steps of 0, 1 or 2 minutes: neighbours may share a time, but time never runs backwards.
        ms += random.bounded(3) * 60000.0;
        const QString id = QStringLiteral("e-%1").arg(i);
        JSON raw = JSON::object({{"id", id}, {"timestampMs", ms}});
        QString kind;
        if (random.bounded(4) == 0) {
            kind = "message";
            raw = raw.setting("role", "user").setting("content", bench::sentence(random, words, 2 + random.bounded(40)));
        } else {
            kind = "send-message";
            JSON message = JSON::object({{"type", "text"}, {"content", transcriptRowsMarkdown(random, words)}});
            // One agent message in ten carries a picture with its size, about 375 of the 5,000
            // entries.
            if (random.bounded(10) == 0)
                message = message.setting("images", JSON::array({JSON::object({{"url", "https://example.com/p.png"},
                                                                                {"width", 800},
                                                                                {"height", 600}})}));
            raw = raw.setting("author", agent).setting("message", message);
        }
        if (random.bounded(6) == 0) {
            JSON::Array reactions;
            // The count of 1 to 4 is drawn once, in the initialiser; drawn in the condition, it
            // would change on every round. The first reaction is the user's own, the others come
            // from agent-x, and an emoji may repeat.
            for (int r = 0, n = 1 + random.bounded(4); r < n; ++r)
                reactions.append(JSON::object({{"emoji", QString::fromUtf8(emojis[random.bounded(4)])},
                                               {"by", r == 0 ? "me" : "agent-x"}}));
            raw = raw.setting("reactions", JSON(reactions));
        }
        raw = raw.setting("kind", kind);
        list.append(Entry{id, kind, raw});
    }
    return list;
}

// The control is given the address of the context's flags. As a member of the derived struct it is
// destroyed before the base that holds the context.
struct TranscriptRowsWorld : bench::AppWorld {
    std::unique_ptr<ChatControl> control;

    TranscriptRowsWorld()
    {
        // Far above the 5,000 entries, so the chat is laid out inline and its rows are there when
        // a view opens. It has to be set before the transcript goes in.
        context->chats().setLayoutWorkerThreshold(1'000'000);
        context->chats().setTranscript(transcriptRowsChat, transcriptRowsLines(), false);
        QCoreApplication::processEvents();
        control = std::make_unique<ChatControl>(time, &context->flags());
    }
};

TranscriptRowsWorld& transcriptRowsWorld()
{
    // Built on the first call and shared by both benchmarks, so the chat is made and laid out
    // once. Whatever one of them changes in it, the other finds changed.
    static TranscriptRowsWorld world;
    return world;
}

void BM_TranscriptRowsScrollFrame(benchmark::State& state)
{
    TranscriptRowsWorld& world = transcriptRowsWorld();
    auto view = std::make_unique<TranscriptView>(transcriptParts(*world.context), standardRows(), *world.control,
                                                 transcriptRowsChat);
    view->resize(1040, 760);
    view->setAttribute(Qt::WA_DontShowOnScreen);
    view->show();
    view->settle();
    QImage image(view->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    const double step = world.context->theme().look().pt(120);
    // Walks up through the chat once, untimed, so that the measured frames do not pay for the
    // first layout of their rows. The cap of 4,000 strides ends the walk even if the top is never
    // reached.
    for (int i = 0; i < 4000 && view->scrollTop() > 0; ++i)
        view->scrollByUser(-step * 4);
    // A distance far beyond the chat's height, to land at its end, where the timed scrolling
    // starts.
    view->scrollByUser(1e9);
    for (auto _ : state) {
        // At the top the scrolling begins again from the end, so the number of iterations may
        // exceed the steps the chat has.
        if (view->scrollTop() <= 0)
            view->scrollByUser(1e9);
        view->scrollByUser(-step);
        view->viewport()->render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_TranscriptRowsScrollFrame)->Unit(benchmark::kMillisecond);

void BM_EmojiPickerKeystroke(benchmark::State& state)
{
    TranscriptRowsWorld& world = transcriptRowsWorld();
    EmojiPicker picker(world.context->theme(), {}, {});
    picker.setAttribute(Qt::WA_DontShowOnScreen);
    picker.show();
    QCoreApplication::processEvents();
    // Sized only after the picker is shown and its events are handled, so the image fits the size
    // it has settled on.
    QImage image(picker.size(), QImage::Format_ARGB32_Premultiplied);
    // Neighbours in this list differ, also from the last back to the first: QLineEdit signals no
    // change when it is set to the text it already holds.
    const QStringList typed = {"s", "sm", "smi", "smil", "smile", "", "h", "he", "hea", "hear", "heart", ""};
    qsizetype keystroke = 0;
    for (auto _ : state) {
        // The events are not handled between the two calls, so the time holds just what setText
        // and render do at once.
        picker.field()->setText(typed[keystroke++ % typed.size()]);
        picker.render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_EmojiPickerKeystroke)->Unit(benchmark::kMillisecond);

} // namespace
