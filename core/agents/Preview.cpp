/*
 * Turns entries, attachment counts and file names into short preview texts. An entry's kind picks
 * the route: plain messages are flattened to one line, sent messages are worded by their type, and
 * other kinds give none. lastEntryLine instead reads a small summary object, whose attachment
 * counts go through attachmentSummary and countLabel. A URL is first cut to its last path piece by
 * fileNameFromPath and then made readable by fileDisplayName. Apart from constant tables no state
 * is kept, so calls can come in any order.
 */
#include "core/agents/Preview.h"

#include "core/agents/Entry.h"
#include "core/agents/JoinedCard.h"
#include "core/agents/MarkdownText.h"
#include "core/agents/Payload.h"
#include "core/common/L10n.h"
#include "core/wire/JSONRead.h"

#include <QStringDecoder>

#include <algorithm>

namespace pelmar {

namespace {

// Most branches return by themselves, so a connector without a name gives none even if the message
// has a "content". Only types not tested here reach the content at the end.
std::optional<QString> sendMessageLine(const JSON& raw)
{
    using namespace JSONRead;
    const JSON* messageValue = member(raw, u"message");
    if (!messageValue)
        return std::nullopt;
    const JSON& message = *messageValue;
    const QString type = stringOr(message, u"type");

    if (type == u"widget")
        return text(at(message, u"widget"), u"prompt");
    if (type == u"connector") {
        const auto connector = text(message, u"connector");
        if (!connector)
            return std::nullopt;
        if (hasText(message, u"variant", u"connected"))
            return L10n::string("%1 connected").arg(*connector);
        return L10n::string("Connect %1").arg(*connector);
    }
    if (type == u"connectors") {
        const QStringList names = texts(message, u"connectors");
        if (names.isEmpty())
            return L10n::string("Connect tools");
        return L10n::string("Connect %1").arg(names.join(QStringLiteral(", ")));
    }
    // Any platform other than "slack", a missing one included, takes the GitHub wording.
    if (type == u"listener-connect") {
        if (hasText(message, u"platform", u"slack"))
            return L10n::string("Connect Slack");
        return L10n::string("Connect GitHub");
    }
    if (type == u"agent-joined") {
        if (const QString* name = textPtr(message, u"name"))
            return JoinedCard::headline(*name);
        return std::nullopt;
    }
    // The given file name wins over the URL, whose last piece is the next choice; the general
    // sentence remains for a message with neither.
    if (type == u"attachment") {
        if (const QString* fileName = textPtr(message, u"file_name"))
            return fileDisplayName(*fileName);
        if (const QString* url = textPtr(message, u"url"))
            return fileDisplayName(fileNameFromPath(*url));
        return L10n::string("Sent a file");
    }
    if (const QString* content = textPtr(message, u"content")) {
        const auto author = Payload::author(raw);
        const QString prefix = author ? author->name + QStringLiteral(": ") : QString();
        return prefix + Preview::flatten(*content);
    }
    return std::nullopt;
}

// Keep this list in step with the table in countLabel: a kind listed only here would keep its own
// name but be worded as files.
bool isKnownKind(QStringView kind)
{
    static const char16_t* const known[] = {u"image", u"video", u"audio", u"pdf", u"markdown", u"table",
        u"json", u"text", u"document", u"archive", u"file"};
    return std::any_of(std::begin(known), std::end(known), [&](const char16_t* k) { return kind == k; });
}

} // namespace

namespace Preview {

std::optional<QString> line(const QString& kind, const JSON& raw)
{
    return line(Entry::kindOf(kind), raw);
}

std::optional<QString> line(EntryKind kind, const JSON& raw)
{
    if (kind == EntryKind::Message) {
        // A message to or from another agent gives no line, whatever its content.
        if (Payload::toAgent(raw) || Payload::fromAgent(raw))
            return std::nullopt;
        const auto content = Payload::content(raw);
        if (!content)
            return std::nullopt;
        const QString trimmed = content->trimmed();
        if (trimmed.isEmpty())
            return std::nullopt;
        return flatten(trimmed);
    }
    if (kind == EntryKind::SendMessage)
        return sendMessageLine(raw);
    return std::nullopt;
}

// The markers go before the split into lines, so one that stands alone on a line leaves an empty
// piece, which is dropped. Single asterisks and underscores stay.
QString flatten(const QString& text)
{
    QString s = text;
    s.remove(QStringLiteral("**"));
    s.remove(QStringLiteral("__"));
    s.remove(u'`');
    QString result;
    result.reserve(s.size());
    qsizetype start = 0;
    const qsizetype size = s.size();
    // The extra round at i == size closes the last piece, which has no line break after it.
    // "**Hi**\n\nthere" gives "Hi", an empty piece and "there", joined as "Hi there".
    for (qsizetype i = 0; i <= size; ++i) {
        if (i < size && !MarkdownText::isLineBreak(s.at(i).unicode()))
            continue;
        const QStringView piece = MarkdownText::trimmed(QStringView(s).sliced(start, i - start));
        if (!piece.isEmpty()) {
            if (!result.isEmpty())
                result.append(u' ');
            result.append(piece);
        }
        start = i + 1;
    }
    return result;
}

// A kind without a row keeps the file wording. Zero takes the plural form, as in "0 images".
QString countLabel(const QString& kind, qint64 count)
{
    struct Words {
        const char16_t* kind;
        const char* one;
        const char* many;
    };
    static const Words table[] = {
        {u"image", "1 image", "%1 images"},
        {u"video", "1 video", "%1 videos"},
        {u"audio", "1 audio file", "%1 audio files"},
        {u"pdf", "1 PDF", "%1 PDFs"},
        {u"markdown", "1 Markdown file", "%1 Markdown files"},
        {u"table", "1 spreadsheet", "%1 spreadsheets"},
        {u"json", "1 JSON file", "%1 JSON files"},
        {u"text", "1 text file", "%1 text files"},
        {u"document", "1 document", "%1 documents"},
        {u"archive", "1 archive", "%1 archives"},
    };
    static const Words file{u"file", "1 file", "%1 files"};
    const Words* words = &file;
    for (const Words& row : table)
        if (kind == row.kind)
            words = &row;
    if (count == 1)
        return L10n::string(words->one);
    return L10n::string(words->many).arg(count);
}

// With count 5 and kinds {pdf: 2, image: 3} the result is "Sent 5 files · 3 images, 2 PDFs".
QString attachmentSummary(qint64 count, const JSON::Object& kinds)
{
    // A zero or negative count is raised to 1, so the sentence never speaks of no files.
    const qint64 total = count >= 2 ? count : 1;
    struct Part {
        QString kind;
        qint64 count;
    };
    QList<Part> parts;
    for (const auto& m : kinds) {
        const auto n = m.value.intValue();
        if (!n || *n <= 0)
            continue;
        // Unknown kinds are counted as files, so a kind this code has no words for still shows up.
        parts.append({isKnownKind(m.key) ? m.key : QStringLiteral("file"), *n});
    }
    // Sorting by kind name makes the order of the labels independent of the object's order; parts
    // of equal kind keep theirs.
    std::stable_sort(parts.begin(), parts.end(), [](const Part& a, const Part& b) { return a.kind < b.kind; });

    const QString file = QStringLiteral("file");
    if (parts.isEmpty())
        return L10n::string("Sent %1").arg(countLabel(file, total));
    // With a single kind the total is used and its own number ignored: count 4 with {image: 3}
    // reads "Sent 4 images".
    if (parts.size() == 1)
        return L10n::string("Sent %1").arg(countLabel(parts.first().kind, total));
    QStringList labels;
    for (const Part& part : parts)
        labels.append(countLabel(part.kind, part.count));
    // Passing both values to one arg() call fills the places in a single pass, so a percent sign
    // in the first cannot be taken for a place.
    return L10n::string("Sent %1 · %2").arg(countLabel(file, total), labels.join(QStringLiteral(", ")));
}

std::optional<QString> lastEntryLine(const JSON& value)
{
    using namespace JSONRead;
    const QString* kind = string(value, u"kind");
    if (!kind)
        return std::nullopt;
    if (*kind == u"link") {
        if (const QString* url = textPtr(value, u"url"))
            return L10n::string("Sent a link · %1").arg(*url);
        return std::nullopt;
    }
    if (*kind == u"attachment") {
        const JSON* kinds = object(value, u"kinds");
        // Without a count or kinds this becomes a total of 1 and no parts, which reads "Sent 1
        // file".
        return attachmentSummary(whole(value, u"count").value_or(1), kinds ? *kinds->objectPtr() : JSON::Object());
    }
    if (*kind == u"text") {
        if (const QString* text = string(value, u"text"))
            return plainText(*text);
        return std::nullopt;
    }
    return std::nullopt;
}

} // namespace Preview

namespace {

// True for an empty text, so callers check the length themselves. Only ASCII digits and letters
// count.
bool isHexDigits(QStringView text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) {
        return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
    });
}

// An extension is 2 to 5 letters or digits, at least one a letter.
bool isExtension(QStringView text)
{
    // Counted in code points, so a letter that takes a surrogate pair counts once. "7z" passes,
    // while "2024" has no letter and stays part of the name.
    const QList<uint> codePoints = text.toUcs4();
    if (codePoints.size() < 2 || codePoints.size() > 5)
        return false;
    bool letter = false;
    for (uint c : codePoints) {
        if (!QChar::isLetterOrNumber(char32_t(c)))
            return false;
        letter = letter || QChar::isLetter(char32_t(c));
    }
    return letter;
}

// Compares exactly, so the extension must already be lower-case. An empty one gives the general
// word.
QString kindWord(const QString& extension)
{
    static const char16_t* const sheets[] = {u"xls", u"xlsx", u"csv", u"tsv", u"numbers"};
    static const char16_t* const documents[] = {u"doc", u"docx", u"rtf", u"pages", u"odt", u"md", u"txt"};
    static const char16_t* const slides[] = {u"ppt", u"pptx", u"key"};
    auto in = [&](const auto& list) {
        return std::any_of(std::begin(list), std::end(list), [&](const char16_t* e) { return extension == e; });
    };
    if (in(sheets))
        return L10n::string("Spreadsheet");
    if (in(documents))
        return L10n::string("Document");
    if (in(slides))
        return L10n::string("Presentation");
    if (extension == u"pdf")
        return QStringLiteral("PDF");
    return L10n::string("File");
}

} // namespace

// "q3_sales-report.xlsx" loses its extension, becomes "q3 sales-report" and ends as "Q3
// sales-report".
QString fileDisplayName(const QString& name)
{
    QString base = name;
    QString extension;
    const qsizetype dot = name.lastIndexOf(u'.');
    // dot > 0 keeps a name such as ".env" whole, as its only dot is the first character.
    if (dot > 0 && isExtension(QStringView(name).sliced(dot + 1))) {
        base = name.left(dot);
        extension = name.sliced(dot + 1).toLower();
    }
    // A long run of hexadecimal digits is a generated name: say what the
    // file is instead.
    if (base.size() > 31 && isHexDigits(base))
        return kindWord(extension);

    QString spaced = base;
    spaced.replace(u'_', u' ');
    // Hyphens become spaces only when the name has no other separator; next to spaces or
    // underscores they are taken as part of a word.
    if (!spaced.contains(u' '))
        spaced.replace(u'-', u' ');
    QString title = spaced.split(u' ', Qt::SkipEmptyParts).join(u' ');
    // A name of separators alone, such as "___", would leave nothing to show, so it is returned
    // unchanged.
    if (title.isEmpty())
        return name;
    // A first character made of a surrogate pair must be upper-cased as a whole; cutting it in two
    // would break it.
    const qsizetype firstLength = title.at(0).isHighSurrogate() && title.size() > 1 ? 2 : 1;
    return title.left(firstLength).toUpper() + title.sliced(firstLength);
}

QString fileNameFromPath(const QString& path)
{
    // Empty pieces are skipped, so a trailing slash does not hide the name. The split comes before
    // decoding, so an escaped slash does not divide a name.
    const QStringList pieces = path.split(u'/', Qt::SkipEmptyParts);
    const QString last = pieces.isEmpty() ? path : pieces.last();
    if (!last.contains(u'%'))
        return last;
    // Decode only well-formed escapes that spell valid UTF-8; anything else
    // leaves the text as it was.
    for (qsizetype i = 0; i < last.size(); ++i) {
        if (last.at(i) != u'%')
            continue;
        // Needs two digits after the sign, so "50%" is returned untouched. Together with the
        // loop's own step, i += 2 passes the whole escape.
        if (i + 2 >= last.size() || !isHexDigits(QStringView(last).sliced(i + 1, 2)))
            return last;
        i += 2;
    }
    const QByteArray bytes = QByteArray::fromPercentEncoding(last.toUtf8());
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The decoder does its work when the result is converted to QString, so this line must come
    // before hasError() is asked.
    QString decoded = decoder.decode(bytes);
    if (decoder.hasError())
        return last;
    return decoded;
}

} // namespace pelmar
