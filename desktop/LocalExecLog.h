#pragma once

#include <QString>

namespace pelmar {

// Appends one line to the local-exec log, ~/.pelmar/local-exec-daemon.log
// (a folder and file for the user alone). Returns at once; lines are
// written in call order on a queue of their own. A line that cannot be
// written is lost without a trace: the log is for diagnosis only.
void logLocalExec(const QString& line);

namespace LocalExecLog {

// The log file of the current home folder.
QString path();
// Waits until every line logged so far is written.
void flush();

} // namespace LocalExecLog

} // namespace pelmar
