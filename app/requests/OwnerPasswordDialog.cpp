#include "app/requests/OwnerPasswordDialog.h"

#include "core/base/Detach.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <QCoroSignal>

#include <algorithm>
#include <cstring>

namespace pelmar {

namespace {

void ownerPasswordWipe(QString& text)
{
    if (!text.isEmpty())
        std::memset(static_cast<void*>(text.data()), 0, size_t(text.size()) * sizeof(QChar));
    text.clear();
}

} // namespace

// The check of one typed password; its answer reaches the dialog when the
// dialog is still there.
QCoro::Task<> ownerPasswordRunCheck(QPointer<OwnerPasswordDialog> dialog, QCoro::Task<OwnerPasswordDialog::Check> check)
{
    const OwnerPasswordDialog::Check result = co_await std::move(check);
    if (dialog)
        dialog->checked(result);
}

OwnerPasswordDialog::OwnerPasswordDialog(const QString& reason, DesktopOwnerAuthenticator::CheckPassword check,
                                         QWidget* parent)
    : QDialog(parent), m_check(std::move(check)), m_reason(new QLabel(this)), m_password(new QLineEdit(this)),
      m_problem(new QLabel(this)), m_buttons(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this))
{
    setWindowTitle(tr("Confirm it's you"));
    setModal(true);
    m_reason->setTextFormat(Qt::PlainText);
    m_reason->setWordWrap(true);
    m_reason->setText(reason);
    auto* hint = new QLabel(tr("Type your computer password to allow this."), this);
    hint->setWordWrap(true);
    m_password->setEchoMode(QLineEdit::Password);
    m_password->setAccessibleName(tr("Password"));
    // Never offered to input methods' memories or the clipboard.
    m_password->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
    m_password->setContextMenuPolicy(Qt::NoContextMenu);
    m_problem->setObjectName(QStringLiteral("ownerPasswordProblem"));
    m_problem->setTextFormat(Qt::PlainText);
    m_problem->setWordWrap(true);
    m_problem->hide();
    // Said where the person looks, and told to screen readers as it shows.
    m_problem->setAccessibleName(tr("That password didn't work. Try again."));
    m_buttons->button(QDialogButtonBox::Ok)->setText(tr("Allow"));
    connect(m_buttons, &QDialogButtonBox::accepted, this, &OwnerPasswordDialog::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // A rejected dialog keeps nothing of what was typed.
    connect(this, &QDialog::rejected, this, &OwnerPasswordDialog::clearField);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_reason);
    layout->addWidget(hint);
    layout->addWidget(m_password);
    layout->addWidget(m_problem);
    layout->addWidget(m_buttons);
    m_password->setFocus();
    // Wide enough for a shop's name on a line; as high as its wrapped
    // texts need.
    setMinimumWidth(380);
    fitHeight();
}

void OwnerPasswordDialog::fitHeight()
{
    const int width = std::max(this->width(), minimumWidth());
    const int height = layout()->totalHeightForWidth(width);
    setMinimumHeight(height);
    if (this->height() < height || this->width() < width)
        resize(width, std::max(this->height(), height));
}

OwnerPasswordDialog::~OwnerPasswordDialog()
{
    clearField();
}

void OwnerPasswordDialog::clearField()
{
    m_password->clear();
    // The field's undo history would keep the text otherwise.
    m_password->setModified(false);
}

void OwnerPasswordDialog::accept()
{
    if (m_checking)
        return;
    if (!m_check) {
        m_outcome = Check::Failed;
        QDialog::reject();
        return;
    }
    QString text = m_password->text();
    clearField();
    QByteArray password = text.toUtf8();
    ownerPasswordWipe(text);
    // The prompt waits for the check: nothing to type or press meanwhile
    // but Cancel. The field keeps the keyboard, only taking no text: a
    // disabled one would hand it to Cancel, and the next Return there,
    // pressed while waiting, would call the whole thing off.
    m_checking = true;
    m_password->setReadOnly(true);
    m_buttons->button(QDialogButtonBox::Ok)->setEnabled(false);
    QCoro::Task<Check> checking = m_check(std::move(password));
    runDetached(ownerPasswordRunCheck(QPointer<OwnerPasswordDialog>(this), std::move(checking)));
}

void OwnerPasswordDialog::checked(Check result)
{
    m_checking = false;
    m_password->setReadOnly(false);
    m_buttons->button(QDialogButtonBox::Ok)->setEnabled(true);
    // Cancelled meanwhile: the answer comes too late to matter.
    if (!isVisible())
        return;
    switch (result) {
    case Check::Passed:
        m_outcome = Check::Passed;
        QDialog::accept();
        return;
    case Check::Wrong:
        m_problem->setText(tr("That password didn't work. Try again."));
        m_problem->show();
        fitHeight();
        m_password->setFocus(Qt::OtherFocusReason);
        return;
    case Check::Failed:
        m_outcome = Check::Failed;
        QDialog::reject();
        return;
    }
}

QCoro::Task<std::optional<OwnerPasswordDialog::Check>> OwnerPasswordDialog::ask(
    QWidget* parent, QString reason, DesktopOwnerAuthenticator::CheckPassword check)
{
    QPointer<OwnerPasswordDialog> dialog = new OwnerPasswordDialog(reason, std::move(check), parent);
    dialog->open();
    co_await qCoro(dialog.data(), &QDialog::finished);
    if (!dialog)
        co_return std::nullopt;
    const std::optional<Check> outcome = dialog->outcome();
    dialog->deleteLater();
    co_return outcome;
}

DesktopOwnerAuthenticator::AskPassword OwnerPasswordDialog::asker(QWidget* over)
{
    QPointer<QWidget> held(over);
    const bool fixed = over != nullptr;
    return [held, fixed](QString reason, DesktopOwnerAuthenticator::CheckPassword check) {
        QWidget* parent = fixed ? held.data() : QApplication::activeWindow();
        return ask(parent, std::move(reason), std::move(check));
    };
}

} // namespace pelmar

#include "moc_OwnerPasswordDialog.cpp"
