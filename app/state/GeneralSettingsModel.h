#pragma once

#include "core/account/AutoReviewInstructions.h"
#include "core/account/HostSettingsLoad.h"
#include "core/localexec/LocalToolPermission.h"

#include <QHash>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

#include <qcorotask.h>

class QSettings;

namespace pelmar {

class AppStore;
class DesktopLocalPermission;
class LocalToolSettings;

inline size_t qHash(AutoReviewInstructions::Behavior behavior, size_t seed = 0)
{
    return ::qHash(int(behavior), seed);
}

// What the general, permissions and computer pages edit that lives
// elsewhere: the time zone override and the auto-review rules (host
// settings on the service) and the local tool access (this computer's
// settings, bounded by the team's ceiling). Reads them when a page first
// shows, writes every change back and says while a write runs. Each page
// makes its own and keeps it while the page lives.
class GeneralSettingsModel final : public QObject {
    Q_OBJECT

public:
    struct Editing {
        AutoReviewInstructions::Rule rule;
        QString text;
        AutoReviewInstructions::Behavior behavior = AutoReviewInstructions::Behavior::Allow;
        bool operator==(const Editing&) const = default;
    };

    // Over the application's local permission; `detectedZone` is the
    // system's zone unless given.
    explicit GeneralSettingsModel(DesktopLocalPermission& local, std::optional<QString> detectedZone = std::nullopt,
                                  QObject* parent = nullptr);

    const QString& detectedZone() const { return m_detectedZone; }
    const std::optional<QString>& zoneOverride() const { return m_zoneOverride; }
    bool zonePending() const { return m_zonePending; }
    LocalToolPermission permission() const { return m_permission; }
    const std::optional<LocalToolPermission>& ceiling() const { return m_ceiling; }
    bool permissionPending() const { return m_permissionPending; }
    const AutoReviewInstructions& rules() const { return m_rules; }
    bool rulesPending() const { return m_rulesPending; }
    const HostSettingsLoad& hostRead() const { return m_hostRead; }
    // The new-rule field's text of a behaviour (empty when none), kept cut
    // to 1000 characters.
    QString draft(AutoReviewInstructions::Behavior behavior) const;
    void setDraft(AutoReviewInstructions::Behavior behavior, const QString& text);
    const std::optional<Editing>& editing() const { return m_editing; }
    // The page's changes to the open edit (text kept cut) and its cancel.
    void setEditing(const std::optional<Editing>& editing);

    // Binds the signed-in account, reads the host settings and then the
    // team's ceiling. An answer that a write overtook is dropped, but the
    // ceiling is still applied.
    QCoro::Task<> load(AppStore& store);
    // Once the host settings were read: writes the override (none:
    // automatic) with the detected zone.
    void setZoneOverride(const std::optional<QString>& zone, AppStore& store);
    // Stores a choice unless it is looser than the ceiling, and tells the
    // service the access in effect.
    void choosePermission(LocalToolPermission choice, AppStore& store);
    // Once the host settings were read: writes the rules; `completion`
    // runs after a successful write.
    void saveRules(const AutoReviewInstructions& rules, AppStore& store, std::function<void()> completion = {});

    void beginEditing(const AutoReviewInstructions::Rule& rule);
    bool canSaveEdit() const;
    void saveEdit(AppStore& store);
    void deleteRule(const AutoReviewInstructions::Rule& rule, AppStore& store);
    bool canAdd(AutoReviewInstructions::Behavior behavior) const;
    void addRule(AutoReviewInstructions::Behavior behavior, AppStore& store);

    // The hardware-key proxy switch, "pelmar.webauthnProxyEnabled": true
    // unless a boolean is stored there.
    static bool webauthnProxyEnabled(const QSettings& settings);
    static void setWebauthnProxyEnabled(QSettings& settings, bool enabled);
    // The display language chosen: "system" or a language code; a new
    // choice takes effect at the next launch.
    static QString languageChoice(const QSettings& settings);
    static void setLanguageChoice(QSettings& settings, const QString& choice);

Q_SIGNALS:
    void zoneChanged();
    void permissionChanged();
    void rulesChanged();
    void hostReadChanged();
    void draftsChanged();
    void editingChanged();

private:
    void setZoneOverrideValue(const std::optional<QString>& zone);
    void setZonePending(bool pending);
    void setPermissionValues(LocalToolPermission permission, std::optional<LocalToolPermission> ceiling,
                             bool pending);
    void setRules(const AutoReviewInstructions& rules);
    void setRulesPending(bool pending);
    void setHostRead(const HostSettingsLoad& read);
    void followLocal();
    LocalToolSettings& localTools() const;

    static QCoro::Task<> writeZone(QPointer<GeneralSettingsModel> self, AppStore* store,
                                   std::optional<QString> zone, QString detected);
    static QCoro::Task<> writePermission(QPointer<GeneralSettingsModel> self, DesktopLocalPermission* local,
                                         AppStore* store, LocalToolPermission choice);
    static QCoro::Task<> writeRules(QPointer<GeneralSettingsModel> self, AppStore* store,
                                    AutoReviewInstructions rules, std::function<void()> completion);

    DesktopLocalPermission& m_local;
    QString m_detectedZone;
    std::optional<QString> m_zoneOverride;
    bool m_zonePending = false;
    LocalToolPermission m_permission = LocalToolPermission::Ask;
    std::optional<LocalToolPermission> m_ceiling;
    bool m_permissionPending = false;
    AutoReviewInstructions m_rules;
    bool m_rulesPending = false;
    HostSettingsLoad m_hostRead;
    QHash<AutoReviewInstructions::Behavior, QString> m_drafts;
    std::optional<Editing> m_editing;
};

} // namespace pelmar
