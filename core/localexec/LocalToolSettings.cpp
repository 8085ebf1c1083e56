#include "core/localexec/LocalToolSettings.h"

#include "core/common/L10n.h"

#include <QSettings>
#include <QStringBuilder>

namespace pelmar {

LocalToolSettings::LocalToolSettings(QString file, QString prefix) : m_file(std::move(file)), m_prefix(std::move(prefix))
{
}

QString LocalToolSettings::title()
{
    return L10n::string("Execution on Local Computer");
}

QString LocalToolSettings::detail()
{
    return L10n::string(
        "Let the assistant open files and run tasks on your computer. Auto-review still checks everything first.");
}

std::unique_ptr<QSettings> LocalToolSettings::open() const
{
    if (m_file.isEmpty())
        return std::make_unique<QSettings>();
    return std::make_unique<QSettings>(m_file, QSettings::IniFormat);
}

QString LocalToolSettings::key(const char* name) const
{
    return m_prefix % u'.' % QLatin1StringView(name);
}

namespace {

std::optional<QString> stringValue(const QSettings& settings, const QString& key)
{
    const QVariant value = settings.value(key);
    if (!value.isValid() || value.typeId() != QMetaType::QString)
        return std::nullopt;
    return value.toString();
}

// Writes `value` (none: removes the key) unless it is stored already. Every
// write ends in the file being synced to disk on the GUI thread; the pages
// read and bind these settings each time they show, mostly to no change.
void localToolSettingsStore(QSettings& settings, const QString& key, const std::optional<QString>& value)
{
    const QVariant stored = settings.value(key);
    if (value) {
        if (stored.typeId() == QMetaType::QString && stored.toString() == *value)
            return;
        settings.setValue(key, *value);
    } else if (settings.contains(key)) {
        settings.remove(key);
    }
}

} // namespace

LocalToolPermission LocalToolSettings::choice() const
{
    return LocalToolPermissions::storedOrAsk(stringValue(*open(), key("choice")));
}

void LocalToolSettings::setChoice(LocalToolPermission choice)
{
    open()->setValue(key("choice"), LocalToolPermissions::rawValue(choice));
}

std::optional<LocalToolPermission> LocalToolSettings::ceiling() const
{
    const auto raw = stringValue(*open(), key("ceiling"));
    return raw ? LocalToolPermissions::fromRaw(*raw) : std::nullopt;
}

void LocalToolSettings::setCeiling(std::optional<LocalToolPermission> ceiling)
{
    auto settings = open();
    localToolSettingsStore(*settings, key("ceiling"),
                           ceiling ? std::optional<QString>(LocalToolPermissions::rawValue(*ceiling)) : std::nullopt);
}

std::optional<QString> LocalToolSettings::account() const
{
    return stringValue(*open(), key("account"));
}

bool LocalToolSettings::ceilingSettled() const
{
    auto settings = open();
    const auto account = stringValue(*settings, key("account"));
    const auto read = stringValue(*settings, key("ceilingRead"));
    return account && read && *account == *read;
}

LocalToolPermission LocalToolSettings::effective() const
{
    const LocalToolPermission permission = LocalToolPermissions::effective(choice(), ceiling());
    if (!ceilingSettled())
        return LocalToolPermissions::effective(permission, LocalToolPermission::Ask);
    return permission;
}

void LocalToolSettings::bindAccount(const QString& accountKey)
{
    auto settings = open();
    const auto stored = stringValue(*settings, key("account"));
    if (stored == accountKey)
        return;
    if (stored) {
        settings->remove(key("choice"));
        settings->remove(key("ceiling"));
        settings->remove(key("ceilingRead"));
    }
    settings->setValue(key("account"), accountKey);
}

void LocalToolSettings::applyTeamSettings(const std::optional<JSON>& teamSettings)
{
    if (!teamSettings)
        return;
    setCeiling(LocalToolPermissions::teamCeiling(teamSettings));
    auto settings = open();
    if (const auto account = stringValue(*settings, key("account")))
        localToolSettingsStore(*settings, key("ceilingRead"), *account);
}

void LocalToolSettings::reset()
{
    auto settings = open();
    settings->remove(key("account"));
    settings->remove(key("choice"));
    settings->remove(key("ceiling"));
    settings->remove(key("ceilingRead"));
}

} // namespace pelmar
