#include "app/requests/OwnerPasswordDialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <QCoroSignal>

#include <cstring>

namespace pelmar {

namespace {

void wipe(QString& text)
{
    if (!text.isEmpty())
        std::memset(static_cast<void*>(text.data()), 0, size_t(text.size()) * sizeof(QChar));
    text.clear();
}

} // namespace

OwnerPasswordDialog::OwnerPasswordDialog(const QString& reason, QWidget* parent)
    : QDialog(parent), m_reason(new QLabel(this)), m_password(new QLineEdit(this))
{
    setWindowTitle(tr("Confirm it's you"));
    setModal(true);
    m_reason->setTextFormat(Qt::PlainText);
    m_reason->setWordWrap(true);
    m_reason->setText(reason);
    auto* hint = new QLabel(tr("Type your computer password to allow this."), this);
    hint->setWordWrap(true);
    m_password->setEchoMode(QLineEdit::Password);
    // Never offered to input methods' memories or the clipboard.
    m_password->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
    m_password->setContextMenuPolicy(Qt::NoContextMenu);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(tr("Allow"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // A rejected dialog keeps nothing of what was typed.
    connect(this, &QDialog::rejected, this, &OwnerPasswordDialog::clearField);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_reason);
    layout->addWidget(hint);
    layout->addWidget(m_password);
    layout->addWidget(buttons);
    m_password->setFocus();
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

std::optional<QByteArray> OwnerPasswordDialog::takePassword()
{
    if (result() != QDialog::Accepted)
        return std::nullopt;
    QString text = m_password->text();
    clearField();
    QByteArray password = text.toUtf8();
    wipe(text);
    return password;
}

QCoro::Task<std::optional<QByteArray>> OwnerPasswordDialog::ask(QWidget* parent, QString reason)
{
    QPointer<OwnerPasswordDialog> dialog = new OwnerPasswordDialog(reason, parent);
    dialog->open();
    co_await qCoro(dialog.data(), &QDialog::finished);
    if (!dialog)
        co_return std::nullopt;
    std::optional<QByteArray> password = dialog->takePassword();
    dialog->deleteLater();
    co_return password;
}

} // namespace pelmar
