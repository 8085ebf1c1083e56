#pragma once

#include "core/wire/JSON.h"

#include <QList>
#include <QString>

#include <optional>
#include <utility>

namespace pelmar {

// The wording of a voice call: what the voice agent is told (its
// instructions, greeting, digests and notes, fixed English texts that are
// never translated) and the call's activity line (looked up in the core's
// string table). Pure functions of their arguments and fixed tables; safe
// on any thread.
//
// Texts handed to the voice agent are cleaned first: runs of white space
// become single spaces, then the text is cut to a number of user-perceived
// characters with "…" appended.
namespace VoiceCallText {

// One recent chat line, already cleaned.
struct Line {
    bool fromPerson = false;
    QString text;
    bool operator==(const Line&) const = default;
};

// A teammate named to the voice agent: (name, title).
using Teammate = std::pair<QString, QString>;

// Splits at every white-space character (line breaks included), drops the
// empty pieces and joins the rest with one space.
QString collapse(const QString& text);
// A text of more than `limit` characters becomes its first `limit` − 1,
// trimmed of spaces and tabs, followed by "…"; shorter texts stay.
QString cut(const QString& text, qsizetype limit);

// The language the voice agent speaks and greets in, for an application
// language code: one of en, fr, es, de, nl, it, pt, sv, pl, tr ("pt_BR"
// gives "pt", "ja" gives "en").
QString voiceLanguage(const QString& appLanguageCode);

// The text lines of transcript entries (the person's "message" entries and
// the agent's "send-message" text entries), cleaned and cut to 600, the
// last `limit` of them in order.
QList<Line> recentLines(const QList<JSON>& entries, qint64 limit);

// The voice agent's whole instructions for one call.
QString instructions(const QString& name, const QString& title, const QString& description,
                     const QList<Line>& lines, const std::optional<QString>& personName,
                     const QList<Teammate>& teammates, const QString& appLanguageCode);
// The "Language:" block of the instructions.
QString languageRules(const QString& appLanguageCode);

// The voice agent's first line, in the call's voice language; `fraction`
// in [0, 1) picks one of five variants.
QString greeting(const QString& name, const std::optional<QString>& personName, const QString& appLanguageCode,
                 double fraction);
// The answer to the voice agent's request for the latest text messages.
QString messageDigest(const QList<Line>& lines);
// The note that hands the agent's chat replies to the voice agent.
QString repliesNote(const QStringList& replies);

// The call's activity line for the agent's current step; none unless the
// step is a tool step with a tool name.
std::optional<QString> activityPhrase(const std::optional<QString>& kind, const std::optional<QString>& tool,
                                      const std::optional<QString>& detail);
// A tool's raw name as words: "composio_GMAIL_SEND_EMAIL" gives
// "GMAIL SEND EMAIL"; none when nothing is left.
std::optional<QString> toolLabel(const QString& text);
// The activity line for a task handed over during the call: "Please send
// the weekly report." gives "Sending the weekly report…", a sentence that
// opens with no task verb "Working on it…".
QString taskPhrase(const QString& task);
// "send" gives "Sending", "reply" "Replying", "run" "Running".
QString progressiveVerb(const QString& verb);

} // namespace VoiceCallText

} // namespace pelmar
