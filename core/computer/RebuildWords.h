#pragma once

#include "core/computer/RebuildLock.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

namespace pelmar {

// Every text the client shows about rebuilding the shared computer and about
// its disk space, and how an available image update may be offered.
namespace RebuildWords {

enum class Availability { unavailable, queued, upToDate, ready, busyOverride };

QString rawValue(Availability availability);
std::optional<Availability> availabilityFromRaw(QStringView raw);

struct Confirmation {
    QString title;
    QString description;
    QString confirm;
    QString cancel;
    std::optional<QString> secondary;
    std::optional<QString> warning;
    bool destructive = false;

    bool operator==(const Confirmation&) const = default;
};

using Kind = RebuildLock::Kind;

// By the rebuild's kind (reconnecting is worded as a recover).
QString title(Kind kind);
QString stillRunning(Kind kind);
QString failedTitle(Kind kind);
QString failedMessage(Kind kind);
QString retryAction(Kind kind);

const QString& continueInBackground();
const QString& viewProgress();
const QString& takingLongerTitle();
const QString& keepWaiting();
const QString& unreachableTitle();
const QString& unreachableMessage();
const QString& recoverAction();
const QString& recoverConfirmTitle();
const QString& recoverConfirmMessage();
const QString& goToDiskSaver();
const QString& openingDiskSaver();
const QString& diskSaverBusy();
const QString& diskSaverName();
const QString& diskSaverSummary();

QString diskTitle(bool critical);
// The headline and optional detail of the reconnecting pill.
std::pair<QString, std::optional<QString>> reconnectLines(std::optional<RebuildLock::Stage> stage, bool live);
// Why an update (or a reset) cannot start now; none when it can.
std::optional<QString> blockedReason(bool isUpdate, bool blocked, std::optional<Kind> pendingKind, bool agentOpen,
                                     bool hasBox);
Availability availability(bool canOffer, bool noneWorking, bool upToDate, bool queued);
Confirmation updateConfirmation();
Confirmation busyConfirmation(const QStringList& names);
QString busyMessage(const QStringList& names);
// "A and B", "A, B, and 2 other agents", "2 agents"…: blank names are
// counted, not shown.
QString agentList(const QStringList& names);

} // namespace RebuildWords

} // namespace pelmar
