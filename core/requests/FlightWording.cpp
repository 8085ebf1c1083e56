// The wording of the flights card, its offers and their legs.
#include "core/requests/FlightsCard.h"

#include "core/common/L10n.h"
#include "core/requests/FlightText.h"

#include <QHashFunctions>

namespace pelmar {

namespace {

const QString kFlightWordingDot = QStringLiteral(" \u00b7 ");

// Leaving out empty parts means a missing value never produces a leading, trailing or doubled
// separator.
QString joinNonEmpty(std::initializer_list<QString> parts, const QString& separator)
{
    QStringList kept;
    for (const QString& part : parts)
        if (!part.isEmpty())
            kept.append(part);
    return kept.join(separator);
}

// Tells the travel days from the other subtitle parts by their English weekday start, as in "Fri,
// Oct 16 – Sun, Oct 18". dateLine and travellersLine share this test, so a part shown as the days
// is not repeated among the travellers.
bool isWeekdayPart(const QString& part)
{
    static const char16_t* const days[] = {u"Mon, ", u"Tue, ", u"Wed, ", u"Thu, ", u"Fri, ", u"Sat, ", u"Sun, "};
    for (const char16_t* day : days)
        if (part.startsWith(QStringView(day)))
            return true;
    return false;
}

} // namespace

QString FlightsCard::dateLine() const
{
    QString days;
    // The first weekday part is used and later ones are ignored. Without any, the line is the
    // title alone.
    for (const QString& part : FlightText::subtitleParts(subtitle))
        if (isWeekdayPart(part)) {
            days = part;
            break;
        }
    return joinNonEmpty({title, days}, QStringLiteral(" \u2014 "));
}

QString FlightsCard::travellersLine() const
{
    QStringList kept;
    // Only the exact text "1 adult" is dropped; "2 adults" stays.
    for (const QString& part : FlightText::subtitleParts(subtitle))
        if (!isWeekdayPart(part) && part != u"1 adult")
            kept.append(part);
    return kept.join(kFlightWordingDot);
}

FlightTimes FlightOffer::outboundTimes() const
{
    // The values follow the member order of FlightTimes: depart, label, arrive. A nonstop flight
    // of "2h 40m" is labelled "2h40m"; with one stop it is "2h40m · 1 stop".
    return {FlightText::clock(depart, true),
            joinNonEmpty({FlightText::durationLabel(duration), FlightText::stopsLabel(stops)}, kFlightWordingDot),
            FlightText::clock(arrive, true)};
}

QList<FlightLeg> FlightOffer::returnLegs() const
{
    // Everything from the first matching leg to the end belongs to the return, so later legs need
    // no heading of their own.
    for (qsizetype i = 0; i < legs.size(); ++i)
        if (legs[i].heading.startsWith(u"Return"))
            return legs.mid(i);
    return {};
}

std::optional<FlightTimes> FlightOffer::inboundTimes() const
{
    static const QString prefix = QStringLiteral("Return ");
    if (!returnTimes.startsWith(prefix))
        return std::nullopt;
    // "Return 8:00 AM – 1:05 PM · 1 stop" becomes "8:00 AM – 1:05 PM" and "1 stop". split keeps
    // empty pieces here, so pieces[0] exists even when nothing follows the prefix.
    const QStringList pieces = returnTimes.mid(prefix.size()).split(kFlightWordingDot);
    const QStringList times = pieces[0].split(QStringLiteral(" \u2013 "));
    if (times.size() != 2)
        return std::nullopt;

    // The journey's length: the legs' durations and the layovers between
    // them, summed with every step checked.
    std::optional<qint64> total;
    const QList<FlightLeg> back = returnLegs();
    if (!back.isEmpty()) {
        total = 0;
        // Return legs of "1h 50m" and "2h 10m" with a layover of "1h 05m in Sacramento" add up to
        // 110 + 65 + 130 = 305, shown as "5h05m". The first length that can't be read clears the
        // total and ends the loop, so the label falls back to the stops instead of showing a
        // partial sum.
        for (qsizetype i = 0; i < back.size() && total; ++i) {
            // It dereferences total, so it may be called only while total holds a value; the loop
            // condition and the check before the layover see to that.
            auto add = [&total](const std::optional<qint64>& minutes) {
                qint64 sum = 0;
                if (!minutes || __builtin_add_overflow(*total, *minutes, &sum))
                    total.reset();
                else
                    total = FlightText::bounded(sum);
            };
            add(FlightText::minutes(back[i].duration));
            // A layover lies between two legs, so one given on the last leg is not counted.
            if (total && i + 1 < back.size()) {
                const QString& layover = back[i].layover;
                const qsizetype in = layover.indexOf(QStringLiteral(" in "));
                // The place is cut off first, because minutes accepts nothing after the "m".
                add(FlightText::minutes(in < 0 ? layover : layover.left(in)));
            }
        }
    }
    const QString stops = pieces.size() > 1 ? FlightText::stopsLabel(pieces[1]) : QString();
    return FlightTimes{FlightText::clock(times[0], true),
                       joinNonEmpty({total ? FlightText::duration(*total) : QString(), stops}, kFlightWordingDot),
                       FlightText::clock(times[1], true)};
}

QList<FlightWay> FlightOffer::ways() const
{
    const QList<FlightLeg> back = returnLegs();
    // Two journeys need legs on both sides of the split. When the very first leg is already headed
    // "Return", nothing is left for an outbound part, and all legs go into one untitled journey
    // below.
    if (!back.isEmpty() && back.size() < legs.size()) {
        const QString outbound = date.isEmpty() ? L10n::string("Outbound") : L10n::string("Outbound · %1").arg(date);
        return {FlightWay{outbound, legs.first(legs.size() - back.size())}, FlightWay{back.first().heading, back}};
    }
    if (!legs.isEmpty())
        return {FlightWay{QString(), legs}};
    return {};
}

QString FlightOffer::stopsLine() const
{
    // firstPart is used rather than stopsLabel, so "Nonstop" stays visible in this line although
    // the flight times leave it out.
    return joinNonEmpty({FlightText::firstPart(stops), FlightText::durationLabel(duration)}, kFlightWordingDot);
}

QStringList FlightOffer::fareLines() const
{
    // An empty field adds no line. Known refund and change texts get their own sentence, and any
    // other text is shown behind a general label, so wording this code does not know still reaches
    // the reader.
    QStringList lines;
    if (!refundable.isEmpty()) {
        static const QString minus = QStringLiteral("Refund minus ");
        if (refundable == u"Full refund")
            lines.append(L10n::string("Full refund if you cancel"));
        else if (refundable == u"No refund")
            lines.append(L10n::string("No refund if you cancel"));
        else if (refundable == u"Not stated")
            lines.append(L10n::string("Refund rules not stated"));
        else if (refundable.startsWith(minus))
            lines.append(L10n::string("Refund minus %1 if you cancel").arg(refundable.mid(minus.size())));
        else
            lines.append(L10n::string("Cancellation: %1").arg(refundable));
    }
    if (!changeable.isEmpty()) {
        static const QString fee = QStringLiteral(" fee");
        if (changeable == u"Free")
            lines.append(L10n::string("Free changes"));
        else if (changeable == u"Not allowed")
            lines.append(L10n::string("No changes allowed"));
        else if (changeable == u"Not stated")
            lines.append(L10n::string("Change rules not stated"));
        else if (changeable.endsWith(fee))
            lines.append(L10n::string("Changes for a %1 fee").arg(changeable.chopped(fee.size())));
        else
            lines.append(L10n::string("Changes: %1").arg(changeable));
    }
    if (!bags.isEmpty())
        lines.append(bags == u"Not stated" ? L10n::string("Bags not stated") : bags);
    if (!soldBy.isEmpty())
        lines.append(L10n::string("Sold by: %1").arg(soldBy));
    return lines;
}

QString FlightLeg::departLine() const
{
    return FlightText::dayAndTime(departDay, depart);
}

QString FlightLeg::arriveLine() const
{
    return FlightText::dayAndTime(arriveDay, arrive);
}

QStringList FlightLeg::flightLines() const
{
    static const QString operatedBy = QStringLiteral(" \u00b7 operated by ");
    const qsizetype at = flight.indexOf(operatedBy);
    // "UA 1281 · operated by SkyWest" with carrier "United Airlines" gives "UA 1281 · United
    // Airlines" and "Operated by SkyWest". The first line is present even when flight and carrier
    // are both empty.
    QStringList lines{joinNonEmpty({at < 0 ? flight : flight.left(at), carrier}, kFlightWordingDot)};
    if (at >= 0)
        lines.append(L10n::string("Operated by %1").arg(flight.mid(at + operatedBy.size())));
    return lines;
}

size_t qHash(const FlightTimes& times, size_t seed)
{
    return qHashMulti(seed, times.depart, times.label, times.arrive);
}

} // namespace pelmar
