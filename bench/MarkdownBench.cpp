// Markdown blocks over a megabyte of agent-like messages, beside md4c on the
// same messages. Each side reads its natural form: ours the QString that the
// transcript holds, md4c the UTF-8 bytes. md4c also parses inlines, which we
// leave to the views; the comparison is what a message costs to turn into
// blocks in each.
#include "BenchMain.h"
#include "BenchText.h"

#include "core/agents/Markdown.h"

#include <QRandomGenerator>
#include <QStringList>

#include <benchmark/benchmark.h>

#ifdef PELMAR_HAVE_MD4C
#include <md4c.h>
#endif

namespace {

// Keeps each message twice, index for index: as the QString our parser reads and as the UTF-8
// bytes md4c reads, so that neither side's timed loop pays for a conversion. The sum of the UTF-8
// sizes serves both sides as the count of bytes processed, which puts their throughputs on the
// same scale.
struct Corpus {
    QStringList messages;
    QList<QByteArray> utf8;
    qint64 bytes = 0;
};

// Messages as agents write them: short answers, plans with headings and
// lists, task lists, code, tables, quotes and the odd formula, with links,
// emphasis, accents and emoji in the running text; about 1 MB in all.
const Corpus& corpus()
{
    // Built once, on the first call, and shared after that. The benches call corpus() ahead of
    // their timed loops, so the building is not measured, and the fixed seed gives the same
    // messages on each run.
    static const Corpus c = [] {
        QRandomGenerator random(20261217);
        const auto words = pelmar::bench::agentWordsWith({"*really*", "inbox", "Slack", "calendar", "invoice", "$5", "today", "—", "e.g.", "follow-up"});
        auto sentence = [&](int n) -> QString { return pelmar::bench::sentence(random, words, n) + u'.'; };
        auto paragraph = [&] {
            QString p;
            const int lines = 1 + random.bounded(3);
            // A single newline does not end a Markdown paragraph, so the one to three lines stay
            // one block.
            for (int i = 0; i < lines; ++i)
                p += sentence(8 + random.bounded(20)) + (i + 1 < lines ? u"\n" : u"");
            return p;
        };
        Corpus c;
        // The size is checked only between messages, so the total may pass 1,000,000 by part of
        // the last one.
        while (c.bytes < 1'000'000) {
            QStringList parts;
            const int blocks = 1 + random.bounded(6);
            for (int b = 0; b < blocks; ++b) {
                // Draws 0 to 9, and both 8 and 9 fall to the default. Paragraphs thus come up
                // most: 2 in 10 there and two thirds of 1 in 10 from case 7, about 27% of the
                // blocks.
                switch (random.bounded(10)) {
                case 0:
                    parts.append(QStringLiteral("## ") + sentence(3));
                    break;
                case 1: {
                    QString list;
                    const int items = 2 + random.bounded(5);
                    for (int i = 0; i < items; ++i)
                        list += QStringLiteral("- ") + sentence(5 + random.bounded(10)) + u'\n';
                    // Two spaces of indent put this item inside the last one above it, so about
                    // half of these lists have a nested level.
                    if (random.bounded(2))
                        list += QStringLiteral("  - ") + sentence(4) + u'\n';
                    parts.append(list.trimmed());
                    break;
                }
                case 2: {
                    QString list;
                    const int items = 2 + random.bounded(4);
                    for (int i = 0; i < items; ++i)
                        list += QStringLiteral("%1. ").arg(i + 1) + sentence(6 + random.bounded(8)) + u'\n';
                    parts.append(list.trimmed());
                    break;
                }
                case 3:
                    parts.append(QStringLiteral("- [x] ") + sentence(4) + QStringLiteral("\n- [ ] ") + sentence(5));
                    break;
                case 4:
                    parts.append(QStringLiteral("```python\ndef total(items):\n    return sum(i.price for i in "
                                                "items)\n\nprint(total(cart))\n```"));
                    break;
                case 5:
                    parts.append(QStringLiteral("| Flight | Time | Price |\n|---|:-:|--:|\n| TP 1351 | 08:40 | €129 "
                                                "|\n| FR 7192 | 11:05 | €54 |\n| U2 8231 | 19:30 | €88 |"));
                    break;
                case 6:
                    parts.append(QStringLiteral("> ") + sentence(12));
                    break;
                case 7:
                    parts.append(random.bounded(3) ? paragraph() : QStringLiteral("$$\nE = mc^2\n$$"));
                    break;
                default:
                    parts.append(paragraph());
                    break;
                }
            }
            // The blank line keeps a paragraph or quote from running on into the next part. Two
            // bullet lists in a row still read as one loose list, so parts and parsed blocks need
            // not match in number.
            const QString message = parts.join(QStringLiteral("\n\n"));
            c.messages.append(message);
            c.utf8.append(message.toUtf8());
            // Counted in UTF-8, not in QString's 16-bit units: a € is one unit there but three
            // bytes here.
            c.bytes += c.utf8.last().size();
        }
        return c;
    }();
    return c;
}

void MarkdownBlocksPelmar(benchmark::State& state)
{
    const Corpus& c = corpus();
    for (auto _ : state) {
        for (const QString& m : c.messages)
            benchmark::DoNotOptimize(pelmar::Markdown::parse(m));
    }
    state.SetBytesProcessed(state.iterations() * c.bytes);
}
BENCHMARK(MarkdownBlocksPelmar)->Unit(benchmark::kMillisecond);

#ifdef PELMAR_HAVE_MD4C
// The last argument is the user pointer handed to md_parse, here the iteration's block counter.
// md4c also reports the document itself, list items and table cells as blocks, so the count is not
// one of top-level blocks. Returning 0 lets the parse go on; another value would stop it.
int enterBlock(MD_BLOCKTYPE, void*, void* data)
{
    ++*static_cast<int*>(data);
    return 0;
}
// md4c calls its callbacks without a null check, so events that are not counted still need a
// function that returns 0.
int leave(MD_BLOCKTYPE, void*, void*)
{
    return 0;
}
int span(MD_SPANTYPE, void*, void*)
{
    return 0;
}
int text(MD_TEXTTYPE, const MD_CHAR*, MD_SIZE, void*)
{
    return 0;
}

void MarkdownBlocksMd4c(benchmark::State& state)
{
    const Corpus& c = corpus();
    MD_PARSER parser{};
    // The GitHub dialect turns on tables and task lists, and the extra flag the $$ formulas;
    // without them md4c would read those parts of the corpus as ordinary text and do different
    // work.
    parser.flags = MD_DIALECT_GITHUB | MD_FLAG_LATEXMATHSPANS;
    parser.enter_block = enterBlock;
    parser.leave_block = leave;
    parser.enter_span = span;
    parser.leave_span = span;
    parser.text = text;
    for (auto _ : state) {
        int blocks = 0;
        for (const QByteArray& m : c.utf8)
            md_parse(m.constData(), MD_SIZE(m.size()), &parser, &blocks);
        benchmark::DoNotOptimize(blocks);
    }
    state.SetBytesProcessed(state.iterations() * c.bytes);
}
BENCHMARK(MarkdownBlocksMd4c)->Unit(benchmark::kMillisecond);
// Names the two benches by their registered names, so renaming either function means changing the
// string too. It stays inside the #ifdef because the md4c bench exists only there.
PELMAR_BENCH_RATIO("MarkdownBlocksPelmar", "MarkdownBlocksMd4c");
#endif

// A chat being redrawn asks again for the blocks of every visible message.
void MarkdownBlocksCached(benchmark::State& state)
{
    const Corpus& c = corpus();
    // Asks once before timing, so that the loop meets blocks already made. The corpus must hold at
    // least 200 messages for first(200) to be valid.
    for (const QString& m : c.messages.first(200))
        pelmar::Markdown::blocks(m);
    for (auto _ : state) {
        // One iteration covers all 200 messages: a figure of 100 µs means 0.5 µs for each, the
        // making of the 200-entry list included.
        for (const QString& m : c.messages.first(200))
            benchmark::DoNotOptimize(pelmar::Markdown::blocks(m));
    }
}
BENCHMARK(MarkdownBlocksCached)->Unit(benchmark::kMicrosecond);

} // namespace
