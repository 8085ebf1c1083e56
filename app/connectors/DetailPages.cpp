#include "app/connectors/private/DetailPages.h"

#include "app/connectors/private/AccountCards.h"
#include "app/connectors/private/LineText.h"
#include "app/connectors/private/PageCards.h"
#include "app/connectors/private/PageHead.h"
#include "app/connectors/private/PluginIcon.h"
#include "app/connectors/private/PluginMarks.h"
#include "app/connectors/private/PluginRows.h"
#include "app/connectors/private/PluginsList.h"
#include "app/connectors/private/SetupPage.h"
#include "app/connectors/private/SkillPage.h"
#include "app/state/PluginsState.h"
#include "app/state/ViewHooks.h"
#include "app/state/WindowState.h"
#include "app/ui/Theme.h"
#include "core/base/Detach.h"
#include "core/plugins/PluginLists.h"
#include "core/store/ServiceLink.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QTimer>
#include <QVBoxLayout>

namespace pelmar {

namespace {

void detailPagesClear(QLayout* layout)
{
    while (QLayoutItem* item = layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
}

// A small spinner centred with room above it.
class DetailPagesWaiting final : public QWidget {
public:
    DetailPagesWaiting(Theme& theme, QWidget* parent) : QWidget(parent)
    {
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, theme.look().px(40), 0, 0);
        column->addWidget(new AddingSpinner(theme, QStringLiteral("Loading"), this), 0, Qt::AlignHCenter);
        column->addStretch(1);
    }
};

// A page in a scroll view, at most 720 pt wide, centred.
class DetailPagesScroller final : public QScrollArea {
public:
    DetailPagesScroller(Theme& theme, QWidget* page, QWidget* parent) : QScrollArea(parent)
    {
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setWidgetResizable(true);
        // No stop of its own: Tab goes from control to control, each
        // scrolled into sight as it takes the keyboard, and a page opened
        // by keys lands on its first control rather than on a silent frame.
        setFocusPolicy(Qt::NoFocus);
        setAttribute(Qt::WA_TranslucentBackground);
        viewport()->setAutoFillBackground(false);
        auto* holder = new QWidget;
        holder->setAutoFillBackground(false);
        auto* line = new QHBoxLayout(holder);
        auto* column = new QVBoxLayout;
        column->addWidget(page);
        column->addStretch(1);
        page->setMaximumWidth(theme.look().px(720));
        line->addStretch(0);
        line->addLayout(column, 1);
        line->addStretch(0);
        line->setAlignment(column, Qt::AlignHCenter);
        const Look& look = theme.look();
        line->setContentsMargins(look.px(24), look.px(16), look.px(24), look.px(32));
        setWidget(holder);
        // The scroll area fills what it holds with the window colour; the
        // panel's own fill shows through instead.
        holder->setAutoFillBackground(false);
    }
};

QCoro::Task<> detailPagesLoadTools(QPointer<PluginsModel> model, QString serverId)
{
    if (model)
        co_await model->listServerTools(std::move(serverId));
}

QCoro::Task<> detailPagesRemove(QPointer<PluginsModel> model, std::optional<QString> pluginId,
                                std::optional<QString> serverId, std::optional<QString> agent)
{
    if (!model)
        co_return;
    if (pluginId)
        co_await model->uninstallPlugin(*pluginId, agent);
    else if (serverId)
        co_await model->removeServer(*serverId, agent);
}

} // namespace

// --- PluginPage ----------------------------------------------------------------------------------

std::optional<PluginInstallMode> PluginPage::mode(const Plugins::Installed& installed,
                                                  const std::optional<PluginItem>& item)
{
    if (installed.plugin)
        return installed.plugin->installMode;
    if (installed.server)
        return installed.server->installMode();
    if (item)
        return item->installMode();
    return std::nullopt;
}

PluginPage::PluginPage(const PluginsParts& parts, PluginEntry entry, QWidget* parent)
    : QWidget(parent), m_parts(parts), m_model(parts.plugins.model()), m_entry(std::move(entry)),
      m_page(ConnectorPage::lookup(m_entry.id))
{
    Theme& theme = parts.theme;
    const Look& look = theme.look();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(look.px(24));
    auto* upper = new QVBoxLayout;
    upper->setSpacing(look.px(20));

    auto* head = new QHBoxLayout;
    head->setSpacing(look.px(16));
    auto* icon = new PluginIcon(theme, &m_model, 64, this);
    icon->set(m_entry.displayName, m_entry.iconUrl, m_entry.id);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(look.px(4));
    auto* title = new LineText(theme, 20, QFont::Medium, this);
    title->setText(m_entry.displayName);
    texts->addStretch(1);
    texts->addWidget(title);
    if (m_page) {
        auto* byline = new LineText(theme, 13, QFont::Normal, this);
        byline->setWraps(true);
        byline->setColour([](const Look& shown) { return shown.ink(0.6); });
        byline->setText(m_entry.description.isEmpty() ? m_page->byline()
                                                      : m_page->byline() + QStringLiteral(" · ") + m_entry.description);
        texts->addWidget(byline);
    } else {
        texts->addWidget(new MetaLine(
            theme, m_entry.marketplace ? std::optional<QString>(m_entry.marketplace->displayName) : std::nullopt,
            m_entry.homepage, m_parts.hooks.connectorLinks, this));
    }
    texts->addStretch(1);
    m_action = new PageActionView(theme, m_model, this);
    connect(m_action, &PageActionView::add, this,
            [this] { m_model.connectEntry(m_entry, m_parts.window.selected()); });
    head->addWidget(icon, 0, Qt::AlignVCenter);
    head->addLayout(texts, 1);
    head->addWidget(m_action, 0, Qt::AlignVCenter);
    upper->addLayout(head);
    if (m_page) {
        upper->addWidget(new ExamplesCard(theme, m_page->examples, this));
        upper->addWidget(new Description(theme, m_page->about, this));
    } else if (!m_entry.description.isEmpty()) {
        upper->addWidget(new Description(theme, m_entry.description, this));
    }
    column->addLayout(upper);

    m_lower = new QVBoxLayout;
    m_lower->setSpacing(look.px(16));
    const QList<PluginEntry::Connector> connectors = m_entry.connectorList();
    if (!connectors.isEmpty()) {
        QList<std::pair<QString, QString>> rows;
        for (const PluginEntry::Connector& connector : connectors)
            rows.append({connector.name, connector.description.isEmpty() ? QStringLiteral("Connector")
                                                                         : connector.description});
        m_lower->addWidget(new FoldCard(theme, QStringLiteral("Connectors"),
                                        Plugins::countText(connectors.size(), QStringLiteral("connector")), rows, this));
    }
    if (m_entry.skills && !m_entry.skills->isEmpty()) {
        QList<std::pair<QString, QString>> rows;
        for (const PluginEntry::Skill& skill : *m_entry.skills)
            rows.append({skill.name, skill.description.isEmpty() ? QStringLiteral("Skill") : skill.description});
        m_lower->addWidget(new FoldCard(theme, QStringLiteral("Skills"),
                                        Plugins::countText(m_entry.skills->size(), QStringLiteral("skill")), rows, this));
    }
    m_lower->addWidget(new InformationCard(theme, m_entry, m_page, m_parts.hooks.connectorLinks, this));
    m_removeIndex = m_lower->count();
    column->addLayout(m_lower);
    column->addStretch(1);

    for (auto signal : {&PluginsModel::serversChanged, &PluginsModel::pluginsChanged, &PluginsModel::catalogChanged,
                        &PluginsModel::addingChanged})
        connect(&m_model, signal, this, &PluginPage::refresh);
    parts.service.onChanged(this, [this](StoreChanges changes) {
        if (changes.testFlag(StoreChange::Apps))
            refresh();
    });
    m_pageAction.value = Plugins::PageAction::Uninstall{};
    refresh();
}

void PluginPage::refresh()
{
    Theme& theme = m_parts.theme;
    const QList<PluginServer> unique = Plugins::uniqueServers(m_model.servers());
    m_installed = Plugins::installed(m_entry, unique, Plugins::teamServersByName(unique), m_model.pluginsById());
    std::optional<PluginItem> item;
    for (const PluginItem& candidate : m_model.items()) {
        if (candidate.plugin() && candidate.plugin()->entry.id == m_entry.id) {
            item = candidate;
            break;
        }
    }
    const std::optional<PluginInstallMode> installMode = mode(m_installed, item);
    const Plugins::PageAction action = Plugins::pageAction(m_installed.isInstalled, installMode);
    const bool soon = PluginRows::isComingSoon(m_entry, m_installed.isInstalled, m_model.store());
    m_action->set(action, m_model.adding() == m_entry.id, m_entry.displayName, soon, true);

    // Accounts and tools of the installed server.
    const std::optional<QString> serverId =
        m_installed.server ? std::optional<QString>(m_installed.server->id) : std::nullopt;
    if (serverId != m_serverId || (serverId && !m_serverCards)) {
        delete m_serverCards;
        m_serverCards = nullptr;
        m_serverId = serverId;
        if (serverId) {
            m_serverCards = new QWidget(this);
            auto* cards = new QVBoxLayout(m_serverCards);
            cards->setContentsMargins(0, 0, 0, 0);
            cards->setSpacing(theme.look().px(16));
            cards->addWidget(new AppAccountsCard(theme, m_model, m_parts.store, m_parts.service, m_parts.apps,
                                                 m_parts.connector, *serverId, m_entry.displayName, m_entry.id,
                                                 m_serverCards));
            cards->addWidget(new ToolsCard(theme, m_model, *serverId, m_serverCards));
            m_lower->insertWidget(0, m_serverCards);
            if (isVisible())
                runDetached(detailPagesLoadTools(&m_model, *serverId));
        }
    }

    // The setup card.
    const bool setup = m_installed.isInstalled && item && m_entry.hasSetupFields();
    if (setup != (m_setupCard != nullptr)) {
        delete m_setupCard;
        m_setupCard = nullptr;
        if (setup) {
            auto* card = new PageCard(theme, QStringLiteral("Setup"), this);
            auto* row = new CardRow(theme, false, card);
            auto* words = new LineText(theme, 13, QFont::Normal, row);
            words->setText(QStringLiteral("Setup Values"));
            auto* edit = new PluginPill(theme, QStringLiteral("Edit Values"), PluginPill::Kind::secondary,
                                        m_model.busy() > 0, row);
            connect(edit, &QAbstractButton::clicked, this, [this] { m_model.editSetup(m_entry); });
            connect(&m_model, &PluginsModel::busyChanged, edit, [this, edit] { edit->setDisabled(m_model.busy() > 0); });
            row->line()->addWidget(words, 1);
            row->line()->addWidget(edit);
            card->addRow(row);
            m_setupCard = card;
            m_lower->insertWidget(m_serverCards ? 1 : 0, card);
        }
    }

    // The remove row, last.
    if (!m_remove || action != m_pageAction) {
        delete m_remove;
        m_remove = new RemoveGroup(theme, m_model, action, this);
        connect(m_remove, &RemoveGroup::remove, this, &PluginPage::remove);
        m_lower->addWidget(m_remove);
    }
    m_pageAction = action;
}

void PluginPage::remove()
{
    const std::optional<QString> agent = m_parts.window.selected();
    if (m_installed.plugin)
        runDetached(detailPagesRemove(&m_model, m_entry.id, std::nullopt, agent));
    else if (m_installed.server)
        runDetached(detailPagesRemove(&m_model, std::nullopt, m_installed.server->id, agent));
}

void PluginPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_serverId)
        runDetached(detailPagesLoadTools(&m_model, *m_serverId));
}

// --- ServerPage ----------------------------------------------------------------------------------

QList<ServerPage::Detail> ServerPage::details(const PluginServer& server,
                                              const std::optional<QList<PluginTool>>& tools)
{
    QList<Detail> rows;
    rows.append({QStringLiteral("Source"), Plugins::sourceLabel(server.isTeamServer)});
    rows.append({QStringLiteral("Transport"), Plugins::transportLabel(server.transport)});
    if (server.url)
        rows.append({QStringLiteral("URL"), Plugins::orDash(server.url)});
    else
        rows.append({QStringLiteral("Command"), Plugins::orDash(server.command)});
    rows.append({QStringLiteral("Tools"), Plugins::toolCountLabel(tools, server.toolCount)});
    return rows;
}

ServerPage::ServerPage(Theme& theme, PluginsState& plugins, WindowState& window, PluginServer server, QWidget* parent)
    : QWidget(parent), m_theme(theme), m_plugins(plugins), m_window(window), m_server(std::move(server))
{
    PluginsModel& model = plugins.model();
    const Look& look = theme.look();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(look.px(24));

    m_icon = new PluginIcon(theme, &model, 48, this);
    m_meta = new LineText(theme, 12, QFont::Normal, this);
    m_meta->setColour([](const Look& shown) { return shown.ink(0.6); });
    m_action = new PageActionView(theme, model, this);
    m_head = new PageHead(theme, m_server.name, m_icon, m_meta, m_action, this);
    column->addWidget(m_head);

    m_lower = new QVBoxLayout;
    m_lower->setSpacing(look.px(16));
    m_lower->addWidget(new AccountsCard(theme, model, m_server.id, this));
    m_lower->addWidget(new ToolsCard(theme, model, m_server.id, this));
    auto* card = new PageCard(theme, QStringLiteral("Details"), this);
    const QList<Detail> rows = details(m_server, std::nullopt);
    for (qsizetype i = 0; i < rows.size(); ++i) {
        auto* row = new CardRow(theme, i > 0, card);
        auto* pair = new DetailPair(theme, rows[i].term, rows[i].value, row);
        row->line()->addWidget(pair, 1);
        card->addRow(row);
        m_details.append(pair);
    }
    m_toolsValue = m_details.last()->value();
    connect(&model, &PluginsModel::toolsChanged, this, &ServerPage::showDetails);
    m_lower->addWidget(card);
    column->addLayout(m_lower);
    column->addStretch(1);
    showServer();
}

void ServerPage::setServer(const PluginServer& server)
{
    if (server == m_server)
        return;
    m_server = server;
    showServer();
}

void ServerPage::showServer()
{
    Theme& theme = m_theme;
    PluginsModel& model = m_plugins.model();
    const bool team = m_server.isTeamServer || m_server.isRequired || m_server.managedByTeamPluginPolicy;
    const Plugins::PageAction action =
        Plugins::pageAction(true, team ? PluginInstallMode::teamRequired : PluginInstallMode::user);
    m_head->title()->setText(m_server.name);
    m_icon->set(m_server.name, std::nullopt, std::nullopt);
    const std::optional<QString> host = Plugins::urlHost(m_server.url);
    m_meta->setText(host.value_or(QString()));
    m_meta->setVisible(host.has_value());
    m_action->set(action, false, m_server.name, false, false);
    if (!m_remove || !(action == m_pageAction)) {
        m_pageAction = action;
        auto* remove = new RemoveGroup(theme, model, m_pageAction, this);
        connect(remove, &RemoveGroup::remove, this, [this] {
            runDetached(detailPagesRemove(&m_plugins.model(), std::nullopt, m_server.id,
                                          m_window.selected()));
        });
        if (m_remove) {
            delete m_lower->replaceWidget(m_remove, remove);
            m_remove->hide();
            m_remove->deleteLater();
        } else {
            m_lower->addWidget(remove);
        }
        m_remove = remove;
    }
    showDetails();
}

void ServerPage::showDetails()
{
    const PluginsModel& model = m_plugins.model();
    const QList<Detail> rows =
        details(m_server, model.tools().contains(m_server.id) ? std::optional(model.tools().value(m_server.id))
                                                              : std::nullopt);
    for (qsizetype i = 0; i < rows.size() && i < m_details.size(); ++i) {
        m_details[i]->term()->setText(rows[i].term);
        m_details[i]->value()->setText(rows[i].value);
    }
    m_toolsValue->setToolTip(m_toolsValue->text());
}

void ServerPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    runDetached(detailPagesLoadTools(&m_plugins.model(), m_server.id));
}

// --- PluginPages ---------------------------------------------------------------------------------

PluginPages::Resolution PluginPages::resolve(const PluginsModel::Page& page, const PluginsModel& model)
{
    using Kind = PluginsModel::Page::Kind;
    Resolution found;
    auto entryOf = [&model](const QString& id) -> std::optional<PluginEntry> {
        for (const PluginEntry& entry : model.catalog()) {
            if (entry.id == id)
                return entry;
        }
        return std::nullopt;
    };
    switch (page.kind) {
    case Kind::category:
        found.kind = Resolution::Kind::category;
        return found;
    case Kind::plugin:
        if ((found.entry = entryOf(page.id)))
            found.kind = Resolution::Kind::plugin;
        return found;
    case Kind::installed:
        for (const PluginServer& row : Plugins::uniqueServers(model.servers())) {
            if (row.id != page.id)
                continue;
            if ((found.entry = Plugins::catalogEntry(row, model.catalog()))) {
                found.kind = Resolution::Kind::plugin;
            } else {
                found.server = row;
                found.kind = Resolution::Kind::server;
            }
            return found;
        }
        return found;
    case Kind::setup:
        found.entry = entryOf(page.id);
        if (found.entry && model.setup() && model.setup()->entryId == page.id) {
            found.kind = Resolution::Kind::setup;
            found.editing = model.setup()->editing;
        } else {
            found.entry.reset();
        }
        return found;
    case Kind::skill:
        for (const AgentSkill& skill : model.skills()) {
            if (skill.id != page.id)
                continue;
            if (skill.source == u"workflow" || skill.source == u"managed" ||
                (skill.source == u"plugin" && skill.publishedByCurrentUser)) {
                found.skill = skill;
                found.kind = Resolution::Kind::skill;
            }
            return found;
        }
        return found;
    }
    return found;
}

namespace {

// The controls under `widget` that take Tab, in the order its layouts place
// them; widgets outside any layout follow their parent's laid-out ones.
void collectControls(QWidget* widget, QList<QWidget*>& controls, QSet<QWidget*>& seen);

void collectLaidOut(QLayout* layout, QList<QWidget*>& controls, QSet<QWidget*>& seen)
{
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (QWidget* widget = item->widget())
            collectControls(widget, controls, seen);
        else if (QLayout* inner = item->layout())
            collectLaidOut(inner, controls, seen);
    }
}

void collectControls(QWidget* widget, QList<QWidget*>& controls, QSet<QWidget*>& seen)
{
    if (seen.contains(widget) || widget->isWindow())
        return;
    seen.insert(widget);
    if (widget->focusPolicy() & Qt::TabFocus)
        controls.append(widget);
    if (QLayout* layout = widget->layout())
        collectLaidOut(layout, controls, seen);
    for (QObject* child : widget->children()) {
        if (child->isWidgetType())
            collectControls(static_cast<QWidget*>(child), controls, seen);
    }
}

} // namespace

QWidget* PluginPages::orderControls()
{
    QList<QWidget*> controls;
    QSet<QWidget*> seen{this};
    if (QLayout* layout = this->layout())
        collectLaidOut(layout, controls, seen);
    for (qsizetype i = 1; i < controls.size(); ++i)
        QWidget::setTabOrder(controls[i - 1], controls[i]);
    for (QWidget* control : controls) {
        if (control->isVisible() && control->isEnabled())
            return control;
    }
    return nullptr;
}

QList<PluginsModel::Page> PluginPages::dropPage(const QList<PluginsModel::Page>& path, const PluginsModel::Page& page)
{
    const qsizetype at = path.lastIndexOf(page);
    if (at < 0)
        return path;
    return path.first(at);
}

PluginPages::PluginPages(const PluginsParts& parts, PluginsModel::Page page, QWidget* parent)
    : QWidget(parent), m_parts(parts), m_page(std::move(page)), m_column(new QVBoxLayout(this))
{
    m_column->setContentsMargins(0, 0, 0, 0);
    PluginsModel& model = parts.plugins.model();
    for (auto signal : {&PluginsModel::catalogChanged, &PluginsModel::serversChanged, &PluginsModel::setupChanged,
                        &PluginsModel::skillsChanged, &PluginsModel::catalogLoadedChanged})
        connect(&model, signal, this, &PluginPages::refresh);
    refresh();
}

void PluginPages::refresh()
{
    PluginsModel& model = m_parts.plugins.model();
    const Resolution next = resolve(m_page, model);
    if (m_built && next.kind == Resolution::Kind::skill && m_shown.kind == Resolution::Kind::skill) {
        // The page keeps what the user types; it takes the new skill itself.
        m_shown = next;
        if (auto* page = m_content ? m_content->findChild<SkillPage*>() : nullptr)
            page->setSkill(*next.skill);
        return;
    }
    if (m_built && next.kind == Resolution::Kind::server && m_shown.kind == Resolution::Kind::server) {
        // A row that changes (its status after a re-read) keeps the page,
        // its scroll and its folds.
        m_shown = next;
        if (auto* page = m_content ? m_content->findChild<ServerPage*>() : nullptr)
            page->setServer(*next.server);
        return;
    }
    if (m_built && next == m_shown && next.kind != Resolution::Kind::missing)
        return;
    const bool wasMissing = m_built && m_shown.kind == Resolution::Kind::missing;
    m_shown = next;
    m_built = true;
    if (next.kind == Resolution::Kind::missing) {
        if (!model.catalogLoaded()) {
            if (!wasMissing || !m_content) {
                detailPagesClear(m_column);
                m_content = new DetailPagesWaiting(m_parts.theme, this);
                m_column->addWidget(m_content);
            }
            return;
        }
        // Gone for good: drop this page once the change that lost it is over.
        if (m_dropping)
            return;
        m_dropping = true;
        const PluginsModel::Page page = m_page;
        QTimer::singleShot(0, &model, [&model, page] { model.setPath(dropPage(model.path(), page)); });
        return;
    }
    detailPagesClear(m_column);
    Theme& theme = m_parts.theme;
    switch (next.kind) {
    case Resolution::Kind::category: {
        auto* list = new PluginsList(m_parts.theme, m_parts.store, m_parts.service, m_parts.plugins, m_parts.window,
                                     PluginsList::Source::category, m_page.id, this);
        list->rebuild();
        m_content = list;
        break;
    }
    case Resolution::Kind::plugin:
        m_content = new DetailPagesScroller(theme, new PluginPage(m_parts, *next.entry), this);
        break;
    case Resolution::Kind::server:
        m_content = new DetailPagesScroller(
            theme, new ServerPage(m_parts.theme, m_parts.plugins, m_parts.window, *next.server), this);
        break;
    case Resolution::Kind::setup:
        m_content = new DetailPagesScroller(
            theme, new SetupPage(m_parts.theme, m_parts.plugins, m_parts.window, *next.entry, next.editing),
            this);
        break;
    case Resolution::Kind::skill:
        m_content = new DetailPagesScroller(
            theme, new SkillPage(m_parts.theme, m_parts.plugins, m_parts.window, *next.skill), this);
        break;
    case Resolution::Kind::missing:
        break;
    }
    m_column->addWidget(m_content);
}

} // namespace pelmar

#include "private/moc_DetailPages.cpp"
