#pragma once

#include "core/localexec/LocalToolPermission.h"
#include "core/wire/JSON.h"

#include <QString>

#include <memory>
#include <optional>

class QSettings;

namespace pelmar {

// The stored local tool permission: the person's choice, the team ceiling
// last read, the account both belong to, and the account for which a read
// of the team's settings last succeeded. Holds nothing itself; every read
// and write goes to the settings file, so one made on any thread sees the
// latest values.
//
// Until a read of the team's settings has succeeded for the bound account,
// the team's limit is unknown, so the permission in effect is at most
// "ask": a failed read never opens "always".
class LocalToolSettings {
public:
    static inline const QString standardPrefix = QStringLiteral("pelmar.localToolPermission");

    // Over the application's settings, or the INI file at `file` when given.
    explicit LocalToolSettings(QString file = {}, QString prefix = standardPrefix);

    static QString title();
    static QString detail();

    LocalToolPermission choice() const;
    void setChoice(LocalToolPermission choice);
    std::optional<LocalToolPermission> ceiling() const;
    void setCeiling(std::optional<LocalToolPermission> ceiling);
    std::optional<QString> account() const;
    // Whether the team's settings were read for the bound account.
    bool ceilingSettled() const;
    LocalToolPermission effective() const;

    // Binds the values to an account (a lower-cased e-mail address); another
    // account starts over from "ask" with nothing known of its team.
    void bindAccount(const QString& key);
    // Stores the ceiling a successful read names (removing it when none)
    // and marks the bound account's team as read. Without settings (a
    // failed read) nothing changes.
    void applyTeamSettings(const std::optional<JSON>& teamSettings);
    void reset();

    QString key(const char* name) const;

private:
    std::unique_ptr<QSettings> open() const;

    QString m_file;
    QString m_prefix;
};

} // namespace pelmar
