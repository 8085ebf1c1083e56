#include "Journey.h"

#include "app/chat/TranscriptView.h"
#include "app/composer/MessageField.h"
#include "core/store/AppStore.h"
#include "core/wire/JSON.h"

#include <QDateTime>
#include <QEvent>
#include <QSet>

// Journeys on the system's clock: the demo's replies come at its own pace,
// as they do in a person's window, and nothing moves time for them.

namespace pelmar::journey {

namespace {

class RealClockJourney : public Journey {};

// Records what the transcript's rows held each time the transcript was
// painted: the length of one bubble's text as it was put on screen.
class PaintedLengths final : public QObject {
public:
    PaintedLengths(TranscriptView& view, std::function<QString()> rowId)
        : m_view(view), m_rowId(std::move(rowId))
    {
        view.viewport()->installEventFilter(this);
    }
    const QList<qsizetype>& lengths() const { return m_lengths; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != m_view.viewport() || event->type() != QEvent::Paint)
            return false;
        const QString id = m_rowId();
        const std::optional<QRectF> rect = id.isEmpty() ? std::nullopt : m_view.rowRect(id);
        if (!rect || !QRectF(m_view.viewport()->rect()).intersects(*rect))
            return false;
        const QList<ChatRow>& rows = m_view.rows();
        for (qsizetype i = rows.size() - 1; i >= 0 && i >= rows.size() - 8; --i)
            if (const Bubble* bubble = rows[i].get<Bubble>(); bubble && bubble->id == id) {
                if (m_lengths.isEmpty() || m_lengths.constLast() != bubble->text.size())
                    m_lengths.append(bubble->text.size());
                break;
            }
        return false;
    }

private:
    TranscriptView& m_view;
    std::function<QString()> m_rowId;
    QList<qsizetype> m_lengths;
};

// A chat's lines as the demo gave them, then `count` more of the person and
// the agent over the last day.
QList<Entry> longChat(const QList<Entry>& demo, qsizetype count)
{
    QList<Entry> lines = demo;
    double newest = 0;
    for (const Entry& entry : demo)
        newest = std::max(newest, entry.timestampMs().value_or(0));
    const double now = double(QDateTime::currentMSecsSinceEpoch()) - 60'000;
    double ms = std::max(newest + 1, now - 86'400'000.0);
    const double step = (now - ms) / double(count + 1);
    for (qsizetype i = 0; i < count; ++i) {
        ms += step;
        const QString id = QStringLiteral("long-%1").arg(i);
        const bool person = i % 3 == 0;
        const JSON raw = JSON::object({{"id", id},
                                       {"kind", "message"},
                                       {"role", person ? "user" : "assistant"},
                                       {"content", QStringLiteral("Line %1 of a long chat, with **a few** words.").arg(i)},
                                       {"timestampMs", ms}});
        lines.append(Entry{id, QStringLiteral("message"), raw});
    }
    return lines;
}

} // namespace

// In a chat of 50,000 lines, a message typed and sent is answered, and the
// answer is put on screen growing as its words come, not whole once they
// have all come.
TEST_F(RealClockJourney, AReplyInALongChatIsShownGrowingWordByWord)
{
    const QString chat = QStringLiteral("bookkeeper");
    openChat(chat);
    ASSERT_TRUE(waitFor([&] { return store().hasTranscript(chat) && !store().isFetching(chat); },
                        "the chat's lines"));
    constexpr qsizetype count = 50000;
    store().setTranscript(chat, longChat(store().transcript(chat), count), false);
    TranscriptView* view = transcript();
    ASSERT_TRUE(view);
    ASSERT_TRUE(waitFor([&] { return view->rows().size() > count && view->pinned(); }, "the long chat shown", 60000));

    QSet<QString> before;
    for (const ChatRow& row : view->rows())
        before.insert(row.id());
    auto replyId = [&]() -> QString {
        const QList<ChatRow>& rows = view->rows();
        for (qsizetype i = rows.size() - 1; i >= 0 && i >= rows.size() - 8; --i)
            if (const Bubble* bubble = rows[i].get<Bubble>(); bubble && !bubble->fromPerson && !before.contains(bubble->id))
                return bubble->id;
        return {};
    };
    PaintedLengths painted(*view, replyId);

    MessageField* field = composerField();
    ASSERT_TRUE(field);
    input.click(*field);
    input.type(QStringLiteral("How long is our runway?"));
    input.chord({"Return"});
    auto reply = [&]() -> std::optional<Entry> {
        const QList<Entry> lines = chatBook().transcript(chat);
        if (lines.isEmpty() || lines.constLast().isFromUser() || before.contains(lines.constLast().id))
            return std::nullopt;
        return lines.constLast();
    };
    ASSERT_TRUE(waitFor([&] { return reply() && !reply()->isStreaming(); }, "the answer written out", 60000));
    const qsizetype whole = reply()->content().value_or(QString()).size();
    ASSERT_TRUE(waitFor([&] { return !painted.lengths().isEmpty() && painted.lengths().constLast() == whole; },
                        "the whole answer on screen"));

    // Until the answer's first row is laid out with the whole chat, its
    // words wait for it; from then on each word is patched in as it comes.
    // A build with the sanitizers takes most of a second for that layout,
    // so only the later words show one by one there.
    const QList<qsizetype>& lengths = painted.lengths();
    QStringList shown;
    for (const qsizetype length : lengths)
        shown.append(QString::number(length));
    EXPECT_GE(lengths.size(), 2) << "the answer was put on screen growing, not whole: " << shown.join(u' ').toStdString();
    EXPECT_LT(lengths.constFirst(), whole) << "some words showed before the rest came";
    EXPECT_TRUE(std::is_sorted(lengths.cbegin(), lengths.cend())) << "it only ever grew: " << shown.join(u' ').toStdString();
}

} // namespace pelmar::journey
