#pragma once

// What the files of `PluginsModel` share and nothing else includes.

#include "app/state/PluginsModel.h"
#include "core/plugins/PluginCalls.h"

#include <QPointer>

#include <memory>
#include <optional>
#include <utility>

namespace pelmar {

inline Plugins::Notice pluginsModelError(const QString& text)
{
    return {true, text};
}

template <typename T, typename... Params, typename... Args>
QCoro::Task<std::optional<T>> PluginsModel::call(QCoro::Task<T> (PluginCalls::*method)(Params...) const, Args... args)
{
    QPointer<PluginsModel> self(this);
    const std::shared_ptr<AgentBackend> captured = currentBackend();
    if (!captured)
        co_return std::nullopt;
    const PluginCalls calls(captured);
    std::optional<T> answer;
    try {
        QCoro::Task<T> pending = (calls.*method)(std::move(args)...);
        answer = co_await std::move(pending);
    } catch (...) {
        co_return std::nullopt;
    }
    if (!self || !isCurrentBackend(captured))
        co_return std::nullopt;
    co_return answer;
}

} // namespace pelmar
