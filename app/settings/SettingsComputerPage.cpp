/*
 * Shows two groups of settings, one for the computer the agents run on and one for what they may
 * do on the user's own machine. The first group gathers facts from the store and its rebuild
 * driver, turns them into row states in a function that reads nothing else, and paints those
 * states again whenever a watched signal fires. The second mirrors the permission model and the
 * stored security key setting, and sends picks and flips back through them. The page owns the
 * model, builds both groups around it, then starts its load without waiting.
 */
#include "app/settings/private/SettingsComputerPage.h"

#include "app/kit/SettingsBlocks.h"
#include "app/settings/private/SettingsGeneralPage.h"
#include "app/state/GeneralSettingsModel.h"
#include "app/ui/Icons.h"
#include "app/ui/Look.h"
#include "app/ui/Spinner.h"
#include "app/ui/Theme.h"
#include "core/base/Detach.h"
#include "core/localexec/LocalToolApprovals.h"
#include "core/localexec/LocalToolSettings.h"
#include "core/store/AppStore.h"
#include "desktop/DesktopLocalPermission.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>

namespace pelmar {

namespace {

// The green dot of a connected computer.
class SettingsComputerDot : public QWidget {
public:
    SettingsComputerDot(Theme& theme, QWidget* parent) : QWidget(parent), m_theme(theme)
    {
        followLook(theme, this, [this](const Look& look) {
            setFixedSize(look.px(8), look.px(8));
            update();
        });
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        // The colour is read while painting, so after a change of look a plain update() is enough
        // to recolour the dot.
        painter.setBrush(m_theme.look().working);
        painter.drawEllipse(QRectF(rect()));
    }

private:
    Theme& m_theme;
};

QLabel* settingsComputerLabel(QWidget* parent)
{
    auto* label = new QLabel(parent);
    // QLabel otherwise guesses whether a text is rich text; plain format shows characters such as
    // < as they are.
    label->setTextFormat(Qt::PlainText);
    return label;
}

// The computer's status: on one line where the line has room, wrapping at
// its words in a narrow column (a recovery's long name) rather than running
// past the card.
class SettingsComputerStatus final : public QLabel {
public:
    explicit SettingsComputerStatus(QWidget* parent) : QLabel(parent)
    {
        setTextFormat(Qt::PlainText);
        setWordWrap(true);
        setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    }
    // Left to itself, a word-wrapping QLabel suggests a narrower, taller shape and would break
    // short texts. This asks for the width of the whole text on one line, with a pixel to spare: a
    // text 80 wide with no margins asks for 81. The height then comes from that width, and a
    // layout with less room can still make the label wrap.
    QSize sizeHint() const override
    {
        const QMargins margins = contentsMargins();
        const int width = fontMetrics().horizontalAdvance(text()) + margins.left() + margins.right() + 1;
        return {width, heightForWidth(width)};
    }
};

// The menu's options, its current value and its disabled values all go through here, so they match
// when compared. LocalToolPermissions::fromRaw turns a picked value back into a permission.
QVariant settingsComputerValue(LocalToolPermission permission)
{
    return LocalToolPermissions::rawValue(permission);
}

} // namespace

// ---- Agents' Computer -------------------------------------------------------

AgentsComputerGroup::Rows AgentsComputerGroup::rows(const Facts& facts)
{
    Rows rows;
    // A lock in force names the rebuild before one that is merely pending. Either is enough to
    // count as rebuilding, and it outranks a failed roster or an unreachable computer, so those
    // are not reported during a rebuild.
    const std::optional<RebuildLock::Kind> kind = facts.lockKind ? facts.lockKind : facts.pendingKind;
    if (kind) {
        rows.status = Status::rebuilding;
        rows.statusText = RebuildWords::title(*kind);
    } else if (!facts.rosterFailed && facts.escalation != RebuildDriver::Escalation::unreachable) {
        rows.status = facts.isLive ? Status::connected : Status::connecting;
        rows.statusText = facts.isLive ? tr("Connected") : tr("Connecting…");
    } else {
        rows.status = Status::unreachable;
        rows.statusText = tr("Can't reach it");
    }

    const bool busy = kind.has_value();
    // The order of these cases matters: a queued update shows its own row, with Cancel, even when
    // an update is also available.
    if (facts.updateQueued) {
        rows.version = Version::queued;
        rows.versionLabel = tr("Update queued");
    } else if (!facts.availability) {
        // With no availability there is no Update button here. A newer image is still mentioned,
        // so imageUpdateAvailable gives the "A new version is available" text, and without it the
        // row reads "Up to date".
        rows.version = facts.imageUpdateAvailable ? Version::newVersion : Version::upToDate;
        rows.versionLabel = tr("Version");
    } else {
        // Ready, or wanted while agents work: the same row either way.
        rows.version = Version::update;
        rows.versionLabel =
            facts.imageUpdateAvailable ? tr("A new version is available") : tr("Update Pelmar's Computer");
        // The button stands out only for a newer image. For example, availability set,
        // imageUpdateAvailable false and a pending rebuild give "Update Pelmar's Computer" with a
        // plain, disabled button.
        rows.updatePrimary = facts.imageUpdateAvailable;
        rows.updateDisabled = busy;
    }
    // Recovery is also off while the driver reports isCurrentGroup, even when nothing is being
    // rebuilt.
    rows.recoverDisabled = busy || facts.isCurrentGroup;
    return rows;
}

AgentsComputerGroup::AgentsComputerGroup(Theme& theme, AppStore& store, Ask ask, QWidget* parent)
    : QWidget(parent), m_theme(theme), m_store(store), m_ask(std::move(ask))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    m_group = new SettingsGroup(theme, tr("Agents' Computer"), this);
    column->addWidget(m_group);

    // Row 1: how the computer is doing.
    m_status = new SettingsLine(theme, tr("Pelmar's Computer"));
    auto* statusTrailing = new QWidget;
    auto* statusStack = new QHBoxLayout(statusTrailing);
    statusStack->setContentsMargins(0, 0, 0, 0);
    m_dot = new SettingsComputerDot(theme, statusTrailing);
    m_statusSpinner = new Spinner(statusTrailing);
    m_statusText = new SettingsComputerStatus(statusTrailing);
    statusStack->addWidget(m_dot);
    statusStack->addWidget(m_statusSpinner);
    statusStack->addWidget(m_statusText);
    m_status->setTrailing(statusTrailing);
    // Preferred may shrink below its size hint, which leaves the status text free to wrap in a
    // narrow column.
    statusTrailing->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    m_group->addRow(m_status);

    // Row 2: the version, or the update on offer or queued.
    m_version = new SettingsLine(theme, tr("Version"));
    m_version->setDivided(true);
    auto* versionTrailing = new QWidget;
    auto* versionStack = new QHBoxLayout(versionTrailing);
    versionStack->setContentsMargins(0, 0, 0, 0);
    m_check = settingsComputerLabel(versionTrailing);
    m_versionText = settingsComputerLabel(versionTrailing);
    m_cancel = new SettingsPill(theme, tr("Cancel"), versionTrailing);
    m_update = new SettingsPill(theme, tr("Update"), versionTrailing);
    versionStack->addWidget(m_check);
    versionStack->addWidget(m_versionText);
    versionStack->addWidget(m_cancel);
    versionStack->addWidget(m_update);
    m_version->setTrailing(versionTrailing);
    m_group->addRow(m_version);
    // Cancelling goes straight to the driver, without the ask callback that updating and
    // recovering use. The row changes when isUpdateQueuedChanged leads back to refresh().
    connect(m_cancel, &QAbstractButton::clicked, this, [this] { m_store.rebuild().cancelQueuedUpdate(); });
    connect(m_update, &QAbstractButton::clicked, this, [this] {
        // The callback may be empty, and calling an empty std::function throws.
        if (m_ask)
            m_ask(ComputerAsk{ComputerAsk::Kind::update, false});
    });

    // Row 3: recovery.
    m_recover = new SettingsActionRow(theme, RebuildWords::recoverAction());
    m_recover->setDivided(true);
    m_group->addRow(m_recover);
    connect(m_recover, &SettingsActionRow::clicked, this, [this] {
        if (m_ask)
            m_ask(ComputerAsk{ComputerAsk::Kind::recover, false});
    });

    // Set up after the three rows exist, because refresh() touches widgets in each of them. It has
    // to run on a change of look too, since the text colours and the check mark's pixmap are made
    // there.
    followLook(theme, this, [this, statusStack, versionStack](const Look& look) {
        statusStack->setSpacing(look.px(6));
        versionStack->setSpacing(look.px(4));
        m_statusSpinner->setFixedSize(look.px(16), look.px(16));
        m_statusSpinner->setColour(SettingsColours::text(look, 0.6));
        for (QLabel* label : {m_statusText, m_versionText, m_check})
            label->setFont(SettingsFont::body(look));
        refresh();
    });

    RebuildDriver& driver = store.rebuild();
    // The braced list deduces a single type, so a signal added here must have the same signature
    // as the others.
    for (auto signal : {&RebuildDriver::lockChanged, &RebuildDriver::pendingKindChanged,
                        &RebuildDriver::isUpdateQueuedChanged, &RebuildDriver::errorChanged,
                        &RebuildDriver::escalationChanged, &RebuildDriver::inputsChanged,
                        &RebuildDriver::isBlockedChanged})
        connect(&driver, signal, this, &AgentsComputerGroup::refresh);
    store.onRosterFailedChanged(this, [this] { refresh(); });
    store.onIsLiveChanged(this, [this] { refresh(); });
    store.onWindowSelectionChanged(this, [this] { refresh(); });
    store.onChanged(this, [this](StoreChanges changes) {
        // Other store changes are passed over. A new fact read from the store in facts() needs its
        // flag here or a callback of its own, or the rows will go stale.
        if (changes.testAnyFlags(StoreChange::Computer | StoreChange::Roster | StoreChange::ChatState |
                                 StoreChange::Connection))
            refresh();
    });
    refresh();
}

// Takes one snapshot of driver and store, so that rows() decides from its argument alone and can
// be tried with made-up facts.
AgentsComputerGroup::Facts AgentsComputerGroup::facts() const
{
    const AppStore& store = m_store;
    const RebuildDriver& driver = store.rebuild();
    Facts facts;
    facts.lockKind = driver.lock().kind;
    facts.pendingKind = driver.pendingKind();
    facts.updateQueued = driver.isUpdateQueued();
    facts.escalation = driver.escalation();
    facts.isCurrentGroup = driver.inputs().isCurrentGroup;
    facts.rosterFailed = store.rosterFailed();
    facts.isLive = store.isLive();
    facts.availability = store.computerUpdateAvailability();
    facts.imageUpdateAvailable = store.imageUpdateAvailable();
    return facts;
}

void AgentsComputerGroup::refresh()
{
    const Look& look = m_theme.look();
    m_rows = rows(facts());

    // The dot and the spinner are never shown together, and an unreachable computer has neither,
    // just its text in the danger colour.
    m_dot->setVisible(m_rows.status == Status::connected);
    m_statusSpinner->setVisible(m_rows.status == Status::rebuilding || m_rows.status == Status::connecting);
    m_statusText->setText(m_rows.statusText);
    setInk(m_statusText,
           m_rows.status == Status::unreachable ? look.danger() : SettingsColours::text(look, 0.6));

    m_version->setLabel(m_rows.versionLabel);
    const bool upToDate = m_rows.version == Version::upToDate;
    m_check->setVisible(upToDate);
    if (upToDate) {
        const qreal side = look.pt(10);
        m_check->setPixmap(Icons::pixmap(u"checkmark", side, look.success(), devicePixelRatioF()));
    }
    m_versionText->setVisible(upToDate || m_rows.version == Version::newVersion);
    // For a queued or offered update this label is hidden, so the text it gets here is not seen;
    // the row's own label does the telling.
    m_versionText->setText(upToDate ? tr("Up to date") : tr("A new version is available"));
    setInk(m_versionText, upToDate ? look.success() : look.action());
    m_cancel->setVisible(m_rows.version == Version::queued);
    m_update->setVisible(m_rows.version == Version::update);
    m_update->setPrimary(m_rows.updatePrimary);
    m_update->setEnabled(!m_rows.updateDisabled);
    m_update->update();

    m_recover->setDisabled(m_rows.recoverDisabled);

    const std::optional<QString> error = m_store.rebuild().error();
    m_group->setFooter(error, look.danger());
    // Texts and visible children have just changed, so both trailing widgets are fitted to their
    // contents again.
    if (QWidget* trailing = m_version->trailing())
        trailing->adjustSize();
    if (QWidget* trailing = m_status->trailing())
        trailing->adjustSize();
}

// ---- Your Computer ----------------------------------------------------------

QList<LocalToolPermission> YourComputerGroup::refused(std::optional<LocalToolPermission> ceiling, bool alwaysBlocked)
{
    // The result is empty when there is no ceiling and Always is not blocked.
    QList<LocalToolPermission> refused;
    for (LocalToolPermission option : LocalToolPermissions::all) {
        // Strictly looser: if the ceiling ranks 1, an option ranking 2 is refused while the
        // ceiling itself stays open to choice.
        const bool looser =
            ceiling && LocalToolPermissions::permissiveness(option) > LocalToolPermissions::permissiveness(*ceiling);
        // One test joins both reasons, so an Always that is over the ceiling and blocked as well
        // is listed once.
        if (looser || (alwaysBlocked && option == LocalToolPermission::Always))
            refused.append(option);
    }
    return refused;
}

YourComputerGroup::YourComputerGroup(Theme& theme, AppStore& store, QSettings& settings, GeneralSettingsModel& model,
                                     DesktopLocalPermission& local, QWidget* parent)
    : QWidget(parent), m_theme(theme), m_store(store), m_settings(settings), m_model(model), m_local(local)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    m_group = new SettingsGroup(theme, tr("Your Computer"), this);
    column->addWidget(m_group);

    SettingsMenu::Options options;
    for (LocalToolPermission option : LocalToolPermissions::all)
        options.append({settingsComputerValue(option), LocalToolPermissions::label(option)});
    m_access = new SettingsMenu(theme, LocalToolSettings::title(), options, settingsComputerValue(model.permission()));
    m_group->addRow(m_access);
    connect(m_access, &SettingsMenu::picked, this, [this](const QVariant& value) {
        if (const std::optional<LocalToolPermission> choice = LocalToolPermissions::fromRaw(value.toString()))
            pick(*choice);
    });

    m_keys = new SettingsSwitch(theme, tr("Use hardware security keys"));
    m_keys->setDivided(true);
    m_group->addRow(m_keys);
    connect(m_keys, &SettingsSwitch::flipped, this, &YourComputerGroup::setSecurityKeys);

    auto* once = new SettingsLine(theme, tr("Commands Allowed Once"));
    once->setDivided(true);
    m_forget = new SettingsPill(theme, tr("Forget"));
    once->setTrailing(m_forget);
    m_group->addRow(once);
    connect(m_forget, &QAbstractButton::clicked, this, &YourComputerGroup::forget);

    // The ceiling comes from the model and the block on Always from the local permission, so a
    // change in either has to redraw the menu.
    connect(&model, &GeneralSettingsModel::permissionChanged, this, &YourComputerGroup::follow);
    connect(&local, &DesktopLocalPermission::changed, this, &YourComputerGroup::follow);
    follow();
    followKeys();
}

void YourComputerGroup::follow()
{
    const std::optional<LocalToolPermission> ceiling = m_model.ceiling();
    m_access->setValue(settingsComputerValue(m_model.permission()));
    // The explicit optional gives both branches a common type; a bare QString and nullopt have
    // none.
    m_access->setDetail(ceiling ? std::optional<QString>(LocalToolPermissions::ceilingNotice(*ceiling)) : std::nullopt);
    QList<QVariant> disabled;
    for (LocalToolPermission option : refused(ceiling, m_local.alwaysBlockedReason().has_value()))
        disabled.append(settingsComputerValue(option));
    m_access->setDisabledValues(disabled);
    m_access->setPending(m_model.permissionPending());
    // What commands here run without (their own network, or the whole
    // sandbox), and the package that mends it.
    m_group->setFooter(m_local.sandboxNotice(), m_theme.look().danger());
}

void YourComputerGroup::pick(LocalToolPermission choice)
{
    // While an earlier choice is still pending a new one is dropped, not queued, and picking the
    // current value writes nothing.
    if (m_model.permissionPending() || choice == m_model.permission())
        return;
    // Asks the same question that greyed out the menu's options, with the ceiling and block as
    // they are now, so a refused choice does not reach the model even if the menu was drawn
    // earlier.
    if (refused(m_model.ceiling(), m_local.alwaysBlockedReason().has_value()).contains(choice))
        return;
    m_model.choosePermission(choice, m_store);
}

void YourComputerGroup::followKeys()
{
    // Reads the stored setting instead of remembering the flip, so the switch and the settings
    // cannot drift apart here.
    m_keys->setOn(GeneralSettingsModel::webauthnProxyEnabled(m_settings));
    m_keys->setDisabled(m_keysPending);
}

void YourComputerGroup::setSecurityKeys(bool on)
{
    if (m_keysPending) {
        // The switch shows what is stored, not the ignored flip.
        followKeys();
        return;
    }
    GeneralSettingsModel::setWebauthnProxyEnabled(m_settings, on);
    // Must be set before the coroutine starts: a QCoro task runs at once up to its first
    // suspension, and if it finished right there, setting this afterwards would leave the switch
    // disabled.
    m_keysPending = true;
    followKeys();
    runDetached(sendKeys(QPointer<YourComputerGroup>(this), &m_store, on));
}

// The group comes in as a guarded pointer because the page can be closed while the write is under
// way. The parameters are held by value in the coroutine, so they outlast the call that started
// it.
QCoro::Task<> YourComputerGroup::sendKeys(QPointer<YourComputerGroup> self, AppStore* store, bool on)
{
    // The answer is not looked at: the local value stands whether or not
    // the service confirmed it.
    QPointer<AppStore> held(store);
    auto writing = store->setHostSetting(QStringLiteral("webauthnProxyEnabled"), JSON(on));
    try {
        co_await std::move(writing);
    } catch (...) {
        // A write that failed outright ends the pending state like any other.
    }
    // Either object may have been destroyed during the wait; then there is no switch left to bring
    // up to date.
    if (!self || !held)
        co_return;
    self->m_keysPending = false;
    self->followKeys();
}

void YourComputerGroup::forget()
{
    // Works once in the life of this group, as nothing here resets m_forgot. A newly built page
    // offers the button again.
    if (m_forgot)
        return;
    // Clearing never fails: a missing file is as good as a deleted one.
    if (const std::shared_ptr<LocalToolApprovals> approvals = m_local.approvals())
        approvals->clear();
    m_forgot = true;
    m_forget->setText(tr("Forgotten"));
    m_forget->setEnabled(false);
    // "Forgotten" and "Forget" differ in width, so the layout is told to measure the button again.
    m_forget->updateGeometry();
}

// ---- Page -------------------------------------------------------------------

SettingsComputerPage::SettingsComputerPage(const Parts& parts, QWidget* parent)
    : SettingsComputerPage(parts, Setup{}, parent)
{
}

SettingsComputerPage::SettingsComputerPage(const Parts& parts, Setup setup, QWidget* parent) : QWidget(parent)
{
    Theme& theme = parts.theme;
    // A permission passed in the setup takes precedence over the one the app's services share. The
    // model and the second group must get the same object, or the menu would mix two sources.
    DesktopLocalPermission& local = setup.local ? *setup.local : settingsLocalPermission(parts.services);
    m_model = new GeneralSettingsModel(local, std::nullopt, this);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    // The capture binds to the window itself and not to parts, which need not outlive this
    // constructor.
    m_agents = new AgentsComputerGroup(
        parts.theme, parts.store, [&window = parts.window](const ComputerAsk& ask) { window.setComputerAsk(ask); },
        this);
    m_yours = new YourComputerGroup(parts.theme, parts.store, parts.settings, *m_model, local, this);
    column->addWidget(m_agents);
    column->addWidget(m_yours);
    column->addStretch(1);
    followLook(theme, this, [column](const Look& look) { column->setSpacing(look.px(22)); });

    // Started last, when the second group is already connected to the model, so changes the load
    // signals reach follow(). Until then the page shows what the model holds at the start.
    runDetached(m_model->load(parts.store));
}

} // namespace pelmar

#include "private/moc_SettingsComputerPage.cpp"
