/*
 * Builds the updates page of the settings and keeps it in step with the updater. Clicks and
 * switches call into the updater, and follow() reads its state back into the rows, ending in
 * followStatus() for the line about the last check. The computer row has its own path,
 * followComputer(), run on selection and store changes. While the page is on screen, tick() reruns
 * followStatus() at intervals until the shared cancel token stops it.
 */
#include "app/settings/private/SettingsUpdatesPage.h"

#include "app/kit/SettingsBlocks.h"
#include "app/state/SettingsState.h"
#include "app/ui/Look.h"
#include "app/ui/Spinner.h"
#include "app/ui/Theme.h"
#include "core/account/AccountMenu.h"
#include "core/base/Clock.h"
#include "core/base/Detach.h"
#include "core/base/ICUText.h"
#include "core/common/L10n.h"
#include "core/store/ChatBook.h"
#include "core/store/ComputerStore.h"
#include "core/store/ServiceLink.h"
#include "desktop/DesktopUpdates.h"

#include <QBoxLayout>
#include <QCoreApplication>
#include <QLabel>

#include <unicode/locid.h>
#include <unicode/reldatefmt.h>

#include <chrono>
#include <cmath>

namespace pelmar {

namespace {

// The finest steady phrase counts whole minutes, so a redraw every half minute keeps it about 30
// seconds behind at worst.
constexpr std::chrono::milliseconds settingsUpdatesRedraw{30'000};

} // namespace

// ---- Words ------------------------------------------------------------------

QString SettingsUpdatesPage::relativePhrase(const QDateTime& when, const QDateTime& now, const QString& locale)
{
    // Negative for a moment in the past. The unit is picked from the absolute size, while the sign
    // stays in the count so that ICU can choose between "ago" and "in".
    const double seconds = double(now.msecsTo(when)) / 1000.0;
    const double size = std::fabs(seconds);
    constexpr double minute = 60, hour = 3600, day = 86400;
    // The largest unit that fits at least once, counted in whole units.
    double count = seconds;
    URelativeDateTimeUnit unit = UDAT_REL_UNIT_SECOND;
    // Tested from the largest unit down, with a year fixed at 365 days and a month at 30. Ten days
    // ago is -864000 seconds: too short for a month, but over 7 days, so the count is about -1.43
    // weeks. At 364 days the result is still 12 months.
    if (size >= 365 * day) {
        count = seconds / (365 * day);
        unit = UDAT_REL_UNIT_YEAR;
    } else if (size >= 30 * day) {
        count = seconds / (30 * day);
        unit = UDAT_REL_UNIT_MONTH;
    } else if (size >= 7 * day) {
        count = seconds / (7 * day);
        unit = UDAT_REL_UNIT_WEEK;
    } else if (size >= day) {
        count = seconds / day;
        unit = UDAT_REL_UNIT_DAY;
    } else if (size >= hour) {
        count = seconds / hour;
        unit = UDAT_REL_UNIT_HOUR;
    } else if (size >= minute) {
        count = seconds / minute;
        unit = UDAT_REL_UNIT_MINUTE;
    }
    // Truncation goes toward zero for both signs, so -1.43 becomes -1 and reads "1 week ago";
    // rounding down would give -2.
    count = std::trunc(count);
    UErrorCode status = U_ZERO_ERROR;
    // An empty locale name means US English here, not ICU's process default.
    const icu::Locale icuLocale(locale.isEmpty() ? "en_US" : locale.toLatin1().constData());
    icu::RelativeDateTimeFormatter formatter(icuLocale, status);
    if (U_FAILURE(status))
        return {};
    icu::UnicodeString text;
    formatter.formatNumeric(count, unit, text, status);
    // A failure in either ICU step gives a null string, with no exception to catch.
    if (U_FAILURE(status))
        return {};
    return fromICU(text);
}

// Joins up to two sentences with a space. Either can stand alone, and with neither the result is
// nullopt rather than an empty string.
std::optional<QString> SettingsUpdatesPage::statusText(bool upToDate, const std::optional<QDateTime>& lastChecked,
                                                       const QDateTime& now, const QString& locale)
{
    QStringList pieces;
    if (upToDate)
        pieces.append(tr("Pelmar is up to date."));
    if (lastChecked) {
        // The "just now" wording takes precedence, and the relative phrase is worked out only when
        // there is none. Both times are milliseconds since the epoch, which a double holds exactly
        // at present-day sizes.
        const std::optional<QString> justNow =
            AboutPelmar::justNowText(double(lastChecked->toMSecsSinceEpoch()), double(now.toMSecsSinceEpoch()));
        const QString when = justNow ? *justNow : relativePhrase(*lastChecked, now, locale);
        pieces.append(tr("Last checked %1.").arg(when));
    }
    if (pieces.isEmpty())
        return std::nullopt;
    return pieces.join(u' ');
}

// ---- Page -------------------------------------------------------------------

SettingsUpdatesPage::SettingsUpdatesPage(const SettingsPageParts& parts, SettingsState& settings,
                                         DesktopUpdates* updates, QWidget* parent)
    : QWidget(parent), m_parts(parts), m_settings(settings), m_updates(updates ? updates : &DesktopUpdates::shared())
{
    Theme& theme = parts.theme;
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);

    m_appGroup = new SettingsGroup(theme, tr("Pelmar for Linux"), this);
    column->addWidget(m_appGroup);

    m_version = new SettingsLine(theme, AboutPelmar::versionText(QCoreApplication::applicationVersion()));
    // The spinner block and the button share one trailing slot. follow() shows at most one of
    // them, and neither once an update is found and no check is running.
    auto* trailing = new QWidget;
    auto* stack = new QHBoxLayout(trailing);
    stack->setContentsMargins(0, 0, 0, 0);
    m_checking = new QWidget(trailing);
    auto* checking = new QHBoxLayout(m_checking);
    checking->setContentsMargins(0, 0, 0, 0);
    m_spinner = new Spinner(m_checking);
    m_checkingText = new QLabel(tr("Checking…"), m_checking);
    m_checkingText->setTextFormat(Qt::PlainText);
    checking->addWidget(m_spinner);
    checking->addWidget(m_checkingText);
    m_checkNow = new SettingsPill(theme, tr("Check Now"), trailing);
    stack->addWidget(m_checking);
    stack->addWidget(m_checkNow);
    m_version->setTrailing(trailing);
    m_appGroup->addRow(m_version);
    connect(m_checkNow, &QAbstractButton::clicked, this, [this] {
        if (m_updates)
            m_updates->checkForUpdates();
    });

    // The label stays empty until follow() learns the version found; the row is hidden until then.
    m_updateLine = new SettingsLine(theme, QString());
    m_updateLine->setDivided(true);
    m_updateLine->setDetail(tr("Pelmar relaunches to finish installing it."));
    m_updateNow = new SettingsPill(theme, tr("Update Now"));
    m_updateNow->setPrimary(true);
    m_updateLine->setTrailing(m_updateNow);
    m_appGroup->addRow(m_updateLine);
    // The framework's own check: its window installs and relaunches.
    connect(m_updateNow, &QAbstractButton::clicked, this, [this] {
        if (m_updates && m_updates->controller())
            m_updates->controller()->checkForUpdates();
    });

    m_checks = new SettingsSwitch(theme, tr("Check for Updates Automatically"));
    m_checks->setDivided(true);
    m_appGroup->addRow(m_checks);
    connect(m_checks, &SettingsSwitch::flipped, this, [this](bool on) {
        if (m_updates)
            m_updates->setChecksAutomatically(on);
        // Reading the state back makes the switch show what the updater holds, and enables or
        // disables the downloads switch to match.
        follow();
    });
    m_downloads = new SettingsSwitch(theme, tr("Download Updates Automatically"));
    m_downloads->setDivided(true);
    m_appGroup->addRow(m_downloads);
    connect(m_downloads, &SettingsSwitch::flipped, this, [this](bool on) {
        if (m_updates)
            m_updates->setDownloadsAutomatically(on);
        follow();
    });

    auto* computerGroup = new SettingsGroup(theme, tr("Agents' Computer"), this);
    column->addWidget(computerGroup);
    m_computer = new SettingsLinkRow(theme, tr("Pelmar's Computer"));
    computerGroup->addRow(m_computer);
    connect(m_computer, &SettingsLinkRow::clicked, this, [this] {
        SettingsState& settings = m_settings;
        if (settings.page() != SettingsState::Page::computer)
            settings.setPage(SettingsState::Page::computer);
    });
    column->addStretch(1);

    // Sizes, fonts and colours that depend on the look are set in this callback, so a change of
    // look can reapply them without rebuilding the page.
    followLook(theme, this, [this, column, checking](const Look& look) {
        column->setSpacing(look.px(22));
        checking->setSpacing(look.px(6));
        m_spinner->setFixedSize(look.px(16), look.px(16));
        m_spinner->setColour(SettingsColours::text(look, 0.6));
        m_checkingText->setFont(SettingsFont::body(look));
        setInk(m_checkingText, SettingsColours::text(look, 0.6));
    });

    if (m_updates)
        connect(m_updates, &DesktopUpdates::changed, this, &SettingsUpdatesPage::follow);
    parts.chats.onWindowSelectionChanged(this, [this] { followComputer(); });
    // Other kinds of store change are ignored, as they don't touch the computer row.
    parts.service.onChanged(this, [this](StoreChanges changes) {
        if (changes.testAnyFlags(StoreChange::Computer | StoreChange::ChatState))
            followComputer();
    });
    // The connections above report later changes only, so the first state is filled in by hand.
    // They are made before the check below, so its changes reach follow() too.
    follow();
    followComputer();

    // A silent check as the page shows: nothing when there is no updater,
    // it cannot check now, or a check already runs.
    if (m_updates)
        m_updates->checkForUpdates();
}

SettingsUpdatesPage::~SettingsUpdatesPage()
{
    // The detached loop can outlast the page, so it is told to stop here.
    m_ticking.cancel();
}

void SettingsUpdatesPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Redrawn while on screen only: a page the panel has let go of (its
    // deletion still pending) never wakes again.
    m_ticking.cancel();
    // The new loop needs a token of its own, apart from the one just cancelled. Cancelling first
    // also keeps two loops from running if the page is shown twice without a hide.
    m_ticking = CancelToken();
    // The loop sleeps before its first redraw, so text that aged while hidden is refreshed right
    // away.
    followStatus();
    runDetached(tick(QPointer<SettingsUpdatesPage>(this), m_parts.sleeper, m_ticking));
}

void SettingsUpdatesPage::hideEvent(QHideEvent* event)
{
    m_ticking.cancel();
    QWidget::hideEvent(event);
}

DesktopUpdates* SettingsUpdatesPage::updates() const
{
    return m_updates.data();
}

// The loop reaches the page only through the guarded pointer, which turns null when the page is
// deleted. The sleeper is held by reference and must outlive the loop.
QCoro::Task<> SettingsUpdatesPage::tick(QPointer<SettingsUpdatesPage> self, Sleeper& sleeper, CancelToken token)
{
    // The relative time of the last check stays current while the page shows.
    while (self && !token.isCancelled()) {
        auto wait = sleeper.sleep(settingsUpdatesRedraw, token);
        co_await std::move(wait);
        // The page may have been hidden or deleted during the wait, so both conditions are tested
        // again before it is touched.
        if (!self || token.isCancelled())
            co_return;
        self->followStatus();
    }
}

void SettingsUpdatesPage::follow()
{
    // Without an updater all of these come out false or empty. Having one isn't enough for the
    // switches and the button: they also need its controller.
    const DesktopUpdates* updates = m_updates.data();
    const bool controlled = updates && updates->controller();
    const bool checking = updates && updates->checking();
    const std::optional<QString> found = updates ? updates->found() : std::nullopt;

    m_appGroup->setFooter(controlled ? std::nullopt
                                     : std::optional<QString>(tr("This build doesn't update itself. Released builds "
                                                                 "of Pelmar check for updates on their own.")));
    m_checking->setVisible(checking);
    m_checkNow->setVisible(!checking && !found);
    m_checkNow->setEnabled(controlled);
    // Showing or hiding the children changes the width the slot needs.
    if (QWidget* trailing = m_version->trailing())
        trailing->adjustSize();

    m_updateLine->setVisible(found.has_value());
    if (found)
        m_updateLine->setLabel(tr("Pelmar %1 is available").arg(*found));

    m_checks->setVisible(controlled);
    m_downloads->setVisible(controlled);
    // True only with a non-null updater, which makes the reads inside valid.
    if (controlled) {
        m_checks->setOn(updates->checksAutomatically());
        m_downloads->setOn(updates->downloadsAutomatically());
        // Automatic downloads depend on automatic checks, so this switch is disabled while checks
        // are off, yet still shows its stored value.
        m_downloads->setDisabled(!updates->checksAutomatically());
    }
    followStatus();
}

void SettingsUpdatesPage::followStatus()
{
    const DesktopUpdates* updates = m_updates.data();
    // US English is passed as the locale argument, and name() gives the "en_US" form that ICU
    // accepts.
    const QString locale = L10n::locale(QLocale(QLocale::English, QLocale::UnitedStates)).name();
    // With no updater both inputs are empty, so the detail is set to nullopt and no old text
    // remains.
    m_version->setDetail(statusText(updates && updates->upToDate(),
                                    updates ? updates->lastChecked() : std::nullopt, m_parts.clock.now(),
                                    locale));
}

void SettingsUpdatesPage::followComputer()
{
    const bool fresh = m_parts.computers.imageUpdateAvailable();
    // Passing nullopt clears the notice once no newer image is available.
    m_computer->setValue(fresh ? std::optional<QString>(tr("A new version is available")) : std::nullopt);
}

} // namespace pelmar

#include "private/moc_SettingsUpdatesPage.cpp"
