// Pelmar itself for the real-window benchmark: the demo as a person starts
// it, in the X session the benchmark made. Once the signed-in main screen
// has painted, the chat's message field takes the keyboard and the probe
// prints "field <x> <y>" (the field's centre in the window), "window <id>"
// (the top-level X window) and "pid <pid>", then runs
// until it is told to end. For the keystrokes the caret doesn't blink, so
// every damage the benchmark sees after a key comes from the key; with
// "--caret-blinks" it blinks as the desktop has it, as a person sees it
// while an exchange runs. As the open chat's outbox changes it prints
// "outbox files <n>", the files its messages still carry (a film pasted and
// sent shows 1, then 0 once it went out).

#include "app/composer/MessageField.h"
#include "app/shell/Launch.h"
#include "app/shell/AppContext.h"
#include "app/state/DesktopSession.h"
#include "core/base/HeapSettings.h"
#include "core/store/AppStore.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstring>
#include <memory>
#include <unistd.h>

namespace {

// Qt makes the window's X window anew when the first OpenGL child comes
// into it: each new one is reported as the first was.
class WindowIdWatch final : public QObject {
public:
    explicit WindowIdWatch(QWidget& window) : QObject(&window), m_window(window) { window.installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == &m_window && event->type() == QEvent::WinIdChange) {
            std::printf("window %llu\n", static_cast<unsigned long long>(m_window.winId()));
            std::fflush(stdout);
        }
        return false;
    }

private:
    QWidget& m_window;
};

// The files still in the open chat's outbox, printed when their number
// changes.
void reportOutbox(pelmar::AppContext& context, QWidget& window)
{
    auto last = std::make_shared<qsizetype>(0);
    pelmar::AppStore& store = context.store();
    store.onChanged(&window, [&store, last](pelmar::StoreChanges changes) {
        if (!(changes & pelmar::StoreChange::Outbox) || !store.openChat())
            return;
        qsizetype files = 0;
        for (const pelmar::Outgoing& message : store.outbox(*store.openChat()))
            files += message.files.size();
        if (files == *last)
            return;
        *last = files;
        std::printf("outbox files %lld\n", static_cast<long long>(files));
        std::fflush(stdout);
    });
}

void reportWhenReady(QPointer<QWidget> window, pelmar::AppContext* context)
{
    QTimer::singleShot(100, [window, context] {
        if (!window)
            return;
        if (context->session().phase() != pelmar::DesktopSession::Phase::signedIn || !window->isVisible()) {
            reportWhenReady(window, context);
            return;
        }
        pelmar::MessageField* field = nullptr;
        for (pelmar::MessageField* candidate : window->findChildren<pelmar::MessageField*>()) {
            if (candidate->isVisible())
                field = candidate;
        }
        if (!field) {
            reportWhenReady(window, context);
            return;
        }
        window->activateWindow();
        field->setFocus(Qt::OtherFocusReason);
        new WindowIdWatch(*window);
        reportOutbox(*context, *window);
        const QPoint centre = field->mapTo(window, field->rect().center());
        std::printf("field %d %d\nwindow %llu\npid %d\n", centre.x(), centre.y(),
                    static_cast<unsigned long long>(window->winId()), int(::getpid()));
        std::fflush(stdout);
    });
}

} // namespace

int main(int argc, char* argv[])
{
    pelmar::settleHeap();
    // The probe's own flag is taken out before the application reads the rest.
    bool blinks = false;
    int kept = 0;
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--caret-blinks") == 0)
            blinks = true;
        else
            argv[kept++] = argv[i];
    }
    argv[kept] = nullptr;
    argc = kept;
    return pelmar::runApplication(argc, argv, [blinks](QWidget& window, pelmar::AppContext& context) {
        if (!blinks)
            QApplication::setCursorFlashTime(0);
        reportWhenReady(&window, &context);
    });
}
