#pragma once

#include "app/state/PluginsModel.h"
#include "core/plugins/PluginItem.h"
#include "core/plugins/PluginWords.h"

#include <QAbstractButton>
#include <QHash>
#include <QWidget>

#include <functional>
#include <optional>

class QHBoxLayout;

namespace pelmar {

class AddedMark;
class AddingSpinner;
class AppStore;
class LineText;
class PlusMark;
class PluginIcon;
class PluginPill;
class PluginSwitch;
class SkillTile;
class TeamBadge;
class Theme;

// What the end of a row shows: nothing, the adding spinner, a check, "Coming
// soon", the plus mark, a sign-in pill, a status word or a switch.
struct RowTrailing {
    enum class Kind : quint8 { none, spinner, added, soon, plus, pill, status, toggle };
    Kind kind = Kind::none;
    // The check's title, the pill's title, the status word.
    QString text;
    // The status word's colour and tooltip.
    Plugins::Tone tone = Plugins::Tone::tertiary;
    QString tooltip;
    bool disabled = false;
    bool on = false;
    // Spoken name: "Connect GitHub", "Connecting GitHub", "Enable Notes".
    QString label;
    bool operator==(const RowTrailing&) const = default;
};

// One row of a connectors list: title, second line, team badge, dimming,
// icon, the page it opens and its trailing mark. `act` runs the trailing
// control (plus, pill or switch).
struct RowContent {
    enum class Icon : quint8 { plugin, skill };
    QString key;
    QString title;
    QString line;
    std::optional<QString> team;
    bool dimmed = false;
    Icon icon = Icon::plugin;
    QString iconName;
    std::optional<QString> iconUrl;
    std::optional<QString> iconId;
    PluginsModel::Page open;
    RowTrailing trailing;
    std::function<void()> act;

    // Equal in everything but the action.
    bool sameAs(const RowContent& other) const;
};

// What every catalogue row of one redraw shares: the server rows reduced
// and indexed once.
struct CatalogFacts {
    QList<PluginServer> servers;
    QHash<QString, PluginServer> teamByName;
    QHash<QString, EffectivePlugin> pluginsById;

    static CatalogFacts of(const PluginsModel& model);
    bool isInstalled(const PluginEntry& entry) const;
};

namespace PluginRows {

// The mark of an installed server: "Connected", a plus or a "Reopen" or
// "Retry" pill while it needs a sign-in, else its status word.
RowTrailing serverMark(const PluginServer& server, const QString& name, const PluginsModel& model);
RowTrailing serverMark(const PluginServer& server, const QString& name, PluginsModel::SignInState signIn, bool busy);
// Coming soon, unless installed: the store's list while there is a store,
// else the built-in ids.
bool isComingSoon(const PluginEntry& entry, bool installed, const AppStore* store);
// The end of a catalogue row.
RowTrailing catalogAccessory(const PluginEntry& entry, bool installed, bool comingSoon, const PluginsModel& model);
// The rows of the lists. `agent` is the selected agent the actions use.
RowContent catalogRow(const PluginEntry& entry, const CatalogFacts& facts, PluginsModel& model,
                      const std::optional<QString>& agent);
RowContent installedRow(const PluginItem& item, PluginsModel& model);
RowContent skillRow(const AgentSkill& skill, PluginsModel& model, const std::optional<QString>& agent);

} // namespace PluginRows

// The row widget: a button over the whole row that opens its page, lit grey
// under the pointer, and the trailing control beside it taking its own
// clicks. Rows are recycled: `set` shows any content.
class PluginRow : public QAbstractButton {
    Q_OBJECT

public:
    PluginRow(Theme& theme, PluginsModel& model, QWidget* parent = nullptr);

    void set(const RowContent& content);
    const RowContent& content() const { return m_content; }
    // The trailing control shown, if any.
    QWidget* trailingWidget() const;
    PluginIcon* icon() const { return m_icon; }
    QSize sizeHint() const override;
    // Lit by the list's keyboard: grey as under the pointer, with the ring
    // round the row or its control while `ring`.
    void setLit(bool lit, bool onControl, bool ring);
    bool lit() const { return m_lit; }

Q_SIGNALS:
    void opened(const PluginsModel::Page& page);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    void showTrailing();

    Theme& m_theme;
    PluginsModel& m_model;
    RowContent m_content;
    PluginIcon* m_icon;
    SkillTile* m_skill;
    LineText* m_title;
    TeamBadge* m_badge;
    LineText* m_line;
    QWidget* m_trailing;
    QHBoxLayout* m_trailingLine;
    AddingSpinner* m_spinner = nullptr;
    AddedMark* m_added = nullptr;
    LineText* m_word = nullptr;
    PlusMark* m_plus = nullptr;
    PluginPill* m_pill = nullptr;
    PluginSwitch* m_switch = nullptr;
    bool m_lit = false;
    bool m_litControl = false;
    bool m_ring = false;
};

} // namespace pelmar
