// The words around a candidate name that decide whether it counts.
#include "core/agents/MarkdownText.h"
#include "core/agents/Mentions.h"

#include <QSet>

#include <algorithm>

namespace pelmar::Mentions {

namespace {

using Words = QSet<QString>;

// Entries must be lower-case with a straight apostrophe, because in() folds the word it looks up
// but not the set. An entry spelled "API" could not be found.
Words words(std::initializer_list<const char*> list)
{
    Words set;
    for (const char* w : list)
        set.insert(QString::fromUtf8(w));
    return set;
}

// A word after an ordinary-word brand that confirms it.
const Words& brandNouns()
{
    // Built on the first call and shared afterwards; the language lets just one thread run the
    // initialisation while others wait.
    static const Words set = words({"account", "accounts", "api", "app", "apps", "balance", "board", "boards", "card",
                                    "cards", "checkout", "connection", "connector", "connectors", "crm", "dashboard",
                                    "dashboards", "database", "extension", "inbox", "integration", "integrations",
                                    "login", "mcp", "order", "orders", "pay", "payment", "payments", "plugin",
                                    "profile", "project", "projects", "settings", "store", "subscription", "wallet",
                                    "wallets", "workspace", "workspaces"});
    return set;
}

// A word before an ordinary-word brand that confirms it.
const Words& brandVerbs()
{
    static const Words set = words({"connect", "connected", "connecting", "connects", "from", "in", "inside", "into",
                                    "on", "onto", "open", "opened", "opening", "opens", "reconnect", "reconnected",
                                    "through", "use", "used", "uses", "using", "via", "with"});
    return set;
}

// The word before "to" in front of an ordinary-word brand that confirms it.
const Words& toVerbs()
{
    static const Words set = words({"back", "connect", "connected", "connecting", "in", "reconnect", "reconnected",
                                    "switch", "switched"});
    return set;
}

// A word before an ordinary-word brand that rejects it.
const Words& modalWords()
{
    // "to" belongs here although toVerbs() handles it as well: "switch to" is accepted before this
    // set is read, so what arrives here is the "to" of phrases such as "want to".
    static const Words set = words({"can", "can't", "cannot", "could", "couldn't", "did", "didn't", "do", "don't",
                                    "i'd", "i'll", "let's", "may", "might", "must", "please", "shall", "should",
                                    "shouldn't", "to", "we'd", "we'll", "will", "won't", "would", "wouldn't",
                                    "you'd", "you'll"});
    return set;
}

// The text between two brand candidates that makes them a list.
const Words& listJoiners()
{
    // The empty entry covers candidates with nothing but spaces or markup between them. Two-part
    // entries hold one space, the form joinsList() builds.
    static const Words set = words({"", ",", "&", "/", "+", "and", "or", ", and", ", or"});
    return set;
}

// A word after an agent name (no possessive) that shows a product.
const Words& thingNouns()
{
    static const Words set = words({"account", "accounts", "ai", "android", "app", "apps", "beta", "codebase",
                                    "customer", "customers", "dashboard", "desktop", "docs", "domain", "feedback",
                                    "homepage", "inc", "ios", "iphone", "labs", "landing", "logo", "mac",
                                    "marketing", "onboarding", "pricing", "product", "repo", "roadmap", "site",
                                    "subscription", "subscriptions", "user", "users", "waitlist", "web", "website"});
    return set;
}

// A word after an agent name and a possessive "'s" that shows a product.
const Words& possessedNouns()
{
    static const Words set = words({"android", "app", "apps", "codebase", "customers", "domain", "homepage", "ios",
                                    "iphone", "landing", "logo", "mac", "marketing", "onboarding", "pricing",
                                    "product", "repo", "roadmap", "site", "subscription", "subscriptions", "users",
                                    "waitlist", "website"});
    return set;
}

// A determiner before an agent's name marks a thing, so isProductUse() drops the name in "the
// Atlas" and "our Atlas".
const Words& determiners()
{
    static const Words set = words({"a", "an", "its", "my", "our", "the", "their", "your"});
    return set;
}

// "name's" can match because wordBefore() keeps an apostrophe that stands inside a word.
const Words& namingWords()
{
    static const Words set = words({"called", "dubbed", "named", "name's", "titled"});
    return set;
}

// Read twice by isProductUse(): right before the name, and again with commas or colons skipped.
const Words& companyNouns()
{
    static const Words set = words({"app", "brand", "business", "company", "platform", "product", "startup", "website"});
    return set;
}

const Words& insideWords()
{
    static const Words set = words({"in", "inside", "into", "within"});
    return set;
}

// Exactly two words with one space between, as isProductUse() joins them; a longer phrase could
// not match.
const Words& namingPhrases()
{
    static const Words set = words({"known as", "name is", "name was", "names are"});
    return set;
}

// Folds case and the curly apostrophe before the look-up, so a typed "Can’t" finds "can't".
bool in(const Words& set, const QString& word)
{
    QString folded = word.toLower();
    folded.replace(u'\u2019', u'\'');
    return set.contains(folded);
}

// What may stand between a name and its neighbour word. Line breaks are not among these, so a word
// on another line gives no context.
bool isEdge(QChar c)
{
    switch (c.unicode()) {
    case u' ':
    case u'\t':
    case u'*':
    case u'_':
    case u'~':
    case u'"':
    case u'\'':
    case u'\u201C':
    case u'\u201D':
    case u'\u2018':
    case u'\u2019':
        return true;
    default:
        return false;
    }
}

bool isApostrophe(QChar c)
{
    return c == u'\'' || c == u'\u2019';
}

// Letters, marks and numbers, per unit: half a surrogate pair is none.
bool isWordUnit(QChar c)
{
    return c.isLetterOrNumber() || c.isMark();
}

// The tab needs its own test, since Unicode files it under control characters and not under space
// separators.
bool isSpaceSeparator(QChar c)
{
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

// Holds the marks that open a heading, quote or list item, so a name after "# " or "- " on a new
// line still opens its sentence.
bool isSentenceOpener(QChar c)
{
    if (isSpaceSeparator(c))
        return true;
    switch (c.unicode()) {
    case u'*':
    case u'_':
    case u'"':
    case u'\'':
    case u'\u201C':
    case u'\u2018':
    case u'(':
    case u'[':
    case u'>':
    case u'#':
    case u'-':
    case u'\u2022':
        return true;
    default:
        return false;
    }
}

// A colon counts too, so the name in "Note: Linear" stands at a sentence start.
bool isSentenceEnd(QChar c)
{
    const char16_t u = c.unicode();
    return u == u'.' || u == u'!' || u == u'?' || u == u':' || u == u'\u2026';
}

} // namespace

// `position` is the end of the name. In "Atlas's site" with position 5, the "'s" moves i to 7 and
// sets the flag, the space is skipped, and the word is "site". Punctuation or a line break before
// any word gives none.
std::optional<WordAfter> wordAfter(QStringView text, qsizetype position)
{
    qsizetype i = position;
    bool possessive = false;
    if (i + 1 < text.size() && isApostrophe(text[i]) && text[i + 1] == u's') {
        // With a letter right after the s, as in "'sup", this is an opening quote and not a
        // possessive; isEdge() then skips the apostrophe.
        if (!(i + 2 < text.size() && isWordUnit(text[i + 2]))) {
            i += 2;
            possessive = true;
        }
    }
    while (i < text.size() && isEdge(text[i]))
        ++i;
    const qsizetype start = i;
    while (i < text.size()) {
        // A hyphen joins only between word units: "sign-up" is one word, while a hyphen directly
        // after the name yields no word.
        if (isWordUnit(text[i]) || (text[i] == u'-' && i > start && i + 1 < text.size() && isWordUnit(text[i + 1])))
            ++i;
        else
            break;
    }
    if (i == start)
        return std::nullopt;
    return WordAfter{text.sliced(start, i - start).toString(), possessive};
}

// Walks back from `position`, skipping edges and the characters of `extra`, then collects one
// word. The returned start lets a caller step back once more from there.
std::optional<WordBefore> wordBefore(QStringView text, qsizetype position, QStringView extra)
{
    qsizetype i = position - 1;
    while (i >= 0 && (isEdge(text[i]) || extra.contains(text[i])))
        --i;
    if (i < 0 || !isWordUnit(text[i]))
        return std::nullopt;
    const qsizetype end = i + 1;
    // The i >= 2 test guards the read of text[i - 2]. An apostrophe needs a word unit before it,
    // so "can't" stays whole while an opening quote is left out.
    while (i > 0 && (isWordUnit(text[i - 1]) || (isApostrophe(text[i - 1]) && i >= 2 && isWordUnit(text[i - 2]))))
        --i;
    return WordBefore{text.sliced(i, end - i).toString(), i};
}

// In "Hi. Linear" with position 4, the space is skipped and the period found, so the answer is
// true. Running off the front of the text counts as a start as well.
bool atSentenceStart(QStringView text, qsizetype position)
{
    qsizetype i = position - 1;
    while (i >= 0 && isSentenceOpener(text[i]))
        --i;
    return i < 0 || MarkdownText::isLineBreak(text[i].unicode()) || isSentenceEnd(text[i]);
}

// Drops emphasis marks and reduces runs of blanks to one space, so "**,  and " becomes ", and". A
// line break stays inside its piece and so prevents a match.
bool joinsList(QStringView text, qsizetype from, qsizetype to)
{
    if (to < from)
        return false;
    QStringList pieces;
    QString piece;
    for (const QChar c : text.sliced(from, to - from)) {
        if (c == u'*' || c == u'_' || c == u'~')
            continue;
        if (c == u' ' || c == u'\t') {
            if (!piece.isEmpty())
                pieces.append(std::exchange(piece, QString()));
            continue;
        }
        piece += c;
    }
    if (!piece.isEmpty())
        pieces.append(piece);
    return in(listJoiners(), pieces.join(u' '));
}

// Index k must be valid in `ranges`, which hold location and length. The checks run in order of
// strength: a modal word or a foreign proper name rejects even when a list or a following noun
// would have confirmed.
bool acceptsOrdinaryBrand(QStringView text, qsizetype k, const QList<std::pair<qsizetype, qsizetype>>& ranges)
{
    const auto [start, length] = ranges[k];
    const qsizetype end = start + length;
    bool c = false;
    // Either neighbour is enough: when the gap to the previous candidate is no joiner, the next
    // one is still tried.
    if (k > 0 && joinsList(text, ranges[k - 1].first + ranges[k - 1].second, start))
        c = true;
    else if (k + 1 < ranges.size())
        c = joinsList(text, end, ranges[k + 1].first);
    // At a sentence start only a list makes it a brand.
    if (atSentenceStart(text, start))
        return c;
    const std::optional<WordAfter> after = wordAfter(text, end);
    const bool d = after && in(brandNouns(), after->word);
    const std::optional<WordBefore> before = wordBefore(text, start);
    if (!before)
        return c || d;
    // For "switch to" the word before "to" decides. Without such a verb the code goes on to
    // modalWords(), where "to" rejects.
    if (before->word.compare(u"to", Qt::CaseInsensitive) == 0) {
        const std::optional<WordBefore> verb = wordBefore(text, before->start);
        if (verb && in(toVerbs(), verb->word))
            return true;
    }
    if (in(brandVerbs(), before->word))
        return true;
    if (in(modalWords(), before->word))
        return false;
    if (before->word[0].isUpper() && !atSentenceStart(text, before->start)) {
        // Part of a longer proper name, unless that word is itself a brand.
        // The ranges come in text order without overlaps.
        const auto next = std::upper_bound(ranges.cbegin(), ranges.cend(), before->start,
                                           [](qsizetype at, const auto& r) { return at < r.first; });
        // In "Use Notion Linear" the ranges are {4, 6} and {11, 6}. For Linear the word before
        // starts at 4, the range found is {4, 6}, and 4 < 10 shows it is a candidate itself, so
        // the list and noun tests decide.
        if (next != ranges.cbegin() && before->start < std::prev(next)->first + std::prev(next)->second)
            return c || d;
        return false;
    }
    return c || d;
}

// True drops the agent's name. Each test is enough by itself, and the order matters only for
// reusing `after` and `before`.
bool isProductUse(QStringView text, qsizetype location, qsizetype length)
{
    const std::optional<WordAfter> after = wordAfter(text, location + length);
    // The possessive list is the narrower one: "Atlas account" shows a product, but "Atlas's
    // account" can belong to the agent.
    if (after && in(after->possessive ? possessedNouns() : thingNouns(), after->word))
        return true;
    if (const std::optional<WordBefore> before = wordBefore(text, location)) {
        if (in(determiners(), before->word) || in(namingWords(), before->word) || in(companyNouns(), before->word))
            return true;
        // "in Atlas" reads as a place, but in "in Atlas's reply" the preposition belongs to the
        // reply, so the possessive keeps the name.
        if (in(insideWords(), before->word) && !(after && after->possessive))
            return true;
        // For "known as Atlas" the word before is "as" and the one before that "known", which
        // together give "known as".
        const std::optional<WordBefore> earlier = wordBefore(text, before->start);
        if (earlier && in(namingPhrases(), earlier->word + u' ' + before->word))
            return true;
    }
    // A second walk passes commas and colons, so "our startup: Atlas" finds "startup". The other
    // word sets are not tried across punctuation.
    const std::optional<WordBefore> acrossPunctuation = wordBefore(text, location, u",:");
    return acrossPunctuation && in(companyNouns(), acrossPunctuation->word);
}

} // namespace pelmar::Mentions
