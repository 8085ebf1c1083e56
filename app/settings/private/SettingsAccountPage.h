#pragma once

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

#include <qcorotask.h>

class QLabel;
class QLineEdit;

namespace pelmar {

class AccountStore;
class Pictures;
class ServiceLink;
class SettingsAccountFace;
class SettingsGroup;
class SettingsLinkRow;
class SettingsPill;
class Sleeper;
class Spinner;
class Theme;

// A text field on a rounded fill with a hairline border that darkens while
// the field has the keyboard.
class SettingsFieldBox : public QWidget {
    Q_OBJECT

public:
    SettingsFieldBox(Theme& theme, QLineEdit* field, double restingBorder, double focusedBorder,
                     QWidget* parent = nullptr);
    QLineEdit* field() const { return m_field; }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Theme& m_theme;
    QLineEdit* m_field;
    double m_resting;
    double m_focused;
};

// "Name": the account's name in a field, saved on Return and when the
// field loses the keyboard.
class NameLine : public QWidget {
    Q_OBJECT

public:
    NameLine(Theme& theme, ServiceLink& store, AccountStore& account,
             std::function<void(std::optional<QString>)> problem, QWidget* parent = nullptr);

    QLineEdit* field() const { return m_field; }
    bool isSaving() const { return m_saving; }
    Spinner* spinner() const { return m_spinner; }
    void commit();

private:
    static QCoro::Task<> save(QPointer<NameLine> self, AccountStore* store, QString cleaned, QString current);
    QString currentName() const;
    void followAccount();
    void setSaving(bool saving);

    ServiceLink& m_store;
    AccountStore& m_account;
    std::function<void(std::optional<QString>)> m_problem;
    QLineEdit* m_field = nullptr;
    Spinner* m_spinner = nullptr;
    bool m_saving = false;
};

// Setting or changing the password: two hidden fields, the rule or the
// problem under them, and the button. What is typed lives only in the
// fields, which are emptied when the form goes.
class PasswordForm : public QWidget {
    Q_OBJECT

public:
    PasswordForm(Theme& theme, ServiceLink& store, AccountStore& account, std::function<void()> done,
                 QWidget* parent = nullptr);
    ~PasswordForm() override;

    QLineEdit* passwordField() const { return m_password; }
    QLineEdit* againField() const { return m_again; }
    QLabel* message() const { return m_message; }
    SettingsPill* button() const { return m_button; }
    std::optional<bool> hasPassword() const { return m_hasPassword; }
    bool mismatch() const;
    bool canSave() const;
    bool isSaving() const { return m_saving; }
    void submit();

    static constexpr int minimumLength = 8;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    static QCoro::Task<> askHasPassword(QPointer<PasswordForm> self, AccountStore* store);
    static QCoro::Task<> save(QPointer<PasswordForm> self, AccountStore* store, QString password);
    void follow();

    Theme& m_theme;
    ServiceLink& m_store;
    AccountStore& m_account;
    std::function<void()> m_done;
    QLineEdit* m_password = nullptr;
    QLineEdit* m_again = nullptr;
    QLabel* m_message = nullptr;
    Spinner* m_spinner = nullptr;
    SettingsPill* m_button = nullptr;
    std::optional<bool> m_hasPassword;
    std::optional<QString> m_problem;
    bool m_saving = false;
};

// The e-mail row: a click copies the address, and a check mark shows for
// 1.2 s after each copy.
class EmailRow : public QAbstractButton {
    Q_OBJECT

public:
    EmailRow(Theme& theme, QString email, QWidget* parent = nullptr);
    const QString& email() const { return m_email; }
    void setEmail(const QString& email);
    void setCopied(bool copied);
    bool isCopied() const { return m_copied; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Theme& m_theme;
    QString m_email;
    bool m_copied = false;
};

// The account page: who is signed in, their name, their e-mail and the
// password.
class SettingsAccountPage : public QWidget {
    Q_OBJECT

public:
    SettingsAccountPage(Theme& theme, ServiceLink& service, AccountStore& account, Pictures& pictures, Sleeper& sleeper,
                        QWidget* parent = nullptr);

    SettingsAccountFace* face() const { return m_face; }
    QLabel* nameTitle() const { return m_nameTitle; }
    QLabel* secondary() const { return m_secondary; }
    SettingsGroup* nameGroup() const { return m_nameGroup; }
    NameLine* nameLine() const { return m_nameLine; }
    EmailRow* emailRow() const { return m_emailRow; }
    SettingsLinkRow* passwordRow() const { return m_passwordRow; }
    PasswordForm* passwordForm() const { return m_form; }
    bool isCopied() const { return m_copied; }
    void copyEmail(const QString& email);
    void setChangingPassword(bool changing);

private:
    static QCoro::Task<> settleCopy(QPointer<SettingsAccountPage> self, Sleeper* sleeper);
    void followAccount();
    void setNameProblem(const std::optional<QString>& problem);
    void setCopied(bool copied);

    Theme& m_theme;
    ServiceLink& m_store;
    AccountStore& m_account;
    Sleeper& m_sleeper;
    SettingsAccountFace* m_face = nullptr;
    QLabel* m_nameTitle = nullptr;
    QLabel* m_secondary = nullptr;
    SettingsGroup* m_nameGroup = nullptr;
    NameLine* m_nameLine = nullptr;
    SettingsGroup* m_mailGroup = nullptr;
    EmailRow* m_emailRow = nullptr;
    SettingsLinkRow* m_passwordRow = nullptr;
    QPointer<PasswordForm> m_form;
    std::optional<QString> m_nameProblem;
    bool m_copied = false;
};

} // namespace pelmar
