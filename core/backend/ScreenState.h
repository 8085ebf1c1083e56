#pragma once

#include <QString>
#include <QUrl>

#include <optional>

namespace pelmar {

// Where an agent computer's start stands: the live-screen socket once the
// computer has a screen, its start state as the service names it, and the
// progress of its image download when the service reports one.
struct ScreenState {
    std::optional<QUrl> socket;
    QString state = QStringLiteral("starting");
    std::optional<qint64> percent;

    bool operator==(const ScreenState&) const = default;
};

} // namespace pelmar
