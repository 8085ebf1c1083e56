#pragma once

#include "app/settings/private/SettingsPageParts.h"
#include "core/account/UsageMeters.h"
#include "core/account/UsageSummary.h"
#include "core/base/CancelToken.h"

#include <QDateTime>
#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <optional>

#include <qcorotask.h>

class QLabel;

namespace pelmar {

class AppStore;
class DesktopBillingPage;
class PendingAlert;
class SettingsActionRow;
class SettingsGroup;
class SettingsLine;
class SettingsLinkRow;
class SettingsPill;
class Sleeper;
class Spinner;
class Theme;

// The thin bar of a meter: a grey track and, from its leading edge, a fill
// at least 5 pt long (a dot at 0), red above 90 %.
class UsageMeterBar final : public QWidget {
    Q_OBJECT

public:
    explicit UsageMeterBar(Theme& theme, QWidget* parent = nullptr);

    void setPercent(double percent);
    double percent() const { return m_percent; }
    // The filled share of the track, 0 to 1: nothing below 0 or for a
    // value that is not a number, all of it from 100 up.
    static double share(double percent);
    // Red only above 90.
    static bool isDanger(double percent);
    QColor fillColour() const;
    // Where the fill lies, in the bar's coordinates.
    QRectF fillRect() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Theme& m_theme;
    double m_percent = 0;
};

// One meter row: the title with the reset words under it, the figure at
// the trailing end, and the bar under both when the meter has one.
class UsageMeterLine final : public QWidget {
    Q_OBJECT

public:
    explicit UsageMeterLine(Theme& theme, QWidget* parent = nullptr);

    void set(const QString& title, const UsageMeters::Meter& meter);
    void setDivided(bool divided);
    bool divided() const { return m_divided; }
    const QString& title() const { return m_title; }
    const UsageMeters::Meter& meter() const { return m_meter; }
    // None without a bar percentage.
    UsageMeterBar* bar() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    qreal headerHeight() const;
    void place();

    Theme& m_theme;
    QString m_title;
    UsageMeters::Meter m_meter;
    UsageMeterBar* m_bar = nullptr;
    bool m_divided = false;
};

// The "Usage" group of one summary at one time: the included meter (or the
// line saying there is none), on-demand spend, extra credits, the upgrade
// row while no plan is managed here, "Cancel Trial" and, after a failed
// reload, the red line with its own "Retry".
class UsageGroup final : public QWidget {
    Q_OBJECT

public:
    UsageGroup(Theme& theme, AppStore& store, QWidget* parent = nullptr);

    // Draws `summary` for the time `now`; the failed line follows the
    // store's usage.
    void draw(const UsageSummary& summary, const QDateTime& now);
    const UsageMeters& meters() const { return m_meters; }
    // The upgrade chosen: none while a plan is managed here.
    const std::optional<UsageSummary::UpgradeButton>& upgrade() const { return m_upgrade; }

    SettingsGroup* group() const { return m_group; }
    UsageMeterLine* includedLine() const { return m_included; }
    SettingsLine* noIncludedLine() const { return m_noIncluded; }
    UsageMeterLine* onDemandLine() const { return m_onDemand; }
    SettingsLine* extraCreditsLine() const { return m_extraCredits; }
    QLabel* extraCreditsValue() const { return m_extraValue; }
    SettingsActionRow* upgradeRow() const { return m_upgradeRow; }
    SettingsActionRow* cancelTrialRow() const { return m_cancelTrial; }
    SettingsLine* refreshFailedLine() const { return m_refreshFailed; }
    SettingsPill* refreshRetry() const { return m_refreshRetry; }

    // Opens the upgrade's address in the default browser; https only.
    void openUpgrade();
    // Asks before ending the trial; Escape keeps it.
    void confirmCancelTrial();
    PendingAlert* cancelTrialAlert() const;

private:
    void restyle();
    static QCoro::Task<std::optional<QString>> cancelTrial(QPointer<AppStore> store);

    Theme& m_theme;
    AppStore& m_store;
    UsageMeters m_meters;
    std::optional<UsageSummary::UpgradeButton> m_upgrade;
    SettingsGroup* m_group = nullptr;
    UsageMeterLine* m_included = nullptr;
    SettingsLine* m_noIncluded = nullptr;
    UsageMeterLine* m_onDemand = nullptr;
    SettingsLine* m_extraCredits = nullptr;
    QLabel* m_extraValue = nullptr;
    SettingsActionRow* m_upgradeRow = nullptr;
    SettingsActionRow* m_cancelTrial = nullptr;
    SettingsLine* m_refreshFailed = nullptr;
    SettingsPill* m_refreshRetry = nullptr;
    QPointer<PendingAlert> m_alert;
};

// The "Plan" group: the current plan with its detail line and the billing
// rows. One billing action runs at a time; its row reads "Opening…" and the
// three action rows wait until it ends. A failure shows as the red footer
// until the next action starts.
class ManagePlanGroup final : public QWidget {
    Q_OBJECT

public:
    ManagePlanGroup(Theme& theme, AppStore& store, DesktopBillingPage& billing, QWidget* parent = nullptr);

    // Redraws from the store's known summary; nothing without a plan.
    void follow();
    // Starts one billing action unless one runs.
    void open(const QString& route, std::optional<QString> flow, std::optional<QString> tier);
    const std::optional<QString>& opening() const { return m_opening; }
    const std::optional<QString>& failure() const { return m_failure; }

    SettingsGroup* group() const { return m_group; }
    SettingsLine* currentLine() const { return m_current; }
    SettingsActionRow* startRow() const { return m_start; }
    SettingsActionRow* upgradeRow() const { return m_upgrade; }
    SettingsActionRow* creditsRow() const { return m_credits; }
    SettingsLinkRow* billingRow() const { return m_billing; }

private:
    static QCoro::Task<> run(QPointer<ManagePlanGroup> self, DesktopBillingPage& billing,
                             std::optional<QString> flow, std::optional<QString> tier, QPointer<AppStore> store);
    void finish(const std::optional<QString>& error);

    Theme& m_theme;
    AppStore& m_store;
    DesktopBillingPage& m_billingPage;
    std::optional<QString> m_opening;
    std::optional<QString> m_failure;
    std::optional<UsageSummary::ManagePlan::NextTier> m_nextTier;
    SettingsGroup* m_group = nullptr;
    SettingsLine* m_current = nullptr;
    SettingsActionRow* m_start = nullptr;
    SettingsActionRow* m_upgrade = nullptr;
    SettingsActionRow* m_credits = nullptr;
    SettingsLinkRow* m_billing = nullptr;
};

// The "Usage & Billing" page. It reads the figures again when shown unless
// they are fresh (30 s) or a read runs, and redraws its time words every
// 30 s without reading anything.
class SettingsUsagePage final : public QWidget {
    Q_OBJECT

public:
    enum class Shows { usage, failed, loading };

    SettingsUsagePage(const SettingsPageParts& parts, DesktopBillingPage& billing, QWidget* parent = nullptr);
    ~SettingsUsagePage() override;

    Shows shows() const { return m_shows; }
    UsageGroup* usageGroup() const { return m_usage; }
    ManagePlanGroup* planGroup() const { return m_plan; }
    SettingsGroup* failedGroup() const { return m_failed; }
    SettingsLine* failedLine() const { return m_failedLine; }
    SettingsPill* retry() const { return m_retry; }
    SettingsGroup* loadingGroup() const { return m_loading; }
    SettingsLine* loadingLine() const { return m_loadingLine; }
    Spinner* spinner() const { return m_spinner; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void follow();
    void restyle();
    static QCoro::Task<> tick(QPointer<SettingsUsagePage> page, Sleeper& sleeper, CancelToken token);

    SettingsPageParts m_parts;
    Shows m_shows = Shows::loading;
    QWidget* m_known = nullptr;
    UsageGroup* m_usage = nullptr;
    ManagePlanGroup* m_plan = nullptr;
    SettingsGroup* m_failed = nullptr;
    SettingsLine* m_failedLine = nullptr;
    SettingsPill* m_retry = nullptr;
    SettingsGroup* m_loading = nullptr;
    SettingsLine* m_loadingLine = nullptr;
    Spinner* m_spinner = nullptr;
    std::optional<CancelToken> m_ticking;
};

} // namespace pelmar
