#include "core/common/DateFormatter.h"

#include "core/base/ICUText.h"
#include "core/base/LockedBox.h"
#include "core/common/ChatCalendar.h"

#include <QHash>

#include <unicode/calendar.h>
#include <unicode/dtptngen.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <mutex>

namespace pelmar {

namespace {

// The best pattern for a template in a locale. Making a pattern generator
// loads all of the locale's patterns, which costs far more than any
// formatter, so there is one generator per locale, shared by every template.
icu::UnicodeString bestPattern(const QString& dateTemplate, const icu::Locale& locale, const QByteArray& localeId)
{
    struct Generators {
        QHash<QByteArray, std::shared_ptr<icu::DateTimePatternGenerator>> byLocale;
    };
    static LockedBox<Generators> generators;
    const icu::UnicodeString skeleton = toICU(dateTemplate);
    return generators.withLock([&](Generators& box) {
        auto& generator = box.byLocale[localeId];
        if (!generator) {
            UErrorCode status = U_ZERO_ERROR;
            generator.reset(icu::DateTimePatternGenerator::createInstance(locale, status));
            if (U_FAILURE(status))
                generator.reset();
        }
        if (!generator)
            return skeleton;
        UErrorCode status = U_ZERO_ERROR;
        // Not const in ICU: the generator keeps scratch state, hence the lock.
        const icu::UnicodeString best = generator->getBestPattern(skeleton, status);
        return U_SUCCESS(status) ? best : skeleton;
    });
}

} // namespace

struct DateFormatter::Private {
    std::unique_ptr<icu::SimpleDateFormat> format;
    QString pattern;
    // ICU formats keep scratch state; one format at a time per formatter.
    mutable std::mutex lock;
};

DateFormatter::DateFormatter(const QString& dateTemplate, const ChatCalendar& calendar, const QString& locale)
    : DateFormatter(dateTemplate, calendar, locale, Kind::Template)
{
}

DateFormatter::DateFormatter(const QString& text, const ChatCalendar& calendar, const QString& locale, Kind kind)
    : d(std::make_unique<Private>())
{
    const QByteArray localeId =
        (locale.isEmpty() ? QStringLiteral("en_US") : locale).toLatin1() + "@calendar=" + calendar.identifier().toLatin1();
    const icu::Locale icuLocale(localeId.constData());

    const icu::UnicodeString pattern =
        kind == Kind::Pattern ? toICU(text) : bestPattern(text, icuLocale, localeId);
    d->pattern = fromICU(pattern);

    UErrorCode status = U_ZERO_ERROR;
    d->format = std::make_unique<icu::SimpleDateFormat>(pattern, icuLocale, status);
    if (U_FAILURE(status)) {
        status = U_ZERO_ERROR;
        d->format = std::make_unique<icu::SimpleDateFormat>(pattern, icu::Locale::getRoot(), status);
    }
    status = U_ZERO_ERROR;
    std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createTimeZone(toICU(calendar.timeZone())));
    if (auto* own = icu::Calendar::createInstance(zone.release(), icuLocale, status); own && U_SUCCESS(status))
        d->format->adoptCalendar(own);
    else
        delete own;
}

DateFormatter::~DateFormatter() = default;

QString DateFormatter::pattern() const
{
    return d->pattern;
}

QString DateFormatter::format(const QDateTime& date) const
{
    icu::UnicodeString out;
    std::lock_guard lock(d->lock);
    d->format->format(UDate(date.toMSecsSinceEpoch()), out);
    return fromICU(out);
}

std::shared_ptr<const DateFormatter> cachedDateFormatter(const QString& dateTemplate, const ChatCalendar& calendar,
                                                         const QString& locale)
{
    using Cache = QHash<QString, std::shared_ptr<const DateFormatter>>;
    static LockedBox<Cache> cache;
    const QString key = dateTemplate + u'|' + locale + u'|' + calendar.identifier() + u'|' + calendar.timeZone();
    return cache.withLock([&](Cache& formatters) {
        auto& slot = formatters[key];
        if (!slot)
            slot = std::make_shared<const DateFormatter>(dateTemplate, calendar, locale);
        return slot;
    });
}

std::shared_ptr<const DateFormatter> cachedPatternFormatter(const QString& pattern, const ChatCalendar& calendar,
                                                            const QString& locale)
{
    using Cache = QHash<QString, std::shared_ptr<const DateFormatter>>;
    static LockedBox<Cache> cache;
    const QString key = pattern + u'|' + locale + u'|' + calendar.identifier() + u'|' + calendar.timeZone();
    return cache.withLock([&](Cache& formatters) {
        auto& slot = formatters[key];
        if (!slot)
            slot = std::shared_ptr<const DateFormatter>(
                new DateFormatter(pattern, calendar, locale, DateFormatter::Kind::Pattern));
        return slot;
    });
}

} // namespace pelmar
