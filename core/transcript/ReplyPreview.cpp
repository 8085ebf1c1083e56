/*
 * Describes an entry that is being replied to, as a short quote line, a thread title or an input
 * placeholder. `replyPreview` first sorts the entry into text, image, file, link or missing, and
 * the three describing functions each word that result their own way. Cards sent by an agent are
 * reduced to one line of text by `cardLine`. Converted words and clipped lines are shared through
 * one locked cache keyed by the full source text.
 */
#include "core/transcript/ReplyPreview.h"

#include "core/agents/Preview.h"
#include "core/base/LockedBox.h"
#include "core/base/Graphemes.h"
#include "core/wire/JSONRead.h"
#include "core/transcript/PlainText.h"
#include "core/common/L10n.h"

#include <QHash>
#include <QUrl>

namespace pelmar::Chat {

namespace {

using namespace JSONRead;

// An empty name is treated like an absent one, and the title then comes from the last part of the
// address.
QString fileTitle(const ReplyPreview::File& file)
{
    const QString name = file.name && !file.name->isEmpty() ? *file.name : fileName(file.url);
    return fileDisplayName(name);
}

// An address that does not parse, or has no host, is shown whole so that the line is not empty.
QString linkHost(const QString& address)
{
    const QUrl url(address);
    return url.isValid() && !url.host().isEmpty() ? url.host() : address;
}

// The plain words of quoted texts, and their line clipped to the last limit
// asked for. Every layout of a chat quotes the same entries again, so both
// are kept; the cache is emptied when full.
struct Quoted {
    QString words;
    // -1 means no line has been clipped yet and `clipped` holds nothing to use.
    qsizetype clipLimit = -1;
    QString clipped;
};
using QuoteCache = QHash<QString, Quoted>;

LockedBox<QuoteCache>& quoteCache()
{
    static LockedBox<QuoteCache> cache;
    return cache;
}

void keepQuoted(const QString& text, const Quoted& quoted)
{
    constexpr qsizetype bound = 2048;
    quoteCache().withLock([&](QuoteCache& all) {
        // Emptying happens only when a new text would exceed the bound. Storing a text again, as
        // `quotedLine` does for a new limit, replaces its own record and leaves the others.
        if (all.size() >= bound && !all.contains(text))
            all.clear();
        all.insert(text, quoted);
    });
}

// Hands out a copy, so the caller can read and change it after the lock is released; changes count
// only once passed to `keepQuoted`.
std::optional<Quoted> findQuoted(const QString& text)
{
    return quoteCache().withLock([&](const QuoteCache& all) -> std::optional<Quoted> {
        if (const auto it = all.constFind(text); it != all.cend())
            return *it;
        return std::nullopt;
    });
}

QString quotedWords(const QString& text)
{
    if (auto hit = findQuoted(text))
        return hit->words;
    // The conversion runs outside the lock. Threads that miss on the same text at once may each
    // convert it, and the last to store wins with the same words.
    Quoted quoted{plainText(text)};
    keepQuoted(text, quoted);
    return quoted.words;
}

// The clipped line of a quoted text with words; none when it has none.
std::optional<QString> quotedLine(const QString& text, qsizetype limit)
{
    std::optional<Quoted> quoted = findQuoted(text);
    // A record clipped to another limit still saves the conversion: its words are reused and only
    // the clipping is done again.
    if (quoted && quoted->clipLimit == limit)
        return quoted->clipped;
    if (!quoted)
        quoted = Quoted{plainText(text)};
    if (quoted->words.isEmpty()) {
        // Kept even without words, so the next call for this text skips the conversion.
        keepQuoted(text, *quoted);
        return std::nullopt;
    }
    quoted->clipLimit = limit;
    quoted->clipped = clipLine(quoted->words, limit);
    keepQuoted(text, *quoted);
    return quoted->clipped;
}

// The result is a view into the caller's text and must not outlive it.
QStringView trimmedEnd(QStringView text)
{
    while (!text.isEmpty() && text.back().isSpace())
        text.chop(1);
    return text;
}

} // namespace

// A null entry, an entry of a kind not handled here, and a sent message without its `message`
// object all come out as Missing.
ReplyPreview replyPreview(const Entry* entry)
{
    if (!entry)
        return {ReplyPreview::Missing{}};
    if (entry->is(EntryKind::Message))
        return {ReplyPreview::Text{stringOr(entry->raw, u"content")}};
    if (entry->is(EntryKind::SendMessage)) {
        const JSON* message = entry->raw.find(u"message");
        if (!message)
            return {ReplyPreview::Missing{}};
        if (!hasText(*message, u"type", u"attachment"))
            return {ReplyPreview::Text{cardLine(*message)}};
        const QString address = text(*message, u"url").value_or(QString());
        const auto name = text(*message, u"file_name");
        const QString lower = address.toLower();
        // Tested before the image check, so a web address without a file name is a link even when
        // it ends in a picture extension.
        if ((lower.startsWith(u"https:") || lower.startsWith(u"http:")) && !name)
            return {ReplyPreview::Link{address}};
        // A file name outranks the address: one named `a.pdf` is a file even if its address ends
        // in `.png`.
        if (isImageName(name.value_or(address)))
            return {ReplyPreview::Image{address}};
        return {ReplyPreview::File{address, name}};
    }
    // Unlike sent attachments, these have no link case: a path is either an image or a file.
    if (entry->is(EntryKind::UserAttachment)) {
        const QString address = text(entry->raw, u"file_path").value_or(QString());
        const auto name = text(entry->raw, u"file_name");
        if (isImageName(name.value_or(address)))
            return {ReplyPreview::Image{address}};
        return {ReplyPreview::File{address, name}};
    }
    return {ReplyPreview::Missing{}};
}

// Each known type reads its own field, often inside a nested object. A type not listed ends at the
// general "Message", so a new kind of card still gets a line.
QString cardLine(const JSON& message)
{
    const QString type = stringOr(message, u"type");
    if (type == u"text")
        return stringOr(message, u"content");
    if (type == u"widget")
        return stringOr(at(message, u"widget"), u"prompt");
    if (type == u"cloud-agent") {
        const QString titleText = stringOr(message, u"title");
        // The view points into `titleText`, which therefore has to be a named variable that lives
        // until the title is used.
        QStringView title = titleText;
        while (!title.isEmpty() && (title.front() == u' ' || title.front() == u'\t'))
            title = title.mid(1);
        while (!title.isEmpty() && (title.back() == u' ' || title.back() == u'\t'))
            title.chop(1);
        return title.isEmpty() ? L10n::string("Cloud agent") : L10n::string("Cloud agent: %1").arg(title);
    }
    if (type == u"secret-request")
        return stringOr(at(message, u"secretRequest"), u"label");
    if (type == u"user-form")
        return stringOr(at(message, u"form"), u"title");
    if (type == u"credential-request")
        return stringOr(at(message, u"credential"), u"title");
    if (type == u"onepassword-connect")
        return L10n::string("Connect 1Password");
    if (type == u"email-draft") {
        // The subject stands for the mail, and the body is used when there is none.
        const QString subject = stringOr(at(message, u"draft"), u"subject");
        return subject.isEmpty() ? stringOr(at(message, u"draft"), u"body") : subject;
    }
    if (type == u"slack-draft")
        return stringOr(at(message, u"draft"), u"body");
    if (type == u"permission-request")
        return stringOr(at(message, u"permission"), u"title");
    if (type == u"auto-review-approval")
        return L10n::string("Approval required: %1").arg(stringOr(at(message, u"approval"), u"summary"));
    if (type == u"local-tool-permission")
        return L10n::string("Permission required: %1").arg(stringOr(at(message, u"ask"), u"target"));
    if (type == u"connector") {
        const QString name = stringOr(message, u"connector");
        return hasText(message, u"variant", u"connected") ? L10n::string("%1 connected").arg(name)
                                                          : L10n::string("Connect %1").arg(name);
    }
    if (type == u"connectors") {
        const QStringList names = texts(message, u"connectors");
        return names.isEmpty() ? L10n::string("Connect tools")
                               : L10n::string("Connect %1").arg(names.join(QStringLiteral(", ")));
    }
    if (type == u"listener-connect")
        return L10n::string("Connect %1")
            .arg(hasText(message, u"platform", u"slack") ? QStringLiteral("Slack") : QStringLiteral("GitHub"));
    if (type == u"purchase")
        return optString(message, u"content").value_or(L10n::string("Checkout"));
    if (type == u"products")
        return optString(message, u"content").value_or(L10n::string("Products"));
    if (type == u"flight-passengers")
        return optString(message, u"content").value_or(L10n::string("Traveller details"));
    if (type == u"agent-joined") {
        if (auto name = text(message, u"name"))
            return L10n::string("%1 just joined your team").arg(*name);
        return L10n::string("Message");
    }
    return L10n::string("Message");
}

// Collapses white space, then cuts to at most `limit` characters with the ellipsis counted in, for
// a positive limit. With a limit of 4, "ab cdef" keeps the three characters "ab ", loses the space
// at the end and becomes "ab…".
QString clipLine(const QString& text, qsizetype limit)
{
    const QString words = text.simplified();
    // Counting stops after `limit` characters: quoted texts can be long.
    if (words.size() <= limit || Graphemes::prefix(words, std::max<qsizetype>(limit, 0)).size() == words.size())
        return words;
    // One place is given up for the ellipsis, and the lower bound keeps a limit of 0 from becoming
    // a negative count.
    const QStringView head = Graphemes::prefix(words, std::max<qsizetype>(limit - 1, 0));
    return trimmedEnd(head).toString() + u'\u2026';
}

QString replyLine(const Entry* entry, qsizetype limit)
{
    const ReplyPreview preview = replyPreview(entry);
    if (const auto* text = std::get_if<ReplyPreview::Text>(&preview.value)) {
        const auto line = quotedLine(text->text, limit);
        // A text with no words left after conversion says so, which keeps it apart from an entry
        // that is missing.
        return line ? *line : L10n::string("(empty)");
    }
    if (std::holds_alternative<ReplyPreview::Image>(preview.value))
        return L10n::string("Photo");
    if (const auto* file = std::get_if<ReplyPreview::File>(&preview.value))
        return clipLine(fileTitle(*file), limit);
    if (const auto* link = std::get_if<ReplyPreview::Link>(&preview.value))
        return clipLine(linkHost(link->url), limit);
    // Missing is what remains, so entries of kinds that `replyPreview` does not handle read as
    // deleted too.
    return L10n::string("(deleted)");
}

// Texts are cut to 40 characters, while file names and link hosts are returned at full length,
// unlike in `replyLine`.
QString threadTitle(const Entry* entry)
{
    const ReplyPreview preview = replyPreview(entry);
    if (const auto* text = std::get_if<ReplyPreview::Text>(&preview.value)) {
        const QString words = quotedWords(text->text);
        if (words.isEmpty())
            return L10n::string("Thread");
        if (words.size() <= 40 || Graphemes::prefix(words, 40).size() == words.size())
            return words;
        QStringView head = Graphemes::prefix(words, 39);
        static const QString trailing = QStringLiteral(":;,.!?\u2013\u2014-");
        // Punctuation goes as well as white space, which `clipLine` would not do. If the 38th and
        // 39th characters are a comma and a space, 37 characters and the ellipsis remain.
        while (!head.isEmpty() && (head.back().isSpace() || trailing.contains(head.back())))
            head.chop(1);
        return head.toString() + u'\u2026';
    }
    if (std::holds_alternative<ReplyPreview::Image>(preview.value))
        return L10n::string("Photo");
    if (const auto* file = std::get_if<ReplyPreview::File>(&preview.value))
        return fileTitle(*file);
    if (const auto* link = std::get_if<ReplyPreview::Link>(&preview.value))
        return linkHost(link->url);
    return L10n::string("Thread");
}

QString fileName(const QString& address)
{
    QString path = address;
    // Percent codes are decoded only for an address with a scheme; in a plain path a "%" is part
    // of the name and stays.
    if (address.contains(u':')) {
        const QUrl url(address);
        if (url.isValid() && !url.scheme().isEmpty())
            path = url.path(QUrl::FullyDecoded);
    }
    while (path.endsWith(u'/'))
        path.chop(1);
    // Without a slash `lastIndexOf` gives -1, so the slice starts at 0 and takes the whole path.
    // "/a/b/" gives "b", while "/" is stripped to nothing and the address itself is returned.
    const QString last = path.sliced(path.lastIndexOf(u'/') + 1);
    return last.isEmpty() ? address : last;
}

// Goes by the name alone, with both slash directions as separators: `a\b.PNG/` loses its final
// slash, yields `b.PNG`, and matches as `png`.
bool isImageName(const QString& name)
{
    auto isSeparator = [](QChar c) { return c == u'/' || c == u'\\'; };
    QStringView rest = name;
    while (!rest.isEmpty() && isSeparator(rest.back()))
        rest.chop(1);
    qsizetype start = rest.size();
    while (start > 0 && !isSeparator(rest[start - 1]))
        --start;
    const QStringView last = rest.isEmpty() ? QStringView(name) : rest.sliced(start);
    const qsizetype dot = last.lastIndexOf(u'.');
    // A leading dot marks a hidden file, not an extension, so `.png` is no image; nor is a name
    // ending in a dot.
    if (dot <= 0 || dot == last.size() - 1)
        return false;
    return imageExtensions().contains(last.sliced(dot + 1).toString().toLower());
}

QString replyPlaceholder(const Entry* entry)
{
    const ReplyPreview preview = replyPreview(entry);
    if (std::holds_alternative<ReplyPreview::Image>(preview.value))
        return L10n::string("Reply to attachment…");
    if (std::holds_alternative<ReplyPreview::File>(preview.value))
        return L10n::string("Reply to file…");
    if (std::holds_alternative<ReplyPreview::Link>(preview.value))
        return L10n::string("Reply to link…");
    // Text and Missing share the general wording.
    return L10n::string("Reply…");
}

} // namespace pelmar::Chat
