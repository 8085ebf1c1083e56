#pragma once

#include "app/ui/WindowSpot.h"
#include "core/base/CancelToken.h"
#include "core/connectors/ChannelsView.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

#include <qcorotask.h>

class QAbstractButton;
class QLabel;
class QLineEdit;
class QMenu;

namespace pelmar {

class AppCatalog;
class AppLogoTile;
class ChannelsModel;
class ConnectorStore;
class PaneIconButton;
class PlateGroup;
class PlatePill;
class Sleeper;
class Spinner;
class Theme;

// One platform's row: its logo, name and state line, the actions button
// (shown under the pointer) with its menu, the control for its state, and
// the credential form that connects it. The token is typed into a masked
// field, trimmed, sent once and cleared; it is kept nowhere else.
class ChannelRow final : public QWidget {
    Q_OBJECT

public:
    enum class Control { soon, spinner, plus, added, reconnect };

    ChannelRow(AppCatalog& apps, Theme& theme, ChannelsModel& model, QString agentId, ChannelsView::Manifest manifest,
               bool divided, QWidget* parent = nullptr);

    void setView(const ChannelsView& view, const ChannelsView::Manifest& manifest, bool divided);
    const ChannelsView::Manifest& manifest() const { return m_manifest; }
    ChannelsView::RowState state() const { return m_view.rowState(m_manifest); }
    bool isBusy() const;

    Control control() const { return m_control; }
    QString detailText() const;
    bool hasActions() const;
    bool isFormOpen() const { return m_formOpen; }
    QLineEdit* tokenField() const { return m_token; }
    PlatePill* saveButton() const { return m_save; }
    PlatePill* reconnectButton() const { return m_reconnect; }
    QAbstractButton* plusButton() const { return m_plus; }
    PaneIconButton* actionsButton() const { return m_actions; }

    void showForm(bool open);
    void save();
    // The actions menu as it would open now.
    QMenu* makeMenu(QWidget* parent);
    void showMenu();

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();
    void restyle();
    void startAction(bool disconnect);

    AppCatalog& m_apps;
    Theme& m_theme;
    ChannelsModel& m_model;
    QString m_agentId;
    ChannelsView::Manifest m_manifest;
    ChannelsView m_view;
    bool m_divided = false;
    bool m_hovering = false;
    bool m_menuOpen = false;
    bool m_formOpen = false;
    Control m_control = Control::plus;
    WindowSpot m_menuSpot;

    AppLogoTile* m_logo;
    QLabel* m_name;
    QLabel* m_detail;
    PaneIconButton* m_actions;
    QLabel* m_soon;
    Spinner* m_spinner;
    QAbstractButton* m_plus;
    QLabel* m_added;
    PlatePill* m_reconnect;
    QWidget* m_form;
    QLineEdit* m_token;
    PlatePill* m_cancel;
    PlatePill* m_save;
};

// The channels section: one card of platform rows as the service reports
// them, nothing before the first answer, "No connectors available." when
// none is offered. It loads when shown, polls every 4 seconds while the
// application is active (never waking a resting computer), loads on every
// activation, and after every action.
class ChannelsBody final : public QWidget {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds pollEvery{4000};

    ChannelsBody(AppCatalog& apps, Theme& theme, Sleeper& sleeper, const QString& agentId, QWidget* parent = nullptr);
    ~ChannelsBody() override;

    ChannelsModel& model() const { return *m_model; }
    QList<ChannelRow*> rows() const;
    ChannelRow* row(const QString& platform) const { return m_rows.value(platform); }
    QLabel* emptyText() const { return m_empty; }
    // Whether the application is in front; the poll asks before each read.
    void setActiveCheck(std::function<bool()> active) { m_active = std::move(active); }

private:
    void rebuild();
    void activated();
    static QCoro::Task<> poll(QPointer<ChannelsBody> body, std::shared_ptr<ConnectorStore> store, QString agentId,
                              Sleeper& sleeper, CancelToken token);

    AppCatalog& m_apps;
    Theme& m_theme;
    Sleeper& m_sleeper;
    QString m_agentId;
    ChannelsModel* m_model;
    PlateGroup* m_card;
    QLabel* m_empty;
    QHash<QString, ChannelRow*> m_rows;
    CancelToken m_polling;
    std::function<bool()> m_active;
};

} // namespace pelmar
