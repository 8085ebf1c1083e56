#include "app/settings/private/SettingsAccountPage.h"

#include "app/kit/SettingsBlocks.h"
#include "app/state/Pictures.h"
#include "app/ui/Controls.h"
#include "app/ui/Icons.h"
#include "app/ui/Look.h"
#include "app/ui/Spinner.h"
#include "app/ui/Theme.h"
#include "core/account/AccountDisplay.h"
#include "core/account/EmailSignIn.h"
#include "core/base/Clock.h"
#include "core/base/Detach.h"
#include "core/base/Graphemes.h"
#include "core/onboarding/OnboardingStep.h"
#include "core/store/AccountStore.h"
#include "core/store/ServiceLink.h"

#include <QApplication>
#include <QBoxLayout>
#include <QClipboard>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>

namespace pelmar {

namespace {

void settingsAccountStyleField(QLineEdit* field, const Look& look)
{
    field->setFont(look.font(13));
    QPalette palette = field->palette();
    palette.setColor(QPalette::Text, SettingsColours::text(look));
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::PlaceholderText, SettingsColours::text(look, 0.4));
    field->setPalette(palette);
}

} // namespace

// ---- Field box --------------------------------------------------------------

SettingsFieldBox::SettingsFieldBox(Theme& theme, QLineEdit* field, double restingBorder, double focusedBorder,
                                   QWidget* parent)
    : QWidget(parent), m_theme(theme), m_field(field), m_resting(restingBorder), m_focused(focusedBorder)
{
    auto* row = new QHBoxLayout(this);
    field->setParent(this);
    field->setFrame(false);
    field->setAttribute(Qt::WA_MacShowFocusRect, false);
    row->addWidget(field);
    field->installEventFilter(this);
    followLook(theme, this, [this, row](const Look& look) {
        row->setContentsMargins(look.px(10), 0, look.px(10), 0);
        setFixedHeight(look.px(30));
        settingsAccountStyleField(m_field, look);
        update();
    });
}

bool SettingsFieldBox::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_field && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        update();
    return QWidget::eventFilter(watched, event);
}

void SettingsFieldBox::paintEvent(QPaintEvent*)
{
    const Look& look = m_theme.look();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal radius = look.pt(8);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(SettingsColours::text(look, m_field->hasFocus() ? m_focused : m_resting), 1));
    painter.setBrush(look.sheetFill());
    painter.drawRoundedRect(box, radius, radius);
}

// ---- Name -------------------------------------------------------------------

NameLine::NameLine(Theme& theme, ServiceLink& store, AccountStore& account,
                   std::function<void(std::optional<QString>)> problem, QWidget* parent)
    : QWidget(parent), m_store(store), m_account(account), m_problem(std::move(problem))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    auto* line = new SettingsLine(theme, tr("Name"));
    column->addWidget(line);
    auto* trailing = new QWidget;
    auto* stack = new QHBoxLayout(trailing);
    stack->setContentsMargins(0, 0, 0, 0);
    m_spinner = new Spinner(trailing);
    m_spinner->hide();
    m_field = new QLineEdit;
    m_field->setAccessibleName(tr("Name"));
    auto* box = new SettingsFieldBox(theme, m_field, 0.1, 0.25, trailing);
    stack->addWidget(m_spinner);
    stack->addWidget(box);
    line->setTrailing(trailing);
    followLook(theme, this, [this, box, stack](const Look& look) {
        stack->setSpacing(look.px(8));
        box->setFixedWidth(look.px(240));
        m_spinner->setFixedSize(look.px(16), look.px(16));
        m_spinner->setColour(SettingsColours::text(look, 0.6));
    });
    m_field->setText(currentName());
    // Return and the loss of the keyboard both end an edit.
    connect(m_field, &QLineEdit::editingFinished, this, &NameLine::commit);
    store.onAccountChanged(this, [this] { followAccount(); });
}

QString NameLine::currentName() const
{
    const std::optional<Account>& account = m_store.account();
    return account ? account->name : QString();
}

void NameLine::followAccount()
{
    // Never over what the user is typing, nor under a save.
    if (!m_field->hasFocus() && !m_saving)
        m_field->setText(currentName());
}

void NameLine::setSaving(bool saving)
{
    m_saving = saving;
    m_spinner->setVisible(saving);
    m_field->setEnabled(!saving);
}

void NameLine::commit()
{
    const QString current = currentName();
    const QString cleaned = Onboarding::cleanName(m_field->text());
    if (m_saving)
        return;
    if (cleaned.isEmpty() || cleaned == current) {
        m_field->setText(current);
        return;
    }
    setSaving(true);
    if (m_problem)
        m_problem(std::nullopt);
    runDetached(save(QPointer<NameLine>(this), &m_account, cleaned, current));
}

QCoro::Task<> NameLine::save(QPointer<NameLine> self, AccountStore* store, QString cleaned, QString current)
{
    auto changing = store->changeUserName(cleaned);
    const std::optional<QString> result = co_await std::move(changing);
    if (!self)
        co_return;
    self->setSaving(false);
    const std::optional<Account>& account = self->m_store.account();
    self->m_field->setText(account ? account->name : current);
    if (self->m_problem)
        self->m_problem(result);
}

// ---- Password ---------------------------------------------------------------

PasswordForm::PasswordForm(Theme& theme, ServiceLink& store, AccountStore& account, std::function<void()> done,
                           QWidget* parent)
    : QWidget(parent), m_theme(theme), m_store(store), m_account(account), m_done(std::move(done))
{
    auto* column = new QVBoxLayout(this);
    m_password = new QLineEdit;
    m_again = new QLineEdit;
    for (QLineEdit* field : {m_password, m_again}) {
        field->setEchoMode(QLineEdit::Password);
        field->setContextMenuPolicy(Qt::NoContextMenu);
        column->addWidget(new SettingsFieldBox(theme, field, 0.1, 0.1, this));
        connect(field, &QLineEdit::textChanged, this, &PasswordForm::follow);
        connect(field, &QLineEdit::returnPressed, this, &PasswordForm::submit);
    }
    m_again->setPlaceholderText(tr("Type it again"));
    m_message = new QLabel(this);
    m_message->setTextFormat(Qt::PlainText);
    m_message->setWordWrap(true);
    column->addWidget(m_message);
    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    m_spinner = new Spinner(this);
    m_spinner->hide();
    actions->addWidget(m_spinner);
    m_button = new SettingsPill(theme, QString(), this);
    m_button->setPrimary(true);
    actions->addWidget(m_button);
    column->addLayout(actions);
    connect(m_button, &QAbstractButton::clicked, this, &PasswordForm::submit);
    followLook(theme, this, [this, column](const Look& look) {
        column->setContentsMargins(look.px(18), look.px(14), look.px(18), look.px(14));
        column->setSpacing(look.px(10));
        m_message->setFont(look.font(12));
        m_spinner->setFixedSize(look.px(16), look.px(16));
        m_spinner->setColour(SettingsColours::text(look, 0.6));
        follow();
    });
    store.onAccountChanged(this, [this] { follow(); });
    // Asked each time the form comes into view.
    runDetached(askHasPassword(QPointer<PasswordForm>(this), &account));
}

PasswordForm::~PasswordForm()
{
    // What was typed goes with the form.
    m_password->clear();
    m_again->clear();
}

bool PasswordForm::mismatch() const
{
    return !m_again->text().isEmpty() && m_again->text() != m_password->text();
}

bool PasswordForm::canSave() const
{
    return Graphemes::count(m_password->text()) >= minimumLength && m_again->text() == m_password->text();
}

void PasswordForm::follow()
{
    const Look& look = m_theme.look();
    const bool has = m_hasPassword == true;
    m_password->setPlaceholderText(has ? tr("New password") : tr("Password"));
    m_button->setText(has ? tr("Change Password") : tr("Set Password"));
    m_button->setEnabled(canSave() && !m_saving);
    m_button->updateGeometry();
    QString text;
    bool alarming = true;
    if (m_problem) {
        text = *m_problem;
    } else if (mismatch()) {
        text = tr("The two don't match.");
    } else {
        const std::optional<Account>& account = m_store.account();
        const QString email = account && !account->email.isEmpty() ? account->email : tr("your email");
        text = tr("At least %1 characters. You'll sign in with %2 and this password.").arg(minimumLength).arg(email);
        alarming = false;
    }
    m_message->setText(text);
    setInk(m_message, alarming ? look.danger() : SettingsColours::text(look, 0.6));
}

void PasswordForm::submit()
{
    if (!canSave() || m_saving)
        return;
    m_saving = true;
    m_problem.reset();
    m_spinner->show();
    follow();
    runDetached(save(QPointer<PasswordForm>(this), &m_account, m_password->text()));
}

QCoro::Task<> PasswordForm::askHasPassword(QPointer<PasswordForm> self, AccountStore* store)
{
    auto asking = store->passwordIsSet();
    const std::optional<bool> has = co_await std::move(asking);
    if (!self)
        co_return;
    self->m_hasPassword = has;
    self->follow();
}

QCoro::Task<> PasswordForm::save(QPointer<PasswordForm> self, AccountStore* store, QString password)
{
    // The password goes only to the store.
    auto saving = store->setPassword(std::move(password));
    const std::optional<QString> result = co_await std::move(saving);
    if (!self)
        co_return;
    self->m_saving = false;
    self->m_spinner->hide();
    if (result) {
        self->m_problem = result;
        self->follow();
        co_return;
    }
    self->follow();
    if (self->m_done)
        self->m_done();
}

void PasswordForm::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    SettingsDivider::paint(painter, rect(), m_theme.look());
}

// ---- E-mail -----------------------------------------------------------------

EmailRow::EmailRow(Theme& theme, QString email, QWidget* parent)
    : QAbstractButton(parent), m_theme(theme), m_email(std::move(email))
{
    setAccessibleName(tr("Email"));
    setAccessibleDescription(tr("Copies the email"));
    setHandCursor(this);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(&theme, &Theme::lookChanged, this, [this] {
        updateGeometry();
        update();
    });
}

void EmailRow::setEmail(const QString& email)
{
    if (email == m_email)
        return;
    m_email = email;
    update();
}

void EmailRow::setCopied(bool copied)
{
    m_copied = copied;
    update();
}

QSize EmailRow::sizeHint() const
{
    const Look& look = m_theme.look();
    return {look.px(300), std::max(look.px(56), QFontMetrics(SettingsFont::body(look)).height() + look.px(28))};
}

void EmailRow::paintEvent(QPaintEvent*)
{
    const Look& look = m_theme.look();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRect inner = rect().adjusted(look.px(18), 0, -look.px(18), 0);
    painter.setFont(SettingsFont::body(look));
    painter.setPen(SettingsColours::text(look));
    const QString label = tr("Email");
    painter.drawText(inner, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, label);
    const int labelWidth = painter.fontMetrics().horizontalAdvance(label) + look.px(12);
    const int icon = look.px(11);
    const QRectF iconRect(inner.right() + 1 - icon, (height() - icon) / 2.0, icon, icon);
    Icons::paint(painter, iconRect, m_copied ? u"checkmark" : u"doc.on.doc", SettingsColours::text(look, 0.6));
    painter.setFont(look.font(13));
    painter.setPen(SettingsColours::text(look, 0.6));
    const int right = int(iconRect.left()) - look.px(8);
    const QRect mailRect(inner.left() + labelWidth, 0, right - inner.left() - labelWidth, height());
    painter.drawText(mailRect, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine,
                     painter.fontMetrics().elidedText(m_email, Qt::ElideMiddle, mailRect.width()));
}

// ---- Page -------------------------------------------------------------------

SettingsAccountPage::SettingsAccountPage(Theme& theme, ServiceLink& service, AccountStore& account, Pictures& pictures,
                                         Sleeper& sleeper, QWidget* parent)
    : QWidget(parent), m_theme(theme), m_store(service), m_account(account), m_sleeper(sleeper)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);

    auto* header = new QHBoxLayout;
    m_face = new SettingsAccountFace(theme, service, pictures, 44, this);
    header->addWidget(m_face);
    auto* names = new QVBoxLayout;
    m_nameTitle = new QLabel(this);
    m_nameTitle->setTextFormat(Qt::PlainText);
    m_secondary = new QLabel(this);
    m_secondary->setTextFormat(Qt::PlainText);
    names->addWidget(m_nameTitle);
    names->addWidget(m_secondary);
    header->addLayout(names, 1);
    column->addLayout(header);

    m_nameGroup = new SettingsGroup(theme, std::nullopt, this);
    QPointer<SettingsAccountPage> self(this);
    m_nameLine = new NameLine(theme, service, account, [self](std::optional<QString> problem) {
        if (self)
            self->setNameProblem(problem);
    });
    m_nameGroup->addRow(m_nameLine);
    column->addWidget(m_nameGroup);

    m_mailGroup = new SettingsGroup(theme, std::nullopt, this);
    m_passwordRow = new SettingsLinkRow(theme, tr("Password"));
    m_mailGroup->addRow(m_passwordRow);
    connect(m_passwordRow, &SettingsLinkRow::clicked, this, [this] { setChangingPassword(!m_form); });
    column->addWidget(m_mailGroup);
    column->addStretch(1);

    followLook(theme, this, [this, column, header, names](const Look& look) {
        column->setSpacing(look.px(22));
        header->setSpacing(look.px(16));
        names->setSpacing(look.px(3));
        m_nameTitle->setFont(look.font(13, QFont::Medium));
        setInk(m_nameTitle, SettingsColours::text(look));
        m_secondary->setFont(look.font(12));
        setInk(m_secondary, SettingsColours::text(look, 0.6));
        setNameProblem(m_nameProblem);
    });
    service.onAccountChanged(this, [this] { followAccount(); });
    followAccount();
}

void SettingsAccountPage::followAccount()
{
    const std::optional<Account>& account = m_store.account();
    const AccountDisplay display(account ? std::optional<QString>(account->name) : std::nullopt,
                                 account ? std::optional<QString>(account->email) : std::nullopt);
    m_nameTitle->setText(display.title());
    m_secondary->setText(display.secondary.value_or(QString()));
    m_secondary->setVisible(display.secondary.has_value());

    const QString email = account ? account->email.trimmed() : QString();
    if (email.isEmpty()) {
        if (m_emailRow) {
            m_emailRow->deleteLater();
            m_emailRow = nullptr;
        }
    } else if (!m_emailRow) {
        m_emailRow = new EmailRow(m_theme, email);
        m_mailGroup->card()->insertRow(0, m_emailRow);
        connect(m_emailRow, &QAbstractButton::clicked, this, [this] {
            if (m_emailRow)
                copyEmail(m_emailRow->email());
        });
    } else {
        // The row shows, and copies, the address the account has now.
        m_emailRow->setEmail(email);
    }
    m_passwordRow->setDivided(m_emailRow != nullptr);
}

void SettingsAccountPage::setNameProblem(const std::optional<QString>& problem)
{
    m_nameProblem = problem;
    if (problem)
        m_nameGroup->setFooter(*problem, m_theme.look().danger());
    else
        m_nameGroup->setFooter(tr("Your agents call you by this name."));
}

void SettingsAccountPage::setChangingPassword(bool changing)
{
    if (changing == bool(m_form))
        return;
    if (!changing) {
        // Closing discards what was typed.
        m_form->hide();
        m_form->deleteLater();
        m_form = nullptr;
        return;
    }
    QPointer<SettingsAccountPage> self(this);
    m_form = new PasswordForm(m_theme, m_store, m_account, [self] {
        if (self)
            self->setChangingPassword(false);
    });
    m_mailGroup->addRow(m_form);
}

void SettingsAccountPage::setCopied(bool copied)
{
    m_copied = copied;
    if (m_emailRow)
        m_emailRow->setCopied(copied);
}

void SettingsAccountPage::copyEmail(const QString& email)
{
    QApplication::clipboard()->setText(email);
    setCopied(true);
    runDetached(settleCopy(QPointer<SettingsAccountPage>(this), &m_sleeper));
}

QCoro::Task<> SettingsAccountPage::settleCopy(QPointer<SettingsAccountPage> self, Sleeper* sleeper)
{
    try {
        auto waiting = sleeper->sleep(std::chrono::milliseconds(1200));
        co_await std::move(waiting);
    } catch (...) {
        co_return;
    }
    if (self)
        self->setCopied(false);
}

} // namespace pelmar

#include "private/moc_SettingsAccountPage.cpp"
