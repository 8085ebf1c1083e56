#pragma once

#include "app/credentials/CredentialRows.h"
#include "app/credentials/DesktopCredentialSheet.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

class QLabel;

namespace pelmar {

class CredentialsStoreModel;
class OwnerAuthenticator;
class ServiceLink;
class SettingsGroup;
class SettingsLine;
class SettingsPill;
class SettingsState;
class Spinner;
class Theme;

// The settings page "Credentials Store": the logins and contact cards the
// service keeps for the agents, each opening the edit sheet, the two add
// rows, and the Link row that leads to the wallet page. Its model is made
// when the page first shows and lives as long as the page; every showing
// loads the list again, keeping the last good one on screen.
class SettingsCredentialsPage final : public QWidget {
    Q_OBJECT

public:
    enum class Phase { starting, loading, failed, ready };

    SettingsCredentialsPage(Theme& theme, const ServiceLink& service, SettingsState& settings,
                            std::shared_ptr<OwnerAuthenticator> owner, QWidget* parent = nullptr);
    ~SettingsCredentialsPage() override;

    Phase phase() const;
    CredentialsStoreModel* model() const { return m_model.get(); }
    // Gives the page its model before it first shows (benchmarks); the
    // store's otherwise.
    void useModel(std::shared_ptr<CredentialsStoreModel> model);
    // Where the tiles' site pictures come from (the site-icon cache unless
    // set); applies to rows made afterwards too.
    void setIconLookup(SiteIconLookup lookup);

    const std::optional<DesktopCredentialEdit>& editing() const { return m_editing; }
    DesktopCredentialSheet* sheet() const { return m_sheet; }
    void edit(DesktopCredentialEdit edit);

    QLabel* header() const { return m_header; }
    Spinner* spinner() const { return m_spinner; }
    SettingsGroup* failureGroup() const { return m_failure; }
    SettingsLine* failureLine() const { return m_failureLine; }
    SettingsPill* tryAgain() const { return m_tryAgain; }
    SettingsGroup* loginsGroup() const { return m_logins; }
    SettingsGroup* cardsGroup() const { return m_cards; }
    SettingsGroup* contactsGroup() const { return m_contacts; }
    QList<DesktopCredentialLine*> loginLines() const { return m_loginOrder; }
    QList<DesktopCredentialLine*> contactLines() const { return m_contactOrder; }
    DesktopStoreAddRow* addLoginRow() const { return m_addLogin; }
    DesktopStoreAddRow* addContactRow() const { return m_addContact; }
    DesktopStoreLine* linkRow() const { return m_link; }

    void retry();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void makeGroups();
    void follow();
    void syncRows();
    // Tab through the rows in the order they show.
    void orderTabs();
    void syncGroup(SettingsGroup* group, const QList<StoredCredential>& entries, QList<DesktopCredentialLine*>& order,
                   DesktopStoreAddRow* add);
    void restyle();

    Theme& m_theme;
    const ServiceLink& m_service;
    SettingsState& m_settings;
    // Handed to each edit sheet, which shows a stored password only after it.
    std::shared_ptr<OwnerAuthenticator> m_owner;
    std::shared_ptr<CredentialsStoreModel> m_model;
    SiteIconLookup m_iconLookup;
    std::optional<DesktopCredentialEdit> m_editing;
    QPointer<DesktopCredentialSheet> m_sheet;

    QLabel* m_header = nullptr;
    QWidget* m_state = nullptr;
    Spinner* m_spinner = nullptr;
    SettingsGroup* m_failure = nullptr;
    SettingsLine* m_failureLine = nullptr;
    SettingsPill* m_tryAgain = nullptr;
    QWidget* m_groups = nullptr;
    SettingsGroup* m_logins = nullptr;
    SettingsGroup* m_cards = nullptr;
    SettingsGroup* m_contacts = nullptr;
    DesktopStoreAddRow* m_addLogin = nullptr;
    DesktopStoreAddRow* m_addContact = nullptr;
    DesktopStoreLine* m_link = nullptr;
    QLabel* m_linkText = nullptr;
    QHash<QString, DesktopCredentialLine*> m_lines;
    QList<DesktopCredentialLine*> m_loginOrder;
    QList<DesktopCredentialLine*> m_contactOrder;
};

} // namespace pelmar
