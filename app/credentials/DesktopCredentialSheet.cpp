/*
 * Builds and runs the sheet that creates or edits one login or contact card. Each field writes
 * into a draft through setDraftValue(), and refresh() then brings the buttons, the password field
 * and the problem line in step with the draft and the flags. A copy of the draft as opened is
 * kept, and comparing the two decides whether there is something to save and whether a press
 * outside may close the sheet. Saving, deleting and revealing a stored password run as detached
 * coroutines that check the sheet still exists before touching it. Closing goes through dismiss(),
 * which takes effect once and clears the passwords.
 */
#include "app/credentials/DesktopCredentialSheet.h"

#include "app/kit/DesktopCountryName.h"
#include "app/ui/Controls.h"
#include "app/ui/Icons.h"
#include "app/ui/Look.h"
#include "app/ui/ProminentButton.h"
#include "app/ui/Theme.h"
#include "app/ui/WindowSheet.h"
#include "core/base/Detach.h"
#include "core/requests/CredentialsStoreModel.h"
#include "core/requests/PurchaseApproval.h"

#include <QApplication>
#include <QEvent>
#include <QGridLayout>
#include <QHash>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTextBlock>
#include <QVBoxLayout>

#include <algorithm>

namespace pelmar {

namespace {

// The helper structs and classes here have no tr() of their own, so the words are looked up under
// one shared context. Without a translation Qt returns the source text.
QString credentialSheetWords(const char* text)
{
    return QCoreApplication::translate("DesktopCredentialSheet", text);
}

// The example the website field shows; never translated.
const QString credentialSheetExampleSite = QStringLiteral("example.com");

// Overwrites a text's characters where they lie before it is let go.
void credentialSheetWipe(QString& text)
{
    // QString shares its buffer between copies. Filling a shared one would first detach and write
    // the zeros into a fresh copy, so a shared text is only let go and an unshared one is
    // overwritten in place.
    if (!text.isEmpty() && !text.isDetached())
        text = QString();
    text.fill(u'\0');
    text.clear();
}

QColor credentialSheetGround(const Look& look)
{
    return look.sheetFill();
}

void credentialSheetStyleField(QWidget* field, const Look& look)
{
    QPalette palette = field->palette();
    // A transparent base lets the row's own background show through the field.
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Text, SettingsColours::text(look));
    palette.setColor(QPalette::PlaceholderText, SettingsColours::text(look, 0.4));
    field->setPalette(palette);
    field->setFont(look.font(13));
}

// The eye beside the password: "eye" while hidden, "eye.slash" while shown.
class CredentialSheetEye final : public HandButton {
public:
    CredentialSheetEye(Theme& theme, QWidget* parent) : HandButton(parent), m_theme(theme)
    {
        // Without focus of its own, a click on the eye leaves the cursor in the password field.
        setFocusPolicy(Qt::NoFocus);
    }
    void setSymbol(const QString& symbol)
    {
        m_symbol = symbol;
        update();
    }
    const QString& symbol() const { return m_symbol; }
    QSize sizeHint() const override
    {
        // The button is 20 square around a symbol of 13, which gives the pointer a larger target
        // than the drawing.
        const int side = m_theme.look().px(20);
        return {side, side};
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const Look& look = m_theme.look();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const qreal side = look.pt(13);
        Icons::paint(painter, QRectF((width() - side) / 2, (height() - side) / 2, side, side), m_symbol,
                     SettingsColours::text(look, 0.6));
    }

private:
    Theme& m_theme;
    QString m_symbol = QStringLiteral("eye");
};

// The hints field: grows with its text from two to six lines.
class CredentialSheetHints final : public QPlainTextEdit {
public:
    CredentialSheetHints(Theme& theme, QWidget* parent) : QPlainTextEdit(parent), m_theme(theme)
    {
        setFrameShape(QFrame::NoFrame);
        setTabChangesFocus(true);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        connect(this, &QPlainTextEdit::textChanged, this, &CredentialSheetHints::fit);
    }
    // Adds up the wrapped lines of all paragraphs and fixes the height to match. A paragraph
    // without laid-out lines still counts as one. Three paragraphs of which one wraps once make 4
    // lines, so the height is 4 line spacings plus margins; nine lines are held to 6 and the
    // scroll bar may appear. An empty field keeps 2.
    void fit()
    {
        const QFontMetrics metrics(font());
        int lines = 0;
        for (QTextBlock block = document()->begin(); block.isValid(); block = block.next())
            lines += std::max(1, block.layout() ? block.layout()->lineCount() : 1);
        lines = std::clamp(lines, 2, 6);
        const int margins = int(document()->documentMargin() * 2) + contentsMargins().top() + contentsMargins().bottom();
        setFixedHeight(lines * metrics.lineSpacing() + margins);
        setVerticalScrollBarPolicy(lines >= 6 ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QPlainTextEdit::resizeEvent(event);
        // A new width wraps the text differently, so the lines are counted again. The height set
        // by fit() may cause another resize, which ends there because the same lines give the same
        // height.
        fit();
    }

private:
    Theme& m_theme;
};

} // namespace

// A new entry has no id yet, so its kind stands in for one: a new login and a new contact card get
// different ids, while two requests for a new login share one. A missing kind counts as a login.
QString DesktopCredentialEdit::id() const
{
    if (entry)
        return entry->id;
    return QStringLiteral("new-") + StoredCredential::rawValue(newKind.value_or(StoredCredential::Kind::Login));
}

// ---- Text row -------------------------------------------------------------------

DesktopStoreTextRow::DesktopStoreTextRow(Theme& theme, QString label, QString prompt, Qt::InputMethodHints hints,
                                         bool divided, QWidget* parent)
    : SettingsLine(theme, label, parent)
{
    m_field = new QLineEdit(this);
    m_field->setFrame(false);
    m_field->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_field->setPlaceholderText(prompt);
    m_field->setAccessibleName(label);
    m_field->setInputMethodHints(hints);
    m_field->setAttribute(Qt::WA_MacShowFocusRect, false);
    setDivided(divided);
    setTrailing(m_field);
    followLook(theme, m_field, [this](const Look& look) {
        credentialSheetStyleField(m_field, look);
        m_field->setFixedWidth(look.px(300));
    });
}

// ---- Tasks --------------------------------------------------------------------------

// The sheet's service work: each runs to its end whatever becomes of the
// sheet, and touches the sheet only while it is still there.
struct CredentialSheetTasks {
    // The draft, the entry and the opened copy are taken by value, so typing during the save does
    // not change what is sent, and the work can finish after the sheet is gone. The opened draft
    // goes along only for an existing entry; a new one has no earlier state to compare with.
    static QCoro::Task<> save(QPointer<DesktopCredentialSheet> self, std::shared_ptr<CredentialsStoreModel> model,
                              CredentialDraft draft, std::optional<StoredCredential> entry, CredentialDraft opened,
                              bool passwordRead)
    {
        std::optional<CredentialDraft> context;
        if (entry)
            context = opened;
        // The task is held in a named local so that it lives for the whole wait.
        auto call = model->save(draft, entry, context, passwordRead);
        const std::optional<StoredCredential> saved = co_await call;
        credentialSheetWipe(draft.password);
        credentialSheetWipe(opened.password);
        if (!self)
            co_return;
        // Cleared before anything else touches the sheet, because setProblem() calls refresh() and
        // that would keep Save and Close disabled while the flag is set. After a failure the sheet
        // stays open with the draft intact, so the user can try again.
        self->m_saving = false;
        if (!saved) {
            self->setProblem(model->problem());
            self->beep();
            self->refresh();
            co_return;
        }
        self->dismiss();
    }

    // The sheet closes only once the store has confirmed the removal. On failure it stays open and
    // shows the model's problem.
    static QCoro::Task<> remove(QPointer<DesktopCredentialSheet> self, std::shared_ptr<CredentialsStoreModel> model,
                                QString id)
    {
        auto call = model->remove(id);
        const bool removed = co_await call;
        if (!self)
            co_return;
        if (removed)
            self->dismiss();
        else
            self->setProblem(model->problem());
    }

    // Order is the rule here: the owner confirms first, and only then is the password read from
    // the store. A refused or cancelled confirmation ends the task without a message and leaves
    // the field hidden.
    static QCoro::Task<> reveal(QPointer<DesktopCredentialSheet> self, std::shared_ptr<OwnerAuthenticator> owner,
                                std::shared_ptr<CredentialsStoreModel> model, StoredCredential entry)
    {
        const QString reason = credentialSheetWords("Show the password for ") + entry.title();
        auto check = PurchaseApproval::authenticate(std::move(owner), reason);
        const std::optional<PurchaseApproval::Confirmed> confirmed = co_await check;
        if (!confirmed)
            co_return;
        QString password;
        // The call and the wait are both inside the try, so a failure at either point becomes a
        // problem line. The sheet may have gone by then, hence the check in each handler.
        try {
            auto read = model->password(entry.id);
            password = co_await read;
        } catch (const Error& error) {
            if (self)
                self->setProblem(error.description());
            co_return;
        } catch (const std::exception& error) {
            if (self)
                self->setProblem(QString::fromUtf8(error.what()));
            co_return;
        }
        // Being alive is not enough: the sheet is not deleted on close, so a dismissed one can
        // still exist with its passwords already cleared, and it must not be filled again.
        if (!self || self->m_dismissed) {
            credentialSheetWipe(password);
            co_return;
        }
        // Text typed before the answer came is kept. The draft is set before the field so that the
        // textChanged signal finds the value already there and setDraftValue() returns at once.
        if (self->m_draft.password.isEmpty()) {
            self->m_draft.password = password;
            self->m_password->setText(password);
        }
        // The opened copy gets the stored password too, otherwise merely looking at it would count
        // as a change. With "abc" stored and nothing typed, both sides become "abc" and Save stays
        // disabled; with "xyz" typed first, the draft differs and can be saved.
        self->m_opened.password = password;
        credentialSheetWipe(password);
        self->m_passwordRead = true;
        self->m_showsPassword = true;
        self->refresh();
    }
};

// ---- Sheet ------------------------------------------------------------------------

DesktopCredentialSheet::DesktopCredentialSheet(Theme& theme, std::shared_ptr<OwnerAuthenticator> owner,
                                               std::shared_ptr<CredentialsStoreModel> model, DesktopCredentialEdit edit,
                                               QWidget* parent)
    : QDialog(parent), m_theme(theme), m_owner(std::move(owner)), m_model(std::move(model)),
      m_entry(std::move(edit.entry))
{
    const StoredCredential::Kind kind = m_entry ? m_entry->kind : edit.newKind.value_or(StoredCredential::Kind::Login);
    // An existing entry starts with an empty password, since reading it needs the owner's
    // confirmation. A new one has nothing stored to read, so it counts as read and its password is
    // shown while it is typed.
    if (m_entry) {
        m_draft = CredentialDraft::fromEntry(*m_entry, QString());
    } else {
        m_draft = CredentialDraft::forKind(kind);
        m_passwordRead = true;
        m_showsPassword = true;
    }
    // This is the baseline for canSave() and closeIfUnchanged(). It is taken before the fields are
    // built, so both drafts start equal.
    m_opened = m_draft;

    setObjectName(QStringLiteral("credentialSheet"));
    setWindowTitle(title());
    // A sheet of its window, not a window of its own: a press in the window
    // closes an unchanged sheet.
    setWindowModality(Qt::NonModal);
    new WindowSheet(this, [this] { closeIfUnchanged(); });
    // The parent is watched for size changes so that fitSize() can keep the sheet within it.
    if (parentWidget())
        parentWidget()->installEventFilter(this);
    // The sheet outlives its closing, so whoever holds it decides when it is destroyed.
    setAttribute(Qt::WA_DeleteOnClose, false);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_header = new QWidget(this);
    auto* header = new QGridLayout(m_header);
    m_title = new QLabel(title(), m_header);
    m_title->setTextFormat(Qt::PlainText);
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setAccessibleDescription(QStringLiteral("heading"));
    m_close = new GlassDiscButton(theme, QStringLiteral("xmark"), credentialSheetWords("Close"), 32, false, m_header);
    m_close->setToolTip(credentialSheetWords("Close"));
    m_close->setFocusPolicy(Qt::NoFocus);
    connect(m_close, &QAbstractButton::clicked, this, &DesktopCredentialSheet::reject);
    // Title and close button share one grid cell, which centres the title over the full width and
    // not over the space beside the button. The side margins set in applyLook() keep a long title
    // clear of the button.
    header->addWidget(m_title, 0, 0);
    header->addWidget(m_close, 0, 0, Qt::AlignLeft | Qt::AlignVCenter);
    column->addWidget(m_header);

    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setWidget(buildForm());
    // Turned off only after setWidget(), because QScrollArea switches background filling on for
    // the widget it is given. The sheet's own ground then shows through.
    m_scroll->viewport()->setAutoFillBackground(false);
    m_scroll->widget()->setAutoFillBackground(false);
    column->addWidget(m_scroll, 1);

    m_footer = new QWidget(this);
    auto* footer = new QVBoxLayout(m_footer);
    m_save = new ProminentButton(theme, credentialSheetWords("Save"), m_footer);
    m_save->setDefault(true);
    m_save->setAutoDefault(false);
    setHandCursor(m_save);
    connect(m_save, &QAbstractButton::clicked, this, &DesktopCredentialSheet::save);
    footer->addWidget(m_save);
    column->addWidget(m_footer);

    // These come last because applyLook() and refresh() use the header, the form, the problem line
    // and the save button without testing for them.
    followLook(theme, this, [this](const Look&) { applyLook(); });
    refresh();
}

// The child widgets are still alive in this body, as QWidget deletes them later, so the password
// field can still be cleared.
DesktopCredentialSheet::~DesktopCredentialSheet()
{
    wipePasswords();
}

// Unscaled sizes; a contact card is taller because of its address group. fitSize() applies the
// look's scale and the limits of the window.
QSizeF DesktopCredentialSheet::sheetSize(StoredCredential::Kind kind)
{
    return {560, kind == StoredCredential::Kind::Contact ? 720.0 : 560.0};
}

// An existing entry keeps the title it was opened with, since this reads the entry and not the
// draft being typed.
QString DesktopCredentialSheet::title() const
{
    if (m_entry)
        return m_entry->title();
    return m_draft.kind == StoredCredential::Kind::Contact ? credentialSheetWords("New Contact Info")
                                                            : credentialSheetWords("New Login");
}

// The key ties three things together: the starting value from the draft's fields, the member
// setDraftValue() writes, and the name field() finds the widget by. A key unknown to the draft
// would leave the row empty and its typing unrecorded.
DesktopStoreTextRow* DesktopCredentialSheet::addTextRow(SettingsGroup* group, const QString& key,
                                                        const QString& label, const QString& prompt,
                                                        Qt::InputMethodHints hints, bool divided)
{
    auto* row = new DesktopStoreTextRow(m_theme, label, prompt, hints, divided, group);
    QLineEdit* field = row->field();
    for (const auto& [name, value] : m_draft.fields()) {
        // The text is filled in before the signal is connected. Otherwise it would reach
        // refresh(), which needs the save button, and the constructor makes that only after the
        // form.
        if (name == key)
            field->setText(value);
    }
    connect(field, &QLineEdit::textChanged, this, [this, key](const QString& text) { setDraftValue(key, text); });
    m_fields.append({key, field});
    group->addRow(row);
    return row;
}

// The line for a login's password, with the eye beside the field. It is registered under the key
// "password" like the other rows but is given no starting text: a stored password enters it only
// through the reveal task.
QWidget* DesktopCredentialSheet::buildPasswordLine()
{
    Theme& theme = m_theme;
    auto* line = new SettingsLine(theme, credentialSheetWords("Password"));
    line->setDivided(true);
    auto* trailing = new QWidget(line);
    auto* row = new QHBoxLayout(trailing);
    row->setContentsMargins(0, 0, 0, 0);
    m_password = new QLineEdit(trailing);
    m_password->setFrame(false);
    m_password->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_password->setAccessibleName(credentialSheetWords("Password"));
    m_password->setAttribute(Qt::WA_MacShowFocusRect, false);
    m_password->setContextMenuPolicy(Qt::NoContextMenu);
    m_password->setInputMethodHints(Qt::ImhSensitiveData | Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
    connect(m_password, &QLineEdit::textChanged, this,
            [this](const QString& text) { setDraftValue(QStringLiteral("password"), text); });
    m_fields.append({QStringLiteral("password"), m_password});
    auto* eye = new CredentialSheetEye(theme, trailing);
    m_eye = eye;
    connect(m_eye, &QAbstractButton::clicked, this, &DesktopCredentialSheet::togglePassword);
    row->addWidget(m_password);
    row->addWidget(m_eye);
    line->setTrailing(trailing);
    followLook(theme, trailing, [this, row](const Look& look) {
        row->setSpacing(look.px(8));
        credentialSheetStyleField(m_password, look);
        m_password->setFixedWidth(look.px(260));
        m_eye->setFixedSize(m_eye->sizeHint());
    });
    return line;
}

// Builds the rows for the draft's kind. Only a login gets the password line and only a contact
// card gets the country menu, so code that runs for both kinds has to test those two pointers. The
// delete row exists only for an entry that is already stored.
QWidget* DesktopCredentialSheet::buildForm()
{
    Theme& theme = m_theme;
    const bool contact = m_draft.kind == StoredCredential::Kind::Contact;
    auto* form = new QWidget;
    auto* column = new QVBoxLayout(form);
    column->setAlignment(Qt::AlignTop);
    const QString optional = credentialSheetWords("Optional");

    auto* details = new SettingsGroup(theme, std::nullopt, form);
    addTextRow(details, QStringLiteral("name"), credentialSheetWords("Name"), optional, Qt::ImhNone, false);
    if (contact) {
        addTextRow(details, QStringLiteral("fullName"), credentialSheetWords("Full name"), optional, Qt::ImhNone, true);
        addTextRow(details, QStringLiteral("email"), credentialSheetWords("Email"), optional,
                   Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase, true);
        addTextRow(details, QStringLiteral("phone"), credentialSheetWords("Phone"), optional,
                   Qt::ImhDialableCharactersOnly, true);
    } else {
        addTextRow(details, QStringLiteral("website"), credentialSheetWords("Website"), credentialSheetExampleSite,
                   Qt::ImhUrlCharactersOnly | Qt::ImhNoAutoUppercase, true);
        addTextRow(details, QStringLiteral("username"), credentialSheetWords("Username or email"),
                   credentialSheetWords("Required"), Qt::ImhNoAutoUppercase | Qt::ImhNoPredictiveText, true);
        details->addRow(buildPasswordLine());
    }
    column->addWidget(details);

    if (contact) {
        auto* address = new SettingsGroup(theme, credentialSheetWords("Address"), form);
        addTextRow(address, QStringLiteral("addressLine1"), credentialSheetWords("Address"), optional, Qt::ImhNone,
                   false);
        addTextRow(address, QStringLiteral("addressLine2"), credentialSheetWords("Address line 2"), optional,
                   Qt::ImhNone, true);
        addTextRow(address, QStringLiteral("city"), credentialSheetWords("City"), optional, Qt::ImhNone, true);
        addTextRow(address, QStringLiteral("region"), credentialSheetWords("State or region"), optional, Qt::ImhNone,
                   true);
        addTextRow(address, QStringLiteral("postalCode"), credentialSheetWords("Postal code"), optional,
                   Qt::ImhNoPredictiveText, true);
        // The menu shows a country's name but hands back its code, and the code is what goes into
        // the draft.
        SettingsMenu::Options countries;
        for (const DesktopCountryName& country : DesktopCountryName::all())
            countries.append({country.code, country.name});
        m_country = new SettingsMenu(theme, credentialSheetWords("Country"), std::move(countries), m_draft.country,
                                     address);
        m_country->setDivided(true);
        // A pick travels through the draft and comes back: setDraftValue() stores the code and
        // refresh() then sets the menu's value from it.
        connect(m_country, &SettingsMenu::picked, this,
                [this](const QVariant& value) { setDraftValue(QStringLiteral("country"), value.toString()); });
        address->addRow(m_country);
        column->addWidget(address);
    }

    m_hintsGroup = new SettingsGroup(theme, credentialSheetWords("Hints"), form);
    auto* hintsBox = new QWidget(m_hintsGroup);
    auto* hintsLayout = new QVBoxLayout(hintsBox);
    m_hints = new CredentialSheetHints(theme, hintsBox);
    m_hints->setPlaceholderText(credentialSheetWords("Tell Pelmar when to use this entry"));
    m_hints->setAccessibleName(credentialSheetWords("Hints"));
    // Filled before the signal is connected, for the same reason as the one-line fields. The
    // signal carries no text, so the handler reads the whole field.
    m_hints->setPlainText(m_draft.hints);
    connect(m_hints, &QPlainTextEdit::textChanged, this,
            [this] { setDraftValue(QStringLiteral("hints"), m_hints->toPlainText()); });
    hintsLayout->addWidget(m_hints);
    m_hintsGroup->addRow(hintsBox);
    if (m_entry && m_entry->savedBy)
        m_hintsGroup->setFooter(credentialSheetWords("Saved by ") + *m_entry->savedBy
                                + credentialSheetWords(" at a sign-up."));
    // Font and document margin are set before fit(), because it derives the height from both.
    followLook(theme, hintsBox, [this, hintsLayout](const Look& look) {
        hintsLayout->setContentsMargins(look.px(18), look.px(14), look.px(18), look.px(14));
        credentialSheetStyleField(m_hints, look);
        m_hints->document()->setDocumentMargin(0);
        static_cast<CredentialSheetHints*>(m_hints)->fit();
    });
    column->addWidget(m_hintsGroup);

    m_problemLabel = new QLabel(form);
    m_problemLabel->setTextFormat(Qt::PlainText);
    m_problemLabel->setWordWrap(true);
    m_problemLabel->hide();
    column->addWidget(m_problemLabel);

    if (m_entry) {
        auto* removal = new SettingsGroup(theme, std::nullopt, form);
        m_delete = new SettingsActionRow(theme,
                                         contact ? credentialSheetWords("Delete Contact Info")
                                                 : credentialSheetWords("Delete Login"),
                                         removal);
        m_delete->setDestructive(true);
        connect(m_delete, &SettingsActionRow::clicked, this, &DesktopCredentialSheet::confirmDelete);
        removal->addRow(m_delete);
        column->addWidget(removal);
    }
    column->addStretch(1);
    return form;
}

// Looks a field up by its key and returns null when this kind of entry has no such row, so callers
// must test the result.
QLineEdit* DesktopCredentialSheet::field(const QString& key) const
{
    for (const auto& [name, field] : m_fields) {
        if (name == key)
            return field;
    }
    return nullptr;
}

// The path by which typing and picking reach the draft. A table maps the key to a member of the
// draft: "city" with "Oslo" sets m_draft.city and then refreshes the sheet. An unknown key or an
// unchanged value does nothing, which also stops a field set from code from causing a needless
// refresh.
void DesktopCredentialSheet::setDraftValue(const QString& key, const QString& value)
{
    static const QHash<QString, QString CredentialDraft::*> members{
        {QStringLiteral("name"), &CredentialDraft::name},
        {QStringLiteral("website"), &CredentialDraft::website},
        {QStringLiteral("username"), &CredentialDraft::username},
        {QStringLiteral("password"), &CredentialDraft::password},
        {QStringLiteral("hints"), &CredentialDraft::hints},
        {QStringLiteral("fullName"), &CredentialDraft::fullName},
        {QStringLiteral("email"), &CredentialDraft::email},
        {QStringLiteral("phone"), &CredentialDraft::phone},
        {QStringLiteral("addressLine1"), &CredentialDraft::addressLine1},
        {QStringLiteral("addressLine2"), &CredentialDraft::addressLine2},
        {QStringLiteral("city"), &CredentialDraft::city},
        {QStringLiteral("region"), &CredentialDraft::region},
        {QStringLiteral("postalCode"), &CredentialDraft::postalCode},
        {QStringLiteral("country"), &CredentialDraft::country},
    };
    const auto member = members.constFind(key);
    if (member == members.constEnd() || m_draft.*(*member) == value)
        return;
    m_draft.*(*member) = value;
    refresh();
}

// Save is offered when no save is running, the draft is not blank and, for an existing entry,
// something differs from the opened state. Changing a name from "Shop" to "Shop 2" enables it and
// changing it back disables it again. Whether the values are acceptable is checked only in save().
bool DesktopCredentialSheet::canSave() const
{
    return !m_saving && !m_draft.isBlank() && (!m_entry || m_draft != m_opened);
}

void DesktopCredentialSheet::setProblem(const std::optional<QString>& problem)
{
    m_problem = problem;
    refresh();
}

void DesktopCredentialSheet::beep()
{
    ++m_beeps;
    QApplication::beep();
}

// Derives what the controls show from the draft and the flags, so code that changes one of these
// calls it afterwards. It holds no state of its own and can run as often as needed.
void DesktopCredentialSheet::refresh()
{
    m_save->setEnabled(canSave());
    m_save->setBusy(m_saving);
    // Closing is blocked during a save, in line with reject() and closeIfUnchanged(), so the
    // outcome can still be shown in the sheet.
    m_close->setEnabled(!m_saving);
    if (m_password) {
        m_password->setEchoMode(m_showsPassword ? QLineEdit::Normal : QLineEdit::Password);
        // The dots stand for a stored password that has not been read. They are a placeholder and
        // not text: the draft's password remains empty, they vanish on typing, and their number is
        // fixed at eight whatever the real length.
        const bool stored = m_entry && m_entry->hasPassword && !m_passwordRead && !m_showsPassword;
        m_password->setPlaceholderText(stored ? QStringLiteral("\u2022\u2022\u2022\u2022\u2022\u2022\u2022\u2022")
                                              : credentialSheetWords("Required"));
        // The cast holds because buildPasswordLine() creates the eye together with the password
        // field.
        auto* eye = static_cast<CredentialSheetEye*>(m_eye);
        eye->setSymbol(m_showsPassword ? QStringLiteral("eye.slash") : QStringLiteral("eye"));
        eye->setToolTip(m_showsPassword ? credentialSheetWords("Hide Password") : credentialSheetWords("Show Password"));
    }
    if (m_country) {
        m_country->setValue(m_draft.country);
        // An empty country has no name to show, so the menu reads "Choose"; with a code set,
        // nullopt lets it show the value itself.
        m_country->setShown(m_draft.country.isEmpty() ? std::optional(credentialSheetWords("Choose")) : std::nullopt);
    }
    m_problemLabel->setVisible(m_problem.has_value());
    m_problemLabel->setText(m_problem.value_or(QString()));
}

void DesktopCredentialSheet::applyLook()
{
    const Look& look = m_theme.look();
    fitSize();
    // The casts rely on the layouts chosen in the constructor and in buildForm(); changing a
    // layout's type there means changing it here.
    auto* header = static_cast<QGridLayout*>(m_header->layout());
    header->setContentsMargins(look.px(16), look.px(16), look.px(16), look.px(8));
    m_title->setContentsMargins(look.px(56), 0, look.px(56), 0);
    m_title->setFont(look.font(17, QFont::Medium));
    setInk(m_title, SettingsColours::text(look));
    auto* form = static_cast<QVBoxLayout*>(m_scroll->widget()->layout());
    form->setContentsMargins(look.px(32), look.px(8), look.px(32), look.px(24));
    form->setSpacing(look.px(24));
    m_problemLabel->setFont(look.font(12));
    m_problemLabel->setContentsMargins(look.px(8), 0, look.px(8), 0);
    setInk(m_problemLabel, look.danger());
    m_footer->layout()->setContentsMargins(look.px(32), look.px(12), look.px(32), look.px(24));
    m_save->setFixedHeight(look.px(36));
    update();
}

// At scale 1 a login sheet wants 560 by 560. In a window of 600 by 500 the limits are 568 by 468,
// so it becomes 560 by 468. The lower bounds of 280 and 240 win over the margin in a very small
// window, where the sheet may then be larger than the space. A sheet that is a window itself is
// not limited.
void DesktopCredentialSheet::fitSize()
{
    const Look& look = m_theme.look();
    const QSizeF size = sheetSize(m_draft.kind);
    QSize fitted(look.px(size.width()), look.px(size.height()));
    // Within the window it lies in, a margin clear on each side; the form
    // scrolls.
    if (QWidget* layer = parentWidget(); layer && !isWindow()) {
        const int margin = look.px(16);
        fitted = fitted.boundedTo(QSize(std::max(look.px(280), layer->width() - 2 * margin),
                                        std::max(look.px(240), layer->height() - 2 * margin)));
    }
    setFixedSize(fitted);
}

// Only looks at the parent's resizing and lets the event go on, so the parent still handles it.
bool DesktopCredentialSheet::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        fitSize();
    return QDialog::eventFilter(watched, event);
}

void DesktopCredentialSheet::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), credentialSheetGround(m_theme.look()));
}

void DesktopCredentialSheet::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Both kinds have a name row. This focus reason does not select the text, as tabbing into a
    // line edit would, so the first key does not replace an existing name.
    if (QLineEdit* first = field(QStringLiteral("name")))
        first->setFocus(Qt::OtherFocusReason);
}

void DesktopCredentialSheet::keyPressEvent(QKeyEvent* event)
{
    // Return in a one-line field saves (the hints field keeps its own).
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !m_hints->hasFocus()) {
        // The event is accepted even when Save is disabled, so that QDialog does not handle Return
        // itself. Other keys go on to the base class, where Escape ends up in reject().
        event->accept();
        if (m_save->isEnabled())
            save();
        return;
    }
    QDialog::keyPressEvent(event);
}

// Reached from the button and from Return. A draft that fails validation shows its reason, and the
// store is not called.
void DesktopCredentialSheet::save()
{
    if (m_saving || m_dismissed)
        return;
    if (const std::optional<QString> refused = m_draft.validate()) {
        setProblem(refused);
        beep();
        return;
    }
    // Set before the task starts: a second Return is then turned away by the test above, and a
    // task that finishes at once clears the flag after it was set and not before.
    m_saving = true;
    refresh();
    runDetached(CredentialSheetTasks::save(QPointer<DesktopCredentialSheet>(this), m_model, m_draft, m_entry,
                                           m_opened, m_passwordRead));
}

// Called for a press outside the sheet. Any unsaved difference keeps it open, so a stray click
// does not lose typed text; a password that was only revealed does not count as a difference.
void DesktopCredentialSheet::closeIfUnchanged()
{
    if (m_saving || m_draft != m_opened)
        return;
    dismiss();
}

// Serves the close button and Escape. Unlike a press outside, this is a deliberate close, so
// changes are dropped without a question.
void DesktopCredentialSheet::reject()
{
    if (m_saving)
        return;
    dismiss();
}

// The end of each closing path, including a finished save or removal. The flag is set first
// because the steps below can cause further calls, which then return at once. The result is
// Rejected even after a successful save, so the dialog's result code does not tell whether
// anything was stored.
void DesktopCredentialSheet::dismiss()
{
    if (m_dismissed)
        return;
    m_dismissed = true;
    // An open delete question belongs to this sheet and must not stay behind when it closes.
    if (m_alert)
        m_alert->reject();
    wipePasswords();
    QDialog::done(QDialog::Rejected);
}

void DesktopCredentialSheet::wipePasswords()
{
    // A contact card has no password field, hence the test.
    if (m_password) {
        m_password->clear();
        // The field's undo history would keep the text otherwise.
        m_password->setModified(false);
    }
    credentialSheetWipe(m_draft.password);
    credentialSheetWipe(m_opened.password);
}

// Asks before deleting, without blocking: open() returns at once and the answer comes through
// buttonClicked. The id is copied into the handler, so it does not depend on the entry later. Any
// button other than Delete leaves everything as it was.
void DesktopCredentialSheet::confirmDelete()
{
    if (!m_entry || m_dismissed)
        return;
    const bool contact = m_entry->kind == StoredCredential::Kind::Contact;
    auto* alert = new QMessageBox(QMessageBox::Warning, m_entry->title(),
                                  contact ? credentialSheetWords("Delete this contact info?")
                                          : credentialSheetWords("Delete this login?"),
                                  QMessageBox::NoButton, this);
    alert->setInformativeText(credentialSheetWords("Your agents won't be able to use it anymore."));
    QPushButton* remove = alert->addButton(credentialSheetWords("Delete"), QMessageBox::AcceptRole);
    QPushButton* cancel = alert->addButton(credentialSheetWords("Cancel"), QMessageBox::RejectRole);
    alert->setDefaultButton(remove);
    // Escape is tied to Cancel, so it cannot delete.
    alert->setEscapeButton(cancel);
    alert->setWindowModality(Qt::WindowModal);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    const QString id = m_entry->id;
    connect(alert, &QMessageBox::buttonClicked, this, [this, remove, id](QAbstractButton* button) {
        if (button != remove)
            return;
        runDetached(CredentialSheetTasks::remove(QPointer<DesktopCredentialSheet>(this), m_model, id));
    });
    m_alert = alert;
    alert->open();
}

// Hiding needs no check. Showing a stored password for the first time starts the reveal task, and
// the flags change only if that succeeds. Once read, it can be hidden and shown again without
// another confirmation: the first click asks the owner, the second hides, the third shows at once.
void DesktopCredentialSheet::togglePassword()
{
    if (m_showsPassword) {
        m_showsPassword = false;
        refresh();
        return;
    }
    if (m_entry && m_entry->hasPassword && !m_passwordRead) {
        runDetached(CredentialSheetTasks::reveal(QPointer<DesktopCredentialSheet>(this),
                                                 m_owner, m_model, *m_entry));
        return;
    }
    m_showsPassword = true;
    refresh();
}

} // namespace pelmar

#include "moc_DesktopCredentialSheet.cpp"
