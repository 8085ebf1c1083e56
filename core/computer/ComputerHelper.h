#pragma once

#include "core/wire/JSON.h"

#include <QList>
#include <QString>

#include <optional>

namespace pelmar {

// A sub-agent working on a computer of its own, shown as a helper screen
// beside its agent's.
struct ComputerHelper {
    QString subagentId; // never empty
    QString title;      // never empty

    // A running computer-use sub-agent with an id; none for anything else.
    static std::optional<ComputerHelper> decode(const JSON& element);
    static QList<ComputerHelper> list(const QList<JSON>& elements);
    // The chosen helper while it is still listed, else the first.
    static std::optional<QString> activeId(const QList<ComputerHelper>& helpers, const std::optional<QString>& chosen);
    // The helper `step` places on from the current one, wrapping around;
    // none with fewer than two helpers.
    static std::optional<QString> cycle(const QList<ComputerHelper>& helpers, const std::optional<QString>& current,
                                        int step);

    // How the helper strip is laid out.
    struct Strip {
        int shown = 0;
        int more = 0;
        bool allShown = true;
        bool operator==(const Strip&) const = default;
    };
    static Strip strip(int count);

    bool operator==(const ComputerHelper&) const = default;
};

} // namespace pelmar
