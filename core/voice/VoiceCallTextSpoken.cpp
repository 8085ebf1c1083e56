// The call's short texts: the greeting, the digest and the replies note for
// the voice agent, and the activity line.

#include "core/voice/VoiceCallText.h"

#include "core/base/Graphemes.h"
#include "core/common/AppLanguage.h"
#include "core/common/L10n.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <array>
#include <cmath>

namespace pelmar::VoiceCallText {

namespace {

// Produces the short texts around a call: the agent's spoken greeting, two English texts for the
// agent to read, and the activity line shown for the current work. greeting() takes a language
// from voiceLanguage() and a number from the caller, and fills one row of a table with the two
// names. The activity line has two sources: activityPhrase() maps a tool step to a phrase, using
// toolLabel() for app names, and taskPhrase() rewrites a request through taskVerbs() and
// progressiveVerb(). Both fall back to the same "Working on it…". Incoming text is collapsed and,
// apart from agent names and tasks, cut before use.
struct Variant {
    const char16_t* opening; // the lead of the fifth variant
    // Stands between the person's name and the agent's. It is empty in each fifth variant, which
    // does not mention the person.
    const char16_t* separator;
    // Follows the agent's name directly, so it brings its own leading punctuation or space, as in
    // ". What's up?" or " here. What's on your mind?".
    const char16_t* ending;
};

using Variants = std::array<Variant, 5>;

// Keyed by the codes voiceLanguage() returns. The "en" entry must stay, because greeting() falls
// back to it and then reads the result unchecked. Order matters within a language: the fifth row
// has a different shape, its opening being the words before the agent's own name.
const QHash<QString, Variants>& greetings()
{
    // French questions keep a narrow no-break space before the mark; the
    // French and German apostrophes are typographic, the English ones plain.
    static const QHash<QString, Variants> table{
        {QStringLiteral("fr"), {{
            {u"Salut", u", c\u2019est ", u". Quoi de neuf\u202f?"},
            {u"Bonjour", u", ", u" \u00e0 l\u2019appareil. Qu\u2019est-ce que je peux faire pour toi\u202f?"},
            {u"Salut", u", ici ", u". De quoi as-tu besoin\u202f?"},
            {u"Bonjour", u", c\u2019est ", u". Comment je peux t\u2019aider\u202f?"},
            {u"", u"", u" \u00e0 l\u2019appareil. Qu\u2019est-ce que tu as en t\u00eate\u202f?"},
        }}},
        {QStringLiteral("es"), {{
            {u"Hola", u", soy ", u". \u00bfQu\u00e9 tal?"},
            {u"Hola", u", habla ", u". \u00bfQu\u00e9 puedo hacer por ti?"},
            {u"Hola", u", aqu\u00ed ", u". \u00bfQu\u00e9 necesitas?"},
            {u"Hola", u", soy ", u". \u00bfEn qu\u00e9 te ayudo?"},
            {u"", u"", u" al habla. \u00bfQu\u00e9 tienes en mente?"},
        }}},
        {QStringLiteral("de"), {{
            {u"Hey", u", hier ist ", u". Was gibt\u2019s?"},
            {u"Hallo", u", ", u" hier. Was kann ich f\u00fcr dich tun?"},
            {u"Hey", u", hier spricht ", u". Was brauchst du?"},
            {u"Hi", u", hier ist ", u". Wie kann ich helfen?"},
            {u"", u"", u" hier. Was besch\u00e4ftigt dich?"},
        }}},
        {QStringLiteral("nl"), {{
            {u"Hoi", u", met ", u". Zeg het maar."},
            {u"Hallo", u", met ", u". Wat kan ik voor je doen?"},
            {u"H\u00e9", u", ", u" hier. Wat heb je nodig?"},
            {u"Hoi", u", met ", u". Waarmee kan ik je helpen?"},
            {u"", u"", u" hier. Wat speelt er?"},
        }}},
        {QStringLiteral("it"), {{
            {u"Ciao", u", sono ", u". Che mi racconti?"},
            {u"Ciao", u", qui ", u". Cosa posso fare per te?"},
            {u"Ehi", u", sono ", u". Di cosa hai bisogno?"},
            {u"Ciao", u", sono ", u". Come posso aiutarti?"},
            {u"Sono ", u"", u". Cosa hai in mente?"},
        }}},
        {QStringLiteral("pt"), {{
            {u"Oi", u", aqui \u00e9 ", u". O que manda?"},
            {u"Ol\u00e1", u", aqui \u00e9 ", u". O que posso fazer por voc\u00ea?"},
            {u"Oi", u", ", u" falando. Do que voc\u00ea precisa?"},
            {u"Ol\u00e1", u", ", u" na linha. Como posso ajudar?"},
            {u"Aqui \u00e9 ", u"", u". O que voc\u00ea tem em mente?"},
        }}},
        {QStringLiteral("sv"), {{
            {u"Hall\u00e5", u", det \u00e4r ", u". Hur \u00e4r l\u00e4get?"},
            {u"Hej", u", ", u" h\u00e4r. Vad kan jag g\u00f6ra f\u00f6r dig?"},
            {u"Hej", u", du pratar med ", u". Vad beh\u00f6ver du?"},
            {u"Hej", u", det \u00e4r ", u". Hur kan jag hj\u00e4lpa dig?"},
            {u"", u"", u" h\u00e4r. Vad har du p\u00e5 hj\u00e4rtat?"},
        }}},
        {QStringLiteral("pl"), {{
            {u"Cze\u015b\u0107", u", tu ", u". Co s\u0142ycha\u0107?"},
            {u"Hej", u", tu ", u". Co mog\u0119 dla ciebie zrobi\u0107?"},
            {u"Cze\u015b\u0107", u", m\u00f3wi ", u". Czego potrzebujesz?"},
            {u"Hej", u", tu ", u". W czym mog\u0119 pom\u00f3c?"},
            {u"Tu ", u"", u". O czym chcesz pogada\u0107?"},
        }}},
        {QStringLiteral("tr"), {{
            {u"Selam", u", ben ", u". Ne var ne yok?"},
            {u"Merhaba", u", ben ", u". Senin i\u00e7in ne yapabilirim?"},
            {u"Selam", u", ", u" konu\u015fuyor. Neye ihtiyac\u0131n var?"},
            {u"Merhaba", u", ben ", u". Nas\u0131l yard\u0131mc\u0131 olabilirim?"},
            {u"Ben ", u"", u". Akl\u0131nda ne var?"},
        }}},
        {QStringLiteral("en"), {{
            {u"Hey", u", it's ", u". What's up?"},
            {u"Hi", u", ", u" here. What can I do for you?"},
            {u"Hey", u", ", u" speaking. What do you need?"},
            {u"Hi", u", it's ", u". How can I help?"},
            {u"", u"", u" here. What's on your mind?"},
        }}},
    };
    return table;
}

// Consulted before the spelling rule in progressiveVerb(). That rule never doubles a consonant, so
// "stop" would become "Stoping" without its entry, and "be" would lose its only vowel. Some
// entries, such as "text" and "see", match what the rule gives anyway.
const QHash<QString, QString>& irregularProgressives()
{
    static const QHash<QString, QString> table{
        {"be", "Being"},     {"see", "Seeing"},     {"free", "Freeing"},   {"agree", "Agreeing"},
        {"lie", "Lying"},    {"die", "Dying"},      {"tie", "Tying"},      {"set", "Setting"},
        {"get", "Getting"},  {"put", "Putting"},    {"run", "Running"},    {"plan", "Planning"},
        {"stop", "Stopping"}, {"ship", "Shipping"}, {"shop", "Shopping"},  {"chat", "Chatting"},
        {"drop", "Dropping"}, {"pin", "Pinning"},   {"tag", "Tagging"},    {"log", "Logging"},
        {"map", "Mapping"},  {"jot", "Jotting"},    {"zip", "Zipping"},    {"cut", "Cutting"},
        {"dig", "Digging"},  {"sit", "Sitting"},    {"swap", "Swapping"},  {"skim", "Skimming"},
        {"text", "Texting"}, {"email", "Emailing"},
    };
    return table;
}

// Decides which first words taskPhrase() may turn into an activity line. Entries must be
// lower-case a to z, since the word is reduced to that form before the lookup. A new verb that
// doubles its last consonant also needs an entry in irregularProgressives().
const QSet<QString>& taskVerbs()
{
    static const QSet<QString> verbs{
        "add",      "answer",   "archive",  "ask",       "book",      "build",      "buy",       "call",
        "cancel",   "change",   "check",    "clean",     "compare",   "compile",    "confirm",   "copy",
        "create",   "delete",   "design",   "draft",     "email",     "edit",       "file",      "fill",
        "find",     "fix",      "follow",   "forward",   "gather",    "generate",   "get",       "invite",
        "list",     "look",     "make",     "message",   "move",      "note",       "order",     "organize",
        "organise", "plan",     "post",     "prepare",   "print",     "pull",       "put",       "read",
        "record",   "remind",   "remove",   "rename",    "reply",     "research",   "reschedule", "respond",
        "review",   "run",      "save",     "schedule",  "search",    "send",       "set",       "share",
        "sort",     "start",    "summarize", "summarise", "text",     "track",      "translate", "update",
        "upload",   "write",
    };
    return verbs;
}

// Upper-cases the first user-perceived character and keeps the rest.
QString capitalised(const QString& text)
{
    // Taking the whole first character keeps a letter together with its combining accent. The rest
    // is not lower-cased, so "GMAIL" stays "GMAIL".
    const qsizetype first = Graphemes::nextBoundary(text, 0);
    return text.left(first).toUpper() + text.mid(first);
}

// The key is translated first and the value inserted afterwards, so a translation can place %1
// where its grammar wants it, but must keep it or the value is lost. A value that itself contains
// "%1" stays as it is, because arg() runs only once.
QString phrase(const char* key, const QString& value)
{
    return L10n::string(key).arg(value);
}

} // namespace

QString greeting(const QString& name, const std::optional<QString>& personName, const QString& appLanguageCode,
                 double fraction)
{
    QString n = collapse(name);
    if (n.isEmpty())
        n = QStringLiteral("your agent");
    QString s = cut(collapse(personName.value_or(QString())), 60);
    // The space travels with the name, so a missing name leaves no gap before the separator.
    if (!s.isEmpty())
        s.prepend(u' ');
    const auto& table = greetings();
    auto found = table.constFind(voiceLanguage(appLanguageCode));
    // Every code in voiceLanguages() currently has greetings; this covers a language that gains a
    // voice before its greetings are written.
    if (found == table.constEnd())
        found = table.constFind(QStringLiteral("en"));
    // NaN and infinity are caught first because converting them to int is undefined. The clamp
    // then handles values just outside the range: 1.0 gives 5 and is brought back to 4, and -0.5
    // gives -2 and becomes 0.
    const int index = std::isfinite(fraction) ? std::clamp(int(std::trunc(fraction * 5)), 0, 4) : 0;
    const Variant& variant = found->at(size_t(index));
    // The person's name is deliberately absent here: English gives "Nova here. What's on your
    // mind?", Italian "Sono Nova. Cosa hai in mente?".
    if (index == 4)
        return QString::fromUtf16(variant.opening) + n + QString::fromUtf16(variant.ending);
    return QString::fromUtf16(variant.opening) + s + QString::fromUtf16(variant.separator) + n
         + QString::fromUtf16(variant.ending);
}

// Resembles the chat part of the instructions, but no person name is passed in, so the other side
// is always "Them". The lines are expected oldest first and already cleaned, as recentLines()
// returns them.
QString messageDigest(const QList<Line>& lines)
{
    if (lines.isEmpty())
        return QStringLiteral("There are no text messages between you yet.");
    QStringList out{QStringLiteral("Your latest text messages, oldest first:")};
    for (const Line& line : lines)
        out << (line.fromPerson ? QStringLiteral("Them: ") : QStringLiteral("You: ")) + line.text;
    return out.join(u'\n');
}

// The opening words are the cue that the agent's standing rules react to, so change them together
// with rulesBlock(). Each reply is cut on its own, so the note can still grow with the number of
// replies.
QString repliesNote(const QStringList& replies)
{
    QStringList cleaned;
    cleaned.reserve(replies.size());
    for (const QString& reply : replies)
        cleaned << cut(collapse(reply), 2000);
    return QStringLiteral("Your work came back: ") + cleaned.join(u' ')
         + QStringLiteral(" If it answers something they asked, or something went wrong, tell them briefly, in your "
                          "own words, as yours. If it only confirms something you already told them you were "
                          "doing, they can see it done: say nothing about it and stay silent with skip_turn.");
}

// No result means the step is not a tool step or names no tool; a tool that is merely unknown
// still gets a phrase. Tool names are compared exactly, including case.
std::optional<QString> activityPhrase(const std::optional<QString>& kind, const std::optional<QString>& tool,
                                      const std::optional<QString>& detail)
{
    if (!kind || *kind != u"tool" || !tool)
        return std::nullopt;
    const QString cutDetail = cut(collapse(detail.value_or(QString())), 40);
    // A blank detail is treated as a missing one, which selects the general wording instead of a
    // phrase with a hole in it.
    const std::optional<QString> d = cutDetail.isEmpty() ? std::nullopt : std::optional<QString>(cutDetail);
    // Can be empty even when d is not: a detail of "mcp_" is all prefix, so the app phrases below
    // fall back to "an app".
    const std::optional<QString> label = d ? toolLabel(*d) : std::nullopt;

    const QString& name = *tool;
    // The machine the agent works on is "your computer" here, never a Mac.
    if (name == u"Shell")
        return d ? phrase("Editing %1\u2026", *d) : L10n::string("Running a command\u2026");
    // With a detail, this reads the same as the Shell step. Only the wording without one says that
    // the command runs on the person's computer; the two Read steps follow the same pattern.
    if (name == u"ExternalShell")
        return d ? phrase("Editing %1\u2026", *d) : L10n::string("Running a command on your computer\u2026");
    if (name == u"Read")
        return d ? phrase("Reading %1\u2026", *d) : L10n::string("Reading a file\u2026");
    if (name == u"ExternalRead")
        return d ? phrase("Reading %1\u2026", *d) : L10n::string("Reading a file on your computer\u2026");
    if (name == u"AwaitShell" || name == u"ExternalAwaitShell")
        return L10n::string("Waiting on a command\u2026");
    if (name == u"WebSearch")
        return L10n::string("Searching the web\u2026");
    if (name == u"WebFetch")
        return d ? phrase("Reading %1\u2026", *d) : L10n::string("Reading a web page\u2026");
    if (name == u"GenerateImage")
        return L10n::string("Making an image\u2026");
    // The app steps use the label instead of the raw detail, so "composio_gmail" shows as "Using
    // Gmail…".
    if (name == u"CallMcpTool")
        return label ? phrase("Using %1\u2026", *label) : L10n::string("Using an app\u2026");
    if (name == u"GetMcpTools")
        return label ? phrase("Opening %1\u2026", *label) : L10n::string("Opening an app\u2026");
    if (name == u"McpAuth")
        return label ? phrase("Signing in to %1\u2026", *label) : L10n::string("Signing in to an app\u2026");
    if (name == u"Computer")
        return L10n::string("Using its computer\u2026");
    if (name == u"Screenshot")
        return L10n::string("Looking at the screen\u2026");
    if (name == u"Task")
        return L10n::string("Working with a helper\u2026");
    // Keeps the line alive for tools that have no phrase of their own.
    return L10n::string("Working on it\u2026");
}

// "mcp-ab_notes" loses "mcp-", becomes "ab notes" and ends as "AB Notes".
std::optional<QString> toolLabel(const QString& text)
{
    // The separator is optional, so "composiogmail" is shortened to "gmail" as well. The anchor
    // limits removal to the start of the name.
    static const QRegularExpression prefix(QStringLiteral("^(composio[-_:]?|mcp[-_:]?)"),
                                           QRegularExpression::CaseInsensitiveOption
                                               | QRegularExpression::UseUnicodePropertiesOption);
    static const QRegularExpression dashes(QStringLiteral("[-_]+"));
    QString label = text;
    if (const auto match = prefix.match(label); match.hasMatch())
        label.remove(0, match.capturedLength());
    // Runs after the prefix is removed, since the prefix pattern looks for the original
    // separators. A run such as "__" becomes one space, and trimming then clears what dashes at
    // either end leave behind.
    label.replace(dashes, QStringLiteral(" "));
    label = label.trimmed();
    if (label.isEmpty())
        return std::nullopt;
    QStringList pieces = label.split(u' ');
    // Words of one or two characters are taken as initials and fully upper-cased, so "ai" gives
    // "AI"; longer ones change only their first character.
    for (QString& piece : pieces)
        piece = Graphemes::count(piece) > 2 ? capitalised(piece) : piece.toUpper();
    return pieces.join(u' ');
}

// "Could you email Kim the notes?" loses its polite opening and its question mark, "email" is a
// known verb, and the result is "Emailing Kim the notes…".
QString taskPhrase(const QString& task)
{
    // The white space after the opener is required, so a word that merely begins with "please",
    // such as "pleased", is left whole.
    static const QRegularExpression politeness(QStringLiteral("^(please|can you|could you|would you)\\s+"),
                                               QRegularExpression::CaseInsensitiveOption
                                                   | QRegularExpression::UseUnicodePropertiesOption);
    QString text = collapse(task);
    if (const auto match = politeness.match(text); match.hasMatch())
        text.remove(0, match.capturedLength());
    // Loops so that "now?!" loses both marks; otherwise the ellipsis added at the end would follow
    // them.
    while (text.endsWith(u'.') || text.endsWith(u'!') || text.endsWith(u'?'))
        text.chop(1);
    const QStringList words = text.split(u' ', Qt::SkipEmptyParts);
    if (!words.isEmpty()) {
        QString verb;
        // Keeping only the letters lets "Check:" match "check". The phrase is then built from the
        // cleaned verb, so the colon disappears too: "Check: the logs" gives "Checking the logs…".
        for (QChar c : words.first().toLower()) {
            if (c >= u'a' && c <= u'z')
                verb += c;
        }
        if (taskVerbs().contains(verb)) {
            QString out = progressiveVerb(verb);
            for (qsizetype i = 1; i < words.size(); ++i)
                out += u' ' + words.at(i);
            return out + QChar(0x2026);
        }
    }
    // Reached for a blank task as well as for one that opens with an unlisted word. This text is
    // looked up in the string table, while the phrase built above is always formed with English
    // verb endings.
    return L10n::string("Working on it\u2026");
}

// Regular verbs only lose a final "e": "write" becomes "writ" and then "Writing". The input may be
// in any case, because both the table lookup and the rule work on the lower-cased form.
QString progressiveVerb(const QString& verb)
{
    const QString lower = verb.toLower();
    if (auto found = irregularProgressives().constFind(lower); found != irregularProgressives().constEnd())
        return *found;
    QString stem = lower;
    // Must be tested before the plain "e" ending, which would also match: "untie" gives "Untying"
    // here but would give "Untiing" there. Verbs in "ee", "ye" and "oe" pass both branches
    // unchanged, as in "Guaranteeing", "Dyeing" and "Canoeing".
    if (stem.endsWith(u"ie")) {
        stem.chop(2);
        stem += u'y';
    } else if (stem.endsWith(u'e') && !stem.endsWith(u"ee") && !stem.endsWith(u"ye") && !stem.endsWith(u"oe")) {
        stem.chop(1);
    }
    return capitalised(stem + QStringLiteral("ing"));
}

} // namespace pelmar::VoiceCallText
