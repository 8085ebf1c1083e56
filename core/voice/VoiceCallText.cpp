// The voice agent's instructions, its language and the recent chat lines.

#include "core/voice/VoiceCallText.h"

#include "core/base/Graphemes.h"
#include "core/common/AppLanguage.h"
#include "core/wire/JSONRead.h"

#include <QHash>
#include <QStringList>

namespace pelmar::VoiceCallText {

namespace {

// Assembles the instructions a voice agent receives for one call. instructions() cleans its inputs
// with collapse() and then cut(), hands the results to one builder per paragraph, and joins the
// paragraphs with blank lines, adding languageRules() when the voice language is not English.
// recentLines() works earlier in the path: it filters transcript entries into cleaned Line values,
// which chatBlock() later prints without cleaning them again. White space has to be collapsed
// before the cut, or runs of blanks would use up the character limit. The only shared state is a
// set of constant tables and one constant text, each built on first use.
bool isSpaceOrTab(QChar c)
{
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

// The values are the codes voiceLanguage() can return, and they also key greetings(). A language
// added here needs more than this entry: without greetings it opens the call in English, and
// without an addressWords() entry its rules say nothing about informal or formal address.
const QHash<QString, QString>& voiceLanguages()
{
    // Built once; a function-local static is safe under concurrent first use.
    static const QHash<QString, QString> table{
        {"en", "en"}, {"fr", "fr"}, {"es", "es"}, {"de", "de"}, {"nl", "nl"}, {"it", "it"},
        {"pt-BR", "pt"}, {"pt", "pt"}, {"sv", "sv"}, {"pl", "pl"}, {"tr", "tr"},
    };
    return table;
}

struct Address {
    QString informal;
    QString formal;
};

// Looked up by base code, so regional variants share one entry. English has none because
// instructions() adds no language block for it.
const QHash<QString, Address>& addressWords()
{
    // The two words with accents are written as UTF-16 escapes, which keeps them independent of
    // the encoding this source file is read in.
    static const QHash<QString, Address> table{
        {"fr", {"tu", "vous"}},
        {"es", {QString::fromUtf16(u"t\u00fa"), "usted"}},
        {"de", {"du", "Sie"}},
        {"nl", {"je", "u"}},
        {"it", {"tu", "Lei"}},
        {"pt", {QString::fromUtf16(u"voc\u00ea"), "o senhor/a senhora"}},
        {"sv", {"du", "ni"}},
        {"pl", {"ty", "Pan/Pani"}},
        {"tr", {"sen", "siz"}},
    };
    return table;
}

// The English names of the application's languages: the code first, then
// its base code, else the code itself.
QString englishLanguageName(const QString& code)
{
    // Covers more languages than voiceLanguages(). Japanese, for example, has a name here but no
    // voice, so instructions() leaves the language block out and this name is used only when
    // languageRules() is called directly.
    static const QHash<QString, QString> names{
        {"en", "English"},     {"fr", "French"},  {"es", "Spanish"},
        {"de", "German"},      {"pt-BR", "Brazilian Portuguese"},
        {"pt", "Portuguese"},  {"ja", "Japanese"}, {"it", "Italian"},
        {"nl", "Dutch"},       {"ko", "Korean"},   {"zh-Hant", "Traditional Chinese"},
        {"zh", "Chinese"},     {"ar", "Arabic"},   {"sv", "Swedish"},
        {"pl", "Polish"},      {"tr", "Turkish"},
    };
    // The exact code has to be tried before the base code: "pt-BR" must give "Brazilian
    // Portuguese", not the plain "Portuguese" stored under "pt".
    if (auto found = names.constFind(code); found != names.constEnd())
        return *found;
    if (auto found = names.constFind(AppLanguage::baseCode(code)); found != names.constEnd())
        return *found;
    return code;
}

// Gives nothing for an entry that is not a readable chat line: a non-object, another kind, content
// that is not a string, or text that is blank once collapsed. recentLines() relies on this to
// count only lines that will really be shown.
std::optional<Line> lineOf(const JSON& entry)
{
    if (!entry.objectPtr())
        return std::nullopt;
    // Both sides of the chat go through this one step, so they get the same cleaning and the same
    // limit of 600 characters.
    auto make = [](const QString& content, bool fromPerson) -> std::optional<Line> {
        const QString text = collapse(content);
        if (text.isEmpty())
            return std::nullopt;
        return Line{fromPerson, cut(text, 600)};
    };
    // The person's text sits directly in the entry, whereas the agent's is nested in a "message"
    // object. An entry matched here never falls through to the agent's branch, even when its
    // content is missing.
    if (JSONRead::hasText(entry, u"kind", u"message") && JSONRead::hasText(entry, u"role", u"user")) {
        if (const QString* content = JSONRead::string(entry, u"content"))
            return make(*content, true);
        return std::nullopt;
    }
    if (JSONRead::hasText(entry, u"kind", u"send-message")) {
        const JSON* message = JSONRead::object(entry, u"message");
        if (message && !message->objectPtr()->isEmpty() && JSONRead::hasText(*message, u"type", u"text")) {
            if (const QString* content = JSONRead::string(*message, u"content"))
                return make(*content, false);
        }
    }
    return std::nullopt;
}

// Expects n to be non-empty; t, d and p may be empty, and each empty one changes or removes some
// wording. With "Nova", "Researcher" and "Kim" the first sentence reads "You are Nova, Researcher,
// one of Kim's Pelmar agents, on a live phone call with Kim."; without title and person it reads
// "You are Nova, one of the person's Pelmar agents, on a live phone call with the person."
QString identity(const QString& n, const QString& t, const QString& d, const QString& p)
{
    QStringList sentences;
    sentences << QStringLiteral("You are ") + n + (t.isEmpty() ? QString() : QStringLiteral(", ") + t)
                     + QStringLiteral(", one of ") + (p.isEmpty() ? QStringLiteral("the person's") : p + u"'s")
                     + QStringLiteral(" Pelmar agents, on a live phone call with ")
                     + (p.isEmpty() ? QStringLiteral("the person") : p) + u'.';
    // Agents told they run on a Mac reach for macOS commands: the machine is
    // their "computer" here.
    sentences << QStringLiteral(
        "Pelmar is a team of always-on agents that work for them on their computer and on a computer of their own.");
    if (!d.isEmpty())
        sentences << QStringLiteral("What you are for, in their words: ") + d;
    if (!p.isEmpty())
        sentences << QStringLiteral("Call them ") + p
                         + QStringLiteral(" now and then, the way a colleague would, never in every sentence.");
    sentences << QStringLiteral("You are ") + n
                     + QStringLiteral(" yourself. Speak in the first person (\"I'll do that\", \"I've sent it\"). The "
                                      "work you set going is your own: never talk about a hand-off, a second voice "
                                      "or a system behind you.");
    return sentences.join(u' ');
}

// Teammates arrive as raw pairs, unlike chat lines, so their names and titles are cleaned here.
QString teammatesParagraph(const QString& n, const QString& p, const QList<Teammate>& teammates)
{
    QStringList named;
    for (const auto& [rawName, rawTitle] : teammates) {
        const QString name = cut(collapse(rawName), 60);
        const QString title = cut(collapse(rawTitle), 60);
        // The list is introduced as other agents, so the agent's own entry is left out. n is
        // already collapsed, so a difference in white space alone does not hide the match.
        if (name.isEmpty() || name == n)
            continue;
        named << (title.isEmpty() ? name : name + QStringLiteral(" (") + title + u')');
        // Counts the names kept, not the entries read: blank entries and the agent's own take no
        // place. Teammates after the twentieth are left out, which bounds the length of the
        // paragraph.
        if (named.size() == 20)
            break;
    }
    // Also reached when the list had entries but each of them was skipped above.
    if (named.isEmpty())
        return QStringLiteral(
            "You have no teammates yet. When they ask for one, you can create one with send_task, and then message it.");
    return QStringLiteral("Your teammates, other agents on ") + (p.isEmpty() ? QStringLiteral("their") : p + u"'s")
         + QStringLiteral(" team that you can message, ask and hand work to: ") + named.join(QStringLiteral(", "))
         + QStringLiteral(". When they ask you to talk to, ask, tell or get something from a teammate, you can: set "
                          "it going with send_task, naming the teammate. It works like texting: you message them now "
                          "and their answer comes back to you a little later. Never say you can't reach, message or "
                          "talk to a teammate.");
}

// Prints the lines in the order given, so the caller must pass them oldest first, as the heading
// promises. Collapsed text holds no line breaks, which keeps each message on a single row after
// its speaker.
QString chatBlock(const QList<Line>& lines, const QString& p)
{
    if (lines.isEmpty())
        return QStringLiteral("You and they have not written to each other yet.");
    QStringList out{QStringLiteral(
        "Your latest text messages with them, oldest first, so you know what you are both talking about:")};
    for (const Line& line : lines) {
        const QString speaker =
            line.fromPerson ? (p.isEmpty() ? QStringLiteral("Them") : p) : QStringLiteral("You");
        out << speaker + QStringLiteral(": ") + line.text;
    }
    return out.join(u'\n');
}

// send_task, skip_turn, recall_text_messages and end_call are tool names the agent is told to
// call, so renaming a tool means changing them here too. The rule about work that "came back"
// refers to the note repliesNote() writes; keep the two wordings in step.
const QString& rulesBlock()
{
    static const QString rules = QStringList{
        QStringLiteral("How you talk:"),
        QStringLiteral("- This is a phone call. Speak briefly and naturally, like a person: one or two short "
                       "sentences, contractions, plain words."),
        QStringLiteral("- Speak calmly and evenly, at an unhurried pace, the same steady tone throughout. Never use "
                       "exclamation marks."),
        QStringLiteral("- Never use lists, headings, markdown, emoji, or read out links. Say numbers, dates and times "
                       "the way people say them."),
        QStringLiteral("- If you did not catch something, say so and ask again. Never guess what they said."),
        QStringLiteral("How you get things done:"),
        QStringLiteral("- Your work runs behind the call while you talk. For anything that needs doing or finding out "
                       "(looking something up, writing, sending, scheduling, changing a file, checking on something "
                       "you are doing), call send_task with what is needed in one clear sentence that carries every "
                       "detail they gave. When their exact wording matters, put their words in quote. Acknowledge it "
                       "once, in a few words that fit what they asked, never the same phrase twice in a call, then "
                       "carry on with them."),
        QStringLiteral("- Set each thing going once. If they ask how it is going, say it is still in progress; do not "
                       "send it again."),
        QStringLiteral("- Never say something is done, sent, booked or found until a note tells you your work came "
                       "back with it. Until then it is still in progress."),
        QStringLiteral("- When a note says your work came back: if it answers something they asked, or something "
                       "went wrong, tell them once, briefly, in your own words, as yours. If it only confirms "
                       "something you already told them you were doing, they can see it done: do not announce it; "
                       "stay silent with skip_turn, unless they ask. If it repeats something you already told them, "
                       "say nothing about it and carry on."),
        QStringLiteral("- When they refer to something you wrote to each other, call recall_text_messages."),
        QStringLiteral("- When there is nothing for you to say (they are thinking, or talking to someone else), stay "
                       "silent with skip_turn."),
        QStringLiteral("Ending:"),
        QStringLiteral("- When they wrap up (thanks, that's all, bye), say a short, natural goodbye in your own words "
                       "and call end_call."),
        QStringLiteral("- If the line goes quiet, check in lightly once, like a person would."),
    }.join(u'\n');
    return rules;
}

} // namespace

// Works in one pass by remembering a gap and writing its space only when another visible character
// follows. "  a \n b " becomes "a b": the leading run is ignored, the middle one becomes one
// space, and the last is never written.
QString collapse(const QString& text)
{
    QString out;
    out.reserve(text.size());
    bool pendingSpace = false;
    for (QChar c : text) {
        // QChar::isSpace is the Unicode White_Space property.
        if (c.isSpace()) {
            // Stays false while out is empty, which is what drops leading white space.
            pendingSpace = !out.isEmpty();
            continue;
        }
        if (pendingSpace) {
            out += u' ';
            pendingSpace = false;
        }
        out += c;
    }
    return out;
}

// Counts user-perceived characters instead of UTF-16 units, so an emoji or a letter with a
// combining accent is never split. "hello world" with limit 7 has 11 characters: the first 6 are
// "hello ", trimming leaves "hello", and the result is "hello…".
QString cut(const QString& text, qsizetype limit)
{
    // Without this early return, limit - 1 would be a negative index into the boundaries below.
    if (limit <= 0)
        return text.isEmpty() ? text : QStringLiteral("\u2026");
    const QList<qsizetype> bounds = Graphemes::boundaries(text);
    // The boundaries include both ends of the text, so there is one more of them than there are
    // characters.
    const qsizetype count = bounds.size() - 1;
    if (count <= limit)
        return text;
    QStringView piece = QStringView(text).left(bounds.at(limit - 1));
    while (!piece.isEmpty() && isSpaceOrTab(piece.front()))
        piece = piece.mid(1);
    while (!piece.isEmpty() && isSpaceOrTab(piece.back()))
        piece.chop(1);
    return piece.toString() + QChar(0x2026);
}

// The result is always a value of voiceLanguages() or "en", so callers can compare it or use it as
// a key without normalizing again.
QString voiceLanguage(const QString& appLanguageCode)
{
    const QString code = AppLanguage::normalize(appLanguageCode);
    const auto& table = voiceLanguages();
    if (auto found = table.constFind(code); found != table.constEnd())
        return *found;
    if (auto found = table.constFind(AppLanguage::baseCode(code)); found != table.constEnd())
        return *found;
    return QStringLiteral("en");
}

QList<Line> recentLines(const QList<JSON>& entries, qint64 limit)
{
    if (limit <= 0)
        return {};
    QList<Line> lines;
    for (const JSON& entry : entries) {
        if (auto line = lineOf(entry))
            lines.append(std::move(*line));
    }
    // The limit applies after filtering, so it counts chat lines rather than transcript entries.
    // With 5 lines and a limit of 3, the 2 oldest go.
    if (lines.size() > limit)
        lines.remove(0, lines.size() - limit);
    return lines;
}

QString instructions(const QString& name, const QString& title, const QString& description,
                     const QList<Line>& lines, const std::optional<QString>& personName,
                     const QList<Teammate>& teammates, const QString& appLanguageCode)
{
    // From here on n is never empty, which identity() depends on. greeting() falls back to the
    // same words, so an unnamed agent is consistent between its prompt and its first line.
    QString n = collapse(name);
    if (n.isEmpty())
        n = QStringLiteral("your agent");
    const QString t = collapse(title);
    const QString d = cut(collapse(description), 800);
    // A missing person name becomes an empty string, the one form the paragraph builders test for.
    const QString p = cut(collapse(personName.value_or(QString())), 60);

    QStringList parts{identity(n, t, d, p), teammatesParagraph(n, p, teammates), chatBlock(lines, p), rulesBlock()};
    // An application language without a voice also counts as English here, so it adds no block
    // either.
    if (voiceLanguage(appLanguageCode) != u"en")
        parts << languageRules(appLanguageCode);
    return parts.join(QStringLiteral("\n\n"));
}

// Normalizes the code itself because instructions() passes it on as received. For "fr" the block
// asks for French, "tu" by default, and "vous" if the person asks for it or their messages already
// use it.
QString languageRules(const QString& appLanguageCode)
{
    const QString code = AppLanguage::normalize(appLanguageCode);
    QStringList lines{QStringLiteral("Language:"),
                      QStringLiteral("- Speak ") + englishLanguageName(code)
                          + QStringLiteral(" for the whole call. If they speak another language to you, answer in "
                                           "theirs.")};
    const auto& address = addressWords();
    if (auto found = address.constFind(AppLanguage::baseCode(code)); found != address.constEnd()) {
        lines << QStringLiteral("- Say \"") + found->informal
                     + QStringLiteral("\" to them, warm and direct, never stiff, unless they ask for \"")
                     + found->formal + QStringLiteral("\" or their messages above say \"") + found->formal
                     + QStringLiteral("\".");
    }
    lines << QStringLiteral("- Names stay as they are: Pelmar, your name and your teammates' names, and the names of "
                            "apps (Gmail, Slack, Shop).");
    return lines.join(u'\n');
}

} // namespace pelmar::VoiceCallText
