#include "app/settings/private/PendingAlert.h"

#include "core/base/Detach.h"

#include <QDialogButtonBox>
#include <QPointer>
#include <QPushButton>

namespace pelmar {

PendingAlert::PendingAlert(QString title, QString message, QString confirmTitle, QString pendingTitle,
                           QString cancelTitle, Action action, QWidget* parent)
    : QMessageBox(parent), m_message(std::move(message)), m_confirmTitle(std::move(confirmTitle)),
      m_pendingTitle(std::move(pendingTitle)), m_action(std::move(action))
{
    setAttribute(Qt::WA_DeleteOnClose);
    setIcon(QMessageBox::NoIcon);
    setTextFormat(Qt::PlainText);
    setText(title);
    setInformativeText(m_message);
    m_confirm = addButton(m_confirmTitle, QMessageBox::ActionRole);
    m_cancel = addButton(cancelTitle, QMessageBox::RejectRole);
    setDefaultButton(m_confirm);
    setEscapeButton(m_cancel);
    // The first button runs the action instead of closing the box: it no
    // longer reports to the box's button row.
    if (auto* row = findChild<QDialogButtonBox*>())
        m_confirm->disconnect(row);
    connect(m_confirm, &QPushButton::clicked, this, &PendingAlert::confirm);
}

void PendingAlert::present()
{
    if (parentWidget()) {
        setWindowModality(Qt::WindowModal);
        open();
    } else {
        setWindowModality(Qt::ApplicationModal);
        show();
    }
}

void PendingAlert::confirm()
{
    if (m_running || buttons().size() != 2 || !m_action)
        return;
    m_running = true;
    m_confirm->setText(m_pendingTitle);
    m_confirm->setEnabled(false);
    m_cancel->setEnabled(false);
    runDetached(runAction(QPointer<PendingAlert>(this), m_action));
}

QCoro::Task<> PendingAlert::runAction(QPointer<PendingAlert> self, Action action)
{
    std::optional<QString> error;
    try {
        auto running = action();
        error = co_await std::move(running);
    } catch (...) {
        error = tr("Something went wrong. Try again.");
    }
    if (self)
        self->finish(error);
}

void PendingAlert::finish(const std::optional<QString>& error)
{
    m_running = false;
    if (!error) {
        Q_EMIT confirmed();
        done(QMessageBox::AcceptRole);
        return;
    }
    m_confirm->setText(m_confirmTitle);
    m_confirm->setEnabled(true);
    m_cancel->setEnabled(true);
    setInformativeText(m_message.isEmpty() ? *error : m_message + QStringLiteral("\n\n") + *error);
    adjustSize();
}

} // namespace pelmar

#include "private/moc_PendingAlert.cpp"
