#include "app/connectors/private/PluginRows.h"

#include "app/connectors/private/LineText.h"
#include "app/connectors/private/PluginIcon.h"
#include "app/connectors/private/PluginMarks.h"
#include "app/ui/Theme.h"
#include "core/base/Detach.h"
#include "core/plugins/AppsComingSoon.h"
#include "core/plugins/PluginLists.h"
#include "core/store/AppStore.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>

namespace pelmar {

bool RowContent::sameAs(const RowContent& other) const
{
    return key == other.key && title == other.title && line == other.line && team == other.team &&
           dimmed == other.dimmed && icon == other.icon && iconName == other.iconName && iconUrl == other.iconUrl &&
           iconId == other.iconId && open == other.open && trailing == other.trailing;
}

CatalogFacts CatalogFacts::of(const PluginsModel& model)
{
    CatalogFacts facts;
    facts.servers = Plugins::uniqueServers(model.servers());
    facts.teamByName = Plugins::teamServersByName(facts.servers);
    facts.pluginsById = model.pluginsById();
    return facts;
}

bool CatalogFacts::isInstalled(const PluginEntry& entry) const
{
    return Plugins::installed(entry, servers, teamByName, pluginsById).isInstalled;
}

namespace PluginRows {

RowTrailing serverMark(const PluginServer& server, const QString& name, const PluginsModel& model)
{
    return serverMark(server, name, model.flowState(server, server.accountKey), model.busy() > 0);
}

RowTrailing serverMark(const PluginServer& server, const QString& name, PluginsModel::SignInState signIn, bool busy)
{
    RowTrailing mark;
    if (server.status == u"connected") {
        mark.kind = RowTrailing::Kind::added;
        mark.text = QStringLiteral("Connected");
        mark.label = mark.text;
        return mark;
    }
    if (server.status == u"needsAuth") {
        mark.disabled = busy;
        mark.label = QStringLiteral("Connect ") + name;
        if (signIn == PluginsModel::SignInState::none) {
            mark.kind = RowTrailing::Kind::plus;
        } else {
            mark.kind = RowTrailing::Kind::pill;
            mark.text = Plugins::buttonTitle(signIn == PluginsModel::SignInState::waiting ? Plugins::SignInState::waiting
                                                                                          : Plugins::SignInState::timedOut);
        }
        return mark;
    }
    mark.kind = RowTrailing::Kind::status;
    mark.text = Plugins::statusText(server.status);
    mark.tone = Plugins::tone(server.status);
    mark.tooltip = StatusWord::tooltip(server.status, server.statusDetail);
    mark.label = mark.text;
    return mark;
}

bool isComingSoon(const PluginEntry& entry, bool installed, const AppStore* store)
{
    if (installed)
        return false;
    return store ? store->isAppComingSoon(entry.id) : AppsComingSoon::contains(AppsComingSoon::ids(), entry.id);
}

RowTrailing catalogAccessory(const PluginEntry& entry, bool installed, bool comingSoon, const PluginsModel& model)
{
    RowTrailing mark;
    if (model.adding() == entry.id) {
        mark.kind = RowTrailing::Kind::spinner;
        mark.label = QStringLiteral("Connecting ") + entry.displayName;
        return mark;
    }
    if (installed) {
        const std::optional<PluginServer> server =
            entry.connectorList().isEmpty() ? std::nullopt : model.installedServer(entry);
        if (!server) {
            mark.kind = RowTrailing::Kind::added;
            mark.text = QStringLiteral("Added");
            mark.label = mark.text;
            return mark;
        }
        return serverMark(*server, entry.displayName, model);
    }
    if (comingSoon) {
        mark.kind = RowTrailing::Kind::soon;
        mark.text = AppsComingSoon::label();
        mark.label = entry.displayName + QStringLiteral(" is coming soon");
        return mark;
    }
    mark.kind = RowTrailing::Kind::plus;
    mark.disabled = model.busy() > 0;
    mark.label = QStringLiteral("Connect ") + entry.displayName;
    return mark;
}

namespace {

std::function<void()> pluginRowsConnectAccount(PluginsModel& model, const PluginServer& server)
{
    QPointer<PluginsModel> guard(&model);
    return [guard, server] {
        if (guard)
            guard->connectAccount(server, server.accountKey);
    };
}

} // namespace

RowContent catalogRow(const PluginEntry& entry, const CatalogFacts& facts, PluginsModel& model,
                      const std::optional<QString>& agent)
{
    const bool installed = facts.isInstalled(entry);
    const bool soon = isComingSoon(entry, installed, model.store());
    RowContent row;
    row.key = QStringLiteral("entry:") + entry.id;
    row.title = entry.displayName;
    row.line = entry.description;
    row.team = Plugins::marketplaceLabel(entry);
    row.dimmed = soon;
    row.iconName = entry.displayName;
    row.iconUrl = entry.iconUrl;
    row.iconId = entry.id;
    row.open = {PluginsModel::Page::Kind::plugin, entry.id};
    row.trailing = catalogAccessory(entry, installed, soon, model);
    QPointer<PluginsModel> guard(&model);
    if (row.trailing.kind == RowTrailing::Kind::plus && !installed) {
        row.act = [guard, entry, agent] {
            if (guard)
                guard->connectEntry(entry, agent);
        };
    } else if (row.trailing.kind == RowTrailing::Kind::plus || row.trailing.kind == RowTrailing::Kind::pill) {
        if (std::optional<PluginServer> server = model.installedServer(entry))
            row.act = pluginRowsConnectAccount(model, *server);
    }
    return row;
}

RowContent installedRow(const PluginItem& item, PluginsModel& model)
{
    RowContent row;
    row.team = Plugins::teamBadge(item.installMode());
    if (const PluginItem::Plugin* plugin = item.plugin()) {
        const PluginEntry& entry = plugin->entry;
        row.key = QStringLiteral("plugin:") + entry.id;
        row.title = entry.displayName;
        row.line = entry.contributionLine();
        row.iconName = entry.displayName;
        row.iconUrl = entry.iconUrl;
        row.iconId = entry.id;
        row.open = {PluginsModel::Page::Kind::plugin, entry.id};
        if (!plugin->connectors.isEmpty()) {
            const PluginServer& server = plugin->connectors.first();
            row.trailing = serverMark(server, entry.displayName, model);
            row.act = pluginRowsConnectAccount(model, server);
        }
        return row;
    }
    const PluginServer& server = item.connector()->server;
    const std::optional<PluginEntry> entry = Plugins::catalogEntry(server, model.catalog());
    row.key = QStringLiteral("server:") + server.id;
    row.title = server.name;
    row.line = Plugins::serverContribution(server, model.catalog());
    row.iconName = server.name;
    row.iconUrl = entry ? entry->iconUrl : std::nullopt;
    row.iconId = entry ? std::optional<QString>(entry->id) : std::nullopt;
    row.open = {PluginsModel::Page::Kind::installed, server.id};
    row.trailing = serverMark(server, server.name, model);
    row.act = pluginRowsConnectAccount(model, server);
    return row;
}

RowContent skillRow(const AgentSkill& skill, PluginsModel& model, const std::optional<QString>& agent)
{
    RowContent row;
    row.key = QStringLiteral("skill:") + skill.id;
    row.title = skill.name;
    row.line = skill.originText();
    row.icon = RowContent::Icon::skill;
    row.open = {PluginsModel::Page::Kind::skill, skill.id};
    if (skill.source == u"workflow") {
        row.trailing.kind = RowTrailing::Kind::toggle;
        row.trailing.on = skill.isEnabledForAgent;
        row.trailing.label = QStringLiteral("Enable ") + skill.name;
        QPointer<PluginsModel> guard(&model);
        row.act = [guard, skill, agent] {
            if (guard)
                runDetached(guard->setSkillEnabled(skill, agent));
        };
    }
    return row;
}

} // namespace PluginRows

// --- The row widget ------------------------------------------------------------------------------

PluginRow::PluginRow(Theme& theme, PluginsModel& model, QWidget* parent)
    : QAbstractButton(parent), m_theme(theme), m_model(model)
{
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    auto* line = new QHBoxLayout(this);
    m_icon = new PluginIcon(theme, &model, 36, this);
    m_skill = new SkillTile(theme, 36, this);
    m_skill->hide();
    auto* texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    auto* first = new QHBoxLayout;
    first->setContentsMargins(0, 0, 0, 0);
    m_title = new LineText(theme, 13, QFont::Normal, this);
    m_badge = new TeamBadge(theme, this);
    m_badge->hide();
    first->addWidget(m_title, 0);
    first->addWidget(m_badge, 0);
    first->addStretch(1);
    m_line = new LineText(theme, 12, QFont::Normal, this);
    m_line->setColour([](const Look& look) { return look.ink(0.6); });
    texts->addStretch(1);
    texts->addLayout(first);
    texts->addWidget(m_line);
    texts->addStretch(1);
    m_trailing = new QWidget(this);
    m_trailingLine = new QHBoxLayout(m_trailing);
    m_trailingLine->setContentsMargins(0, 0, 0, 0);
    m_trailing->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    line->addWidget(m_icon, 0, Qt::AlignVCenter);
    line->addWidget(m_skill, 0, Qt::AlignVCenter);
    line->addLayout(texts, 1);
    line->addWidget(m_trailing, 0, Qt::AlignVCenter);
    connect(this, &QAbstractButton::clicked, this, [this] { Q_EMIT opened(m_content.open); });
    followLook(theme, this, [line, texts, first](const Look& look) {
        line->setContentsMargins(look.px(12), look.px(10), look.px(12), look.px(10));
        line->setSpacing(look.px(12));
        texts->setSpacing(look.px(2));
        first->setSpacing(look.px(6));
    });
}

QSize PluginRow::sizeHint() const
{
    const Look& look = m_theme.look();
    return {look.px(300), look.px(56)};
}

void PluginRow::set(const RowContent& content)
{
    const bool sameTrailing = content.trailing == m_content.trailing && !m_content.key.isNull();
    m_content = content;
    setAccessibleName(QStringLiteral("Open ") + content.title);
    const double opacity = content.dimmed ? 0.6 : 1.0;
    if (content.icon == RowContent::Icon::skill) {
        m_icon->hide();
        m_skill->show();
        m_skill->setOpacity(opacity);
    } else {
        m_skill->hide();
        m_icon->show();
        m_icon->set(content.iconName, content.iconUrl, content.iconId);
        m_icon->setOpacity(opacity);
    }
    m_title->setText(content.title);
    m_title->setOpacity(opacity);
    m_badge->setVisible(content.team.has_value());
    if (content.team)
        m_badge->setTip(*content.team);
    m_line->setText(content.line);
    m_line->setOpacity(opacity);
    m_line->setVisible(!content.line.isEmpty());
    if (!sameTrailing)
        showTrailing();
    update();
}

QWidget* PluginRow::trailingWidget() const
{
    for (QWidget* widget : {static_cast<QWidget*>(m_spinner), static_cast<QWidget*>(m_added),
                            static_cast<QWidget*>(m_word), static_cast<QWidget*>(m_plus),
                            static_cast<QWidget*>(m_pill), static_cast<QWidget*>(m_switch)}) {
        if (widget && !widget->isHidden())
            return widget;
    }
    return nullptr;
}

void PluginRow::showTrailing()
{
    const RowTrailing& mark = m_content.trailing;
    for (QWidget* widget : {static_cast<QWidget*>(m_spinner), static_cast<QWidget*>(m_added),
                            static_cast<QWidget*>(m_word), static_cast<QWidget*>(m_plus),
                            static_cast<QWidget*>(m_pill), static_cast<QWidget*>(m_switch)}) {
        if (widget)
            widget->hide();
    }
    auto place = [this](QWidget* widget) {
        if (m_trailingLine->indexOf(widget) < 0)
            m_trailingLine->addWidget(widget);
        widget->show();
    };
    switch (mark.kind) {
    case RowTrailing::Kind::none:
        break;
    case RowTrailing::Kind::spinner:
        if (!m_spinner)
            m_spinner = new AddingSpinner(m_theme, {}, m_trailing);
        m_spinner->setAccessibleName(mark.label);
        place(m_spinner);
        break;
    case RowTrailing::Kind::added:
        if (!m_added)
            m_added = new AddedMark(m_theme, {}, m_trailing);
        m_added->setTitle(mark.text);
        place(m_added);
        break;
    case RowTrailing::Kind::soon:
    case RowTrailing::Kind::status: {
        if (!m_word) {
            m_word = new LineText(m_theme, 12, QFont::Normal, m_trailing);
            m_word->setElide(Qt::ElideNone);
            m_word->setAttribute(Qt::WA_TransparentForMouseEvents, false);
        }
        const bool soon = mark.kind == RowTrailing::Kind::soon;
        const Plugins::Tone tone = mark.tone;
        m_word->setText(mark.text);
        m_word->setColour([soon, tone](const Look& look) {
            return soon ? look.ink(0.4) : StatusWord::colour(tone, look);
        });
        m_word->setToolTip(mark.tooltip);
        m_word->setAccessibleName(mark.label);
        place(m_word);
        break;
    }
    case RowTrailing::Kind::plus:
        if (!m_plus) {
            m_plus = new PlusMark(m_theme, m_trailing);
            connect(m_plus, &QAbstractButton::clicked, this, [this] {
                if (m_content.act)
                    m_content.act();
            });
        }
        m_plus->setDisabled(mark.disabled);
        m_plus->setAccessibleName(mark.label);
        place(m_plus);
        break;
    case RowTrailing::Kind::pill:
        if (!m_pill) {
            m_pill = new PluginPill(m_theme, m_trailing);
            connect(m_pill, &QAbstractButton::clicked, this, [this] {
                if (m_content.act)
                    m_content.act();
            });
        }
        m_pill->set(mark.text, PluginPill::Kind::secondary, mark.disabled);
        m_pill->setAccessibleName(mark.label);
        place(m_pill);
        break;
    case RowTrailing::Kind::toggle:
        if (!m_switch) {
            m_switch = new PluginSwitch(m_theme, m_trailing);
            connect(m_switch, &PluginSwitch::flipped, this, [this] {
                if (m_content.act)
                    m_content.act();
            });
        }
        m_switch->set(mark.on, mark.label, false);
        place(m_switch);
        break;
    }
    m_trailing->setVisible(mark.kind != RowTrailing::Kind::none);
    m_trailing->adjustSize();
    m_trailing->updateGeometry();
}

bool PluginRow::event(QEvent* event)
{
    if (event->type() == QEvent::HoverEnter || event->type() == QEvent::HoverLeave)
        update();
    return QAbstractButton::event(event);
}

void PluginRow::setLit(bool lit, bool onControl, bool ring)
{
    if (lit == m_lit && onControl == m_litControl && ring == m_ring)
        return;
    m_lit = lit;
    m_litControl = onControl;
    m_ring = ring;
    update();
}

void PluginRow::paintEvent(QPaintEvent*)
{
    if (!underMouse() && !m_lit)
        return;
    const Look& look = m_theme.look();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), look.pt(10), look.pt(10));
    painter.fillPath(shape, look.plateFill());
    if (!m_ring)
        return;
    const qreal grow = look.pt(Look::focusRingWidth);
    QWidget* control = m_litControl ? trailingWidget() : nullptr;
    const QRectF ring = control ? QRectF(control->geometry().translated(m_trailing->pos())).adjusted(-grow, -grow, grow, grow)
                                : QRectF(rect()).adjusted(grow, grow, -grow, -grow);
    look.paintFocusRing(painter, ring, look.pt(control ? 6 : 10));
}

} // namespace pelmar

#include "private/moc_PluginRows.cpp"
