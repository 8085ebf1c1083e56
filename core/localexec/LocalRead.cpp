/*
 * Sorts the raw bytes of a file into text, image or other binary data, and turns text into a
 * string cut down to the wanted lines and size. The kind test and the decoder share the same
 * encoding checks, so bytes taken for UTF-16 or UTF-32 are also decoded that way first. The line
 * window and the size cap work on the decoded string, not on the bytes. The path helpers judge a
 * file by its extension alone. No function keeps changing state between calls.
 */
#include "core/localexec/LocalRead.h"

#include "core/localexec/LocalExec.h"

#include <QStringBuilder>
#include <QStringDecoder>

#include <algorithm>

namespace pelmar::LocalRead {

namespace {

bool printable(quint8 b)
{
    return (b >= 0x20 && b <= 0x7E) || b == 9 || b == 10 || b == 13;
}

quint8 at(const QByteArray& bytes, qsizetype i)
{
    return quint8(bytes.at(i));
}

// Looks only at the part after the last slash, so a dot in a folder name does not count:
// "/a.b/README" gives an empty string and "/a/x.tar.GZ" gives "gz".
QString extension(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    const QStringView name = QStringView(path).mid(slash + 1);
    const qsizetype dot = name.lastIndexOf(u'.');
    // A leading dot names a hidden file, not an extension.
    if (dot <= 0)
        return {};
    return name.mid(dot + 1).toString().toLower();
}

std::optional<QString> decodeStrict(const QByteArray& bytes, QStringConverter::Encoding encoding)
{
    // Stateless makes a sequence cut off at the end of the bytes count as an error too, instead of
    // being held back for a next call.
    QStringDecoder decoder(encoding, QStringConverter::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

} // namespace

// Goes by a byte order mark first, then by a sample of up to 50 units in which more than 80% must
// be a printable ASCII character paired with a zero byte. UTF-16 without a mark and mostly outside
// ASCII is therefore not recognised.
std::optional<Encoding> utf16Encoding(const QByteArray& bytes)
{
    if (bytes.size() < 4)
        return std::nullopt;
    if (at(bytes, 0) == 0xFE && at(bytes, 1) == 0xFF)
        return Encoding::UTF16BE;
    // FF FE 00 00 is the UTF-32LE mark, which begins with the UTF-16LE one. Without the last
    // condition such a file would be claimed here, before the UTF-32 test gets its turn.
    if (at(bytes, 0) == 0xFF && at(bytes, 1) == 0xFE && !(at(bytes, 2) == 0 && at(bytes, 3) == 0))
        return Encoding::UTF16LE;
    const qsizetype sample = std::min<qsizetype>(bytes.size() / 2, 50);
    int little = 0, big = 0;
    for (qsizetype i = 0; i < sample; ++i) {
        const quint8 a = at(bytes, 2 * i), b = at(bytes, 2 * i + 1);
        little += b == 0 && printable(a);
        big += a == 0 && printable(b);
    }
    // The comparison is strict: with 50 units sampled, 41 must match, and with the smallest sample
    // of 2 both must.
    if (little > 0.8 * double(sample))
        return Encoding::UTF16LE;
    if (big > 0.8 * double(sample))
        return Encoding::UTF16BE;
    return std::nullopt;
}

// Works like the UTF-16 test on units of four bytes. Eight bytes are the minimum, so the sample
// holds at least two units and both must match in the smallest case.
std::optional<Encoding> utf32Encoding(const QByteArray& bytes)
{
    if (bytes.size() < 8)
        return std::nullopt;
    if (at(bytes, 0) == 0xFF && at(bytes, 1) == 0xFE && at(bytes, 2) == 0 && at(bytes, 3) == 0)
        return Encoding::UTF32LE;
    if (at(bytes, 0) == 0 && at(bytes, 1) == 0 && at(bytes, 2) == 0xFE && at(bytes, 3) == 0xFF)
        return Encoding::UTF32BE;
    const qsizetype sample = std::min<qsizetype>(bytes.size() / 4, 50);
    int big = 0, little = 0;
    for (qsizetype i = 0; i < sample; ++i) {
        const qsizetype o = 4 * i;
        big += at(bytes, o) == 0 && at(bytes, o + 1) == 0 && at(bytes, o + 2) == 0 && printable(at(bytes, o + 3));
        little += at(bytes, o + 1) == 0 && at(bytes, o + 2) == 0 && at(bytes, o + 3) == 0 && printable(at(bytes, o));
    }
    if (big > 0.8 * double(sample))
        return Encoding::UTF32BE;
    if (little > 0.8 * double(sample))
        return Encoding::UTF32LE;
    return std::nullopt;
}

// Judges the first 4096 bytes only. One zero byte rules text out, which is why UTF-16 and UTF-32
// need their own tests.
bool looksLikeText(const QByteArray& bytes)
{
    const qsizetype n = std::min<qsizetype>(bytes.size(), 4096);
    if (n == 0)
        return true;
    qsizetype control = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const quint8 b = at(bytes, i);
        if (b == 0)
            return false;
        // Bytes from 0x80 up are not counted, so UTF-8 and Latin-1 letters do not speak against
        // text.
        if (b < 0x20 && b != 9 && b != 10 && b != 13)
            ++control;
    }
    // In a full sample 204 control bytes still pass (4.98%) and 205 do not (5.005%).
    return double(control) / double(n) * 100.0 < 5.0;
}

// Compares the leading bytes with the signatures of PNG, JPEG, WebP and GIF. Each size check keeps
// the indexed reads that follow it within the array.
bool isImage(const QByteArray& bytes)
{
    if (bytes.size() < 4)
        return false;
    if (bytes.size() >= 8 && bytes.startsWith("\x89PNG\r\n\x1a\n"))
        return true;
    if (at(bytes, 0) == 0xFF && at(bytes, 1) == 0xD8 && at(bytes, 2) == 0xFF)
        return true;
    // Bytes 4 to 7 of a RIFF file hold its size, so they are skipped and the format name is read
    // at 8.
    if (bytes.size() >= 12 && bytes.startsWith("RIFF") && bytes.mid(8, 4) == "WEBP")
        return true;
    return bytes.size() >= 6 && bytes.startsWith("GIF8") && (bytes.at(4) == '9' || bytes.at(4) == '7') &&
           bytes.at(5) == 'a';
}

Kind kind(const QByteArray& bytes)
{
    // The text tests come first, so a signature is looked at only when all of them have failed. An
    // empty file is text.
    if (bytes.isEmpty() || utf16Encoding(bytes) || utf32Encoding(bytes) || looksLikeText(bytes))
        return Kind::Text;
    return isImage(bytes) ? Kind::Image : Kind::Binary;
}

bool usesCRLF(const QByteArray& bytes)
{
    qint64 crlf = 0, lf = 0;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (bytes.at(i) != '\n')
            continue;
        if (i > 0 && bytes.at(i - 1) == '\r')
            ++crlf;
        else
            ++lf;
    }
    if (crlf + lf == 0)
        return false;
    // Mixed files count as CRLF from 5% on: 1 CRLF among 20 line ends is enough, 1 among 21 is
    // not.
    return double(crlf) / double(crlf + lf) * 100.0 >= 5.0;
}

// Tries the detected encoding, then UTF-8, then Latin-1, and takes the first that decodes without
// an error.
QString decodeText(const QByteArray& bytes)
{
    std::optional<Encoding> encoding = utf16Encoding(bytes);
    if (!encoding)
        encoding = utf32Encoding(bytes);
    std::optional<QString> text;
    if (encoding) {
        switch (*encoding) {
        case Encoding::UTF16LE:
            text = decodeStrict(bytes, QStringConverter::Utf16LE);
            break;
        case Encoding::UTF16BE:
            text = decodeStrict(bytes, QStringConverter::Utf16BE);
            break;
        case Encoding::UTF32LE:
            text = decodeStrict(bytes, QStringConverter::Utf32LE);
            break;
        case Encoding::UTF32BE:
            text = decodeStrict(bytes, QStringConverter::Utf32BE);
            break;
        }
    }
    if (!text)
        text = decodeStrict(bytes, QStringConverter::Utf8);
    // Latin-1 gives every byte a character and cannot fail, so the text is set from here on.
    if (!text)
        text = QString::fromLatin1(bytes);
    if (text->startsWith(QChar(0xFEFF)))
        text->remove(0, 1);
    if (usesCRLF(bytes))
        text->replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return *text;
}

// Agrees with splitting at newlines: an empty text has 1 line, and "a\n" has 2, the last one
// empty.
qint64 lineCount(const QString& text)
{
    return 1 + text.count(u'\n');
}

// Expects the line count of the same text as the total, which must not be negative, as it sets the
// bounds of the clamps. The flag in the result tells whether a range was really cut out.
Window window(const QString& text, qint64 total, std::optional<qint64> offset, std::optional<qint64> limit)
{
    if ((!offset && !limit) || text.isEmpty())
        return {text, false};
    // The service may send any 64-bit numbers: bring them into the text's
    // range before any arithmetic. An offset further back than the first
    // line counts from the first line; a limit past the end reads to it.
    const qint64 o = std::clamp<qint64>(offset.value_or(1), -total, total + 1);
    const qint64 l = std::clamp<qint64>(limit.value_or(o >= 0 ? total : -o), 0, total);
    qint64 start = o > 0 ? o - 1 : o == 0 ? 0 : std::max<qint64>(total + o, 0);
    // An offset past the last line returns the whole text, marked as not applied.
    if (start >= total)
        return {text, false};
    const QList<QStringView> lines = QStringView(text).split(u'\n');
    const qint64 end = std::min({start + l, total, qint64(lines.size())});
    QString result;
    for (qint64 i = start; i < end; ++i) {
        if (i > start)
            result += u'\n';
        result += lines.at(i);
    }
    return {result, true};
}

Capped capText(const QString& text)
{
    if (text.size() <= LocalExec::maxTextUnits)
        return {text, false};
    QString cut = text.left(LocalExec::maxTextUnits);
    // The cap counts UTF-16 units and may split a surrogate pair. The orphaned first half is
    // replaced in place, so the text stays valid and keeps its length.
    if (cut.back().isHighSurrogate())
        cut.back() = QChar::ReplacementCharacter;
    return {cut, true};
}

bool isPDF(const QString& path)
{
    return extension(path) == u"pdf";
}

bool isVideo(const QString& path)
{
    static const QStringList videos{"mp4", "webm", "mov", "avi", "mkv", "wmv", "flv", "m4v"};
    return videos.contains(extension(path));
}

QString unsupportedMessage(const QString& path)
{
    const QString ext = extension(path);
    if (ext.isEmpty())
        return QStringLiteral("Binary files without an extension are not supported by the read executor");
    return u"Binary files of type ." % ext % u" are not supported by the read executor";
}

QString expandPath(const QString& path, const QString& root, const QString& home)
{
    QString p = path.startsWith(u"file://") ? path.mid(7) : path;
    if (p == u"~")
        p = home;
    else if (p.startsWith(u"~/"))
        p = home % QStringView(p).mid(1);
    return LocalExec::absolutePath(p, root);
}

} // namespace pelmar::LocalRead
