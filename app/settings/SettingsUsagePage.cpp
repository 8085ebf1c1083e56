#include "app/settings/private/SettingsUsagePage.h"

#include "app/kit/SettingsBlocks.h"
#include "app/settings/private/PendingAlert.h"
#include "app/state/DesktopBillingPage.h"
#include "app/ui/Links.h"
#include "app/ui/Look.h"
#include "app/ui/Spinner.h"
#include "app/ui/Theme.h"
#include "core/account/PhoneUpgrade.h"
#include "core/account/UsageLoad.h"
#include "core/base/Clock.h"
#include "core/base/Detach.h"
#include "core/common/L10n.h"
#include "core/store/AppStore.h"

#include <QBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QShowEvent>
#include <QTimeZone>

#include <algorithm>
#include <cmath>

namespace pelmar {

namespace {

// The meters' track: the text grey, fainter in light mode.
QColor usagePageTrack(const Look& look)
{
    return SettingsColours::text(look, look.dark ? 0.14 : 0.08);
}

} // namespace

// ---- Bar --------------------------------------------------------------------

UsageMeterBar::UsageMeterBar(Theme& theme, QWidget* parent) : QWidget(parent), m_theme(theme)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(&theme, &Theme::lookChanged, this, [this] {
        updateGeometry();
        update();
    });
}

void UsageMeterBar::setPercent(double percent)
{
    m_percent = percent;
    update();
}

double UsageMeterBar::share(double percent)
{
    if (std::isnan(percent) || percent < 0)
        return 0;
    return std::min(percent, 100.0) / 100.0;
}

bool UsageMeterBar::isDanger(double percent)
{
    return percent > 90;
}

QColor UsageMeterBar::fillColour() const
{
    const Look& look = m_theme.look();
    return isDanger(m_percent) ? look.danger() : look.action();
}

QRectF UsageMeterBar::fillRect() const
{
    const qreal least = m_theme.look().pt(5);
    const qreal length = std::min<qreal>(width(), std::max(share(m_percent) * width(), least));
    return {0, 0, length, qreal(height())};
}

QSize UsageMeterBar::sizeHint() const
{
    const Look& look = m_theme.look();
    return {look.px(120), std::max(1, look.px(5))};
}

void UsageMeterBar::paintEvent(QPaintEvent*)
{
    const Look& look = m_theme.look();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const qreal radius = height() / 2.0;
    painter.setBrush(usagePageTrack(look));
    painter.drawRoundedRect(QRectF(rect()), radius, radius);
    painter.setBrush(fillColour());
    painter.drawRoundedRect(fillRect(), radius, radius);
}

// ---- Meter line -------------------------------------------------------------

UsageMeterLine::UsageMeterLine(Theme& theme, QWidget* parent) : QWidget(parent), m_theme(theme)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_bar = new UsageMeterBar(theme, this);
    m_bar->hide();
    connect(&theme, &Theme::lookChanged, this, [this] {
        updateGeometry();
        place();
        update();
    });
}

void UsageMeterLine::set(const QString& title, const UsageMeters::Meter& meter)
{
    if (m_title == title && m_meter == meter)
        return;
    m_title = title;
    m_meter = meter;
    setAccessibleName(title);
    setAccessibleDescription(meter.valueLabel);
    m_bar->setVisible(meter.barPercent.has_value());
    if (meter.barPercent) {
        m_bar->setPercent(*meter.barPercent);
        // The bar speaks as one element: "Weekly usage: 42%", valued 42.
        m_bar->setAccessibleName(title + QStringLiteral(": ") + meter.valueLabel);
        m_bar->setAccessibleDescription(QString::number(qRound64(*meter.barPercent)));
    }
    updateGeometry();
    place();
    update();
}

void UsageMeterLine::setDivided(bool divided)
{
    m_divided = divided;
    update();
}

UsageMeterBar* UsageMeterLine::bar() const
{
    return m_meter.barPercent ? m_bar : nullptr;
}

qreal UsageMeterLine::headerHeight() const
{
    const Look& look = m_theme.look();
    qreal height = QFontMetricsF(look.font(13)).height();
    if (m_meter.resetLabel)
        height += look.pt(3) + QFontMetricsF(look.font(12)).height();
    return height;
}

QSize UsageMeterLine::sizeHint() const
{
    const Look& look = m_theme.look();
    qreal height = look.pt(14) + headerHeight() + look.pt(14);
    if (m_meter.barPercent)
        height += look.pt(10) + std::max(1, look.px(5));
    return {look.px(300), qCeil(height)};
}

QSize UsageMeterLine::minimumSizeHint() const
{
    return {m_theme.look().px(120), sizeHint().height()};
}

void UsageMeterLine::place()
{
    const Look& look = m_theme.look();
    const int side = look.px(18);
    const int top = qCeil(look.pt(14) + headerHeight() + look.pt(10));
    m_bar->setGeometry(side, top, std::max(0, width() - 2 * side), std::max(1, look.px(5)));
}

void UsageMeterLine::resizeEvent(QResizeEvent*)
{
    place();
}

void UsageMeterLine::paintEvent(QPaintEvent*)
{
    const Look& look = m_theme.look();
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    if (m_divided)
        SettingsDivider::paint(painter, rect(), look);
    const qreal side = look.pt(18);
    const qreal top = look.pt(14);
    const QFont body = look.font(13);
    const QFontMetricsF bodyMetrics(body);
    // The figure first: the title takes what it leaves.
    const qreal valueWidth = bodyMetrics.horizontalAdvance(m_meter.valueLabel);
    const QRectF value(width() - side - valueWidth, top, valueWidth + 1, bodyMetrics.height());
    painter.setFont(body);
    painter.setPen(SettingsColours::text(look, 0.6));
    painter.drawText(value, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, m_meter.valueLabel);
    const qreal titleWidth = std::max<qreal>(0, value.left() - look.pt(12) - side);
    painter.setPen(SettingsColours::text(look));
    painter.drawText(QRectF(side, top, titleWidth, bodyMetrics.height()),
                     Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                     bodyMetrics.elidedText(m_title, Qt::ElideRight, titleWidth));
    if (m_meter.resetLabel) {
        const QFont caption = look.font(12);
        const QFontMetricsF captionMetrics(caption);
        painter.setFont(caption);
        painter.setPen(SettingsColours::text(look, 0.6));
        painter.drawText(QRectF(side, top + bodyMetrics.height() + look.pt(3), titleWidth, captionMetrics.height()),
                         Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                         captionMetrics.elidedText(*m_meter.resetLabel, Qt::ElideRight, titleWidth));
    }
}

// ---- Usage group ------------------------------------------------------------

UsageGroup::UsageGroup(Theme& theme, AppStore& store, QWidget* parent)
    : QWidget(parent), m_theme(theme), m_store(store)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    m_group = new SettingsGroup(theme, tr("Usage"), this);
    column->addWidget(m_group);

    m_included = new UsageMeterLine(theme);
    m_group->addRow(m_included);
    m_noIncluded = new SettingsLine(theme, QString());
    m_noIncluded->setDetail(UsageMeters::noIncludedUsageText());
    m_group->addRow(m_noIncluded);

    m_onDemand = new UsageMeterLine(theme);
    m_onDemand->setDivided(true);
    m_group->addRow(m_onDemand);

    m_extraCredits = new SettingsLine(theme, UsageMeters::extraCreditsTitle());
    m_extraCredits->setDivided(true);
    m_extraValue = new QLabel;
    m_extraValue->setTextFormat(Qt::PlainText);
    m_extraCredits->setTrailing(m_extraValue);
    m_group->addRow(m_extraCredits);

    m_upgradeRow = new SettingsActionRow(theme, QString());
    m_upgradeRow->setDivided(true);
    connect(m_upgradeRow, &SettingsActionRow::clicked, this, &UsageGroup::openUpgrade);
    m_group->addRow(m_upgradeRow);

    m_cancelTrial = new SettingsActionRow(theme, tr("Cancel Trial"));
    m_cancelTrial->setDestructive(true);
    m_cancelTrial->setDivided(true);
    connect(m_cancelTrial, &SettingsActionRow::clicked, this, &UsageGroup::confirmCancelTrial);
    m_group->addRow(m_cancelTrial);

    m_refreshFailed = new SettingsLine(theme, tr("Couldn’t refresh usage — showing the last known values."));
    m_refreshFailed->setDivided(true);
    m_refreshRetry = new SettingsPill(theme, tr("Retry"));
    m_refreshFailed->setTrailing(m_refreshRetry);
    connect(m_refreshRetry, &QAbstractButton::clicked, this, [this] { runDetached(m_store.refreshUsage()); });
    m_group->addRow(m_refreshFailed);

    followLook(theme, this, [this](const Look&) { restyle(); });
}

void UsageGroup::restyle()
{
    const Look& look = m_theme.look();
    m_extraValue->setFont(look.font(13));
    setInk(m_extraValue, SettingsColours::text(look, 0.6));
    m_refreshFailed->setLabelTint(look.danger());
}

void UsageGroup::draw(const UsageSummary& summary, const QDateTime& now)
{
    m_meters = UsageMeters::build(summary, now);
    // A plan managed here changes through the Plan group; every other
    // account is offered a way up, the web app's plans at the least.
    if (summary.managePlan)
        m_upgrade.reset();
    else if (m_meters.upgrade)
        m_upgrade = m_meters.upgrade;
    else
        m_upgrade = UsageSummary::UpgradeButton{L10n::string("Choose a plan"), PhoneUpgrade::billingPage()};
    m_group->setFooter(m_upgrade ? m_meters.upgradeSupportingText : std::nullopt);

    m_included->setVisible(m_meters.weekly.has_value());
    m_noIncluded->setVisible(!m_meters.weekly);
    if (m_meters.weekly)
        m_included->set(m_meters.includedUsageTitle, *m_meters.weekly);
    else
        m_noIncluded->setLabel(m_meters.includedUsageTitle);

    m_onDemand->setVisible(m_meters.onDemand.has_value());
    if (m_meters.onDemand)
        m_onDemand->set(UsageMeters::onDemandTitle(), *m_meters.onDemand);

    m_extraCredits->setVisible(m_meters.extraCredits.has_value());
    m_extraValue->setText(m_meters.extraCredits.value_or(QString()));

    m_upgradeRow->setVisible(m_upgrade.has_value());
    if (m_upgrade)
        m_upgradeRow->setTitle(m_upgrade->label);
    m_cancelTrial->setVisible(m_meters.canCancelTrial);

    const UsageLoad& usage = m_store.usage();
    m_refreshFailed->setVisible(usage.isFailed());
    m_refreshRetry->setEnabled(!usage.isLoading());
}

PendingAlert* UsageGroup::cancelTrialAlert() const
{
    return m_alert;
}

void UsageGroup::openUpgrade()
{
    if (!m_upgrade)
        return;
    // Only a secure page of the service leaves the application.
    if (m_upgrade->url.scheme().compare(u"https", Qt::CaseInsensitive) != 0 || m_upgrade->url.host().isEmpty())
        return;
    Links::open(m_upgrade->url, this);
}

QCoro::Task<std::optional<QString>> UsageGroup::cancelTrial(QPointer<AppStore> store)
{
    if (!store)
        co_return L10n::string("Couldn’t cancel the trial. Try again.");
    auto cancelling = store->cancelTrial();
    co_return co_await std::move(cancelling);
}

void UsageGroup::confirmCancelTrial()
{
    if (m_alert && m_alert->isVisible()) {
        m_alert->raise();
        m_alert->activateWindow();
        return;
    }
    const QString message = tr("This ends your Pelmar trial now and removes your remaining trial credits. Your card "
                               "won’t be charged either way — the trial never turns into a paid plan on its own.");
    QPointer<AppStore> store(&m_store);
    auto* alert = new PendingAlert(tr("Cancel your trial?"), message, tr("Cancel Trial"), tr("Canceling…"),
                                   tr("Keep Trial"), [store] { return cancelTrial(store); }, window());
    alert->setIcon(QMessageBox::Warning);
    m_alert = alert;
    alert->present();
}

// ---- Plan group -------------------------------------------------------------

ManagePlanGroup::ManagePlanGroup(Theme& theme, AppStore& store, DesktopBillingPage& billing, QWidget* parent)
    : QWidget(parent), m_theme(theme), m_store(store), m_billingPage(billing)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    m_group = new SettingsGroup(theme, tr("Plan"), this);
    column->addWidget(m_group);

    m_current = new SettingsLine(theme, QString());
    m_group->addRow(m_current);

    m_start = new SettingsActionRow(theme, tr("Start Plan Now"));
    m_start->setDivided(true);
    connect(m_start, &SettingsActionRow::clicked, this,
            [this] { open(QStringLiteral("start"), QStringLiteral("start_now"), std::nullopt); });
    m_group->addRow(m_start);

    m_upgrade = new SettingsActionRow(theme, QString());
    m_upgrade->setDivided(true);
    connect(m_upgrade, &SettingsActionRow::clicked, this, [this] {
        if (m_nextTier)
            open(QStringLiteral("upgrade"), QStringLiteral("update_confirm"), m_nextTier->tier);
    });
    m_group->addRow(m_upgrade);

    m_credits = new SettingsActionRow(theme, tr("Add Credits"));
    m_credits->setDivided(true);
    connect(m_credits, &SettingsActionRow::clicked, this,
            [this] { open(QStringLiteral("credits"), QStringLiteral("credits"), std::nullopt); });
    m_group->addRow(m_credits);

    m_billing = new SettingsLinkRow(theme, tr("Manage Billing"));
    m_billing->setDivided(true);
    m_billing->setExternal(true);
    connect(m_billing, &SettingsLinkRow::clicked, this,
            [this] { open(QStringLiteral("billing"), std::nullopt, std::nullopt); });
    m_group->addRow(m_billing);

    connect(&theme, &Theme::lookChanged, this, &ManagePlanGroup::follow);
    follow();
}

void ManagePlanGroup::follow()
{
    const std::optional<UsageSummary>& summary = m_store.usage().summary();
    if (!summary || !summary->managePlan) {
        // The group leaves the screen and forgets its last failure.
        m_failure.reset();
        m_nextTier.reset();
        setVisible(false);
        return;
    }
    const UsageSummary::ManagePlan& plan = *summary->managePlan;
    const bool apple = summary->billedByApple;
    const bool trialing = plan.status == u"trialing";
    m_nextTier = plan.nextTier;

    m_current->setLabel(tr("Current plan: %1").arg(plan.planName));
    m_current->setDetail(plan.detail(L10n::locale(QLocale()).name(), QString::fromUtf8(QTimeZone::systemTimeZoneId())));

    const auto title = [this](const QString& route, const QString& title) {
        return m_opening == route ? tr("Opening…") : title;
    };
    const bool busy = m_opening.has_value();
    m_start->setVisible(!apple && trialing);
    m_start->setTitle(title(QStringLiteral("start"), tr("Start Plan Now")));
    m_upgrade->setVisible(plan.nextTier.has_value());
    if (plan.nextTier)
        m_upgrade->setTitle(title(QStringLiteral("upgrade"), tr("Upgrade to %1").arg(plan.nextTier->label)));
    m_credits->setVisible(!apple && !trialing);
    m_credits->setTitle(title(QStringLiteral("credits"), tr("Add Credits")));
    for (SettingsActionRow* row : {m_start, m_upgrade, m_credits})
        row->setDisabled(busy);
    m_billing->setLabel(title(QStringLiteral("billing"), tr("Manage Billing")));

    m_group->setFooter(m_failure, m_theme.look().danger());
    setVisible(true);
}

void ManagePlanGroup::open(const QString& route, std::optional<QString> flow, std::optional<QString> tier)
{
    if (m_opening)
        return;
    m_opening = route;
    m_failure.reset();
    follow();
    runDetached(run(QPointer<ManagePlanGroup>(this), m_billingPage, std::move(flow), std::move(tier),
                    QPointer<AppStore>(&m_store)));
}

QCoro::Task<> ManagePlanGroup::run(QPointer<ManagePlanGroup> self, DesktopBillingPage& billing,
                                   std::optional<QString> flow, std::optional<QString> tier,
                                   QPointer<AppStore> store)
{
    std::optional<QString> error;
    if (store) {
        auto opening = billing.open(std::move(flow), std::move(tier), *store);
        error = co_await std::move(opening);
    }
    if (self)
        self->finish(error);
}

void ManagePlanGroup::finish(const std::optional<QString>& error)
{
    m_failure = error && !error->isEmpty() ? error : std::nullopt;
    m_opening.reset();
    follow();
}

// ---- Page -------------------------------------------------------------------

SettingsUsagePage::SettingsUsagePage(const SettingsPageParts& parts, DesktopBillingPage& billing, QWidget* parent)
    : QWidget(parent), m_parts(parts)
{
    Theme& theme = parts.theme;
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);

    m_known = new QWidget(this);
    auto* known = new QVBoxLayout(m_known);
    known->setContentsMargins(0, 0, 0, 0);
    m_usage = new UsageGroup(parts.theme, parts.store, m_known);
    m_plan = new ManagePlanGroup(parts.theme, parts.store, billing, m_known);
    known->addWidget(m_usage);
    known->addWidget(m_plan);
    column->addWidget(m_known);

    m_failed = new SettingsGroup(theme, std::nullopt, this);
    m_failedLine = new SettingsLine(theme, tr("Couldn’t load usage."));
    m_retry = new SettingsPill(theme, tr("Retry"));
    m_failedLine->setTrailing(m_retry);
    connect(m_retry, &QAbstractButton::clicked, this, [this] { runDetached(m_parts.store.refreshUsage()); });
    m_failed->addRow(m_failedLine);
    column->addWidget(m_failed);

    m_loading = new SettingsGroup(theme, std::nullopt, this);
    m_loadingLine = new SettingsLine(theme, tr("Loading usage…"));
    m_spinner = new Spinner;
    m_loadingLine->setTrailing(m_spinner);
    m_loading->addRow(m_loadingLine);
    column->addWidget(m_loading);
    column->addStretch(1);

    parts.store.onUsageChanged(this, [this] { follow(); });
    followLook(theme, this, [this](const Look&) { restyle(); });
    follow();
}

SettingsUsagePage::~SettingsUsagePage()
{
    if (m_ticking)
        m_ticking->cancel();
}

void SettingsUsagePage::restyle()
{
    const Look& look = m_parts.theme.look();
    layout()->setSpacing(look.px(22));
    m_known->layout()->setSpacing(look.px(22));
    m_spinner->setColour(SettingsColours::text(look, 0.6));
}

void SettingsUsagePage::follow()
{
    const UsageLoad& usage = m_parts.store.usage();
    if (const std::optional<UsageSummary>& summary = usage.summary()) {
        m_shows = Shows::usage;
        m_usage->draw(*summary, m_parts.clock.now());
        m_plan->follow();
    } else {
        m_shows = usage.isFailed() ? Shows::failed : Shows::loading;
        m_retry->setEnabled(!usage.isLoading());
    }
    m_known->setVisible(m_shows == Shows::usage);
    m_failed->setVisible(m_shows == Shows::failed);
    m_loading->setVisible(m_shows == Shows::loading);
}

void SettingsUsagePage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (event->spontaneous())
        return;
    runDetached(m_parts.store.refreshUsageIfStale(m_parts.clock.now()));
    if (!m_ticking) {
        m_ticking.emplace();
        runDetached(tick(QPointer<SettingsUsagePage>(this), m_parts.sleeper, *m_ticking));
    }
    follow();
}

void SettingsUsagePage::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    if (event->spontaneous() || !m_ticking)
        return;
    m_ticking->cancel();
    m_ticking.reset();
}

QCoro::Task<> SettingsUsagePage::tick(QPointer<SettingsUsagePage> page, Sleeper& sleeper, CancelToken token)
{
    // Only the words that depend on the time change: nothing is read.
    while (page && !token.isCancelled()) {
        auto wait = sleeper.sleep(std::chrono::seconds(30), token);
        co_await std::move(wait);
        if (!page || token.isCancelled())
            co_return;
        page->follow();
    }
}

} // namespace pelmar

#include "private/moc_SettingsUsagePage.cpp"
