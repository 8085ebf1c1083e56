#pragma once

#include <QByteArray>
#include <QDialog>
#include <QString>

#include <optional>

#include <qcorotask.h>

class QLabel;
class QLineEdit;

namespace pelmar {

// The small window in which the person confirms a purchase, a credential
// fill or the display of a stored password with their own login password.
// The reason is shown as plain text: it carries an agent's and a shop's
// words.
class OwnerPasswordDialog : public QDialog {
    Q_OBJECT

public:
    explicit OwnerPasswordDialog(const QString& reason, QWidget* parent = nullptr);
    ~OwnerPasswordDialog() override;

    // The password as typed (UTF-8) once the dialog was accepted, none
    // otherwise. The field is emptied and the text wiped as it is taken.
    std::optional<QByteArray> takePassword();

    // Shows the dialog modal over `parent` and waits for the person.
    static QCoro::Task<std::optional<QByteArray>> ask(QWidget* parent, QString reason);

    QLabel* reasonLabel() const { return m_reason; }
    QLineEdit* passwordField() const { return m_password; }

private:
    void clearField();

    QLabel* m_reason;
    QLineEdit* m_password;
};

} // namespace pelmar
