#pragma once

#include "desktop/DesktopOwnerAuthenticator.h"

#include <QByteArray>
#include <QDialog>
#include <QPointer>
#include <QString>

#include <optional>

#include <qcorotask.h>

class QDialogButtonBox;
class QLabel;
class QLineEdit;

namespace pelmar {

// The small window in which the person confirms a purchase, a credential
// fill or the display of a stored password with their own login password.
// The reason is shown as plain text: it carries an agent's and a shop's
// words. Allow hands the typed password to the check; while it is checked
// the prompt waits, a wrong one is said under the field and the prompt
// stays for another try, and it closes once the check passes or gives up.
class OwnerPasswordDialog : public QDialog {
    Q_OBJECT

public:
    using Check = DesktopOwnerAuthenticator::Check;

    OwnerPasswordDialog(const QString& reason, DesktopOwnerAuthenticator::CheckPassword check,
                        QWidget* parent = nullptr);
    ~OwnerPasswordDialog() override;

    // How the prompt ended: `Passed`, or `Failed` when the check gave up;
    // none while it is open or once the person cancelled.
    const std::optional<Check>& outcome() const { return m_outcome; }
    bool isChecking() const { return m_checking; }

    // Shows the dialog modal over `parent` and waits for the person and
    // the check.
    static QCoro::Task<std::optional<Check>> ask(QWidget* parent, QString reason,
                                                 DesktopOwnerAuthenticator::CheckPassword check);
    // The authenticator's way of asking: this dialog over `over`, or over
    // the window that is active when it asks.
    static DesktopOwnerAuthenticator::AskPassword asker(QWidget* over = nullptr);

    QLabel* reasonLabel() const { return m_reason; }
    QLineEdit* passwordField() const { return m_password; }
    // "That password didn't work. Try again." after a wrong one.
    QLabel* problemLabel() const { return m_problem; }

    // Allow: checks the typed password (the field is emptied at once).
    void accept() override;

private:
    void clearField();
    void checked(Check result);
    // Room for the wrapped texts at the dialog's width.
    void fitHeight();
    friend QCoro::Task<> ownerPasswordRunCheck(QPointer<OwnerPasswordDialog>, QCoro::Task<Check>);

    DesktopOwnerAuthenticator::CheckPassword m_check;
    QLabel* m_reason;
    QLineEdit* m_password;
    QLabel* m_problem;
    QDialogButtonBox* m_buttons;
    bool m_checking = false;
    std::optional<Check> m_outcome;
};

} // namespace pelmar
