#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace pelmar {

// A small in-memory log of notable events that feedback reports attach: failed
// gateway and account calls, slow operations. Lines are flattened to one line,
// the home folder is shown as "~" and secrets are redacted before a line is
// kept; only the newest `limit` lines stay. Callable from any thread.
namespace RecentActivity {

inline constexpr int limit = 400;

// Adds one line: the time (ISO 8601 UTC with milliseconds), a blank, the text.
void record(const QString& text, const QDateTime& time);
// A copy of the kept lines, oldest first.
QStringList lines();
// The text with the home folder and secrets replaced.
QString redact(const QString& text);
// Every occurrence of the home folder `home` in `text` shown as "~", where it
// is not part of a longer name.
QString hideHome(const QString& text, QString home);

} // namespace RecentActivity

} // namespace pelmar
