#pragma once

#include "app/state/PluginsModel.h"
#include "core/base/CancelToken.h"

#include <QObject>
#include <QPointer>

#include <optional>

namespace pelmar {

class AppStore;
class Clock;
class SettingsState;
class Sleeper;
class WindowState;
struct OverlayFlags;

// The connectors window's open state and the one model it browses. Its
// open flag is mirrored into the window's overlay flags on every write.
// While the window shows, the model is loaded on each opening and its
// server rows read again every 15 s, whenever a window of the application
// takes the focus, and the skills whenever another agent is selected.
class PluginsState final : public QObject {
    Q_OBJECT

public:
    // Where an opening lands.
    struct Target {
        enum class Kind : quint8 { plugin, installed, search, skill };
        Kind kind = Kind::plugin;
        QString value;
    };

    static constexpr std::chrono::seconds serverReadPause{15};

    PluginsState(OverlayFlags& flags, const Clock& clock, Sleeper& sleeper, QObject* parent = nullptr);
    ~PluginsState() override;

    // What the window task and the refresh rules read; without them the
    // window opens and closes but loads nothing.
    void attach(AppStore* store, WindowState* window);
    void setSettings(SettingsState* settings);

    bool isOpen() const { return m_open; }
    void setOpen(bool open);
    // Openings from closed: the identity of the panel and its window task.
    qint64 opening() const { return m_opening; }
    // Moves the keyboard to the search field when this grows.
    qint64 searchFocus() const { return m_searchFocus; }
    PluginsModel& model() { return m_model; }

    // Shows the window on `target` (none: the marketplace list), closing
    // the settings overlay first.
    void open(const std::optional<Target>& target = std::nullopt);
    void openMarketplace() { open(); }
    void openPlugin(const QString& pluginId) { open(Target{Target::Kind::plugin, pluginId}); }
    void close();
    void focusSearch();

    // Commits the field being edited and takes the keyboard from it.
    static void endEditing();

Q_SIGNALS:
    void isOpenChanged();
    void openingChanged();
    void searchFocusChanged();

private:
    void startWindowTask();
    void stopWindowTask();
    QCoro::Task<> windowTask(CancelToken token);
    static QCoro::Task<> comingSoonFor(QPointer<AppStore> store);

    OverlayFlags& m_flags;
    const Clock& m_clock;
    Sleeper& m_sleeper;
    bool m_open = false;
    qint64 m_opening = 0;
    qint64 m_searchFocus = 0;
    PluginsModel m_model;
    QPointer<SettingsState> m_settings;
    QPointer<AppStore> m_store;
    QPointer<WindowState> m_window;
    std::optional<CancelToken> m_task;
};

} // namespace pelmar
