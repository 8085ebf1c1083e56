#include "app/state/GeneralSettingsModel.h"

#include "core/account/TimeZoneChoices.h"
#include "core/common/AppLanguage.h"
#include "core/base/Detach.h"
#include "core/localexec/LocalToolSettings.h"
#include "core/store/AppStore.h"
#include "desktop/DesktopLocalPermission.h"

#include <QPointer>
#include <QSettings>
#include <QTimeZone>

namespace pelmar {

namespace {

const QString generalSettingsModelWebauthnKey = QStringLiteral("pelmar.webauthnProxyEnabled");

} // namespace

GeneralSettingsModel::GeneralSettingsModel(DesktopLocalPermission& local, std::optional<QString> detectedZone,
                                           QObject* parent)
    : QObject(parent), m_local(local),
      m_detectedZone(detectedZone.value_or(QString::fromUtf8(QTimeZone::systemTimeZoneId())))
{
    m_permission = localTools().effective();
    m_ceiling = localTools().ceiling();
}

LocalToolSettings& GeneralSettingsModel::localTools() const
{
    return m_local.settings();
}

// ---- Setters that signal only on a change -----------------------------------

void GeneralSettingsModel::setZoneOverrideValue(const std::optional<QString>& zone)
{
    if (m_zoneOverride == zone)
        return;
    m_zoneOverride = zone;
    Q_EMIT zoneChanged();
}

void GeneralSettingsModel::setZonePending(bool pending)
{
    if (m_zonePending == pending)
        return;
    m_zonePending = pending;
    Q_EMIT zoneChanged();
}

void GeneralSettingsModel::setPermissionValues(LocalToolPermission permission,
                                               std::optional<LocalToolPermission> ceiling, bool pending)
{
    if (m_permission == permission && m_ceiling == ceiling && m_permissionPending == pending)
        return;
    m_permission = permission;
    m_ceiling = ceiling;
    m_permissionPending = pending;
    Q_EMIT permissionChanged();
}

void GeneralSettingsModel::followLocal()
{
    setPermissionValues(localTools().effective(), localTools().ceiling(), m_permissionPending);
}

void GeneralSettingsModel::setRules(const AutoReviewInstructions& rules)
{
    if (m_rules == rules)
        return;
    m_rules = rules;
    Q_EMIT rulesChanged();
}

void GeneralSettingsModel::setRulesPending(bool pending)
{
    if (m_rulesPending == pending)
        return;
    m_rulesPending = pending;
    Q_EMIT rulesChanged();
}

void GeneralSettingsModel::setHostRead(const HostSettingsLoad& read)
{
    m_hostRead = read;
    Q_EMIT hostReadChanged();
}

QString GeneralSettingsModel::draft(AutoReviewInstructions::Behavior behavior) const
{
    return m_drafts.value(behavior);
}

void GeneralSettingsModel::setDraft(AutoReviewInstructions::Behavior behavior, const QString& text)
{
    m_drafts.insert(behavior, AutoReviewInstructions::limitRuleText(text));
    Q_EMIT draftsChanged();
}

void GeneralSettingsModel::setEditing(const std::optional<Editing>& editing)
{
    std::optional<Editing> next = editing;
    if (next)
        next->text = AutoReviewInstructions::limitRuleText(next->text);
    if (m_editing == next)
        return;
    m_editing = next;
    Q_EMIT editingChanged();
}

// ---- Loading ----------------------------------------------------------------

QCoro::Task<> GeneralSettingsModel::load(AppStore& store)
{
    QPointer<GeneralSettingsModel> self(this);
    QPointer<AppStore> heldStore(&store);
    std::optional<QString> accountKey;
    if (const std::optional<Account>& account = store.account(); account && !account->email.isEmpty())
        accountKey = account->email.toLower();
    // A different account on this computer starts over from ask.
    if (accountKey)
        localTools().bindAccount(*accountKey);
    followLocal();

    const int token = m_hostRead.token();
    auto reading = store.readHostSettings();
    const std::optional<JSON> answer = co_await std::move(reading);
    if (!self || !heldStore)
        co_return;
    HostSettingsLoad read = m_hostRead;
    // A write begun meanwhile outranks this older answer.
    if (read.accept(answer, token)) {
        setZoneOverrideValue(TimeZoneChoices::override(answer));
        const JSON* instructions = answer->objectPtr() ? answer->find(QStringLiteral("autoReviewInstructions")) : nullptr;
        setRules(AutoReviewInstructions::decode(instructions ? std::optional<JSON>(*instructions) : std::nullopt));
    }
    if (!(read == m_hostRead))
        setHostRead(read);

    // The team's ceiling, whatever became of the host settings.
    DesktopLocalPermission* local = &m_local;
    auto refreshing = local->refresh(accountKey, *heldStore);
    co_await std::move(refreshing);
    if (self)
        self->followLocal();
}

// ---- Writes -----------------------------------------------------------------

void GeneralSettingsModel::setZoneOverride(const std::optional<QString>& zone, AppStore& store)
{
    if (!m_hostRead.loaded)
        return;
    HostSettingsLoad read = m_hostRead;
    read.noteWrite();
    setHostRead(read);
    setZonePending(true);
    runDetached(writeZone(QPointer<GeneralSettingsModel>(this), &store, zone, m_detectedZone));
}

QCoro::Task<> GeneralSettingsModel::writeZone(QPointer<GeneralSettingsModel> self, AppStore* store,
                                              std::optional<QString> zone, QString detected)
{
    QPointer<AppStore> heldStore(store);
    auto writing = store->setTimeZone(zone, detected);
    const bool written = co_await std::move(writing);
    if (!self)
        co_return;
    if (written)
        self->setZoneOverrideValue(zone);
    self->setZonePending(false);
}

void GeneralSettingsModel::choosePermission(LocalToolPermission choice, AppStore& store)
{
    // A choice looser than the team allows is refused.
    if (m_ceiling && LocalToolPermissions::permissiveness(choice) > LocalToolPermissions::permissiveness(*m_ceiling))
        return;
    setPermissionValues(m_permission, m_ceiling, true);
    runDetached(writePermission(QPointer<GeneralSettingsModel>(this), &m_local, &store, choice));
}

QCoro::Task<> GeneralSettingsModel::writePermission(QPointer<GeneralSettingsModel> self, DesktopLocalPermission* local,
                                                    AppStore* store, LocalToolPermission choice)
{
    auto choosing = local->choose(choice, *store);
    const LocalToolPermission effective = co_await std::move(choosing);
    if (!self)
        co_return;
    self->setPermissionValues(effective, self->localTools().ceiling(), false);
}

void GeneralSettingsModel::saveRules(const AutoReviewInstructions& rules, AppStore& store,
                                     std::function<void()> completion)
{
    if (!m_hostRead.loaded)
        return;
    HostSettingsLoad read = m_hostRead;
    read.noteWrite();
    setHostRead(read);
    setRulesPending(true);
    runDetached(writeRules(QPointer<GeneralSettingsModel>(this), &store, rules, std::move(completion)));
}

QCoro::Task<> GeneralSettingsModel::writeRules(QPointer<GeneralSettingsModel> self, AppStore* store,
                                               AutoReviewInstructions rules, std::function<void()> completion)
{
    auto writing = store->setAutoReviewInstructions(rules.isEnabled, rules.allow, rules.ask);
    const bool written = co_await std::move(writing);
    if (!self)
        co_return;
    if (written) {
        const AutoReviewInstructions normalised = AutoReviewInstructions::decode(rules.json());
        self->setRules(normalised);
        if (const std::optional<Editing>& editing = self->m_editing) {
            const std::optional<AutoReviewInstructions::Rule> found =
                normalised.findRule(editing->rule.behavior, editing->rule.text);
            if (found) {
                Editing moved = *editing;
                moved.rule = *found;
                self->setEditing(moved);
            } else {
                self->setEditing(std::nullopt);
            }
        }
        if (completion)
            completion();
    }
    if (self)
        self->setRulesPending(false);
}

// ---- Rules ------------------------------------------------------------------

void GeneralSettingsModel::beginEditing(const AutoReviewInstructions::Rule& rule)
{
    if (m_editing || m_rulesPending)
        return;
    setEditing(Editing{rule, rule.text, rule.behavior});
}

bool GeneralSettingsModel::canSaveEdit() const
{
    if (!m_editing || m_rulesPending)
        return false;
    const QString text = m_editing->text.trimmed();
    if (text.isEmpty())
        return false;
    return m_rules.saveRule(text, m_editing->behavior, m_editing->rule).has_value();
}

void GeneralSettingsModel::saveEdit(AppStore& store)
{
    if (!canSaveEdit())
        return;
    const std::optional<AutoReviewInstructions> next =
        m_rules.saveRule(m_editing->text.trimmed(), m_editing->behavior, m_editing->rule);
    QPointer<GeneralSettingsModel> self(this);
    saveRules(*next, store, [self] {
        if (self)
            self->setEditing(std::nullopt);
    });
}

void GeneralSettingsModel::deleteRule(const AutoReviewInstructions::Rule& rule, AppStore& store)
{
    if (m_editing && m_editing->rule == rule)
        setEditing(std::nullopt);
    saveRules(m_rules.removeRule(rule.behavior, rule.listIndex), store);
}

bool GeneralSettingsModel::canAdd(AutoReviewInstructions::Behavior behavior) const
{
    const QString text = draft(behavior).trimmed();
    if (text.isEmpty() || m_editing || m_rulesPending)
        return false;
    return m_rules.saveRule(text, behavior, std::nullopt).has_value();
}

void GeneralSettingsModel::addRule(AutoReviewInstructions::Behavior behavior, AppStore& store)
{
    if (!canAdd(behavior))
        return;
    const std::optional<AutoReviewInstructions> next = m_rules.saveRule(draft(behavior).trimmed(), behavior, std::nullopt);
    QPointer<GeneralSettingsModel> self(this);
    saveRules(*next, store, [self, behavior] {
        if (self && self->m_drafts.remove(behavior))
            Q_EMIT self->draftsChanged();
    });
}

// ---- Hardware-key proxy -----------------------------------------------------

bool GeneralSettingsModel::webauthnProxyEnabled(const QSettings& settings)
{
    const QVariant value = settings.value(generalSettingsModelWebauthnKey);
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    // Settings files keep booleans as words.
    if (value.typeId() == QMetaType::QString && value.toString() == u"false")
        return false;
    return true;
}

void GeneralSettingsModel::setWebauthnProxyEnabled(QSettings& settings, bool enabled)
{
    settings.setValue(generalSettingsModelWebauthnKey, enabled);
}

QString GeneralSettingsModel::languageChoice(const QSettings& settings)
{
    return AppLanguage::storedChoice(settings);
}

void GeneralSettingsModel::setLanguageChoice(QSettings& settings, const QString& choice)
{
    AppLanguage::store(choice, settings);
}

} // namespace pelmar

#include "moc_GeneralSettingsModel.cpp"
