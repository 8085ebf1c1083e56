// The checks the traveller form runs before it sends, and the strict
// calendar dates they rest on.
#include "core/requests/FlightPassengersCard.h"

#include "core/base/Graphemes.h"
#include "core/common/L10n.h"
#include "core/requests/CardText.h"

#include <QRegularExpression>
#include <QTimeZone>

namespace pelmar {

namespace {

// The ASCII marks a name may not hold: all ASCII punctuation but the
// apostrophe and the hyphen.
bool isNameMark(char32_t c)
{
    static constexpr std::u32string_view marks = U"!\"#$%&()*+,./:;<=>?@[\\]^_`{|}~";
    return marks.find(c) != std::u32string_view::npos;
}

// 1 to 40 user-perceived characters, none of them a decimal digit or one of
// the marks: letters of any script, spaces, apostrophes and hyphens.
bool isName(const QString& text)
{
    // Counts what the user sees as one character, so a letter with a combining accent is one of
    // the 40.
    const qsizetype characters = Graphemes::count(text);
    if (characters < 1 || characters > 40)
        return false;
    // Goes by whole code points, so a digit outside the 16-bit range is recognised as well, and by
    // category, so digits of every script are refused.
    for (char32_t c : text.toUcs4())
        if (QChar::category(c) == QChar::Number_DecimalDigit || isNameMark(c))
            return false;
    return true;
}

bool isSpace(char32_t c)
{
    return QChar::isSpace(c);
}

// Text without "@" or white space, of `min` to `max` user-perceived
// characters (no upper bound for a negative `max`).
bool isAddressPart(QStringView text, qsizetype min, qsizetype max)
{
    for (char32_t c : text.toUcs4())
        if (c == U'@' || isSpace(c))
            return false;
    const qsizetype characters = Graphemes::count(text);
    return characters >= min && (max < 0 || characters <= max);
}

// 1 to 64 characters, "@", then 1 to 190 characters, a full stop and at
// least 2 more, none of them "@" or white space.
bool isEmail(const QString& text)
{
    // Splits at the first "@"; a second one lands in the domain and is refused there.
    const qsizetype at = text.indexOf(u'@');
    if (at < 0 || !isAddressPart(QStringView(text).left(at), 1, 64))
        return false;
    const QStringView domain = QStringView(text).sliced(at + 1);
    // Checks only the characters here: with these bounds any length passes.
    if (!isAddressPart(domain, 0, -1))
        return false;
    // One full stop that splits the domain properly is enough. "b.co" passes with "b" and "co";
    // "b.c" fails because a single character follows.
    for (qsizetype dot = domain.indexOf(u'.'); dot >= 0; dot = domain.indexOf(u'.', dot + 1))
        if (isAddressPart(domain.left(dot), 1, 190) && isAddressPart(domain.sliced(dot + 1), 2, -1))
            return true;
    return false;
}

QRegularExpression wholeMatch(const char* text)
{
    // The anchors make the pattern cover the whole text, so nothing may stand before or after the
    // match, not even a final line break.
    return QRegularExpression(QRegularExpression::anchoredPattern(QString::fromUtf8(text)),
                              QRegularExpression::UseUnicodePropertiesOption);
}

// The decimal numbers between the hyphens of a date text.
QList<int> dateNumbers(const QString& text)
{
    QList<int> numbers;
    // Lenient on purpose of its callers' checks: empty pieces and pieces that aren't numbers are
    // left out, so callers must count what comes back.
    for (QStringView piece : QStringView(text).split(u'-', Qt::SkipEmptyParts)) {
        QStringView digits = piece.startsWith(u'+') ? piece.sliced(1) : piece;
        // Nine digits fit an int, so the conversion below can't overflow.
        if (digits.isEmpty() || digits.size() > 9)
            continue;
        bool allDigits = true;
        for (QChar c : digits)
            allDigits = allDigits && c >= u'0' && c <= u'9';
        if (allDigits)
            numbers.append(digits.toInt());
    }
    return numbers;
}

Traveller::Problem problemOf(const char* field, const char* message)
{
    return {QString::fromLatin1(field), L10n::string(message)};
}

} // namespace

// Accepts exactly four digits, two and two, for a day that exists.
std::optional<QDate> FlightPassengersCard::parseDate(const QString& text)
{
    const QList<int> numbers = dateNumbers(text);
    if (numbers.size() != 3 || text.size() != 10)
        return std::nullopt;
    const QDate date(numbers[0], numbers[1], numbers[2]);
    // Writing the date back catches loose spellings that pass the count and the length:
    // "1990-4-030" has three numbers and ten characters but comes back as "1990-04-30". A day such
    // as 30 February fails as invalid.
    if (!date.isValid() || dayString(date) != text)
        return std::nullopt;
    return date;
}

// The zero-padded, fixed-width form makes text order the same as date order for four-digit years;
// problem() compares dates as text and relies on this.
QString FlightPassengersCard::dayString(const QDate& date)
{
    return QString::asprintf("%04d-%02d-%02d", date.year(), date.month(), date.day());
}

// Whole years between two dates. Born 2008-06-15, a person is 17 on 2026-06-14 (18 less 1) and 18
// a day later. Someone born on 29 February turns a year older on 1 March in a common year. A text
// without three numbers gives 0, which reads as an infant, so callers should parse both dates
// first.
qint64 FlightPassengersCard::ageOn(const QString& birth, const QString& later)
{
    const QList<int> b = dateNumbers(birth);
    const QList<int> l = dateNumbers(later);
    if (b.size() != 3 || l.size() != 3)
        return 0;
    const bool beforeBirthday = l[1] < b[1] || (l[1] == b[1] && l[2] < b[2]);
    return qint64(l[0]) - b[0] - (beforeBirthday ? 1 : 0);
}

std::optional<Traveller::Problem> Traveller::problem(bool passportRequired,
                                                     const std::optional<QString>& adultCheckDate,
                                                     const QDateTime& now) const
{
    if (!isName(CardText::trimSpaces(givenName)))
        return problemOf("given_name", "Write the first name as on the ID.");
    if (!isName(CardText::trimSpaces(familyName)))
        return problemOf("family_name", "Write the last name as on the ID.");
    if (!title)
        return problemOf("title", "Choose a title.");
    if (!gender)
        return problemOf("gender", "Choose the gender on the ID.");

    // The user's own calendar day, whatever time zone `now` is expressed in.
    const QString today = FlightPassengersCard::dayString(now.toLocalTime().date());
    const auto born = FlightPassengersCard::parseDate(bornOn);
    // Parsing comes first because the text comparison holds only for well-formed dates. Today is
    // refused as a birth date; the year 1900 is the earliest accepted.
    if (!born || !(bornOn < today) || born->year() < 1900)
        return problemOf("born_on", "The date of birth isn't right.");
    // A check date that doesn't parse skips this check; otherwise ageOn() would answer 0 and
    // refuse every adult.
    if (adultCheckDate && FlightPassengersCard::parseDate(*adultCheckDate)
        && FlightPassengersCard::ageOn(bornOn, *adultCheckDate) <= 17)
        return problemOf("born_on", "An adult must be 18 or older on the day of the last flight; check the date of birth.");

    if (!isEmail(CardText::trimSpaces(email)))
        return problemOf("email", "The email address isn't right.");
    static const QRegularExpression separators(QStringLiteral("[\\s().-]"),
                                               QRegularExpression::UseUnicodePropertiesOption);
    // A plus sign, a first digit other than zero and 6 to 14 more, so 7 to 15 digits in all.
    static const QRegularExpression dialling = wholeMatch("\\+[1-9]\\d{6,14}");
    // Works on a copy, so the field keeps what was typed. "+1 206 555 0100" becomes
    // "+12065550100", a 1 and ten more digits, and passes.
    QString dialled = phone;
    dialled.remove(separators);
    if (!dialling.match(dialled).hasMatch())
        return problemOf("phone_number", "The phone number needs its country code, like +1 206 555 0100.");

    QString number = passportNumber;
    number.remove(u' ');
    // Without a number the country and the expiry date aren't looked at, even when filled in. The
    // passport is the last check, so nothing is left to refuse when it is optional.
    if (number.isEmpty()) {
        if (passportRequired)
            return problemOf("passport", "This airline needs the passport.");
        return std::nullopt;
    }
    static const QRegularExpression passport = wholeMatch("[A-Za-z0-9]{5,20}");
    static const QRegularExpression country = wholeMatch("[A-Z]{2}");
    // The length is checked without the spaces: "12 345 678" counts as 8 characters.
    if (!passport.match(number).hasMatch())
        return problemOf("passport", "The passport number isn't right.");
    if (!country.match(passportCountry.toUpper()).hasMatch())
        return problemOf("passport", "Choose the passport's country.");
    // The passport must outlast today: one that expires today is refused.
    if (!FlightPassengersCard::parseDate(passportExpires) || !(passportExpires > today))
        return problemOf("passport", "That passport has expired.");
    return std::nullopt;
}

} // namespace pelmar
