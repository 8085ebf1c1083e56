#pragma once

#include "XInput.h"

#include "app/shell/AppContext.h"

#include "support/EventLoop.h"

#include <QDeadlineTimer>
#include <QList>
#include <QMainWindow>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include <gtest/gtest.h>

namespace pelmar {
class AgentList;
class AgentRoster;
class AppStore;
class CallStore;
class CardAnswers;
class ChatBook;
class ComputerStore;
class SidebarStore;
class ChatPane;
class MainScreen;
class MessageField;
class TranscriptView;
class VirtualTime;
} // namespace pelmar

namespace pelmar::journey {

class XSession;

// What the journey's process runs in: set up by its main before the tests
// run. One journey per process: each gets a session and a home of its own.
struct World {
    XSession* session = nullptr;
    // Why the session could not start; empty when it did.
    QString failure;
    QMainWindow* window = nullptr;
    AppContext* context = nullptr;
    // The demo's time; none for the suites on the real clock.
    VirtualTime* time = nullptr;
    int journeysRun = 0;
};
World& world();

// A journey: Pelmar's real window on the scripted demo, in a fresh home in
// an X session of its own, driven by real keys and clicks. SetUp returns
// once the window is mapped and focused and the demo's roster is in.
class Journey : public ::testing::Test {
protected:
    void SetUp() override;

    QMainWindow& window() const { return *world().window; }
    AppContext& context() const { return *world().context; }
    AppStore& store() const;
    // The store through the interfaces the journeys read, so that a journey
    // need not see the whole store.
    AgentRoster& roster() const;
    ChatBook& chatBook() const;
    CallStore& calls() const;
    CardAnswers& cards() const;
    ComputerStore& computers() const;
    SidebarStore& pins() const;
    MainScreen& screen() const;
    XInput input;

    // Moves the demo's virtual time on by `step` and handles what woke.
    void advance(std::chrono::milliseconds step);
    // From now to the journey's end the demo's clock moves with the real
    // one, as it does for a person at the window: what waits on it (a
    // reply, a field taking the keyboard a moment after its view shows)
    // comes when it would, and the journey moves no time of its own.
    void keepRealTime();
    // Handles events (the X server's among them) until `done` holds, for at
    // most `timeoutMs` of real time; fails the journey naming `what` when
    // it never does.
    bool waitFor(const std::function<bool()>& done, const char* what, int timeoutMs = 20000);
    // Handles events until `where()` gives the same answer three times in a
    // row, `pauseMs` of real time apart: a view at rest, not one caught in a
    // motion (a single pause could fall between two of its frames on a
    // loaded machine). Fails the journey naming `what` after `timeoutMs`.
    template <typename Where>
    bool waitAtRest(Where where, const char* what, int pauseMs = 150, int timeoutMs = 20000)
    {
        QDeadlineTimer deadline(timeoutMs);
        auto before = where();
        int same = 0;
        while (!deadline.hasExpired()) {
            test::waitUntil([] { return false; }, pauseMs);
            auto now = where();
            same = now == before ? same + 1 : 0;
            if (same == 2)
                return true;
            before = std::move(now);
        }
        ADD_FAILURE() << "waited " << timeoutMs << " ms for " << what;
        return false;
    }
    // Both: moves virtual time in `step`s until `done` holds, at most `limit`
    // of virtual time, then waits up to `realTimeFloorMs` of real time more.
    static constexpr int realTimeFloorMs = 20000;
    bool advanceUntil(const std::function<bool()>& done, const char* what,
                      std::chrono::milliseconds limit = std::chrono::minutes(2),
                      std::chrono::milliseconds step = std::chrono::milliseconds(100));

    // The window's widgets.
    AgentList& sidebarList() const;
    // The chat shown in the centre, if any.
    ChatPane* chatPane() const;
    // The sidebar's chats in their order, ids.
    QStringList chats() const;
    // Clicks an agent's row (or pin tile) in the sidebar.
    void clickChat(const QString& agentId);
    // The agent of the chat shown now ("" when none).
    QString shownChat() const;
    // Clicks a chat and waits until it is shown.
    void openChat(const QString& agentId);
    // The shown chat's message field and transcript.
    MessageField* composerField() const;
    TranscriptView* transcript() const;
    // Opens the chat of every card, longer than the window, and turns the
    // wheel `notches` back from its end until the chat stands more than
    // `past` pixels above it: the scroll top of the end, or none when
    // either didn't come.
    std::optional<double> wheelCardsBack(int notches, double past);

private:
    struct RealTime;
    std::shared_ptr<RealTime> m_realTime;
};

} // namespace pelmar::journey

// Strings in a journey's failures print as text.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}
