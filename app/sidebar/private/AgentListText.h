#pragma once

#include <QCoreApplication>
#include <QString>

namespace pelmar {

// The agent list's own words, translated in its one context.
inline QString agentListText(const char* text)
{
    return QCoreApplication::translate("AgentList", text);
}

} // namespace pelmar
