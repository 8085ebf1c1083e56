/*
 * Shows a settings page with groups for logins, the Link row and contact info, fed by one shared
 * credentials model. The constructor builds the fixed widgets once; the model comes later, and its
 * signals then drive two paths: follow() picks spinner, failure line or groups from phase(), and
 * syncRows() matches rows to entries. Both groups keep their rows by entry id in m_lines, while
 * m_loginOrder and m_contactOrder hold what each group last laid out. Clicks on entry and add rows
 * end in edit(), which lets one sheet be open at a time.
 */
#include "app/credentials/SettingsCredentialsPage.h"

#include "app/kit/AppLogoTile.h"
#include "app/kit/SettingsBlocks.h"
#include "app/state/SettingsState.h"
#include "app/ui/Look.h"
#include "app/ui/Spinner.h"
#include "app/ui/Theme.h"
#include "core/base/Detach.h"
#include "core/requests/CredentialsStoreModel.h"
#include "core/store/ServiceLink.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QSet>
#include <QShowEvent>
#include <QVBoxLayout>

namespace pelmar {

namespace {

QString credentialsPageWords(const char* text)
{
    return QCoreApplication::translate("SettingsCredentialsPage", text);
}

// A load that keeps its model alive to its end, whatever becomes of the page.
QCoro::Task<> credentialsPageLoad(std::shared_ptr<CredentialsStoreModel> model)
{
    // The by-value parameter is copied into the coroutine's frame, so this reference to the model
    // lasts across the await; a reference parameter could dangle once the page is destroyed.
    auto load = model->load();
    co_await load;
}

} // namespace

SettingsCredentialsPage::SettingsCredentialsPage(Theme& theme, const ServiceLink& service, SettingsState& settings,
                                                 std::shared_ptr<OwnerAuthenticator> owner, QWidget* parent)
    : QWidget(parent), m_theme(theme), m_service(service), m_settings(settings), m_owner(std::move(owner)),
      m_iconLookup(defaultSiteIconLookup())
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setAlignment(Qt::AlignTop);
    m_header = new QLabel(credentialsPageWords("Logins and details your agents use to sign in and sign up for you."),
                          this);
    m_header->setTextFormat(Qt::PlainText);
    m_header->setWordWrap(true);
    column->addWidget(m_header);

    m_state = new QWidget(this);
    auto* state = new QVBoxLayout(m_state);
    state->setContentsMargins(0, 0, 0, 0);
    state->setSpacing(0);
    m_spinner = new Spinner(m_state);
    state->addWidget(m_spinner, 0, Qt::AlignHCenter);

    m_failure = new SettingsGroup(theme, std::nullopt, m_state);
    m_failureLine = new SettingsLine(theme, QString(), m_failure);
    m_tryAgain = new SettingsPill(theme, credentialsPageWords("Try Again"), m_failureLine);
    m_failureLine->setTrailing(m_tryAgain);
    connect(m_tryAgain, &QAbstractButton::clicked, this, &SettingsCredentialsPage::retry);
    m_failure->addRow(m_failureLine);
    state->addWidget(m_failure);

    m_groups = new QWidget(m_state);
    state->addWidget(m_groups);
    makeGroups();
    column->addWidget(m_state);
    column->addStretch(1);

    // restyle() touches the layout of m_groups and m_linkText, so the look is followed only after
    // makeGroups() has made them.
    followLook(theme, this, [this](const Look&) { restyle(); });
    follow();
}

SettingsCredentialsPage::~SettingsCredentialsPage()
{
    // Deletes the sheet while the page's members still exist; child widgets are otherwise
    // destroyed by the QWidget base, after the members are gone. The QPointer reads null if the
    // sheet died earlier.
    if (m_sheet)
        delete m_sheet.data();
}

void SettingsCredentialsPage::makeGroups()
{
    Theme& theme = m_theme;
    auto* groups = new QVBoxLayout(m_groups);
    groups->setContentsMargins(0, 0, 0, 0);

    m_logins = new SettingsGroup(theme, credentialsPageWords("Logins"), m_groups);
    m_addLogin = new DesktopStoreAddRow(theme, credentialsPageWords("Add Login"), m_logins);
    connect(m_addLogin, &QAbstractButton::clicked, this,
            [this] { edit(DesktopCredentialEdit::newOf(StoredCredential::Kind::Login)); });
    m_logins->addRow(m_addLogin);
    groups->addWidget(m_logins);

    m_cards = new SettingsGroup(theme, credentialsPageWords("Cards"), m_groups);
    m_cards->setFooter(credentialsPageWords("Your cards stay with Link. Pelmar pays with a one-time card and never "
                                            "sees a card's number or security code."));
    m_link = new DesktopStoreLine(theme, m_cards);
    m_link->setAccessibleName(QStringLiteral("Link by Stripe"));
    auto* logo = new AppLogoTile(theme, QStringLiteral("Link"), 28, m_link, QStringLiteral("link"));
    // The logo and the label let the mouse through, so a press on them lands on the row, which is
    // the button.
    logo->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_linkText = new QLabel(QStringLiteral("Link by Stripe"), m_link);
    m_linkText->setTextFormat(Qt::PlainText);
    m_linkText->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_link->leading()->addWidget(logo);
    m_link->leading()->addWidget(m_linkText);
    connect(m_link, &QAbstractButton::clicked, this, [this] {
        SettingsState& settings = m_settings;
        if (settings.page() != SettingsState::Page::wallet)
            settings.setPage(SettingsState::Page::wallet);
    });
    m_cards->addRow(m_link);
    groups->addWidget(m_cards);

    m_contacts = new SettingsGroup(theme, credentialsPageWords("Contact info"), m_groups);
    m_contacts->setFooter(
        credentialsPageWords("Pelmar can see your logins and contact info so it can type them in for you."));
    m_addContact = new DesktopStoreAddRow(theme, credentialsPageWords("Add Contact Info"), m_contacts);
    connect(m_addContact, &QAbstractButton::clicked, this,
            [this] { edit(DesktopCredentialEdit::newOf(StoredCredential::Kind::Contact)); });
    m_contacts->addRow(m_addContact);
    groups->addWidget(m_contacts);
}

void SettingsCredentialsPage::restyle()
{
    const Look& look = m_theme.look();
    static_cast<QVBoxLayout*>(layout())->setSpacing(look.px(22));
    m_groups->layout()->setSpacing(look.px(22));
    m_header->setFont(look.font(13));
    setInk(m_header, SettingsColours::text(look));
    m_linkText->setFont(look.font(13));
    setInk(m_linkText, SettingsColours::text(look));
    m_spinner->setColour(SettingsColours::text(look, 0.6));
    m_failureLine->setLabelTint(look.danger());
}

SettingsCredentialsPage::Phase SettingsCredentialsPage::phase() const
{
    if (!m_model)
        return Phase::starting;
    // A good load outranks a problem: with loaded() true and a problem set, the phase stays ready
    // and the rows remain. The same problem with loaded() false gives failed, and neither gives
    // loading.
    if (m_model->loaded())
        return Phase::ready;
    return m_model->problem() ? Phase::failed : Phase::loading;
}

void SettingsCredentialsPage::setIconLookup(SiteIconLookup lookup)
{
    m_iconLookup = std::move(lookup);
    for (DesktopCredentialLine* line : std::as_const(m_lines))
        line->tile()->setLookup(m_iconLookup);
}

void SettingsCredentialsPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system, such as a restored window, and do not
    // start another load.
    if (event->spontaneous())
        return;
    if (!m_model) {
        // Captures the service's address and not the page, since a running load can outlive the
        // page. The backend is asked for at each call, not fixed here.
        useModel(CredentialsStoreModel::forStore([service = &m_service] { return service->backend(); }));
    }
    runDetached(credentialsPageLoad(m_model));
    // Getting a model ends Phase::starting without a signal from that model, so the visible state
    // is refreshed by hand.
    follow();
}

void SettingsCredentialsPage::useModel(std::shared_ptr<CredentialsStoreModel> model)
{
    // The first model stays for good, so its connections never have to be undone.
    if (m_model)
        return;
    m_model = std::move(model);
    connect(m_model.get(), &CredentialsStoreModel::entriesChanged, this, &SettingsCredentialsPage::syncRows);
    connect(m_model.get(), &CredentialsStoreModel::loadedChanged, this, &SettingsCredentialsPage::follow);
    connect(m_model.get(), &CredentialsStoreModel::problemChanged, this, &SettingsCredentialsPage::follow);
}

void SettingsCredentialsPage::retry()
{
    if (m_model)
        runDetached(credentialsPageLoad(m_model));
}

void SettingsCredentialsPage::follow()
{
    const Phase now = phase();
    m_state->setVisible(now != Phase::starting);
    m_spinner->setVisible(now == Phase::loading);
    m_failure->setVisible(now == Phase::failed);
    m_groups->setVisible(now == Phase::ready);
    // Only phase() with a model and a problem gives failed, so m_model is not null here.
    if (now == Phase::failed)
        m_failureLine->setLabel(m_model->problem().value_or(QString()));
}

void SettingsCredentialsPage::syncRows()
{
    // Both groups let go of old rows before any row is deleted below, because the order lists
    // still point at rows of gone entries until syncGroup() replaces them. orderTabs() needs the
    // new lists too.
    syncGroup(m_logins, m_model->logins(), m_loginOrder, m_addLogin);
    syncGroup(m_contacts, m_model->contacts(), m_contactOrder, m_addContact);
    orderTabs();
    // Rows of entries that are gone.
    QSet<QString> kept;
    for (const StoredCredential& entry : m_model->entries())
        kept.insert(entry.id);
    for (auto line = m_lines.begin(); line != m_lines.end();) {
        if (kept.contains(line.key())) {
            ++line;
            continue;
        }
        // Deferred, so a row whose own click led to this change is not destroyed while its signal
        // is still running.
        line.value()->deleteLater();
        line = m_lines.erase(line);
    }
}

void SettingsCredentialsPage::syncGroup(SettingsGroup* group, const QList<StoredCredential>& entries,
                                        QList<DesktopCredentialLine*>& order, DesktopStoreAddRow* add)
{
    QList<DesktopCredentialLine*> lines;
    lines.reserve(entries.size());
    for (const StoredCredential& entry : entries) {
        // A new id inserts a null pointer, and the reference lets the row made below be stored
        // straight into the hash.
        DesktopCredentialLine*& line = m_lines[entry.id];
        if (!line) {
            line = new DesktopCredentialLine(m_theme, entry, group->card());
            line->tile()->setLookup(m_iconLookup);
            // The click handler keeps the id and not the entry: setEntry() may change the row
            // later, and the lookup then yields the current entry, or null once the row is gone.
            const QString id = entry.id;
            connect(line, &QAbstractButton::clicked, this, [this, id] {
                if (DesktopCredentialLine* clicked = m_lines.value(id))
                    edit(DesktopCredentialEdit::of(clicked->entry()));
            });
        } else if (!(line->entry() == entry)) {
            line->setEntry(entry);
        }
        lines.append(line);
    }
    // Same rows in the same order need no new layout, as changed contents were already set above.
    // With no entries at the first sync both lists are empty, and the add row stays where
    // makeGroups() put it.
    if (lines == order)
        return;
    QVBoxLayout* rows = group->card()->rows();
    // Everything leaves the layout and returns in the new order. From [A, B] to [B, C], A, B and
    // the add row are taken out, then B, C and the add row go in; A waits for syncRows() to delete
    // it.
    for (DesktopCredentialLine* line : std::as_const(order))
        rows->removeWidget(line);
    rows->removeWidget(add);
    // A reader lists the rows in the order they show: the group's lines
    // top to bottom, then its "Add" row, though the lines are made after
    // it.
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // Dividers go above all but the group's first row: two entries give none, divided, then a
        // divided add row, while an add row alone has none.
        lines[i]->setDivided(i > 0);
        rows->addWidget(lines[i]);
        lines[i]->show();
        lines[i]->raise();
    }
    add->setDivided(!lines.isEmpty());
    rows->addWidget(add);
    add->raise();
    order = lines;
}

void SettingsCredentialsPage::orderTabs()
{
    // Tab goes through the rows in the order they show, from whatever came
    // before the groups: rows made or moved into their cards later would
    // otherwise come last, or out of their groups' order.
    QList<QWidget*> stops;
    for (DesktopCredentialLine* line : std::as_const(m_loginOrder))
        stops.append(line);
    stops << m_addLogin << m_link;
    for (DesktopCredentialLine* line : std::as_const(m_contactOrder))
        stops.append(line);
    stops.append(m_addContact);
    // Walks back from the add row to the nearest widget outside the groups, which becomes the
    // anchor for the new order. The focus chain is a ring, so the guard ends the walk if nothing
    // outside is found.
    QWidget* previous = m_addLogin->previousInFocusChain();
    for (int guard = 0; previous && m_groups->isAncestorOf(previous) && guard < 10000; ++guard)
        previous = previous->previousInFocusChain();
    for (QWidget* stop : std::as_const(stops)) {
        if (previous && previous != stop)
            QWidget::setTabOrder(previous, stop);
        previous = stop;
    }
}

void SettingsCredentialsPage::edit(DesktopCredentialEdit edit)
{
    if (m_sheet || !m_model)
        return;
    // Copied before the move below empties the parameter; editing() reports it until the sheet
    // finishes.
    m_editing = edit;
    auto* sheet = new DesktopCredentialSheet(m_theme, m_owner, m_model, std::move(edit), this);
    m_sheet = sheet;
    connect(sheet, &QDialog::finished, this, [this, sheet] {
        // Cleared at once, because deleteLater() leaves the sheet alive for a while and edit()
        // refuses to open another as long as m_sheet is set.
        if (m_sheet == sheet)
            m_sheet = nullptr;
        sheet->deleteLater();
        m_editing.reset();
    });
    sheet->show();
}

} // namespace pelmar

#include "moc_SettingsCredentialsPage.cpp"
