#include "Journey.h"

#include "app/newchat/DesktopNewAgentSheet.h"
#include "app/ui/ProminentButton.h"
#include "app/state/WindowState.h"
#include "core/agents/Entry.h"
#include "core/store/AppStore.h"

#include <QApplication>
#include <QLineEdit>

namespace NewAgentJourneys {

using namespace pelmar;
using namespace pelmar::journey;
using namespace std::chrono_literals;

// An agent made with "New Agent" opens its chat and introduces itself
// there by its own name; the hiring of the first teammate stays the chief
// of staff's and its chat's.
TEST_F(Journey, ANewAgentIntroducesItselfByItsOwnName)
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
    ASSERT_EQ(store().agent(id)->name, u"Recruiter");

    // Its first words, once it has finished them.
    ASSERT_TRUE(advanceUntil([&] { return !store().agent(id)->isComposing && !store().transcript(id).isEmpty(); },
                             "the new agent's first messages", 30s));
    QStringList said;
    bool asks = false;
    for (const Entry& entry : store().transcript(id)) {
        const JSON message = entry.raw.value(u"message").value_or(JSON());
        said.append(message.value(u"content").value_or(JSON()).stringValue().value_or(QString()));
        asks = asks || message.value(u"type").value_or(JSON()).stringValue() == u"widget";
    }
    ASSERT_FALSE(said.isEmpty());
    EXPECT_TRUE(said.first().contains(u"I'm Recruiter")) << said.first().toStdString();
    for (const QString& line : said) {
        EXPECT_FALSE(line.contains(u"Pelmar")) << line.toStdString();
        EXPECT_FALSE(line.contains(u"Chief of Staff")) << line.toStdString();
    }
    EXPECT_FALSE(asks) << "the new agent asks whom to hire";
}

} // namespace NewAgentJourneys
