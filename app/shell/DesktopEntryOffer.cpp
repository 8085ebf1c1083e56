#include "app/shell/DesktopEntryOffer.h"

#include "app/ui/AccessibleRoles.h"

#include "desktop/DesktopEntry.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>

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

void DesktopEntryOffer::offer(QWidget* window)
{
    if (m_asked)
        return;
    m_asked = true;
    if (!m_setup.enabled || !DesktopEntry::needsOffer(m_setup.binary, m_setup.environment))
        return;
    m_window = window;
    auto* box = new QMessageBox(QMessageBox::Information, tr("Add Pelmar to your applications?"),
                                tr("Add Pelmar to your applications?"), QMessageBox::NoButton, window);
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
    box->open();
}

void DesktopEntryOffer::add()
{
    if (DesktopEntry::write(m_setup.binary, m_setup.environment)) {
        fail(Failure::entry);
        return;
    }
    // The desktop's own defaults file, written here, needs no helper
    // program; xdg-mime is only the way round a file that can't be.
    if (!DesktopEntry::makeDefault(m_setup.environment)) {
        Q_EMIT finished(true);
        return;
    }
    const QStringList searched = m_setup.environment.value(QStringLiteral("PATH")).split(u':', Qt::SkipEmptyParts);
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"), searched);
    if (tool.isEmpty()) {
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
        if (status != QProcess::NormalExit || code != 0) {
            fail(Failure::links);
            return;
        }
        Q_EMIT finished(true);
    });
    connect(process, &QProcess::errorOccurred, this, [this, process](QProcess::ProcessError error) {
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
    Q_EMIT finished(false);
}

} // namespace pelmar

#include "moc_DesktopEntryOffer.cpp"
