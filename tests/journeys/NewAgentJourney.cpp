#include "Journey.h"

#include "app/cards/QuestionCardView.h"
#include "app/newchat/DesktopNewAgentSheet.h"
#include "app/ui/ProminentButton.h"
#include "app/state/WindowState.h"
#include "core/store/AgentRoster.h"
#include "core/store/ChatBook.h"

#include <QApplication>
#include <QLineEdit>

namespace NewAgentJourneys {

using namespace pelmar;
using namespace pelmar::journey;
using namespace std::chrono_literals;

// An agent made with "New Agent" opens its chat and plays the first use
// there: it greets as Pelmar, whatever its name, and asks what to hand
// over; a click on an answer hires the inbox agent, once.
TEST_F(Journey, ANewAgentGreetsAsPelmarAndItsQuestionHiresOnce)
{
    const QStringList before = chats();
    input.chord({"Control_L", "n"});
    DesktopNewAgentSheet* sheet = nullptr;
    ASSERT_TRUE(waitFor(
        [&] {
            for (auto* shown : window().findChildren<DesktopNewAgentSheet*>()) {
                if (shown->isVisible())
                    sheet = shown;
            }
            return sheet && sheet->nameField()->hasFocus();
        },
        "the new agent sheet with its name field focused"));
    input.type(QStringLiteral("Recruiter"));
    input.click(*sheet->createButton());

    QString id;
    ASSERT_TRUE(advanceUntil(
        [&] {
            const std::optional<QString>& selected = context().window().selected();
            if (!selected || before.contains(*selected))
                return false;
            id = *selected;
            return shownChat() == id;
        },
        "the new agent's chat open", 10s, 50ms));
    ASSERT_EQ(roster().agent(id)->name, u"Recruiter");

    // Its first words and its question, once it has finished them.
    ASSERT_TRUE(advanceUntil([&] { return !roster().agent(id)->isComposing && chatBook().transcript(id).size() >= 5; },
                             "the new agent's introduction", 30s));
    const JSON greeting = chatBook().transcript(id).first().raw.value(u"message").value_or(JSON());
    const QString said = greeting.value(u"content").value_or(JSON()).stringValue().value_or(QString());
    EXPECT_TRUE(said.contains(u"I'm Pelmar")) << said.toStdString();

    OptionRow* answer = nullptr;
    ASSERT_TRUE(waitFor(
        [&] {
            for (OptionRow* row : window().findChildren<OptionRow*>()) {
                if (row->isVisible() && row->option().label == u"Research and writing")
                    answer = row;
            }
            return answer != nullptr;
        },
        "the question's answers shown"));
    const qsizetype agentsBefore = roster().agents().size();
    input.click(*answer);
    ASSERT_TRUE(advanceUntil([&] { return roster().agent(QStringLiteral("agent-inbox-aide")) != nullptr; },
                             "the inbox agent hired", 20s));
    EXPECT_EQ(roster().agents().size(), agentsBefore + 1);
    ASSERT_TRUE(advanceUntil(
        [&] {
            for (const Entry& entry : chatBook().transcript(id)) {
                if (entry.id == u"o1l-" + id)
                    return true;
            }
            return false;
        },
        "the follow-up in the answered chat", 20s));

    // The card is answered: its answers are gone, and nothing hires again.
    EXPECT_TRUE(waitFor(
        [&] {
            for (OptionRow* row : window().findChildren<OptionRow*>()) {
                if (row->isVisible() && row->option().label == u"Research and writing")
                    return false;
            }
            return true;
        },
        "the answered card closed"));
    advance(5s);
    EXPECT_EQ(roster().agents().size(), agentsBefore + 1);
}

} // namespace NewAgentJourneys
