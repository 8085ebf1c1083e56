#include "core/search/NewChat.h"

#include "core/common/L10n.h"
#include "core/search/TextFold.h"

#include <QSet>

#include <algorithm>

namespace pelmar::NewChat {

namespace {

QList<char32_t> scalars(QStringView text)
{
    QList<char32_t> result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            result.append(QChar::surrogateToUcs4(c, text[i + 1]));
            ++i;
        } else {
            result.append(c.unicode());
        }
    }
    return result;
}

bool isNameSeparator(char32_t c)
{
    return c == u' ' || c == u'-' || c == u'_' || c == u'/' || c == u'.';
}

bool isNewline(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 0x0A && u <= 0x0D) || u == 0x85 || u == 0x2028 || u == 0x2029;
}

QStringList words(const QString& text)
{
    QStringList result;
    QString word;
    for (const QChar c : text) {
        if (c.isSpace() || isNewline(c)) {
            if (!word.isEmpty())
                result.append(std::exchange(word, {}));
        } else {
            word.append(c);
        }
    }
    if (!word.isEmpty())
        result.append(word);
    return result;
}

} // namespace

QString fold(QStringView text)
{
    QString out;
    out.reserve(text.size());
    bool gap = false;
    for (const QChar unit : text) {
        if (unit.isSurrogate()) {
            gap = true;
            continue;
        }
        const char16_t u = unit.unicode();
        QString expansion;
        if (u < 0x80) {
            expansion = QChar(u >= u'A' && u <= u'Z' ? char16_t(u + 32) : u);
        } else {
            expansion = stripMarks(QString(unit).normalized(QString::NormalizationForm_KD)).toLower();
        }
        for (const char32_t s : scalars(expansion)) {
            if (TextFold::isLetterOrNumber(s)) {
                if (gap && !out.isEmpty())
                    out.append(u' ');
                out.append(QString::fromUcs4(&s, 1));
                gap = false;
            } else {
                gap = true;
            }
        }
    }
    return out;
}

QStringList tokens(QStringView text)
{
    const QString folded = fold(text);
    if (folded.isEmpty())
        return {};
    return folded.split(u' ', Qt::SkipEmptyParts);
}

std::optional<double> matchScore(QStringView name, QStringView query)
{
    const QList<char32_t> q = scalars(query);
    if (q.isEmpty())
        return 0.0;
    const QList<char32_t> o = scalars(name);
    const QList<char32_t> l = scalars(name.toString().toLower());
    const qsizetype n = l.size();
    double bonus = 0;
    qsizetype first = -1;
    qsizetype previous = -1;
    qsizetype j = 0;
    for (const char32_t wanted : q) {
        while (j < n && l[j] != wanted)
            ++j;
        if (j >= n)
            return std::nullopt;
        double earned;
        if (j == 0) {
            earned = 5;
        } else if (j > o.size()) {
            earned = 1;
        } else {
            const char32_t p = o[j - 1];
            if (isNameSeparator(p))
                earned = 5;
            else if (j < o.size() && p >= u'a' && p <= u'z' && o[j] >= u'A' && o[j] <= u'Z')
                earned = 5;
            else
                earned = 1;
        }
        if (previous >= 0 && j == previous + 1)
            earned += 3;
        bonus += earned;
        if (first < 0)
            first = j;
        previous = j;
        ++j;
    }
    if (previous - first + 1 > 3 * q.size())
        return std::nullopt;
    return bonus - 0.1 * double(first) - 0.02 * double(n);
}

QList<Candidate> rank(const QList<Candidate>& candidates, QStringView query)
{
    const QStringList w = tokens(query);
    if (w.isEmpty())
        return candidates;
    const QString phrase = w.join(u' ');
    QList<std::pair<double, qsizetype>> kept;
    for (qsizetype k = 0; k < candidates.size(); ++k) {
        const QString key = fold(candidates[k].name);
        double total = 0;
        bool matched = true;
        for (const QString& token : w) {
            const auto s = matchScore(key, token);
            if (!s) {
                matched = false;
                break;
            }
            total += *s;
        }
        if (!matched)
            continue;
        total += matchScore(key, phrase).value_or(0);
        kept.append({total, k});
    }
    std::stable_sort(kept.begin(), kept.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    QList<Candidate> result;
    for (const auto& [total, k] : kept)
        result.append(candidates[k]);
    return result;
}

QString Row::title() const
{
    switch (kind) {
    case Kind::Create:
        return L10n::string("Create “%1”").arg(name);
    case Kind::Agent:
        return name;
    case Kind::CreateNew:
        break;
    }
    return L10n::string("Create new Agent");
}

Recipient Row::recipient() const
{
    switch (kind) {
    case Kind::Create:
        return Recipient::newAgent(name);
    case Kind::Agent:
        return Recipient::agent(id, name);
    case Kind::CreateNew:
        break;
    }
    return Recipient::newAgent(QString::fromUtf16(newAgentName));
}

bool Row::commitsAtOnce(bool hasRecipients) const
{
    switch (kind) {
    case Kind::CreateNew:
        return true;
    case Kind::Create:
        return !hasRecipients;
    case Kind::Agent:
        return isGroup;
    }
    return false;
}

QList<Row> rows(const QList<Candidate>& candidates, const QList<Recipient>& recipients, QStringView query)
{
    QSet<QString> chosen;
    for (const Recipient& r : recipients) {
        if (r.kind == Recipient::Kind::Agent)
            chosen.insert(r.id);
    }
    QList<Candidate> kept;
    for (const Candidate& c : candidates) {
        if (!chosen.contains(c.id) && (recipients.isEmpty() || !c.isGroup))
            kept.append(c);
    }
    QList<Row> agentRows;
    for (const Candidate& c : rank(kept, query))
        agentRows.append(Row::agent(c));
    const QString folded = fold(query);
    if (folded.isEmpty()) {
        if (!recipients.isEmpty())
            return agentRows;
        return QList<Row>{Row::createNew()} + agentRows;
    }
    for (const Candidate& c : kept) {
        if (fold(c.name) == folded)
            return agentRows;
    }
    return QList<Row>{Row::create(query.trimmed().toString())} + agentRows;
}

qsizetype defaultHighlight(const QList<Row>& rows, QStringView query)
{
    if (tokens(query).isEmpty())
        return 0;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (rows[i].kind == Row::Kind::Agent)
            return i;
    }
    return 0;
}

bool contains(const QList<Recipient>& recipients, const Recipient& recipient)
{
    for (const Recipient& r : recipients) {
        if (r.kind != recipient.kind)
            continue;
        if (r.kind == Recipient::Kind::Agent ? r.id == recipient.id : fold(r.name) == fold(recipient.name))
            return true;
    }
    return false;
}

std::optional<QList<Recipient>> adding(const Recipient& recipient, const QList<Recipient>& recipients)
{
    if (recipients.size() >= maxRecipients || contains(recipients, recipient))
        return std::nullopt;
    QList<Recipient> result = recipients;
    result.append(recipient);
    return result;
}

Commit commit(const QList<Recipient>& recipients, QStringView query, const std::optional<Row>& highlighted)
{
    if (recipients.isEmpty()) {
        if (!highlighted)
            return {};
        return {Commit::Kind::Single, {highlighted->recipient()}};
    }
    QList<Recipient> list = recipients;
    if (!tokens(query).isEmpty() && highlighted && list.size() < maxRecipients
        && highlighted->kind != Row::Kind::CreateNew) {
        const Recipient r = highlighted->recipient();
        if (!contains(list, r))
            list.append(r);
    }
    if (list.size() == 1)
        return {Commit::Kind::Single, list};
    return {Commit::Kind::Group, list};
}

namespace {

QString names(const QList<Recipient>& recipients)
{
    QStringList all;
    for (const Recipient& r : recipients)
        all.append(r.name);
    return all.join(u", ");
}

} // namespace

QString placeholder(const QList<Recipient>& recipients)
{
    return recipients.isEmpty() ? L10n::string("Search or create Agents") : L10n::string("Add or create another Agent");
}

QString emptyText(QStringView query)
{
    return query.trimmed().isEmpty() ? L10n::string("Type a name to create an Agent")
                                     : L10n::string("No matching Agents");
}

QString title(const QList<Recipient>& recipients)
{
    return recipients.isEmpty() ? L10n::string("Create new") : names(recipients);
}

QString composerPlaceholder(const QList<Recipient>& recipients)
{
    return recipients.isEmpty() ? L10n::string("Message Agent") : L10n::string("Message %1").arg(names(recipients));
}

QString agentName(const QString& text)
{
    return cleanName(text);
}

QString groupName(const QList<Recipient>& recipients)
{
    return cleanName(names(recipients));
}

bool looksLikeMessage(const QString& text)
{
    QString t = text;
    while (!t.isEmpty() && (t.front().isSpace() || isNewline(t.front())))
        t.remove(0, 1);
    while (!t.isEmpty() && (t.back().isSpace() || isNewline(t.back())))
        t.chop(1);
    if (t.isEmpty())
        return false;
    const QChar last = t.back();
    if (last == u'.' || last == u'?' || last == u'!')
        return true;
    return words(t).size() >= 6 || t.size() >= 40;
}

QString limitTitle()
{
    static const QString text = L10n::string("50 is the maximum");
    return text;
}

QString limitDetail()
{
    static const QString text = L10n::string(
        "Delete an Agent from the sidebar to make room for a new one. Your existing Agents are untouched.");
    return text;
}

} // namespace pelmar::NewChat
