// The palette's list against the plain rule written out the slow way: every
// text folded from scratch, one cluster at a time, every row scored with
// every field, one stable sort, duplicates told apart by their row ids.
#include "core/search/Jump.h"

#include "core/base/Graphemes.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <algorithm>

namespace JumpRankingTests {

using namespace pelmar;
using Letter = TextFold::Letter;

// Cluster k of the source text gives its index to each letter it folds to, so a highlight can be
// traced back from folded letters to whole characters. A ligature such as "ﬁ" yields two letters
// with the same origin. Runs of non-word pieces shrink to one space with origin -1.
Jump::FoldedText plainFold(const QString& text)
{
    Jump::FoldedText result;
    bool pending = false;
    const QList<qsizetype> bounds = Graphemes::boundaries(text);
    // Cluster k lies between bounds k and k + 1, so the last bound only closes a cluster and never
    // starts one.
    for (qsizetype k = 0; k + 1 < bounds.size(); ++k) {
        const QString cluster = text.mid(bounds[k], bounds[k + 1] - bounds[k]);
        for (const TextFold::Piece& piece : TextFold::letters(TextFold::foldCharacter(cluster))) {
            if (!piece.isWord) {
                pending = true;
                continue;
            }
            // The space is written only once a later word letter arrives, and only if letters
            // already stand before it. Leading and trailing punctuation therefore leave no space:
            // " Ré-sumé! " becomes "re sume".
            if (pending && !result.letters.isEmpty()) {
                result.letters.append(u' ');
                result.origins.append(-1);
            }
            pending = false;
            result.letters.append(piece.letter);
            result.origins.append(k);
        }
    }
    return result;
}

QStringList plainTokens(const QString& text)
{
    return plainFold(text).text().split(u' ', Qt::SkipEmptyParts);
}

// Walks the needle through the hay greedily, taking the leftmost possible place for each letter
// and never backtracking. An early stray letter can thus spoil a match that a later start would
// have allowed. No value means no match, which differs from a score of zero or below.
std::optional<double> plainMatch(const QList<Letter>& hay, const QList<Letter>& needle)
{
    // This test comes before the one on the hay, so an empty needle scores zero even against an
    // empty text.
    if (needle.isEmpty())
        return 0.0;
    if (hay.isEmpty())
        return std::nullopt;
    double earned = 0;
    qsizetype first = -1;
    qsizetype previous = -1;
    qsizetype d = 0;
    for (const Letter wanted : needle) {
        while (d < hay.size() && hay[d] != wanted)
            ++d;
        if (d == hay.size())
            return std::nullopt;
        // A letter that starts the text or follows a separator earns 5 rather than 1, which
        // favours word starts.
        const bool boundary = d == 0 || QStringLiteral(" -_/.").contains(QChar(char16_t(hay[d - 1])));
        earned += boundary ? 5 : 1;
        // The check on `previous` matters for a first letter at index 0: with `previous` still -1,
        // it would otherwise collect the bonus for adjacent letters.
        if (previous >= 0 && d == previous + 1)
            earned += 3;
        if (first < 0)
            first = d;
        previous = d;
        ++d;
    }
    // The span from first to last matched letter may be at most three times the needle's length.
    // "hw" in "hello world" spans 7 places, more than the 6 allowed, and is refused.
    if (previous - first + 1 > 3 * needle.size())
        return std::nullopt;
    // Late starts and long texts cost a little. For "wor" in "hello world" the letters earn 5 + 4
    // + 4 = 13; a start at 6 costs 0.6 and 11 letters cost 0.22, leaving 12.18.
    return earned - 0.1 * double(first) - 0.02 * double(hay.size());
}

// Each token takes its best score over the primary text and the fields, and different tokens may
// be met by different texts. The sum then gains a bonus from the primary text alone.
std::optional<double> plainScore(const QString& primary, const QStringList& fields, const QStringList& tokens)
{
    QList<QList<Letter>> texts{plainFold(primary).letters};
    for (const QString& field : fields)
        texts.append(plainFold(field).letters);
    double total = 0;
    for (const QString& token : tokens) {
        std::optional<double> best;
        for (const QList<Letter>& text : texts) {
            if (text.isEmpty())
                continue;
            const auto s = plainMatch(text, plainFold(token).letters);
            if (s && (!best || *s > *best))
                best = s;
        }
        // One token found nowhere rejects the whole row, however well the others did.
        if (!best)
            return std::nullopt;
        total += *best;
    }
    // The whole query is tried once more against the primary text, and a failure here only
    // forfeits the bonus. "cafe" on "Café Bot" earns 17 - 0.16 = 16.84 as a token and the same
    // again here, 33.68 in total.
    return total + plainMatch(texts[0], plainFold(tokens.join(u' ')).letters).value_or(0);
}

// Decides for each kind of row which text is primary and which texts are extra fields. The last
// branch takes what is left to be a routine, and std::get throws if it is not, so a new kind of
// row needs its own branch above it.
std::optional<double> plainRowScore(const Jump::Row& row, const QStringList& tokens)
{
    if (const auto* agentRow = std::get_if<Jump::AgentRow>(&row.value)) {
        const Agent& agent = agentRow->agent();
        QStringList fields;
        // Groups are scored by name alone, and so are agents whose title is blank.
        if (!agent.isGroup && !agent.title.trimmed().isEmpty())
            fields = {agent.title.trimmed(), agent.displayTitle()};
        return plainScore(agent.name, fields, tokens);
    }
    if (const Jump::Command* command = row.asCommand())
        return plainScore(command->label, command->keywords, tokens);
    // Each word of the snippet also counts as a field of its own, which rescues matches the greedy
    // walk loses. In "lunch at the cafe" the query "cafe" takes its c from "lunch" and spans 14
    // places, over the limit of 12; the single word "cafe" still scores 17 - 0.08 = 16.92.
    if (const MessageHit* hit = row.asMessage())
        return plainScore(hit->snippet, plainTokens(hit->snippet), tokens);
    if (const FileHit* hit = row.asFile())
        return plainScore(hit->fileName, plainTokens(hit->fileName), tokens);
    // The primary text is the shortened display form, while the words come from the full link, so
    // parts the display leaves out can still be found.
    if (const auto* link = std::get_if<Jump::LinkRow>(&row.value))
        return plainScore(Jump::linkDisplay(link->link), plainTokens(link->link), tokens);
    const RoutineHit& routine = std::get<Jump::RoutineRow>(row.value).hit();
    return plainScore(routine.routine.name, {routine.routine.summary}, tokens);
}

// Drops the rows that do not match and orders the rest from the highest score down.
QList<Jump::Row> plainRank(const QList<Jump::Row>& rows, const QStringList& tokens)
{
    QList<std::pair<double, Jump::Row>> scored;
    for (const Jump::Row& row : rows) {
        if (const auto s = plainRowScore(row, tokens))
            scored.append({*s, row});
    }
    // Stability is part of the rule: rows with equal scores keep the order in which the caller
    // joined the lists.
    std::stable_sort(scored.begin(), scored.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    QList<Jump::Row> result;
    for (const auto& entry : scored)
        result.append(entry.second);
    return result;
}

// Builds the expected list in three stretches: ranked rows, then fresh server hits that did not
// rank, then matching hidden agents. Filtering by tab comes before ranking.
QList<Jump::Row> plainRows(const Jump::Sources& s, SearchTab tab, const QString& query)
{
    QList<Jump::Row> agents;
    for (const Agent& agent : s.agents)
        agents.append(Jump::AgentRow(agent));
    QList<Jump::Row> commands(s.commands.cbegin(), s.commands.cend());
    QList<Jump::Row> files(s.files.cbegin(), s.files.cend());
    QList<Jump::Row> links;
    for (const QString& link : s.links)
        links.append(Jump::LinkRow{link});
    QList<Jump::Row> routines(s.routines.cbegin(), s.routines.cend());
    agents = Jump::inTab(agents, tab);
    commands = Jump::inTab(commands, tab);
    files = Jump::inTab(files, tab);
    links = Jump::inTab(links, tab);
    routines = Jump::inTab(routines, tab);
    const QStringList tokens = plainTokens(query);
    // A query without word letters counts as no query. Nothing is scored then, and neither
    // messages nor hidden agents are listed.
    if (tokens.isEmpty())
        return tab == SearchTab::All ? agents + commands : agents + files + links + routines + commands;
    QList<Jump::Row> messages = Jump::inTab(QList<Jump::Row>(s.messages.begin(), s.messages.end()), tab);
    // The order of this sum settles ties, so agents come before commands, files, links, routines
    // and messages of equal score.
    QList<Jump::Row> result = plainRank(agents + commands + files + links + routines + messages, tokens);
    QSet<QString> ranked;
    for (const Jump::Row& row : result)
        ranked.insert(row.id());
    QList<Jump::Row> server;
    // Only fresh results may enter without a local match. Stale ones stay out of this list and
    // appear only if they were ranked above.
    if (!s.messagesStale)
        server += messages;
    if (!s.filesStale)
        server += files;
    // Unranked hits keep the order of their source, messages before files. The test is on the row
    // id, so a hit is also left out when another row with the same id has ranked.
    for (const Jump::Row& row : server) {
        if (!ranked.contains(row.id()))
            result.append(row);
    }
    // Hidden agents are ranked apart from the rest, so even a perfect match among them stays below
    // the other rows.
    QList<Jump::Row> hidden;
    for (const Agent& agent : s.hidden)
        hidden.append(Jump::AgentRow(agent, true));
    return result + plainRank(Jump::inTab(hidden, tab), tokens);
}

Agent agent(const QString& id, const QString& name, const QString& title = {}, bool group = false)
{
    Agent a;
    a.id = id;
    a.name = name;
    a.title = title;
    a.isGroup = group;
    return a;
}

// Words that fold in every way the palette must get right: case, accents
// precomposed and combining, ligatures, emoji alone, with joiners and with
// presentation selectors, flags, Hangul, CR LF, punctuation inside words.
const QStringList& words()
{
    static const QStringList list{
        "resume", "Résumé", "RESUME", QString::fromUtf8("Cafe\u0301"), "café", "CAFÉ", "naïve", "ﬁle", "file",
        "budget", "Budget-2024", "report_q3", "a.b/c", "🚀", "👩‍💻", "🇫🇷", "❤️", "한국어", "Straße", "İstanbul",
        "line\r\nbreak", "x", "Zoë", "ｆｕｌｌ", "½", "re-sume", "sum", "me",
    };
    return list;
}

// `hitCount` message hits; with `manyLetters`, more distinct letters than
// fit a byte each.
Jump::Sources fixture(int hitCount = 160, bool manyLetters = false)
{
    // The fixed seed gives the same texts on each run. The draws form one sequence, so an extra
    // draw anywhere changes all the texts after it.
    QRandomGenerator random(42);
    const auto sentence = [&](int count) {
        QStringList picked;
        for (int i = 0; i < count; ++i) {
            // The 400 possible characters start at 0x4E00 and outnumber the 256 values of a byte.
            // Without `manyLetters` the draw on the left is skipped altogether.
            if (manyLetters && random.bounded(3) == 0)
                picked.append(QChar(char16_t(0x4E00 + random.bounded(400))));
            else
                picked.append(words()[random.bounded(int(words().size()))]);
        }
        return picked.join(random.bounded(3) == 0 ? QStringLiteral(", ") : QStringLiteral(" "));
    };
    Jump::Sources s;
    s.agents = {agent("a1", "Café Bot", "  Résumé writer "), agent("a2", "Zoë", "Budget"),
                agent("g1", "Resume Team", {}, true), agent("a3", "ﬁle keeper"), agent("a4", "🚀 Launch")};
    s.hidden = {agent("h1", "Hidden resume"), agent("h2", "Budget Group", {}, true)};
    s.commands = Jump::commands({.orgChart = true, .hiddenCount = 2, .theme = "light"});
    QList<MessageHit> hits;
    // The repeats below read entries up to index 90, so `hitCount` must be at least 91.
    for (int i = 0; i < hitCount; ++i)
        hits.append(MessageHit{QStringLiteral("a%1").arg(i % 4), QStringLiteral("m%1").arg(i), i % 2 == 0,
                               sentence(1 + random.bounded(8)), double(i)});
    // Some hits come twice, and two different pairs make the same row id.
    for (const int i : {5, 40, 41, 90})
        hits.append(MessageHit{hits[i].agentId, hits[i].entryId, false, sentence(2), 0});
    // Agent "a:1" with entry "m" and agent "a" with entry "1:m" both give the id "message:a:1:m".
    // For "resume" only the first matches, and the second must then be missing from the unranked
    // tail.
    hits.insert(30, MessageHit{"a:1", "m", false, "resume budget", 0});
    hits.append(MessageHit{"a", "1:m", false, "nothing here but x", 0});
    // This hit and the next fold to no letters at all, so no token can match them and they can
    // enter only as fresh unranked hits.
    hits.append(MessageHit{"a1", "empty", false, "", 1});
    hits.append(MessageHit{"a1", "marks", false, "?! …", 1});
    s.messages = hits;
    s.files = {FileHit{"a1", "f1", "Résumé.pdf", "pdf", 1, {}, {}},
               FileHit{"a:1", "f", "budget.xlsx", "xlsx", 2, {}, {}},
               FileHit{"a", "1:f", "cafe.png", "png", 3, {}, {}}};
    s.links = {"https://resume.example.org/cv", "https://budget.example.com/", "https://example.net/café"};
    for (int i = 0; i < 6; ++i) {
        Routine routine;
        routine.id = QStringLiteral("r%1").arg(i);
        routine.name = sentence(2);
        routine.summary = sentence(3);
        s.routines.append(RoutineHit{"a1", routine, std::nullopt});
    }
    return s;
}

// Compared element by element: QList's own comparison hands memcmp a null
// pointer for an empty list.
bool same(const Jump::FoldedText& a, const Jump::FoldedText& b)
{
    return std::ranges::equal(a.letters, b.letters) && std::ranges::equal(a.origins, b.origins);
}

TEST(JumpRanking, FoldMatchesClusterByCluster)
{
    const Jump::Sources s = fixture();
    for (const MessageHit& hit : s.messages)
        EXPECT_TRUE(same(Jump::fold(hit.snippet), plainFold(hit.snippet))) << hit.snippet.toStdString();
    for (const QString& word : words()) {
        // Doubling the word shows that origins go on counting clusters past the space: in "café
        // café" the second c has origin 5.
        const QString twice = word + u' ' + word;
        EXPECT_TRUE(same(Jump::fold(twice), plainFold(twice))) << word.toStdString();
    }
}

TEST(JumpRanking, RowsMatchThePlainRule)
{
    Jump::Sources s = fixture();
    const QStringList queries{"", "r", "re", "resume", "RÉSUMÉ", "cafe", "caf e", "e", "b", "bu", "budget 2024",
                              "fi", "file", "zoe", "istanbul", "strasse", "한", "2024", "x y", "a b c", "full",
                              "1 2", "🚀", "re sume me", "sum me", "line break", "q3"};
    const SearchTab tabs[] = {SearchTab::All, SearchTab::Messages, SearchTab::Files};
    // Exactly one of the two server sources is stale in each pass, so both the stale and the fresh
    // path run for messages and for files.
    for (const bool stale : {false, true}) {
        s.messagesStale = stale;
        s.filesStale = !stale;
        for (const SearchTab tab : tabs) {
            for (const QString& query : queries) {
                const QList<Jump::Row> rows = Jump::rows(s, tab, query);
                EXPECT_EQ(rows, plainRows(s, tab, query))
                    << "query " << query.toStdString() << " tab " << int(tab) << " stale " << stale;
            }
        }
    }
    // A broad query lists every hit once, ranked ones first.
    s.messagesStale = false;
    // The comparisons above would also hold if both sides were empty; this shows that the tail of
    // unranked hits is really there.
    EXPECT_GT(Jump::rows(s, SearchTab::Messages, "e").size(), 100);
}

TEST(JumpRanking, LongListsAndManyLettersMatchToo)
{
    for (const bool manyLetters : {false, true}) {
        const Jump::Sources s = fixture(700, manyLetters);
        // The last query is one of the characters `manyLetters` can draw. Without that flag it
        // matches no snippet, which covers a query letter the texts never contain.
        for (const QString& query : {QStringLiteral("e"), QStringLiteral("re s"), QString(QChar(0x4E01))}) {
            const QList<Jump::Row> rows = Jump::rows(s, SearchTab::Messages, query);
            EXPECT_EQ(rows, plainRows(s, SearchTab::Messages, query))
                << "query " << query.toStdString() << " many letters " << manyLetters;
        }
    }
}

} // namespace JumpRankingTests
