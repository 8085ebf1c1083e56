/*
 * Asks over a window whether to add the program as a desktop entry, then writes the entry and
 * registers it as the handler of its links. Work on the desktop's files goes to the thread pool,
 * and its results come back to the object's own thread, where the boxes are shown and the state is
 * changed. offer() leads to ask(), whose accept button runs add(); that may pass on to
 * registerThroughTool(), and failures end in fail(). A declined question emits nothing, while an
 * add() that runs to its end reports through `finished`.
 */
#include "app/shell/DesktopEntryOffer.h"

#include "app/ui/AccessibleRoles.h"

#include "desktop/DesktopEntry.h"
#include "desktop/SystemPrograms.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QMessageBox>
#include <QProcess>
#include <QPromise>
#include <QPushButton>
#include <QThreadPool>

#include <memory>

#ifndef PELMAR_ASK_TO_ADD_ENTRY
#define PELMAR_ASK_TO_ADD_ENTRY 0
#endif

namespace pelmar {

DesktopEntryOffer::DesktopEntryOffer(Setup setup, QObject* parent) : QObject(parent), m_setup(std::move(setup))
{
    if (m_setup.binary.isEmpty())
        m_setup.binary = QCoreApplication::applicationFilePath();
}

bool DesktopEntryOffer::switchedOn()
{
    return PELMAR_ASK_TO_ADD_ENTRY != 0;
}

namespace {

// `work` on the thread pool, and `then` with its result on this object's
// thread, unless the object went first.
template <typename T, typename Work, typename Then>
void desktopEntryOffThread(QObject* owner, Work work, Then then)
{
    // QPromise can't be copied, so a shared pointer lets the pool's lambda hold it and keeps it
    // alive after this function returns.
    auto promise = std::make_shared<QPromise<T>>();
    // The owner is the watcher's parent: destroying it removes the watcher, so `then` doesn't run.
    // The pool task still finishes, which is why `work` must hold copies and not the owner.
    auto* watcher = new QFutureWatcher<T>(owner);
    QObject::connect(watcher, &QFutureWatcherBase::finished, owner, [watcher, then] {
        watcher->deleteLater();
        then(watcher->result());
    });
    // Set only after the connection above, so a result that comes quickly can't finish unheard.
    watcher->setFuture(promise->future());
    promise->start();
    QThreadPool::globalInstance()->start([promise, work] {
        promise->addResult(work());
        promise->finish();
    });
}

} // namespace

void DesktopEntryOffer::offer(QWidget* window)
{
    if (m_asked)
        return;
    // Set before the switch is looked at, so even a disabled offer counts as asked and later calls
    // return at once.
    m_asked = true;
    if (!m_setup.enabled)
        return;
    m_window = window;
    desktopEntryOffThread<bool>(
        this, [binary = m_setup.binary, environment = m_setup.environment] {
            return DesktopEntry::needsOffer(binary, environment);
        },
        [this](bool needed) {
            // The window may have been destroyed while the files were read; the QPointer is then
            // null and no question appears.
            if (needed && m_window)
                ask();
        });
}

void DesktopEntryOffer::ask()
{
    auto* box = new QMessageBox(QMessageBox::Information, tr("Add Pelmar to your applications?"),
                                tr("Add Pelmar to your applications?"), QMessageBox::NoButton, m_window);
    box->setInformativeText(tr("Pelmar can then open its links from your browser."));
    box->setObjectName(QStringLiteral("desktopEntryOffer"));
    AccessibleRoles::markDialog(box, true);
    QPushButton* adding = box->addButton(tr("Add"), QMessageBox::AcceptRole);
    box->addButton(tr("Not Now"), QMessageBox::RejectRole);
    box->setDefaultButton(adding);
    box->setAttribute(Qt::WA_DeleteOnClose);
    connect(box, &QMessageBox::buttonClicked, this, [this, adding](QAbstractButton* button) {
        if (button == adding)
            add();
    });
    m_question = box;
    // Returns at once; the answer arrives through buttonClicked.
    box->open();
}

void DesktopEntryOffer::add()
{
    enum class Written { all, entryOnly, nothing };
    desktopEntryOffThread<Written>(
        this, [binary = m_setup.binary, environment = m_setup.environment] {
            // A true result here means the write failed, and the same goes for makeDefault below.
            if (DesktopEntry::write(binary, environment))
                return Written::nothing;
            // The desktop's own defaults file, written here, needs no
            // helper program; xdg-mime is only the way round a file that
            // can't be.
            return DesktopEntry::makeDefault(environment) ? Written::entryOnly : Written::all;
        },
        [this](Written written) {
            if (written == Written::nothing)
                fail(Failure::entry);
            else if (written == Written::entryOnly)
                registerThroughTool();
            else
                Q_EMIT finished(true);
        });
}

void DesktopEntryOffer::registerThroughTool()
{
    // The system's own, never one on the PATH or under the home, where a
    // command of an agent could have put a program of the same name.
    const QString tool = m_setup.xdgMime.isEmpty() ? systemProgram(QStringLiteral("xdg-mime")).value_or(QString())
                                                   : m_setup.xdgMime;
    // Checked before launch, so a missing tool is reported as a links failure without a process
    // being made.
    if (tool.isEmpty() || !QFileInfo(tool).isExecutable()) {
        fail(Failure::links);
        return;
    }
    // An argument list, never a shell line.
    auto* process = new QProcess(this);
    process->setProcessEnvironment(m_setup.environment);
    process->setProgram(tool);
    process->setArguments({QStringLiteral("default"), DesktopEntry::fileName, DesktopEntry::linkType});
    process->setStandardInputFile(QProcess::nullDevice());
    connect(process, &QProcess::finished, this, [this, process](int code, QProcess::ExitStatus status) {
        process->deleteLater();
        // A crash or a nonzero code counts as failure: a normal exit with code 1 ends in fail(),
        // with code 0 in finished(true).
        if (status != QProcess::NormalExit || code != 0) {
            fail(Failure::links);
            return;
        }
        Q_EMIT finished(true);
    });
    connect(process, &QProcess::errorOccurred, this, [this, process](QProcess::ProcessError error) {
        // A process that never started emits no `finished`, so it is handled here. Other errors
        // are left out, since a crash also reaches the handler above and would be reported twice.
        if (error != QProcess::FailedToStart)
            return;
        process->deleteLater();
        fail(Failure::links);
    });
    process->start();
}

void DesktopEntryOffer::fail(Failure what)
{
    // What failed and what is left to do; the error's own words mean
    // nothing to the person asked.
    const bool entry = what == Failure::entry;
    const QString message = entry ? tr("Pelmar couldn't add itself to your applications")
                                  : tr("Pelmar was added to your applications, but links can't be handed to it yet");
    auto* box = new QMessageBox(QMessageBox::Critical, message, message, QMessageBox::NoButton, m_window);
    box->setInformativeText(entry ? tr("Add Pelmar to your applications manually, then reopen Pelmar")
                                  : tr("Make Pelmar the app for pelmar links in your desktop's settings, then "
                                       "reopen Pelmar"));
    box->addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    box->setAttribute(Qt::WA_DeleteOnClose);
    m_failure = box;
    box->open();
    // Sent as soon as the box is open, without waiting for it to be closed.
    Q_EMIT finished(false);
}

} // namespace pelmar

#include "moc_DesktopEntryOffer.cpp"
