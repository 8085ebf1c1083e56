#pragma once

#include "app/routines/private/RowEdit.h"

#include <QWidget>

#include <functional>

class QVBoxLayout;

namespace pelmar {

class FlowLine;
class MenuPill;
class PillButton;
class PillField;
class Theme;
template <typename T>
class ChoicePill;

// The sentence of one trigger row: clauses of words and pills stacked one
// under the other, each wrapping like text. A new value of the row refills
// the pills in place while the clauses stay the same (so a field keeps its
// focus while the user types), and rebuilds them when the clauses change.
class SentenceFields : public QWidget {
    Q_OBJECT

public:
    SentenceFields(Theme& theme, RowEdit edit, qreal line, QWidget* parent = nullptr);

    // Takes the row's new value.
    void follow(const TriggerRow& row);
    const RowEdit& edit() const { return m_edit; }
    // The clauses' layouts, in order.
    QList<FlowLine*> clauses() const;

protected:
    // What decides which clauses show.
    virtual QString structure(const TriggerRow& row) const = 0;
    virtual void build(const TriggerRow& row) = 0;
    virtual void fill(const TriggerRow& row) = 0;

    FlowLine* addClause();
    void clear();

    Theme& m_theme;
    RowEdit m_edit;
    qreal m_line;

private:
    QVBoxLayout* m_column;
    QString m_structure;
    bool m_built = false;
};

// Slack: the event, the channel, and by event the keyword or the reaction
// emoji and who reacts.
class SlackFields final : public SentenceFields {
    Q_OBJECT

public:
    SlackFields(Theme& theme, RowEdit edit, const TriggerRow::Slack& row, qreal line, QWidget* parent = nullptr);

    // "keyword" shows as "message".
    static QString shownEvent(const QString& match);
    void pickEvent(const QString& event);
    void openEventMenu(QRect rect);

protected:
    QString structure(const TriggerRow& row) const override;
    void build(const TriggerRow& row) override;
    void fill(const TriggerRow& row) override;

private:
    TriggerRow::Slack m_value;
    MenuPill* m_event = nullptr;
    PillField* m_channel = nullptr;
    PillField* m_keyword = nullptr;
    PillField* m_emoji = nullptr;
    ChoicePill<bool>* m_reactor = nullptr;
};

// GitHub: the events, the repository, and by events the allowlist and the
// CI branch.
class GitFields final : public SentenceFields {
    Q_OBJECT

public:
    GitFields(Theme& theme, RowEdit edit, const TriggerRow::GitHub& row, qreal line, QWidget* parent = nullptr);

    static bool isCI(const QString& event);
    // The events of the row as the model holds it now.
    QStringList currentEvents() const;
    void toggleEvent(const QString& event);

protected:
    QString structure(const TriggerRow& row) const override;
    void build(const TriggerRow& row) override;
    void fill(const TriggerRow& row) override;

private:
    TriggerRow::GitHub m_value;
    MenuPill* m_events = nullptr;
    PillField* m_repo = nullptr;
    PillField* m_allowlist = nullptr;
    PillField* m_branch = nullptr;
};

// Microsoft Teams: team ids, tenant, channels, text and who may send.
class TeamsFields final : public SentenceFields {
    Q_OBJECT

public:
    TeamsFields(Theme& theme, RowEdit edit, const TriggerRow::Teams& row, qreal line, QWidget* parent = nullptr);

protected:
    QString structure(const TriggerRow& row) const override;
    void build(const TriggerRow& row) override;
    void fill(const TriggerRow& row) override;

private:
    TriggerRow::Teams m_value;
    PillField* m_teams = nullptr;
    PillField* m_tenant = nullptr;
    PillField* m_channels = nullptr;
    PillField* m_contains = nullptr;
    ChoicePill<bool>* m_regex = nullptr;
    ChoicePill<bool>* m_audience = nullptr;
};

// Linear: the event, and by event status or cycle ids, then projects and
// teams.
class LinearFields final : public SentenceFields {
    Q_OBJECT

public:
    LinearFields(Theme& theme, RowEdit edit, const TriggerRow::Linear& row, qreal line, QWidget* parent = nullptr);

protected:
    QString structure(const TriggerRow& row) const override;
    void build(const TriggerRow& row) override;
    void fill(const TriggerRow& row) override;

private:
    TriggerRow::Linear m_value;
    ChoicePill<QString>* m_event = nullptr;
    PillField* m_statuses = nullptr;
    PillField* m_cycles = nullptr;
    PillField* m_projects = nullptr;
    PillField* m_teams = nullptr;
};

// Sentry and PagerDuty: the event, then project or service ids.
class EventIdsFields final : public SentenceFields {
    Q_OBJECT

public:
    EventIdsFields(Theme& theme, RowEdit edit, const TriggerRow& row, qreal line, QWidget* parent = nullptr);

protected:
    QString structure(const TriggerRow& row) const override;
    void build(const TriggerRow& row) override;
    void fill(const TriggerRow& row) override;

private:
    bool m_pagerDuty = false;
    QString m_event;
    QString m_ids;
    ChoicePill<QString>* m_eventPill = nullptr;
    PillField* m_idsField = nullptr;
};

} // namespace pelmar
