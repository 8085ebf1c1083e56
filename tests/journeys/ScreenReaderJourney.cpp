#include "OrcaJourney.h"

#include "app/composer/MessageField.h"

#include <QApplication>

// The window read aloud by Orca, by keys alone.
namespace ScreenReaderJourneys {

using namespace pelmar;
using namespace pelmar::journey;

TEST_F(OrcaJourney, TheComposerIsSpokenByItsNameWhenF6BringsTheKeyboardThere)
{
    openChat(chats().value(0));
    MessageField* field = composerField();
    ASSERT_TRUE(field);
    ASSERT_FALSE(field->accessibleName().isEmpty());
    waitForQuiet();
    // Somewhere else first: the sidebar's list of agents.
    Mark mark = heardCount();
    input.chord({"F6"});
    ASSERT_TRUE(waitFor([&] { return !field->hasFocus(); }, "the keyboard away from the field"));
    ASSERT_TRUE(waitToHear(QStringLiteral("Agents"), mark, "the sidebar's list when it took the keyboard"));
    waitForQuiet();

    mark = heardCount();
    for (int i = 0; i < 3 && !field->hasFocus(); ++i) {
        input.chord({"F6"});
        waitForQuiet();
    }
    ASSERT_TRUE(waitFor([&] { return field->hasFocus(); }, "the field focused by F6"));
    waitToHear(field->accessibleName(), mark, "the field's name when it took the keyboard");
}

} // namespace ScreenReaderJourneys
