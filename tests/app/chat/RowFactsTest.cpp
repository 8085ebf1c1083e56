#include "app/chat/RowFacts.h"
#include "app/render/TranscriptRules.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

namespace RowFactsTests {

using namespace pelmar;

namespace {

// Rows from a few ids, so ids repeat now and then: bubbles, thread openers
// (of roots that may or may not be shown) and notices.
ChatRow randomRow(QRandomGenerator& random)
{
    const QString id = QStringLiteral("r%1").arg(random.bounded(9));
    switch (random.bounded(4)) {
    case 0:
    case 1: {
        Bubble bubble;
        bubble.id = id;
        bubble.text = QStringLiteral("text %1").arg(random.bounded(100));
        return ChatRow(bubble);
    }
    case 2:
        return ChatRow(ChatRow::Thread{QStringLiteral("thread-") + id, id, 1 + random.bounded(5),
                                       ChatRow::Side::agent()});
    default:
        return ChatRow(ChatRow::Notice{id, QStringLiteral("notice")});
    }
}

QList<ChatRow> randomRows(QRandomGenerator& random, qsizetype count)
{
    QList<ChatRow> rows;
    for (qsizetype i = 0; i < count; ++i)
        rows.append(randomRow(random));
    return rows;
}

// The facts read from every row, as the transcript read them on each change.
void expectReadAgain(const RowFacts& facts, const QList<ChatRow>& rows, const std::string& where)
{
    QHash<QString, qsizetype> index;
    QSet<QString> bubbles;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        index.insert(rows[i].id(), i);
        if (const Bubble* bubble = rows[i].get<Bubble>())
            bubbles.insert(bubble->id);
    }
    for (int k = 0; k < 9; ++k) {
        for (const QString& id : {QStringLiteral("r%1").arg(k), QStringLiteral("thread-r%1").arg(k)}) {
            ASSERT_EQ(facts.indexOf(rows, id), index.value(id, -1)) << where << " id " << id.toStdString();
            for (const qsizetype near : {qsizetype(-1), rows.size() / 2, rows.size() - 1})
                ASSERT_EQ(facts.showsBubble(rows, id, near), bubbles.contains(id)) << where << " id " << id.toStdString();
        }
    }
    ASSERT_EQ(facts.threadCounts(rows), Transcript::threadCounts(rows)) << where;
}

} // namespace

// Random inserts, removals and replacements, each told to the facts by its
// range; between them the facts are asked now and then (so they are kept
// both before and after they were first made), and at the end of every
// step they must equal what reading all the rows again gives. The last
// rounds are long lists, whose rows near the end are looked for first.
TEST(RowFacts, FollowingEachChangeByItsRangeEqualsReadingAllRowsAgain)
{
    QRandomGenerator random(2026);
    for (int round = 0; round < 70; ++round) {
        QList<ChatRow> rows = randomRows(random, round < 60 ? random.bounded(12) : 200 + random.bounded(40));
        RowFacts facts;
        facts.reset(rows);
        for (int step = 0; step < 40; ++step) {
            const std::string where = "round " + std::to_string(round) + " step " + std::to_string(step);
            const int pick = random.bounded(3);
            if (pick == 0 || rows.isEmpty()) {
                const qsizetype first = random.bounded(int(rows.size()) + 1);
                const QList<ChatRow> added = randomRows(random, 1 + random.bounded(3));
                for (qsizetype i = 0; i < added.size(); ++i)
                    rows.insert(first + i, added[i]);
                facts.inserted(rows, first, added.size());
            } else if (pick == 1) {
                const qsizetype first = random.bounded(int(rows.size()));
                const qsizetype count = 1 + random.bounded(int(std::min<qsizetype>(3, rows.size() - first)));
                facts.removing(rows, first, count);
                rows.remove(first, count);
            } else {
                const qsizetype at = random.bounded(int(rows.size()));
                const ChatRow before = rows[at];
                // Half the time a patch of the same row, as a streaming
                // bubble gets.
                if (random.bounded(2) == 0 && before.is<Bubble>()) {
                    Bubble patched = *before.get<Bubble>();
                    patched.text += u'x';
                    rows[at] = ChatRow(patched);
                } else {
                    rows[at] = randomRow(random);
                }
                facts.replaced(rows, at, before);
            }
            if (random.bounded(3) == 0)
                facts.indexOf(rows, QStringLiteral("r0"));
            if (random.bounded(3) == 0)
                facts.showsBubble(rows, QStringLiteral("r1"));
            if (random.bounded(2) == 0)
                facts.threadCounts(rows);
            if (random.bounded(4) == 0 || step == 39) {
                expectReadAgain(facts, rows, where);
                if (testing::Test::HasFatalFailure())
                    return;
            }
        }
    }
}

} // namespace RowFactsTests
