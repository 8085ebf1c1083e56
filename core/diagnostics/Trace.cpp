#include "core/diagnostics/Trace.h"

#include "core/base/LockedBox.h"
#include "core/diagnostics/RecentActivity.h"

#include <cstdio>

namespace pelmar::Trace {

namespace {

LockedBox<Phase>& phaseBox()
{
    static LockedBox<Phase> box(Phase{QStringLiteral("starting"), 0});
    return box;
}

void defaultSink(const QString& line)
{
    const QByteArray utf8 = line.toUtf8();
    std::fprintf(stdout, "%s\n", utf8.constData());
    std::fflush(stdout);
    RecentActivity::record(line, QDateTime::currentDateTimeUtc());
}

LockedBox<Sink>& sinkBox()
{
    static LockedBox<Sink> box{Sink(defaultSink)};
    return box;
}

} // namespace

void mark(const QString& label, const Clock& clock)
{
    Phase phase{label, quint64(clock.uptimeNs())};
    phaseBox().set(std::move(phase));
}

Phase current()
{
    return phaseBox().get();
}

Sink sink()
{
    return sinkBox().get();
}

void setSink(Sink sink)
{
    sinkBox().set(std::move(sink));
}

std::optional<QString> slowLine(const QString& label, double elapsedMs)
{
    if (!(elapsedMs > slowThresholdMs))
        return std::nullopt;
    // printf's "%.0f": whole milliseconds, rounded.
    return QStringLiteral("[pelmar] slow: %1 took %2 ms").arg(label, QString::asprintf("%.0f", elapsedMs));
}

namespace detail {

void report(qint64 elapsedNs, const QString& label)
{
    if (auto line = slowLine(label, double(elapsedNs) / 1'000'000.0)) {
        if (Sink s = sink())
            s(*line);
    }
}

} // namespace detail

} // namespace pelmar::Trace
