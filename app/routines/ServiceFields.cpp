#include "app/routines/private/ServiceFields.h"

#include "app/routines/private/FlowLine.h"
#include "app/routines/private/Pills.h"
#include "app/routines/private/RoutineMenus.h"
#include "app/ui/Theme.h"

#include <QActionGroup>
#include <QVBoxLayout>

#include <algorithm>

namespace pelmar {

namespace {

bool serviceFieldsBlank(const QString& text)
{
    for (const QChar c : text) {
        if (c != u' ' && c != u'\t')
            return false;
    }
    return true;
}

} // namespace

// --- SentenceFields -------------------------------------------------------------

SentenceFields::SentenceFields(Theme& theme, RowEdit edit, qreal line, QWidget* parent)
    : QWidget(parent), m_theme(theme), m_edit(std::move(edit)), m_line(line), m_column(new QVBoxLayout(this))
{
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(theme.look().px(8));
}

void SentenceFields::follow(const TriggerRow& row)
{
    const QString next = structure(row);
    if (!m_built || next != m_structure) {
        clear();
        m_structure = next;
        m_built = true;
        build(row);
    }
    fill(row);
}

QList<FlowLine*> SentenceFields::clauses() const
{
    QList<FlowLine*> out;
    for (int i = 0; i < m_column->count(); ++i) {
        if (QWidget* clause = m_column->itemAt(i)->widget()) {
            if (auto* flow = dynamic_cast<FlowLine*>(clause->layout()))
                out.append(flow);
        }
    }
    return out;
}

FlowLine* SentenceFields::addClause()
{
    auto* clause = new QWidget(this);
    const Look& look = m_theme.look();
    auto* flow = new FlowLine(look.pt(6), look.pt(6), clause);
    m_column->addWidget(clause);
    return flow;
}

void SentenceFields::clear()
{
    // Later: a menu pick that rebuilds the sentence runs inside a pill's
    // own menu.
    while (QLayoutItem* item = m_column->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
}

// --- Slack --------------------------------------------------------------------------

SlackFields::SlackFields(Theme& theme, RowEdit edit, const TriggerRow::Slack& row, qreal line, QWidget* parent)
    : SentenceFields(theme, std::move(edit), line, parent), m_value(row)
{
    SentenceFields::follow(TriggerRow{row});
}

QString SlackFields::shownEvent(const QString& match)
{
    return match == u"keyword" ? QStringLiteral("message") : match;
}

QString SlackFields::structure(const TriggerRow& row) const
{
    const auto* slack = std::get_if<TriggerRow::Slack>(&row.value);
    const QString shown = slack ? shownEvent(slack->match) : QString();
    if (shown == u"message" || shown == u"reaction")
        return shown;
    return QStringLiteral("other");
}

void SlackFields::build(const TriggerRow& row)
{
    const auto& slack = std::get<TriggerRow::Slack>(row.value);
    m_value = slack;
    m_keyword = m_emoji = nullptr;
    m_reactor = nullptr;
    QPointer<SlackFields> self(this);
    FlowLine* first = addClause();
    m_event = new MenuPill(m_theme, QString(), tr("Slack event"), [self](QRect rect) {
        if (self)
            self->openEventMenu(rect);
    });
    first->addWidget(m_event);
    first->addWidget(new Word(m_theme, tr("in")));
    m_channel = new PillField(
        m_theme, tr("Slack channel"), tr("#channel"), slack.channel, serviceFieldsBlank(slack.channel), m_line,
        [self](const QString& text) {
            if (!self)
                return;
            self->m_value.channel = text;
            self->m_edit.stage(TriggerRow{self->m_value});
        },
        [self] {
            if (self)
                self->m_edit.commit();
        });
    first->addWidget(m_channel);
    const QString shown = shownEvent(slack.match);
    if (shown == u"message") {
        FlowLine* clause = addClause();
        clause->addWidget(new Word(m_theme, tr("containing")));
        m_keyword = new PillField(
            m_theme, tr("Message contains"), tr("Any text"), slack.keyword, false, m_line,
            [self](const QString& text) {
                if (!self)
                    return;
                self->m_value.keyword = text;
                self->m_value.match = TriggerRow::slackMatch(QStringLiteral("message"), text);
                self->m_edit.stage(TriggerRow{self->m_value});
            },
            [self] {
                if (self)
                    self->m_edit.commit();
            });
        clause->addWidget(m_keyword);
    } else if (shown == u"reaction") {
        FlowLine* emoji = addClause();
        emoji->addWidget(new Word(m_theme, tr("with emoji")));
        m_emoji = new PillField(
            m_theme, tr("Reaction emoji"), tr("Any emoji"), slack.emoji, false, m_line,
            [self](const QString& text) {
                if (!self)
                    return;
                self->m_value.emoji = text;
                self->m_edit.stage(TriggerRow{self->m_value});
            },
            [self] {
                if (self)
                    self->m_edit.commit();
            });
        emoji->addWidget(m_emoji);
        FlowLine* from = addClause();
        from->addWidget(new Word(m_theme, tr("from")));
        m_reactor = new ChoicePill<bool>(m_theme, tr("Reactor"), TriggerRow::reactorOptions(), {}, slack.bySelf,
                                         [self](bool bySelf) {
                                             if (!self)
                                                 return;
                                             TriggerRow::Slack next = self->m_value;
                                             next.bySelf = bySelf;
                                             self->m_edit.set(TriggerRow{next});
                                         });
        from->addWidget(m_reactor);
    }
}

void SlackFields::fill(const TriggerRow& row)
{
    const auto& slack = std::get<TriggerRow::Slack>(row.value);
    m_value = slack;
    const QString shown = shownEvent(slack.match);
    QString name = tr("New messages");
    for (const auto& [value, label] : TriggerRow::slackEventShortLabels()) {
        if (value == shown)
            name = label;
    }
    m_event->setPillText(name);
    m_channel->setValue(slack.channel);
    if (m_keyword)
        m_keyword->setValue(slack.keyword);
    if (m_emoji)
        m_emoji->setValue(slack.emoji);
    if (m_reactor)
        m_reactor->setValue(slack.bySelf);
}

void SlackFields::pickEvent(const QString& event)
{
    if (event == shownEvent(m_value.match))
        return;
    const std::optional<TriggerRow> row = m_edit.row();
    const auto* slack = row ? std::get_if<TriggerRow::Slack>(&row->value) : nullptr;
    if (!slack)
        return;
    TriggerRow::Slack next = *slack;
    next.match = TriggerRow::slackMatch(event, slack->keyword);
    m_edit.set(TriggerRow{next});
}

void SlackFields::openEventMenu(QRect rect)
{
    QMenu* menu = Menus::makeMenu(QString(), 200);
    const QString shown = shownEvent(m_value.match);
    QPointer<SlackFields> self(this);
    auto* one = new QActionGroup(menu);
    one->setExclusive(true);
    for (const auto& [value, label] : TriggerRow::slackEventOptions()) {
        const QString event = value;
        auto* item = new BlockMenuItem(label, [self, event] {
            if (self)
                self->pickEvent(event);
        }, menu);
        item->setCheckable(true);
        one->addAction(item);
        item->setChecked(value == shown);
        menu->addAction(item);
    }
    Menus::popUp(menu, nullptr, rect);
    menu->deleteLater();
}

// --- GitHub -------------------------------------------------------------------------

GitFields::GitFields(Theme& theme, RowEdit edit, const TriggerRow::GitHub& row, qreal line, QWidget* parent)
    : SentenceFields(theme, std::move(edit), line, parent), m_value(row)
{
    SentenceFields::follow(TriggerRow{row});
}

bool GitFields::isCI(const QString& event)
{
    return event == u"ci-passed" || event == u"ci-failed";
}

QString GitFields::structure(const TriggerRow& row) const
{
    const auto& git = std::get<TriggerRow::GitHub>(row.value);
    const bool ci = std::any_of(git.events.begin(), git.events.end(), isCI);
    const bool other = std::any_of(git.events.begin(), git.events.end(), [](const QString& e) { return !isCI(e); });
    return QString::number(int(other)) + QString::number(int(ci));
}

QStringList GitFields::currentEvents() const
{
    const std::optional<TriggerRow> row = m_edit.row();
    const auto* git = row ? std::get_if<TriggerRow::GitHub>(&row->value) : nullptr;
    return git ? git->events : QStringList();
}

void GitFields::toggleEvent(const QString& event)
{
    const std::optional<TriggerRow> row = m_edit.row();
    const auto* git = row ? std::get_if<TriggerRow::GitHub>(&row->value) : nullptr;
    if (!git)
        return;
    TriggerRow::GitHub next = *git;
    next.events = TriggerRow::toggleGitEvent(git->events, event);
    m_edit.set(TriggerRow{next});
}

void GitFields::build(const TriggerRow& row)
{
    const auto& git = std::get<TriggerRow::GitHub>(row.value);
    m_value = git;
    m_allowlist = m_branch = nullptr;
    QPointer<GitFields> self(this);
    const RowEdit edit = m_edit;
    FlowLine* first = addClause();
    m_events = new MenuPill(m_theme, QString(), tr("Git events"), [edit](QRect rect) {
        // Reads and writes through the binding: the menu stays open across
        // toggles that rebuild this sentence.
        const auto current = [edit] {
            const std::optional<TriggerRow> now = edit.row();
            const auto* value = now ? std::get_if<TriggerRow::GitHub>(&now->value) : nullptr;
            return value ? value->events : QStringList();
        };
        const auto toggle = [edit](const QString& event) {
            const std::optional<TriggerRow> now = edit.row();
            const auto* value = now ? std::get_if<TriggerRow::GitHub>(&now->value) : nullptr;
            if (!value)
                return;
            TriggerRow::GitHub next = *value;
            next.events = TriggerRow::toggleGitEvent(value->events, event);
            edit.set(TriggerRow{next});
        };
        RoutineMenus::gitEvents(toggle, current, rect);
    });
    first->addWidget(m_events);
    first->addWidget(new Word(m_theme, tr("in")));
    const auto commit = [self] {
        if (self)
            self->m_edit.commit();
    };
    m_repo = new PillField(m_theme, tr("Repository"), tr("owner/repo"), git.repo, serviceFieldsBlank(git.repo), m_line,
                           [self](const QString& text) {
                               if (!self)
                                   return;
                               self->m_value.repo = text;
                               self->m_edit.stage(TriggerRow{self->m_value});
                           },
                           commit);
    first->addWidget(m_repo);
    const QString shape = structure(row);
    if (shape.at(0) == u'1') {
        FlowLine* clause = addClause();
        clause->addWidget(new Word(m_theme, tr("from")));
        m_allowlist = new PillField(m_theme, tr("User allowlist"), tr("Anyone"), git.userAllowlist, false, m_line,
                                    [self](const QString& text) {
                                        if (!self)
                                            return;
                                        self->m_value.userAllowlist = text;
                                        self->m_edit.stage(TriggerRow{self->m_value});
                                    },
                                    commit);
        clause->addWidget(m_allowlist);
    }
    if (shape.at(1) == u'1') {
        FlowLine* clause = addClause();
        clause->addWidget(new Word(m_theme, tr("on branch")));
        m_branch = new PillField(m_theme, tr("CI branch"), tr("main"), git.ciBranch, false, m_line,
                                 [self](const QString& text) {
                                     if (!self)
                                         return;
                                     self->m_value.ciBranch = text;
                                     self->m_edit.stage(TriggerRow{self->m_value});
                                 },
                                 commit);
        clause->addWidget(m_branch);
    }
}

void GitFields::fill(const TriggerRow& row)
{
    const auto& git = std::get<TriggerRow::GitHub>(row.value);
    m_value = git;
    m_events->setPillText(TriggerRow::gitEventsLabel(git.events));
    m_repo->setValue(git.repo);
    if (m_allowlist)
        m_allowlist->setValue(git.userAllowlist);
    if (m_branch)
        m_branch->setValue(git.ciBranch);
}

// --- Teams --------------------------------------------------------------------------

TeamsFields::TeamsFields(Theme& theme, RowEdit edit, const TriggerRow::Teams& row, qreal line, QWidget* parent)
    : SentenceFields(theme, std::move(edit), line, parent), m_value(row)
{
    SentenceFields::follow(TriggerRow{row});
}

QString TeamsFields::structure(const TriggerRow&) const
{
    return QStringLiteral("teams");
}

void TeamsFields::build(const TriggerRow& row)
{
    const auto& teams = std::get<TriggerRow::Teams>(row.value);
    m_value = teams;
    QPointer<TeamsFields> self(this);
    const auto commit = [self] {
        if (self)
            self->m_edit.commit();
    };
    const auto typed = [self](QString TriggerRow::Teams::*member) {
        return [self, member](const QString& text) {
            if (!self)
                return;
            self->m_value.*member = text;
            self->m_edit.stage(TriggerRow{self->m_value});
        };
    };
    const auto picked = [self](bool TriggerRow::Teams::*member) {
        return [self, member](bool value) {
            if (!self)
                return;
            TriggerRow::Teams next = self->m_value;
            next.*member = value;
            self->m_edit.set(TriggerRow{next});
        };
    };
    FlowLine* first = addClause();
    first->addWidget(new MenuPill(m_theme, tr("New messages"), tr("Teams event"), [](QRect rect) {
        QMenu* menu = Menus::makeMenu(QString(), 200);
        auto* item = new BlockMenuItem(tr("New message in channel"), [] {}, menu);
        item->setCheckable(true);
        item->setChecked(true);
        menu->addAction(item);
        Menus::popUp(menu, nullptr, rect);
        menu->deleteLater();
    }));
    first->addWidget(new Word(m_theme, tr("in")));
    m_teams = new PillField(m_theme, tr("Team IDs"), tr("Team IDs"), teams.teamIds, serviceFieldsBlank(teams.teamIds),
                            m_line, typed(&TriggerRow::Teams::teamIds), commit);
    first->addWidget(m_teams);
    FlowLine* tenant = addClause();
    tenant->addWidget(new Word(m_theme, tr("tenant")));
    m_tenant = new PillField(m_theme, tr("Tenant ID"), tr("Tenant ID"), teams.tenantId, false, m_line,
                             typed(&TriggerRow::Teams::tenantId), commit);
    tenant->addWidget(m_tenant);
    FlowLine* channels = addClause();
    channels->addWidget(new Word(m_theme, tr("channels")));
    m_channels = new PillField(m_theme, tr("Channel IDs"), tr("Every channel"), teams.channelIds, false, m_line,
                               typed(&TriggerRow::Teams::channelIds), commit);
    channels->addWidget(m_channels);
    FlowLine* containing = addClause();
    containing->addWidget(new Word(m_theme, tr("containing")));
    m_contains = new PillField(m_theme, tr("Message contains"), tr("Any message"), teams.messageContains, false, m_line,
                               typed(&TriggerRow::Teams::messageContains), commit);
    containing->addWidget(m_contains);
    m_regex = new ChoicePill<bool>(m_theme, tr("Message match"), TriggerRow::teamsMatchOptions(), {}, teams.isRegex,
                                   picked(&TriggerRow::Teams::isRegex));
    containing->addWidget(m_regex);
    FlowLine* from = addClause();
    from->addWidget(new Word(m_theme, tr("from")));
    m_audience = new ChoicePill<bool>(m_theme, tr("Teams audience"), TriggerRow::teamsAudienceOptions(), {},
                                      teams.linkedOnly, picked(&TriggerRow::Teams::linkedOnly));
    from->addWidget(m_audience);
}

void TeamsFields::fill(const TriggerRow& row)
{
    const auto& teams = std::get<TriggerRow::Teams>(row.value);
    m_value = teams;
    m_teams->setValue(teams.teamIds);
    m_tenant->setValue(teams.tenantId);
    m_channels->setValue(teams.channelIds);
    m_contains->setValue(teams.messageContains);
    m_regex->setValue(teams.isRegex);
    m_audience->setValue(teams.linkedOnly);
}

// --- Linear -------------------------------------------------------------------------

LinearFields::LinearFields(Theme& theme, RowEdit edit, const TriggerRow::Linear& row, qreal line, QWidget* parent)
    : SentenceFields(theme, std::move(edit), line, parent), m_value(row)
{
    SentenceFields::follow(TriggerRow{row});
}

QString LinearFields::structure(const TriggerRow& row) const
{
    const QString& event = std::get<TriggerRow::Linear>(row.value).event;
    return event == u"statusChanged" || event == u"endOfCycle" ? event : QStringLiteral("other");
}

void LinearFields::build(const TriggerRow& row)
{
    const auto& linear = std::get<TriggerRow::Linear>(row.value);
    m_value = linear;
    m_statuses = m_cycles = nullptr;
    QPointer<LinearFields> self(this);
    const auto commit = [self] {
        if (self)
            self->m_edit.commit();
    };
    const auto typed = [self](QString TriggerRow::Linear::*member) {
        return [self, member](const QString& text) {
            if (!self)
                return;
            self->m_value.*member = text;
            self->m_edit.stage(TriggerRow{self->m_value});
        };
    };
    FlowLine* first = addClause();
    m_event = new ChoicePill<QString>(m_theme, tr("Linear event"), TriggerRow::linearEventOptions(), {}, linear.event,
                                      [self](QString event) {
                                          if (!self)
                                              return;
                                          TriggerRow::Linear next = self->m_value;
                                          next.event = event;
                                          self->m_edit.set(TriggerRow{next});
                                      });
    first->addWidget(m_event);
    if (linear.event == u"statusChanged") {
        FlowLine* clause = addClause();
        clause->addWidget(new Word(m_theme, tr("with status")));
        m_statuses = new PillField(m_theme, tr("Status IDs"), tr("Any status"), linear.statusIds, false, m_line,
                                   typed(&TriggerRow::Linear::statusIds), commit);
        clause->addWidget(m_statuses);
    }
    if (linear.event == u"endOfCycle") {
        FlowLine* clause = addClause();
        clause->addWidget(new Word(m_theme, tr("cycles")));
        m_cycles = new PillField(m_theme, tr("Cycle IDs"), tr("Any cycle"), linear.cycleIds, false, m_line,
                                 typed(&TriggerRow::Linear::cycleIds), commit);
        clause->addWidget(m_cycles);
    }
    FlowLine* projects = addClause();
    projects->addWidget(new Word(m_theme, tr("in")));
    m_projects = new PillField(m_theme, tr("Project IDs"), tr("All projects"), linear.projectIds, false, m_line,
                               typed(&TriggerRow::Linear::projectIds), commit);
    projects->addWidget(m_projects);
    FlowLine* teams = addClause();
    teams->addWidget(new Word(m_theme, tr("for")));
    m_teams = new PillField(m_theme, tr("Team IDs"), tr("All teams"), linear.teamIds, false, m_line,
                            typed(&TriggerRow::Linear::teamIds), commit);
    teams->addWidget(m_teams);
}

void LinearFields::fill(const TriggerRow& row)
{
    const auto& linear = std::get<TriggerRow::Linear>(row.value);
    m_value = linear;
    m_event->setValue(linear.event);
    if (m_statuses)
        m_statuses->setValue(linear.statusIds);
    if (m_cycles)
        m_cycles->setValue(linear.cycleIds);
    m_projects->setValue(linear.projectIds);
    m_teams->setValue(linear.teamIds);
}

// --- Sentry and PagerDuty -------------------------------------------------------------

EventIdsFields::EventIdsFields(Theme& theme, RowEdit edit, const TriggerRow& row, qreal line, QWidget* parent)
    : SentenceFields(theme, std::move(edit), line, parent)
{
    SentenceFields::follow(row);
}

QString EventIdsFields::structure(const TriggerRow& row) const
{
    return row.sourceId();
}

void EventIdsFields::build(const TriggerRow& row)
{
    m_pagerDuty = std::holds_alternative<TriggerRow::PagerDuty>(row.value);
    QPointer<EventIdsFields> self(this);
    const auto makeRow = [](bool pagerDuty, const QString& event, const QString& ids) {
        return pagerDuty ? TriggerRow{TriggerRow::PagerDuty{event, ids}} : TriggerRow{TriggerRow::Sentry{event, ids}};
    };
    FlowLine* sentence = addClause();
    m_eventPill = new ChoicePill<QString>(
        m_theme, m_pagerDuty ? tr("PagerDuty event") : tr("Sentry event"),
        m_pagerDuty ? TriggerRow::pagerDutyEventOptions() : TriggerRow::sentryEventOptions(), {}, QString(),
        [self, makeRow](QString event) {
            if (self)
                self->m_edit.set(makeRow(self->m_pagerDuty, event, self->m_ids));
        });
    sentence->addWidget(m_eventPill);
    sentence->addWidget(new Word(m_theme, m_pagerDuty ? tr("on") : tr("in")));
    m_idsField = new PillField(
        m_theme, m_pagerDuty ? tr("Service IDs") : tr("Project IDs"),
        m_pagerDuty ? tr("All services") : tr("All projects"), QString(), false, m_line,
        [self, makeRow](const QString& text) {
            if (!self)
                return;
            self->m_ids = text;
            self->m_edit.stage(makeRow(self->m_pagerDuty, self->m_event, text));
        },
        [self] {
            if (self)
                self->m_edit.commit();
        });
    sentence->addWidget(m_idsField);
}

void EventIdsFields::fill(const TriggerRow& row)
{
    if (const auto* sentry = std::get_if<TriggerRow::Sentry>(&row.value)) {
        m_event = sentry->event;
        m_ids = sentry->projectIds;
    } else if (const auto* pager = std::get_if<TriggerRow::PagerDuty>(&row.value)) {
        m_event = pager->event;
        m_ids = pager->serviceIds;
    }
    m_eventPill->setValue(m_event);
    m_idsField->setValue(m_ids);
}

} // namespace pelmar

#include "private/moc_ServiceFields.cpp"
