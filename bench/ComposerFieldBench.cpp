// One keystroke in the composer's message field holding a 5,000-character
// draft with 20 mention chips, offscreen: the field reads itself back into
// text and chips, looks for a trigger before the caret, the pick state
// builds its rows, and the draft is saved. Alternates typing "@j", "o" and
// deleting them, so half the keystrokes open a mention list.
#include "BenchWorld.h"
#include "app/composer/Composer.h"
#include "app/composer/MessageField.h"
#include "app/shell/ChatParts.h"
#include "app/shell/AppContext.h"
#include "app/state/ChatControl.h"
#include "core/base/Clock.h"

#include <QApplication>
#include <QKeyEvent>
#include <QSettings>
#include <QTemporaryDir>
#include <QTextCursor>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using namespace pelmar;

struct ComposerFieldWorld : bench::AppWorld {
    std::unique_ptr<ChatControl> control;
    std::unique_ptr<Composer> composer;

    ComposerFieldWorld()
    {
        control = std::make_unique<ChatControl>(time, &context->flags());
        composer = std::make_unique<Composer>(composerParts(*context), *control, QStringLiteral("bench-agent"));
        composer->resize(1040, 300);
        composer->setAttribute(Qt::WA_DontShowOnScreen);
        composer->show();
        QString text;
        QList<ComposerChip> chips;
        const QString words = QStringLiteral("Could you check the launch notes and the numbers before Friday? ");
        while (text.size() < 5000) {
            text += words;
            if (chips.size() < 20) {
                const qsizetype start = text.size();
                const ComposerChip chip{start, {ComposerChip::Mention{QStringLiteral("a%1").arg(chips.size()),
                                                                      QStringLiteral("Ana %1").arg(chips.size())}}};
                text += chip.token() + u' ';
                chips.append(chip);
            }
        }
        composer->field()->setContent(text, chips);
        composer->field()->moveCursor(QTextCursor::End);
        composer->field()->setFocus();
        QCoreApplication::processEvents();
    }
};

void ComposerFieldKeystroke(benchmark::State& state)
{
    // Kept to the end of the process: its widgets must not outlive the
    // application object in a static destructor.
    static ComposerFieldWorld& world = *new ComposerFieldWorld;
    MessageField* field = world.composer->field();
    const QList<std::pair<int, QString>> keys{{Qt::Key_At, "@"}, {Qt::Key_J, "j"}, {Qt::Key_O, "o"},
                                              {Qt::Key_Backspace, ""}, {Qt::Key_Backspace, ""},
                                              {Qt::Key_Backspace, ""}};
    qsizetype i = 0;
    for (auto _ : state) {
        const auto& [key, text] = keys[i++ % keys.size()];
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
        QApplication::sendEvent(field, &press);
        benchmark::DoNotOptimize(world.composer->text().size());
    }
}
BENCHMARK(ComposerFieldKeystroke)->Unit(benchmark::kMicrosecond);

} // namespace
