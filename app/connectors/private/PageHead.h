#pragma once

#include "app/kit/PlateGroup.h"
#include "core/plugins/PluginWords.h"

#include <QWidget>

#include <optional>

class QHBoxLayout;
class QVBoxLayout;

namespace pelmar {

class AddingSpinner;
class ConnectPill;
class LineText;
class PluginPill;
class PluginsModel;
class PlateActionRow;
class Theme;

// The head of a detail page: an icon, the title with a meta line under it,
// and an action control at the right; at least 48 pt high.
class PageHead : public QWidget {
    Q_OBJECT

public:
    PageHead(Theme& theme, const QString& name, QWidget* icon, QWidget* meta, QWidget* action,
             QWidget* parent = nullptr);
    LineText* title() const { return m_title; }

private:
    LineText* m_title;
};

// The control of a page head for its page action: the team label, "Coming
// soon", the adding spinner, the Connect button (large or a pill), or
// nothing. Connect is disabled while the model is busy; it emits `add`.
class PageActionView : public QWidget {
    Q_OBJECT

public:
    enum class Control : quint8 { nothing, label, soon, spinner, connectPill, connectPrimary };
    // In the order the rules are tried.
    static Control choose(const Plugins::PageAction& action, bool adding, bool comingSoon, bool large);
    static std::optional<QString> labelOf(const Plugins::PageAction& action);

    PageActionView(Theme& theme, PluginsModel& model, QWidget* parent = nullptr);
    void set(const Plugins::PageAction& action, bool adding, const QString& name, bool comingSoon, bool large);
    Control control() const { return m_control; }
    // The shown control's widget (pill, spinner or Connect button), if any.
    QWidget* shownWidget() const { return m_shown; }

Q_SIGNALS:
    void add();

private:
    void followBusy();

    Theme& m_theme;
    PluginsModel& m_model;
    QHBoxLayout* m_line;
    QWidget* m_shown = nullptr;
    Control m_control = Control::nothing;
    Plugins::PageAction m_action;
    QString m_name;
    bool m_adding = false;
    bool m_comingSoon = false;
    bool m_large = false;
    bool m_built = false;
};

// The destructive row at the bottom of a page: "Remove" for a team default,
// "Uninstall" for the user's own, nothing otherwise; disabled while the
// model is busy; emits `remove`.
class RemoveGroup : public QWidget {
    Q_OBJECT

public:
    static std::optional<QString> title(const Plugins::PageAction& action);

    RemoveGroup(Theme& theme, PluginsModel& model, const Plugins::PageAction& action, QWidget* parent = nullptr);
    PlateActionRow* row() const { return m_row; }

Q_SIGNALS:
    void remove();

private:
    PlateActionRow* m_row = nullptr;
};

} // namespace pelmar
