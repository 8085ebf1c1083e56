#pragma once

#include <QString>

#include <optional>

namespace pelmar {

class JSON;

// One tool of an MCP server, identified by its name.
struct PluginTool {
    QString name;
    std::optional<QString> title;
    QString description;
    bool isDisabled = false;

    bool operator==(const PluginTool&) const = default;

    // None unless `value` is an object with a non-empty "name".
    static std::optional<PluginTool> decode(const JSON& value);

    // "3 of 5 enabled"; without any tools, `fallback` in digits.
    static QString summaryText(qint64 enabled, qint64 total, qint64 fallback);
};

} // namespace pelmar
