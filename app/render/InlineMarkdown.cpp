#include "app/render/InlineMarkdown.h"

#include <QHash>
#include <QMutex>

#include <vector>

namespace pelmar::InlineMarkdown {

namespace {

enum InlineFlag : quint8 { inlineStrong = 1, inlineEmph = 2, inlineStruck = 4, inlineCode = 8 };

bool inlineIsPunct(char16_t c)
{
    return QChar(c).isPunct() || QChar(c).isSymbol();
}

bool inlineIsSpace(char16_t c)
{
    return QChar(c).isSpace();
}

// One piece of the reading: text, or a run of delimiter characters that
// may still become emphasis.
struct InlineNode {
    QString text;
    quint8 flags = 0;
    int link = -1;
    // Delimiter runs only.
    char16_t delim = 0;
    int count = 0;
    int original = 0;
    bool canOpen = false;
    bool canClose = false;
};

struct InlineReader {
    const QString& s;
    std::vector<InlineNode> nodes;
    QStringList links;
    int currentLink = -1;

    void text(QStringView t, quint8 flags = 0)
    {
        if (t.isEmpty())
            return;
        if (!nodes.empty() && nodes.back().delim == 0 && nodes.back().flags == flags
            && nodes.back().link == currentLink) {
            nodes.back().text += t;
            return;
        }
        InlineNode node;
        node.text = t.toString();
        node.flags = flags;
        node.link = currentLink;
        nodes.push_back(std::move(node));
    }

    // The end of a code span opened by `n` backticks at `from`, or -1.
    qsizetype codeEnd(qsizetype from, qsizetype n) const
    {
        qsizetype i = from;
        while (i < s.size()) {
            if (s[i] == u'`') {
                qsizetype j = i;
                while (j < s.size() && s[j] == u'`')
                    ++j;
                if (j - i == n)
                    return i;
                i = j;
            } else {
                ++i;
            }
        }
        return -1;
    }

    // A link's destination after "](" at `from`: the address and the index
    // just past the closing parenthesis.
    bool destination(qsizetype from, QString& url, qsizetype& after) const
    {
        qsizetype i = from;
        while (i < s.size() && (s[i] == u' ' || s[i] == u'\t'))
            ++i;
        if (i < s.size() && s[i] == u'<') {
            const qsizetype close = s.indexOf(u'>', i + 1);
            if (close < 0)
                return false;
            const QStringView inner = QStringView(s).mid(i + 1, close - i - 1);
            if (inner.contains(u'\n') || inner.contains(u'<'))
                return false;
            url = inner.toString();
            i = close + 1;
        } else {
            int depth = 0;
            const qsizetype start = i;
            while (i < s.size()) {
                const QChar c = s[i];
                if (c == u'\\' && i + 1 < s.size() && s[i + 1].unicode() < 128 && s[i + 1].isPunct()) {
                    i += 2;
                    continue;
                }
                if (c.isSpace() || c.unicode() < 0x20)
                    break;
                if (c == u'(')
                    ++depth;
                if (c == u')') {
                    if (depth == 0)
                        break;
                    --depth;
                }
                ++i;
            }
            if (depth != 0)
                return false;
            url = s.mid(start, i - start);
            url.remove(u'\\');
        }
        while (i < s.size() && (s[i] == u' ' || s[i] == u'\t' || s[i] == u'\n'))
            ++i;
        // An optional title in quotes or parentheses.
        if (i < s.size() && (s[i] == u'"' || s[i] == u'\'' || s[i] == u'(')) {
            const char16_t open = s[i].unicode();
            const char16_t close = open == u'(' ? u')' : open;
            qsizetype j = i + 1;
            while (j < s.size() && s[j] != close) {
                if (s[j] == u'\\')
                    ++j;
                ++j;
            }
            if (j >= s.size())
                return false;
            i = j + 1;
            while (i < s.size() && (s[i] == u' ' || s[i] == u'\t' || s[i] == u'\n'))
                ++i;
        }
        if (i >= s.size() || s[i] != u')')
            return false;
        after = i + 1;
        return true;
    }

    // The closing "]" of a link text that opens at `from` (just past "["),
    // skipping code spans and nested brackets; -1 when there is none.
    qsizetype bracketEnd(qsizetype from) const
    {
        int depth = 0;
        qsizetype i = from;
        while (i < s.size()) {
            const QChar c = s[i];
            if (c == u'\\') {
                i += 2;
                continue;
            }
            if (c == u'`') {
                qsizetype j = i;
                while (j < s.size() && s[j] == u'`')
                    ++j;
                const qsizetype end = codeEnd(j, j - i);
                if (end >= 0) {
                    i = end + (j - i);
                    continue;
                }
                i = j;
                continue;
            }
            if (c == u'[')
                ++depth;
            else if (c == u']') {
                if (depth == 0)
                    return i;
                --depth;
            }
            ++i;
        }
        return -1;
    }

    void delimiter(qsizetype at, qsizetype length)
    {
        const char16_t c = s[at].unicode();
        const char16_t before = at > 0 ? s[at - 1].unicode() : u' ';
        const char16_t after = at + length < s.size() ? s[at + length].unicode() : u' ';
        const bool afterSpace = inlineIsSpace(after), beforeSpace = inlineIsSpace(before);
        const bool afterPunct = inlineIsPunct(after), beforePunct = inlineIsPunct(before);
        const bool left = !afterSpace && (!afterPunct || beforeSpace || beforePunct);
        const bool right = !beforeSpace && (!beforePunct || afterSpace || afterPunct);
        InlineNode node;
        node.delim = c;
        node.count = node.original = int(length);
        node.text = s.mid(at, length);
        node.link = currentLink;
        if (c == u'_') {
            node.canOpen = left && (!right || beforePunct);
            node.canClose = right && (!left || afterPunct);
        } else {
            node.canOpen = left;
            node.canClose = right;
        }
        if (c == u'~' && length > 2)
            node.canOpen = node.canClose = false;
        nodes.push_back(std::move(node));
    }

    void read(qsizetype from, qsizetype to)
    {
        qsizetype i = from;
        qsizetype plainStart = i;
        auto flush = [&](qsizetype end) {
            if (end > plainStart)
                text(QStringView(s).mid(plainStart, end - plainStart));
        };
        while (i < to) {
            const QChar c = s[i];
            if (c == u'\\' && i + 1 < to && s[i + 1].unicode() < 128 && s[i + 1].isPunct()) {
                flush(i);
                text(QStringView(s).mid(i + 1, 1));
                i += 2;
                plainStart = i;
                continue;
            }
            if (c == u'`') {
                qsizetype j = i;
                while (j < to && s[j] == u'`')
                    ++j;
                const qsizetype end = codeEnd(j, j - i);
                if (end >= 0 && end < to) {
                    flush(i);
                    QString code = s.mid(j, end - j);
                    if (code.size() >= 2 && code.startsWith(u' ') && code.endsWith(u' ')
                        && !code.trimmed().isEmpty())
                        code = code.mid(1, code.size() - 2);
                    text(code, inlineCode);
                    i = end + (j - i);
                    plainStart = i;
                    continue;
                }
                i = j;
                continue;
            }
            if (c == u'[' && currentLink < 0) {
                const qsizetype close = bracketEnd(i + 1);
                QString url;
                qsizetype after = 0;
                if (close >= 0 && close < to && close + 1 < to && s[close + 1] == u'('
                    && destination(close + 2, url, after) && after <= to) {
                    flush(i);
                    links.append(url);
                    currentLink = int(links.size() - 1);
                    read(i + 1, close);
                    currentLink = -1;
                    i = after;
                    plainStart = i;
                    continue;
                }
            }
            if (c == u'<' && currentLink < 0) {
                const qsizetype close = s.indexOf(u'>', i + 1);
                if (close > 0 && close < to) {
                    const QString inner = s.mid(i + 1, close - i - 1);
                    const QString lower = inner.toLower();
                    const bool scheme = lower.startsWith(QLatin1String("http://"))
                        || lower.startsWith(QLatin1String("https://")) || lower.startsWith(QLatin1String("mailto:"));
                    bool clean = scheme;
                    for (QChar ch : inner)
                        clean = clean && !ch.isSpace() && ch != u'<';
                    if (clean) {
                        flush(i);
                        links.append(inner);
                        currentLink = int(links.size() - 1);
                        text(inner);
                        currentLink = -1;
                        i = close + 1;
                        plainStart = i;
                        continue;
                    }
                }
            }
            if (c == u'*' || c == u'_' || c == u'~') {
                qsizetype j = i;
                while (j < to && s[j] == c)
                    ++j;
                flush(i);
                delimiter(i, j - i);
                i = j;
                plainStart = i;
                continue;
            }
            ++i;
        }
        flush(to);
    }

    // Pairs delimiter runs into emphasis, strong emphasis and strike-through
    // (the usual delimiter-stack rules), then leaves what is unpaired as
    // text.
    void pair()
    {
        for (size_t closer = 0; closer < nodes.size(); ++closer) {
            while (nodes[closer].delim && nodes[closer].canClose && nodes[closer].count > 0) {
                InlineNode& c = nodes[closer];
                bool found = false;
                for (size_t k = closer; k-- > 0;) {
                    InlineNode& o = nodes[k];
                    if (o.delim != c.delim || !o.canOpen || o.count <= 0 || o.link != c.link)
                        continue;
                    if (c.delim == u'~') {
                        if (o.count != c.count)
                            continue;
                    } else if ((o.canClose || c.canOpen) && (o.original + c.original) % 3 == 0
                               && !(o.original % 3 == 0 && c.original % 3 == 0)) {
                        continue;
                    }
                    int used = 0;
                    quint8 flag = 0;
                    if (c.delim == u'~') {
                        used = c.count;
                        flag = inlineStruck;
                    } else {
                        used = (o.count >= 2 && c.count >= 2) ? 2 : 1;
                        flag = used == 2 ? inlineStrong : inlineEmph;
                    }
                    for (size_t m = k + 1; m < closer; ++m) {
                        nodes[m].flags |= flag;
                        // Delimiters between them can no longer pair.
                        if (nodes[m].delim)
                            nodes[m].canOpen = nodes[m].canClose = false;
                    }
                    o.count -= used;
                    c.count -= used;
                    // The delimiters' text shrinks to what is left.
                    o.text.chop(used);
                    c.text.remove(0, used);
                    found = true;
                    break;
                }
                if (!found)
                    break;
            }
        }
    }
};

QList<Run> inlineRead(const QString& text)
{
    InlineReader reader{text, {}, {}, -1};
    reader.read(0, text.size());
    reader.pair();
    QList<Run> out;
    for (const InlineNode& node : reader.nodes) {
        if (node.text.isEmpty())
            continue;
        Run run;
        run.text = node.text;
        run.strong = node.flags & inlineStrong;
        run.emphasised = node.flags & inlineEmph;
        run.struck = node.flags & inlineStruck;
        run.code = node.flags & inlineCode;
        if (node.link >= 0)
            run.link = reader.links[node.link];
        if (!out.isEmpty()) {
            Run& last = out.back();
            if (last.strong == run.strong && last.emphasised == run.emphasised && last.struck == run.struck
                && last.code == run.code && last.link == run.link) {
                last.text += run.text;
                continue;
            }
        }
        out.append(std::move(run));
    }
    return out;
}

// Texts are read many times over (prose, find counts, copies); a small
// cache keeps that to once per text.
struct InlineCache {
    QMutex mutex;
    QHash<QString, QList<Run>> runs;
};

InlineCache& inlineCache()
{
    static InlineCache cache;
    return cache;
}

bool inlineHasMarkup(const QString& text)
{
    for (QChar c : text) {
        switch (c.unicode()) {
        case u'*': case u'_': case u'~': case u'`': case u'[': case u'<': case u'\\':
            return true;
        default:
            break;
        }
    }
    return false;
}

} // namespace

QList<Run> runs(const QString& text)
{
    if (text.isEmpty())
        return {};
    if (!inlineHasMarkup(text))
        return {Run{text}};
    InlineCache& cache = inlineCache();
    {
        QMutexLocker lock(&cache.mutex);
        const auto it = cache.runs.constFind(text);
        if (it != cache.runs.cend())
            return *it;
    }
    QList<Run> result = inlineRead(text);
    QMutexLocker lock(&cache.mutex);
    if (cache.runs.size() > 2000)
        cache.runs.clear();
    cache.runs.insert(text, result);
    return result;
}

QString plain(const QString& text)
{
    if (!inlineHasMarkup(text))
        return text;
    QString out;
    for (const Run& run : runs(text))
        out += run.text;
    return out;
}

} // namespace pelmar::InlineMarkdown
