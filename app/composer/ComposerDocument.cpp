#include "app/composer/ComposerDocument.h"

#include "core/base/Graphemes.h"
#include "core/transcript/RichTextDocument.h"
#include "core/wire/JSON.h"

#include <algorithm>
#include <cmath>

namespace pelmar::ComposerDocument {

namespace {

// Text nodes of a run: a "hardBreak" for every line feed, a "text" node for
// every non-empty piece between them.
void composerDocumentAppendText(JSON::Array& nodes, QStringView run)
{
    qsizetype from = 0;
    while (true) {
        const qsizetype feed = run.indexOf(u'\n', from);
        const QStringView piece = run.mid(from, (feed < 0 ? run.size() : feed) - from);
        if (!piece.isEmpty())
            nodes.append(JSON::object({{QStringLiteral("text"), piece.toString()}, {QStringLiteral("type"), "text"}}));
        if (feed < 0)
            return;
        nodes.append(JSON::object({{QStringLiteral("type"), "hardBreak"}}));
        from = feed + 1;
    }
}

JSON composerDocumentNode(const ComposerChip::Node& node)
{
    if (const auto* mention = std::get_if<ComposerChip::Mention>(&node.content)) {
        return JSON::object({{QStringLiteral("attrs"), JSON::object({{QStringLiteral("id"), mention->id},
                                                                     {QStringLiteral("label"), mention->label},
                                                                     {QStringLiteral("mentionSuggestionChar"), "@"}})},
                             {QStringLiteral("type"), "mention"}});
    }
    if (const auto* workflow = std::get_if<ComposerChip::Workflow>(&node.content)) {
        return JSON::object({{QStringLiteral("attrs"), JSON::object({{QStringLiteral("id"), workflow->id},
                                                                     {QStringLiteral("label"), workflow->label},
                                                                     {QStringLiteral("iconId"), JSON(workflow->iconId)},
                                                                     {QStringLiteral("iconUrl"), JSON(workflow->iconUrl)}})},
                             {QStringLiteral("type"), "workflowReference"}});
    }
    const auto& pull = std::get<ComposerChip::PullRequest>(node.content);
    return JSON::object({{QStringLiteral("attrs"), JSON::object({{QStringLiteral("prNumber"), pull.number},
                                                                 {QStringLiteral("title"), JSON(pull.title)},
                                                                 {QStringLiteral("url"), JSON(pull.url)}})},
                         {QStringLiteral("type"), "prReference"}});
}

// The array under `key` when it holds only objects; empty otherwise.
JSON::Array composerDocumentObjects(const JSON& node, QStringView key)
{
    const JSON* value = node.find(key);
    const JSON::Array* array = value ? value->arrayPtr() : nullptr;
    if (!array)
        return {};
    for (const JSON& element : *array) {
        if (!element.objectPtr())
            return {};
    }
    return *array;
}

std::optional<QString> composerDocumentString(const JSON& attrs, QStringView key)
{
    const JSON* value = attrs.find(key);
    const QString* string = value ? value->stringPtr() : nullptr;
    return string ? std::optional<QString>(*string) : std::nullopt;
}

// A pull-request number as a 64-bit integer: the integer part of a JSON
// number, none when it doesn't fit (2^63 - 1 is already past it as a double).
std::optional<qint64> composerDocumentNumber(const JSON& attrs)
{
    const JSON* value = attrs.find(u"prNumber");
    const std::optional<double> number = value ? value->numberValue() : std::nullopt;
    if (!number || !std::isfinite(*number))
        return std::nullopt;
    const double whole = std::trunc(*number);
    if (whole < -9223372036854775808.0 || whole >= 9223372036854775808.0)
        return std::nullopt;
    return qint64(whole);
}

// The node of an inline element when it stands for a chip.
std::optional<ComposerChip::Node> composerDocumentChip(const QString& type, const JSON& attrs)
{
    if (type == u"mention") {
        const std::optional<QString> id = composerDocumentString(attrs, u"id");
        if (!id)
            return std::nullopt;
        return ComposerChip::Node{ComposerChip::Mention{*id, composerDocumentString(attrs, u"label").value_or(*id)}};
    }
    if (type == u"workflowReference") {
        const std::optional<QString> id = composerDocumentString(attrs, u"id");
        if (!id)
            return std::nullopt;
        return ComposerChip::Node{ComposerChip::Workflow{*id, composerDocumentString(attrs, u"label").value_or(QString()),
                                                         composerDocumentString(attrs, u"iconId"),
                                                         composerDocumentString(attrs, u"iconUrl")}};
    }
    if (type == u"prReference") {
        const std::optional<qint64> number = composerDocumentNumber(attrs);
        if (!number)
            return std::nullopt;
        return ComposerChip::Node{ComposerChip::PullRequest{*number, composerDocumentString(attrs, u"title"),
                                                            composerDocumentString(attrs, u"url")}};
    }
    return std::nullopt;
}

// The text of clusters [from, to) given the cluster boundaries.
QStringView composerDocumentSlice(const QString& text, const QList<qsizetype>& bounds, qsizetype from, qsizetype to)
{
    return QStringView(text).mid(bounds[from], bounds[to] - bounds[from]);
}

// Where the token begins in `run` when `k` characters of the run come
// before it: at the k-th boundary or, when a prepended mark (an Arabic
// number sign, say) joined the token's "@" or "#" to itself, inside the
// k-th character, right after the mark. Both leave k characters before
// the token; the earlier is taken, since a mark stands before a chip far
// more often than before a typed "@" that a chip follows. -1 when the
// token stands at neither.
qsizetype composerDocumentTokenAt(QStringView run, const QList<qsizetype>& bounds, qsizetype k, QStringView token)
{
    if (k == 0)
        return run.startsWith(token) ? 0 : -1;
    for (qsizetype p = bounds[k - 1] + 1; p <= bounds[k]; ++p) {
        if (run.mid(p).startsWith(token))
            return p;
    }
    return -1;
}

} // namespace

void ContentWriter::appendChip(ComposerChip::Node node)
{
    ComposerChip chip{m_counted + Graphemes::count(QStringView(m_content.text).mid(m_runFrom)), std::move(node)};
    const QString token = chip.token();
    m_content.text += token;
    m_counted = chip.start + Graphemes::count(token);
    m_runFrom = m_content.text.size();
    m_content.chips.append(std::move(chip));
}

QList<ChipSpan> chipSpans(const QString& text, const QList<ComposerChip>& chips, bool tokensOnly)
{
    QList<qsizetype> order(chips.size());
    for (qsizetype i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&chips](qsizetype a, qsizetype b) { return chips[a].start < chips[b].start; });

    QList<ChipSpan> spans;
    qsizetype from = 0; // UTF-16 end of the last chip placed
    qsizetype counted = 0; // characters up to there
    for (const qsizetype index : order) {
        const ComposerChip& chip = chips[index];
        const qsizetype k = chip.start - counted;
        if (k < 0)
            continue;
        // The characters after the last chip, counted on their own.
        const QStringView run = QStringView(text).mid(from);
        const QList<qsizetype> bounds = Graphemes::boundaries(run);
        const qsizetype available = bounds.size() - 1;
        if (k > available)
            continue;
        const QString token = chip.token();
        const qsizetype length = Graphemes::count(token);
        qsizetype begin = composerDocumentTokenAt(run, bounds, k, token);
        qsizetype end = begin + token.size();
        if (begin < 0) {
            if (tokensOnly || k + length > available)
                continue;
            begin = bounds[k];
            end = bounds[k + length];
        }
        spans.append(ChipSpan{index, from + begin, from + end});
        from += end;
        counted = chip.start + length;
    }
    return spans;
}

std::optional<QString> richText(const QString& text, const QList<ComposerChip>& chips)
{
    if (text.isEmpty())
        return std::nullopt;
    JSON::Array nodes;
    qsizetype cursor = 0;
    for (const ChipSpan& span : chipSpans(text, chips, false)) {
        composerDocumentAppendText(nodes, QStringView(text).mid(cursor, span.from - cursor));
        nodes.append(composerDocumentNode(chips[span.chip].node));
        cursor = span.to;
    }
    composerDocumentAppendText(nodes, QStringView(text).mid(cursor));

    JSON::Object paragraph{{QStringLiteral("type"), "paragraph"}};
    if (!nodes.isEmpty())
        paragraph.insert(QStringLiteral("content"), JSON(std::move(nodes)));
    const JSON document = JSON::object(
        {{QStringLiteral("content"), JSON::array({JSON(std::move(paragraph))})}, {QStringLiteral("type"), "doc"}});
    const std::optional<QByteArray> data = document.tryEncodedData();
    if (!data)
        return std::nullopt;
    return QString::fromUtf8(*data);
}

std::optional<Content> parse(const std::optional<QString>& json)
{
    const std::optional<JSON> root = Chat::richTextDocument(json);
    if (!root)
        return std::nullopt;
    ContentWriter content;
    bool first = true;
    for (const JSON& block : composerDocumentObjects(*root, u"content")) {
        if (!first)
            content.appendText(u"\n\n");
        first = false;
        for (const JSON& inline_ : composerDocumentObjects(block, u"content")) {
            const JSON* typeValue = inline_.find(u"type");
            const QString* type = typeValue ? typeValue->stringPtr() : nullptr;
            if (!type)
                continue;
            if (*type == u"text") {
                if (const std::optional<QString> piece = composerDocumentString(inline_, u"text"))
                    content.appendText(*piece);
                continue;
            }
            if (*type == u"hardBreak") {
                content.appendText(u"\n");
                continue;
            }
            const JSON* attrsValue = inline_.find(u"attrs");
            const JSON attrs = attrsValue && attrsValue->objectPtr() ? *attrsValue : JSON(JSON::Object());
            if (std::optional<ComposerChip::Node> node = composerDocumentChip(*type, attrs))
                content.appendChip(std::move(*node));
        }
    }
    return content.take();
}

QList<ComposerChip> reconcile(const QList<ComposerChip>& chips, const QString& oldText, const QString& newText)
{
    if (oldText == newText)
        return chips;
    const QList<qsizetype> oldBounds = Graphemes::boundaries(oldText);
    const QList<qsizetype> newBounds = Graphemes::boundaries(newText);
    const qsizetype n = oldBounds.size() - 1;
    const qsizetype m = newBounds.size() - 1;
    const auto same = [&](qsizetype i, qsizetype j) {
        return composerDocumentSlice(oldText, oldBounds, i, i + 1) == composerDocumentSlice(newText, newBounds, j, j + 1);
    };
    qsizetype prefix = 0;
    while (prefix < n && prefix < m && same(prefix, prefix))
        ++prefix;
    qsizetype suffix = 0;
    while (suffix < n - prefix && suffix < m - prefix && same(n - 1 - suffix, m - 1 - suffix))
        ++suffix;

    QList<ComposerChip> kept;
    for (const ComposerChip& chip : chips) {
        const qsizetype length = Graphemes::count(chip.token());
        ComposerChip moved = chip;
        if (chip.start + length > prefix) {
            if (chip.start < n - suffix)
                continue;
            moved.start += m - n;
        }
        if (moved.start < 0 || moved.start + length > m)
            continue;
        if (composerDocumentSlice(newText, newBounds, moved.start, moved.start + length) != chip.token())
            continue;
        kept.append(std::move(moved));
    }
    return kept;
}

Content insertChip(const ComposerChip::Node& node, qsizetype offset, const QString& text,
                   const QList<ComposerChip>& chips)
{
    // `offset` counts characters as the writer does: each chip's token on
    // its own, and the text between chips on its own, so a mark that follows
    // a chip is a character of its own and not part of the token's last one.
    offset = std::max<qsizetype>(offset, 0);
    qsizetype cut = -1; // UTF-16 end of the kept text
    qsizetype prefixLength = 0; // characters up to there
    qsizetype from = 0;
    qsizetype counted = 0;
    const auto cutInRun = [&](qsizetype runEnd) {
        const QList<qsizetype> bounds = Graphemes::boundaries(QStringView(text).mid(from, runEnd - from));
        const qsizetype inRun = bounds.size() - 1;
        if (offset > counted + inRun)
            return false;
        cut = from + bounds[offset - counted];
        prefixLength = offset;
        return true;
    };
    const QList<ChipSpan> spans = chipSpans(text, chips, false);
    for (const ChipSpan& span : spans) {
        if (cutInRun(span.from))
            break;
        // A place inside a chip cuts its characters (the chip goes below).
        counted = chips[span.chip].start;
        from = span.from;
        if (cutInRun(span.to))
            break;
        counted = chips[span.chip].end();
        from = span.to;
    }
    if (cut < 0 && !cutInRun(text.size())) {
        cut = text.size();
        prefixLength = counted + Graphemes::count(QStringView(text).mid(from));
    }
    // A cut inside a chip leaves its first characters as plain text, which
    // join the text before them (a prepended mark with the "#" or "@"), so
    // the new chip's place is counted again as the writer counts it: from
    // the end of the last chip kept whole.
    qsizetype keptTo = 0;
    qsizetype keptEnd = 0;
    for (const ChipSpan& span : spans) {
        if (span.to > cut)
            break;
        keptTo = span.to;
        keptEnd = chips[span.chip].end();
    }
    prefixLength = keptEnd + Graphemes::count(QStringView(text).mid(keptTo, cut - keptTo));
    Content content;
    content.text = QStringView(text).left(cut).toString() + node.token() + u' ';
    for (const ComposerChip& chip : chips) {
        if (chip.end() <= prefixLength)
            content.chips.append(chip);
    }
    content.chips.append(ComposerChip{prefixLength, node});
    return content;
}

qsizetype chipsEnd(const QList<ComposerChip>& chips, const QString& text)
{
    const qsizetype length = Graphemes::count(text);
    qsizetype end = 0;
    for (const ComposerChip& chip : chips) {
        const qsizetype chipEnd = chip.end();
        if (chipEnd <= length)
            end = std::max(end, chipEnd);
    }
    return end;
}

QString trimmed(const QString& text)
{
    return text.trimmed();
}

} // namespace pelmar::ComposerDocument
