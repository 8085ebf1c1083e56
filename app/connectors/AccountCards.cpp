#include "app/connectors/private/AccountCards.h"

#include "app/connectors/private/LineText.h"
#include "app/connectors/private/PageCards.h"
#include "app/connectors/private/PluginMarks.h"
#include "app/state/DesktopConnector.h"
#include "app/state/PluginsModel.h"
#include "app/ui/Controls.h"
#include "app/ui/Icons.h"
#include "app/ui/Theme.h"
#include "core/base/Detach.h"
#include "core/connectors/ConnectorCalls.h"
#include "core/connectors/ConnectorStore.h"
#include "core/plugins/PluginLists.h"
#include "core/store/AppCatalog.h"
#include "core/store/ServiceLink.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace pelmar {

namespace {

// A small square button with a symbol ("pencil").
class AccountCardsSymbolButton final : public HandButton {
public:
    AccountCardsSymbolButton(Theme& theme, QString symbol, QWidget* parent)
        : HandButton(parent), m_theme(theme), m_symbol(std::move(symbol))
    {
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        setFocusPolicy(Qt::NoFocus);
    }
    QSize sizeHint() const override { return {m_theme.look().px(24), m_theme.look().px(24)}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const Look& look = m_theme.look();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const qreal side = look.pt(13);
        Icons::paint(painter, QRectF((width() - side) / 2, (height() - side) / 2, side, side), m_symbol,
                     look.ink(0.6));
    }

private:
    Theme& m_theme;
    QString m_symbol;
};

// "Add Another Account": a plus and the words, the whole row clickable.
class AccountCardsAddButton final : public HandButton {
public:
    AccountCardsAddButton(Theme& theme, QWidget* parent) : HandButton(parent), m_theme(theme)
    {
        setText(QStringLiteral("Add Another Account"));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override { return {m_theme.look().px(200), m_theme.look().px(24)}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const Look& look = m_theme.look();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (!isEnabled())
            painter.setOpacity(0.45);
        const qreal symbol = look.pt(12);
        Icons::paint(painter, QRectF(0, (height() - symbol) / 2, symbol, symbol), u"plus", look.ink());
        painter.setPen(look.ink());
        painter.setFont(look.font(13));
        painter.drawText(QRectF(symbol + look.pt(6), 0, width(), height()), Qt::AlignLeft | Qt::AlignVCenter, text());
    }

private:
    Theme& m_theme;
};

QCoro::Task<> accountCardsLoad(std::shared_ptr<ConnectorStore> store, QString slug)
{
    co_await ConnectorCalls::loadAppAccounts(std::move(store), std::move(slug));
}

void accountCardsClear(QVBoxLayout* column)
{
    while (QLayoutItem* item = column->takeAt(0)) {
        delete item->widget();
        delete item;
    }
}

} // namespace

// --- AccountsCard --------------------------------------------------------------------------------

QList<AccountsCard::Row> AccountsCard::rows(const PluginsModel& model, const QString& serverId)
{
    QList<Row> rows;
    for (const PluginServer& server : Plugins::serverAccounts(model.servers(), serverId)) {
        Row row;
        row.label = Plugins::accountLabel(server.accountKey);
        row.status = Plugins::statusText(server.status);
        row.tone = Plugins::tone(server.status);
        if (server.status == u"error")
            row.detail = server.statusDetail;
        if (server.status == u"needsAuth") {
            const PluginsModel::SignInState state = model.flowState(server, server.accountKey);
            row.pill = Plugins::buttonTitle(state == PluginsModel::SignInState::waiting    ? Plugins::SignInState::waiting
                                            : state == PluginsModel::SignInState::timedOut ? Plugins::SignInState::timedOut
                                                                                           : Plugins::SignInState::none);
        }
        rows.append(row);
    }
    return rows;
}

AccountsCard::AccountsCard(Theme& theme, PluginsModel& model, QString serverId, QWidget* parent)
    : QWidget(parent), m_theme(theme), m_model(model), m_serverId(std::move(serverId))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    connect(&model, &PluginsModel::serversChanged, this, &AccountsCard::refresh);
    connect(&model, &PluginsModel::flowsChanged, this, &AccountsCard::refresh);
    connect(&model, &PluginsModel::busyChanged, this, [this] {
        for (PluginPill* pill : findChildren<PluginPill*>())
            pill->setDisabled(m_model.busy() > 0);
    });
    refresh();
}

void AccountsCard::refresh()
{
    QList<Row> next = rows(m_model, m_serverId);
    if (m_built && next == m_rows)
        return;
    m_built = true;
    m_rows = next;
    delete m_card;
    m_card = nullptr;
    setVisible(!m_rows.isEmpty());
    if (m_rows.isEmpty())
        return;
    auto* card = new PageCard(m_theme, QStringLiteral("Accounts"), this);
    const QList<PluginServer> servers = Plugins::serverAccounts(m_model.servers(), m_serverId);
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        const Row& row = m_rows[i];
        auto* line = new CardRow(m_theme, i > 0, card);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(m_theme.look().px(2));
        auto* label = new LineText(m_theme, 13, QFont::Normal, line);
        label->setText(row.label);
        auto* status = new LineText(m_theme, 12, QFont::Normal, line);
        status->setText(row.status);
        const Plugins::Tone tone = row.tone;
        status->setColour([tone](const Look& look) { return StatusWord::colour(tone, look); });
        texts->addWidget(label);
        texts->addWidget(status);
        if (row.detail) {
            auto* detail = new QLabel(*row.detail, line);
            detail->setTextFormat(Qt::PlainText);
            detail->setWordWrap(true);
            detail->setTextInteractionFlags(Qt::TextSelectableByMouse);
            detail->setFont(m_theme.look().font(12));
            setInk(detail, m_theme.look().ink(0.6));
            texts->addWidget(detail);
        }
        line->line()->addLayout(texts, 1);
        if (row.pill) {
            auto* pill = new PluginPill(m_theme, *row.pill, PluginPill::Kind::secondary, m_model.busy() > 0, line);
            const PluginServer server = servers.value(i);
            connect(pill, &QAbstractButton::clicked, this,
                    [this, server] { m_model.connectAccount(server, server.accountKey); });
            line->line()->addWidget(pill);
        }
        card->addRow(line);
    }
    m_card = card;
    layout()->addWidget(card);
}

// --- AppAccountsCard -----------------------------------------------------------------------------

QString AppAccountsCard::loadKey(const std::optional<QString>& slug, bool connected)
{
    return slug.value_or(QString()) + QChar(0x1F) + (connected ? QStringLiteral("true") : QStringLiteral("false"));
}

AppAccountsCard::Content AppAccountsCard::content(bool connected, const std::optional<QString>& slug,
                                                  const std::optional<AppAccounts>& accounts,
                                                  const std::optional<QString>& connecting, const QString& name)
{
    Content content;
    if (!connected || !slug || !accounts || accounts->accounts.isEmpty())
        return content;
    content.list = true;
    const bool several = accounts->accounts.size() >= 2;
    for (qsizetype i = 0; i < accounts->accounts.size(); ++i) {
        const AppAccount& account = accounts->accounts[i];
        content.accounts.append({account.id, account.title(i + 1),
                                 account.name && account.identity ? account.identity : std::nullopt, several});
    }
    if (accounts->canAddAnother()) {
        content.add = connecting == name ? AddRow::spinner : AddRow::button;
        content.addEnabled = !connecting.has_value();
    }
    return content;
}

AppAccountsCard::AppAccountsCard(Theme& theme, PluginsModel& model, AppStore& store, const ServiceLink& service,
                                 AppCatalog& apps, DesktopConnector& connector, QString serverId, QString name,
                                 std::optional<QString> pluginId, QWidget* parent)
    : QWidget(parent), m_theme(theme), m_model(model), m_store(store), m_apps(apps), m_connector(connector),
      m_serverId(std::move(serverId)), m_name(std::move(name)), m_pluginId(std::move(pluginId)),
      m_column(new QVBoxLayout(this))
{
    m_column->setContentsMargins(0, 0, 0, 0);
    connect(&model, &PluginsModel::serversChanged, this, &AppAccountsCard::refresh);
    service.onChanged(this, [this](StoreChanges changes) {
        if (changes.testFlag(StoreChange::Apps))
            refresh();
    });
    connect(&connector, &DesktopConnector::connectingChanged, this, &AppAccountsCard::refresh);
    refresh();
}

void AppAccountsCard::refresh()
{
    const QList<PluginServer> rows = Plugins::serverAccounts(m_model.servers(), m_serverId);
    bool connected = false;
    for (const PluginServer& row : rows)
        connected = connected || row.status == u"connected";
    const std::shared_ptr<ConnectorStore> connectors = m_apps.connectors();
    m_slug = rows.isEmpty() || !connectors ? std::nullopt
                                           : ConnectorCalls::appSlug(*connectors, rows.first().url, m_pluginId);
    const QString key = loadKey(m_slug, connected);
    if (key != m_loadKey) {
        m_loadKey = key;
        if (connected && m_slug)
            runDetached(accountCardsLoad(connectors, *m_slug));
    }
    m_accounts = m_slug ? m_apps.appAccounts(*m_slug) : std::nullopt;
    const Content next = content(connected, m_slug, m_accounts, m_connector.connecting(), m_name);
    if (m_built && next == m_content)
        return;
    const bool sameShape = m_built && next.list == m_content.list && !next.list;
    m_content = next;
    m_built = true;
    if (!sameShape)
        rebuild();
}

void AppAccountsCard::rebuild()
{
    accountCardsClear(m_column);
    m_body = nullptr;
    if (!m_content.list) {
        m_body = new AccountsCard(m_theme, m_model, m_serverId, this);
        m_column->addWidget(m_body);
        return;
    }
    auto* card = new PageCard(m_theme, QStringLiteral("Accounts"), this);
    for (qsizetype i = 0; i < m_content.accounts.size(); ++i) {
        const Account& account = m_content.accounts[i];
        auto* line = new CardRow(m_theme, i > 0, card);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(m_theme.look().px(2));
        auto* title = new LineText(m_theme, 13, QFont::Normal, line);
        title->setText(account.title);
        auto* second = new QHBoxLayout;
        second->setSpacing(m_theme.look().px(4));
        auto* word = new LineText(m_theme, 12, QFont::Normal, line);
        word->setText(QStringLiteral("Connected"));
        word->setElide(Qt::ElideNone);
        word->setColour([](const Look& look) { return look.success(); });
        second->addWidget(word);
        if (account.detail) {
            auto* detail = new LineText(m_theme, 12, QFont::Normal, line);
            detail->setText(QStringLiteral("· ") + *account.detail);
            detail->setColour([](const Look& look) { return look.ink(0.6); });
            second->addWidget(detail, 1);
        }
        second->addStretch(0);
        texts->addWidget(title);
        texts->addLayout(second);
        line->line()->addLayout(texts, 1);
        auto* pencil = new AccountCardsSymbolButton(m_theme, QStringLiteral("pencil"), line);
        pencil->setToolTip(QStringLiteral("Rename"));
        pencil->setAccessibleName(QStringLiteral("Rename ") + account.title);
        connect(pencil, &QAbstractButton::clicked, this, [this, i] { rename(i); });
        line->line()->addWidget(pencil);
        if (account.removable) {
            auto* remove = new PluginPill(m_theme, QStringLiteral("Remove"), PluginPill::Kind::secondary, false, line);
            const QString id = account.id;
            connect(remove, &QAbstractButton::clicked, this, [this, id] {
                if (!m_slug || !m_accounts)
                    return;
                for (const AppAccount& known : m_accounts->accounts) {
                    if (known.id == id)
                        runDetached(ConnectorCalls::removeAppAccount(m_apps.connectors(), *m_slug, known));
                }
            });
            line->line()->addWidget(remove);
        }
        card->addRow(line);
    }
    if (m_content.add != AddRow::none) {
        auto* line = new CardRow(m_theme, true, card);
        if (m_content.add == AddRow::spinner) {
            line->line()->addWidget(new AddingSpinner(m_theme, m_name, line));
            line->line()->addStretch(1);
        } else {
            auto* add = new AccountCardsAddButton(m_theme, line);
            add->setEnabled(m_content.addEnabled);
            connect(add, &QAbstractButton::clicked, this, [this] {
                if (m_slug)
                    m_connector.connect(*m_slug, m_name, m_store);
            });
            line->line()->addWidget(add, 1);
        }
        card->addRow(line);
    }
    m_body = card;
    m_column->addWidget(card);
}

void AppAccountsCard::rename(qsizetype index)
{
    if (!m_accounts || index < 0 || index >= m_accounts->accounts.size())
        return;
    const AppAccount account = m_accounts->accounts[index];
    m_newName = account.name.value_or(QString());
    delete m_dialog;
    auto* dialog = new QDialog(window());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setWindowTitle(QStringLiteral("Rename account"));
    auto* column = new QVBoxLayout(dialog);
    auto* heading = new QLabel(QStringLiteral("Rename account"), dialog);
    heading->setTextFormat(Qt::PlainText);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    auto* field = new QLineEdit(m_newName, dialog);
    field->setObjectName(QStringLiteral("renameField"));
    field->setPlaceholderText(account.identity.value_or(QStringLiteral("Account name")));
    auto* buttons = new QDialogButtonBox(dialog);
    QPushButton* renameButton = buttons->addButton(QStringLiteral("Rename"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    renameButton->setDefault(true);
    column->addWidget(heading);
    column->addWidget(field);
    column->addWidget(buttons);
    connect(field, &QLineEdit::textChanged, this, [this](const QString& text) { m_newName = text; });
    connect(buttons, &QDialogButtonBox::accepted, dialog, [this, dialog, account] {
        if (m_slug)
            runDetached(ConnectorCalls::renameAppAccount(m_apps.connectors(), *m_slug, account, m_newName));
        dialog->close();
    });
    connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::close);
    m_dialog = dialog;
    dialog->open();
}

} // namespace pelmar

#include "private/moc_AccountCards.cpp"
