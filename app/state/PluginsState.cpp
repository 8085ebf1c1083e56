#include "app/state/PluginsState.h"

#include "app/state/OverlayFlags.h"
#include "app/state/SettingsState.h"
#include "app/state/WindowState.h"
#include "core/base/Clock.h"
#include "core/base/Detach.h"
#include "core/plugins/PluginCalls.h"
#include "core/store/AppStore.h"

#include <QApplication>
#include <QGuiApplication>
#include <QWindow>
#include <QWidget>

namespace pelmar {

PluginsState::PluginsState(OverlayFlags& flags, const Clock& clock, Sleeper& sleeper, QObject* parent)
    : QObject(parent), m_flags(flags), m_clock(clock), m_sleeper(sleeper), m_model(clock, sleeper)
{
    // Back from the browser: a sign-in may have finished there.
    if (auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(gui, &QGuiApplication::focusWindowChanged, this, [this](QWindow* window) {
            if (m_open && window)
                runDetached(m_model.reloadServers());
        });
    }
}

PluginsState::~PluginsState()
{
    stopWindowTask();
}

void PluginsState::attach(AppStore* store, WindowState* window)
{
    m_store = store;
    m_window = window;
    if (window) {
        connect(window, &WindowState::selectedChanged, this, [this] {
            if (m_open && m_window)
                runDetached(m_model.loadSkills(m_window->selected()));
        });
    }
}

void PluginsState::setSettings(SettingsState* settings)
{
    m_settings = settings;
}

void PluginsState::endEditing()
{
    if (QWidget* focus = QApplication::focusWidget())
        focus->clearFocus();
}

void PluginsState::setOpen(bool open)
{
    m_flags.pluginsWindowIsOpen = open;
    if (m_open == open)
        return;
    m_open = open;
    if (!open)
        stopWindowTask();
    Q_EMIT isOpenChanged();
}

void PluginsState::open(const std::optional<Target>& target)
{
    if (m_settings && m_settings->isOpen()) {
        endEditing();
        m_settings->close();
    }
    const bool fromClosed = !m_open;
    if (fromClosed) {
        m_model.resetBrowsing();
        ++m_opening;
        Q_EMIT openingChanged();
        endEditing();
    }
    using Kind = Target::Kind;
    using Page = PluginsModel::Page;
    if (!target) {
        m_model.setTab(PluginsModel::Tab::marketplace);
        m_model.setPath({});
    } else if (target->kind == Kind::plugin) {
        m_model.setTab(PluginsModel::Tab::marketplace);
        m_model.setPath({Page{Page::Kind::plugin, target->value}});
    } else if (target->kind == Kind::installed) {
        m_model.setTab(PluginsModel::Tab::yours);
        m_model.setPath({Page{Page::Kind::installed, target->value}});
    } else if (target->kind == Kind::search) {
        m_model.setTab(PluginsModel::Tab::marketplace);
        m_model.setQuery(target->value);
        m_model.setPath({});
    } else {
        m_model.setTab(PluginsModel::Tab::yours);
        m_model.setPath({Page{Page::Kind::skill, target->value}});
    }
    setOpen(true);
    if (fromClosed)
        startWindowTask();
}

void PluginsState::close()
{
    if (!m_open)
        return;
    endEditing();
    setOpen(false);
    m_model.resetBrowsing();
}

void PluginsState::focusSearch()
{
    if (!m_open || !m_model.path().isEmpty())
        return;
    ++m_searchFocus;
    Q_EMIT searchFocusChanged();
}

void PluginsState::startWindowTask()
{
    stopWindowTask();
    if (!m_store)
        return;
    m_task = CancelToken();
    runDetached(windowTask(*m_task));
}

void PluginsState::stopWindowTask()
{
    if (m_task) {
        m_task->cancel();
        m_task.reset();
    }
}

QCoro::Task<> PluginsState::comingSoonFor(QPointer<AppStore> store)
{
    if (store)
        co_await store->loadComingSoon();
}

QCoro::Task<> PluginsState::windowTask(CancelToken token)
{
    QPointer<PluginsState> self(this);
    QPointer<AppStore> store = m_store;
    if (!store)
        co_return;
    m_model.setStore(store);
    // The coming-soon list is read beside the full load.
    auto comingSoon = comingSoonFor(store);
    // Named first: g++ 12 destroys a conditional's temporary twice when it
    // stands inside a co_await, which frees the agent id under its owners.
    const std::optional<QString> selected = m_window ? m_window->selected() : std::nullopt;
    co_await m_model.refresh(selected);
    co_await std::move(comingSoon);
    if (!self || token.isCancelled())
        co_return;

    Sleeper& sleeper = m_sleeper;
    while (!token.isCancelled()) {
        try {
            co_await sleeper.sleep(serverReadPause, token);
        } catch (...) {
        }
        if (token.isCancelled() || !self || !store)
            co_return;
        const std::shared_ptr<AgentBackend> backend = store->backend();
        if (!backend)
            continue;
        std::optional<QList<PluginServer>> rows;
        try {
            rows = co_await PluginCalls(backend).listServers();
        } catch (...) {
            continue;
        }
        // A closed window or another account takes nothing from this read.
        if (token.isCancelled() || !self || !store || store->backend() != backend)
            continue;
        m_model.applyServers(rows);
    }
}

} // namespace pelmar

#include "moc_PluginsState.cpp"
