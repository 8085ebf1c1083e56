/*
 * Rewrites flight texts into a shorter form and reads durations out of them. A text is taken
 * apart, checked against the expected shape and rebuilt; on a mismatch the label functions hand
 * back what they were given, while minutes gives none. durationLabel joins the two halves, parsing
 * with minutes and printing with duration. The functions keep no state between calls. The logo
 * sizing at the end is plain geometry, independent of the texts.
 */
#include "core/requests/FlightText.h"

#include "core/common/L10n.h"

#include <cmath>
#include <limits>

namespace pelmar {

namespace {

const QString kFlightTextDot = QStringLiteral(" \u00b7 ");

// A whole decimal number, optionally signed; none for anything else or a
// value beyond the 64-bit range.
std::optional<qint64> wholeNumber(QStringView text)
{
    // The sign is taken off and the digits are read by a second call. A second sign is refused
    // first, so "--5" gives none and the recursion goes one level deep at most.
    if (text.startsWith(u'+') || text.startsWith(u'-')) {
        const bool negative = text.front() == u'-';
        const auto rest = text.sliced(1);
        if (rest.isEmpty() || rest.front() == u'+' || rest.front() == u'-')
            return std::nullopt;
        const auto value = wholeNumber(rest);
        if (!value)
            return std::nullopt;
        return negative ? -*value : *value;
    }
    if (text.isEmpty())
        return std::nullopt;
    qint64 value = 0;
    for (QChar c : text) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        // Tested before multiplying, since signed overflow is undefined: value * 10 + digit fits
        // exactly when value is at most (max - digit) / 10.
        if (value > (std::numeric_limits<qint64>::max() - (c.unicode() - u'0')) / 10)
            return std::nullopt;
        value = value * 10 + (c.unicode() - u'0');
    }
    return value;
}

} // namespace

std::optional<qint64> FlightText::bounded(qint64 minutes)
{
    if (minutes > std::numeric_limits<qint32>::max() || minutes < std::numeric_limits<qint32>::min())
        return std::nullopt;
    return minutes;
}

QString FlightText::clock(const QString& text, bool keepDayMark)
{
    const QStringList pieces = text.split(u' ', Qt::SkipEmptyParts);
    // "14:30" has one piece and "Oct 10" has no colon in its first, so both come back as they are.
    if (pieces.size() < 2 || !pieces[0].contains(u':'))
        return text;
    // Upper case is used for the comparison alone, so "pm" and "Pm" are accepted too; the result
    // carries the lower-case form.
    const QString marker = pieces[1].toUpper();
    if (marker != u"AM" && marker != u"PM")
        return text;
    QString result = pieces[0] + marker.toLower();
    if (keepDayMark && pieces.size() > 2 && pieces[2].startsWith(u'+'))
        result += pieces[2];
    return result;
}

QString FlightText::firstPart(const QString& text)
{
    const qsizetype at = text.indexOf(kFlightTextDot);
    return at < 0 ? text : text.left(at);
}

std::optional<qint64> FlightText::minutes(const QString& text)
{
    QString rest = text;
    // Spaces are dropped first, so "2h 05m" and "2h05m" read alike. For either, the part before
    // "h" gives 120, the rest "05m" gives 5, and the total is 125.
    rest.remove(u' ');
    if (rest.isEmpty())
        return std::nullopt;
    qint64 total = 0;
    bool hadHours = false;
    if (const qsizetype h = rest.indexOf(u'h'); h >= 0) {
        const auto hours = wholeNumber(QStringView(rest).left(h));
        // Hours times 60 must fit, whatever the sign.
        if (!hours || *hours > std::numeric_limits<qint64>::max() / 60
            || *hours < std::numeric_limits<qint64>::min() / 60)
            return std::nullopt;
        total = *hours * 60;
        hadHours = true;
        rest = rest.mid(h + 1);
    }
    if (rest.isEmpty())
        return hadHours ? bounded(total) : std::nullopt;
    const qsizetype m = rest.indexOf(u'm');
    // The "m" must close the text, so "2h 5" and "45min" give none rather than a partial reading.
    if (m < 0 || m != rest.size() - 1)
        return std::nullopt;
    const auto mins = wholeNumber(QStringView(rest).left(m));
    if (!mins)
        return std::nullopt;
    qint64 sum = 0;
    // Both parts may fit 64 bits while their sum does not, so the addition is checked before the
    // narrower bound is applied.
    if (__builtin_add_overflow(total, *mins, &sum))
        return std::nullopt;
    return bounded(sum);
}

QString FlightText::duration(qint64 minutes)
{
    if (minutes < 60)
        return QString::number(minutes) + u'm';
    const qint64 hours = minutes / 60;
    const qint64 rest = minutes % 60;
    QString text = QString::number(hours) + u'h';
    // Minutes are padded to two digits when they follow hours, and left out when zero: 125 gives
    // "2h05m", 180 gives "3h".
    if (rest >= 1)
        text += QStringLiteral("%1m").arg(rest, 2, 10, QLatin1Char('0'));
    return text;
}

QString FlightText::durationLabel(const QString& text)
{
    const auto total = minutes(text);
    return total ? duration(*total) : text;
}

QString FlightText::stopsLabel(const QString& text)
{
    const QString first = firstPart(text);
    return first == u"Nonstop" ? QString() : first;
}

QStringList FlightText::subtitleParts(const QString& subtitle)
{
    return subtitle.split(kFlightTextDot, Qt::SkipEmptyParts);
}

QString FlightText::dayAndTime(const QString& day, const QString& clockText)
{
    // The day mark is kept only when no day is given; next to a named day, "+1" would be
    // redundant.
    const QString time = clock(clockText, day.isEmpty());
    if (day.isEmpty())
        return time;
    if (time.isEmpty())
        return day;
    // Both values are filled in by one call, so a "%2" inside the day text is not taken for a
    // placeholder.
    return L10n::string("%1 at %2").arg(day, time);
}

QString FlightText::layoverLine(const QString& text)
{
    if (text.isEmpty() || text.startsWith(u"Layover"))
        return text;
    static const QString in = QStringLiteral(" in ");
    if (const qsizetype at = text.indexOf(in); at >= 0)
        return L10n::string("%1 layover in %2").arg(text.left(at), text.mid(at + in.size()));
    return L10n::string("%1 layover").arg(text);
}

std::pair<double, double> AirlineLogo::fit(double width, double height, double side)
{
    // Written as a negated comparison so that NaN is turned away along with zero and negative
    // sizes.
    if (!(width > 0) || !(height > 0))
        return {0, 0};
    const double ratio = width / height;
    // For height h and width ratio * h the diagonal is h * k, so dividing 0.92 of the side by k
    // gives the height. A 40 by 30 picture in a side of 100 has k = 5/3, giving 73.6 by 55.2 with
    // a diagonal of 92.
    const double k = std::sqrt(ratio * ratio + 1);
    const double fittedHeight = side * 0.92 / k;
    return {ratio * fittedHeight, fittedHeight};
}

} // namespace pelmar
