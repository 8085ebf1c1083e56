#pragma once

#include <QString>

namespace pelmar {

// The card shown when a new agent joins the user's team.
struct JoinedCard {
    // "<name> just joined your team", localised as one pattern.
    static QString headline(const QString& name);
};

} // namespace pelmar
