#include "app/requests/FingerprintDialog.h"

#include "app/ui/Icons.h"

#include <QAccessible>
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace pelmar {

namespace {

// The reader's side of the dialog: it rewrites the line, hears the choice
// and closes the dialog once the check is over.
class FingerprintPrompt final : public FingerPrompt {
public:
    explicit FingerprintPrompt(FingerprintDialog* dialog) : m_dialog(dialog) {}
    ~FingerprintPrompt() override
    {
        if (!m_dialog)
            return;
        m_dialog->setChoice({});
        m_dialog->hide();
        m_dialog->deleteLater();
    }

    void hint(Hint hint) override
    {
        if (m_dialog)
            m_dialog->showHint(hint);
    }
    void onChoice(std::function<void(Choice)> chosen) override
    {
        if (m_dialog)
            m_dialog->setChoice(std::move(chosen));
        else if (chosen)
            chosen(Choice::Cancel);
    }

private:
    QPointer<FingerprintDialog> m_dialog;
};

} // namespace

FingerprintDialog::FingerprintDialog(const QString& reason, const QString& fallbackTitle, QWidget* parent)
    : QDialog(parent), m_reason(new QLabel(this)), m_hint(new QLabel(this)),
      m_fallback(new QPushButton(fallbackTitle, this)), m_cancel(new QPushButton(tr("Cancel"), this))
{
    setWindowTitle(tr("Confirm it's you"));
    setModal(true);
    auto* mark = new QLabel(this);
    const QColor ink = palette().color(QPalette::WindowText);
    mark->setPixmap(Icons::pixmap(u"touchid", 36, ink, devicePixelRatioF()));
    mark->setAlignment(Qt::AlignHCenter);
    mark->setAccessibleName(tr("Fingerprint"));
    m_reason->setTextFormat(Qt::PlainText);
    m_reason->setWordWrap(true);
    m_reason->setText(reason);
    m_hint->setObjectName(QStringLiteral("fingerprintHint"));
    m_hint->setTextFormat(Qt::PlainText);
    m_hint->setWordWrap(true);
    showHint(FingerPrompt::Hint::Press);

    connect(m_fallback, &QPushButton::clicked, this, [this] { choose(FingerPrompt::Choice::Fallback); });
    connect(m_cancel, &QPushButton::clicked, this, &FingerprintDialog::reject);
    // Nothing to type: Return must not pick the password for the person.
    m_fallback->setAutoDefault(false);
    m_cancel->setAutoDefault(false);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_fallback);
    buttons->addWidget(m_cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(mark);
    layout->addWidget(m_reason);
    layout->addWidget(m_hint);
    layout->addLayout(buttons);
    m_cancel->setFocus();
    setMinimumWidth(380);
    const int height = layout->totalHeightForWidth(minimumWidth());
    setMinimumHeight(height);
    resize(minimumWidth(), height);
}

FingerprintDialog::~FingerprintDialog()
{
    // Gone before the check ended: that calls it off.
    choose(FingerPrompt::Choice::Cancel);
}

QString FingerprintDialog::hintText(FingerPrompt::Hint hint)
{
    switch (hint) {
    case FingerPrompt::Hint::Press:
        return tr("Touch the fingerprint reader.");
    case FingerPrompt::Hint::Swipe:
        return tr("Swipe your finger across the fingerprint reader.");
    case FingerPrompt::Hint::NoMatch:
        return tr("Not recognized. Try again.");
    case FingerPrompt::Hint::Retry:
        return tr("Try again.");
    case FingerPrompt::Hint::SwipeTooShort:
        return tr("The swipe was too short. Try again.");
    case FingerPrompt::Hint::NotCentred:
        return tr("Center your finger on the reader and try again.");
    case FingerPrompt::Hint::RemoveAndRetry:
        return tr("Lift your finger and try again.");
    }
    return {};
}

void FingerprintDialog::showHint(FingerPrompt::Hint hint)
{
    const QString text = hintText(hint);
    if (m_hint->text() == text)
        return;
    m_hint->setText(text);
    // Told to a screen reader as it changes, as the reader asks for it.
    m_hint->setAccessibleName(text);
    if (QAccessible::isActive()) {
        QAccessibleEvent changed(m_hint, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&changed);
    }
}

void FingerprintDialog::setChoice(std::function<void(FingerPrompt::Choice)> chosen)
{
    // A choice made before the reader listened is handed over now.
    if (chosen && m_answered) {
        if (m_choice)
            chosen(*m_choice);
        return;
    }
    m_chosen = std::move(chosen);
}

void FingerprintDialog::reject()
{
    choose(FingerPrompt::Choice::Cancel);
    QDialog::reject();
}

void FingerprintDialog::choose(FingerPrompt::Choice choice)
{
    if (m_answered)
        return;
    m_answered = true;
    m_choice = choice;
    if (const auto chosen = std::exchange(m_chosen, {}))
        chosen(choice);
    if (choice == FingerPrompt::Choice::Fallback)
        hide();
}

DesktopOwnerAuthenticator::AskFinger FingerprintDialog::asker(QWidget* over)
{
    QPointer<QWidget> held(over);
    const bool fixed = over != nullptr;
    return [held, fixed](QString reason, QString fallbackTitle) -> std::unique_ptr<FingerPrompt> {
        QWidget* parent = fixed ? held.data() : QApplication::activeWindow();
        auto* dialog = new FingerprintDialog(reason, fallbackTitle, parent);
        dialog->open();
        return std::make_unique<FingerprintPrompt>(dialog);
    };
}

} // namespace pelmar

#include "moc_FingerprintDialog.cpp"
