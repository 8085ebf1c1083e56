#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

#include <qcorotask.h>

namespace pelmar {

// Checks a user's own password through PAM, as a screen locker does: the
// service's "auth" stack, then its "account" stack. The check blocks (a
// module may sleep after a wrong password), so callers run it on a worker.
namespace PamPasswordCheck {

enum class Result {
    Passed,
    Refused,     // the stack said no: wrong password, account expired…
    Unavailable, // PAM could not run the check at all
};

struct Setup {
    // The PAM service whose stack is used ("pelmar" unless built otherwise).
    QString service;
    // A folder to read the service's stack from instead of /etc/pam.d
    // (tests run their own stacks).
    std::optional<QString> configDir;
};

// The service the application was built to use.
QString defaultService();

// Runs the check on the calling thread. `password` is wiped before this
// returns, whatever the outcome; hand it over unshared (moved in), or the
// wipe reaches only this copy of the bytes.
Result verify(const Setup& setup, const QString& user, QByteArray& password);

// The same on a worker thread; the password (moved in) is wiped there.
QCoro::Task<Result> verifyOnWorker(Setup setup, QString user, QByteArray password);

// Overwrites every byte of `secret`, then empties it, in a way the compiler
// may not skip.
void wipe(QByteArray& secret);

} // namespace PamPasswordCheck

} // namespace pelmar
