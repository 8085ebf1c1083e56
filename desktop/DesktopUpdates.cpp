#include "desktop/DesktopUpdates.h"

#include "core/base/Clock.h"


#ifndef PELMAR_UPDATE_PUBLIC_KEY
#define PELMAR_UPDATE_PUBLIC_KEY ""
#endif

namespace pelmar {

Updater::~Updater() = default;

DesktopUpdates::DesktopUpdates(QString key, UpdaterFactory factory, const Clock& clock, QObject* parent)
    : QObject(parent), m_clock(clock)
{
    const std::optional<QString> usable = signingKey(key);
    if (!usable || !factory)
        return;
    m_controller = factory(*usable, *this);
    if (!m_controller)
        return;
    m_lastChecked = m_controller->lastUpdateCheckDate();
    m_checksAutomatically = m_controller->automaticallyChecksForUpdates();
    m_downloadsAutomatically = m_controller->automaticallyDownloadsUpdates();
}

DesktopUpdates::~DesktopUpdates() = default;

DesktopUpdates& DesktopUpdates::shared()
{
    // No update framework is built for this platform yet: with or without
    // a key the checker stays inert.
    static DesktopUpdates updates(QStringLiteral(PELMAR_UPDATE_PUBLIC_KEY), {}, Clock::system());
    return updates;
}

std::optional<QString> DesktopUpdates::signingKey(const QString& configured)
{
    const auto blank = [](QChar c) { return c.isSpace() && c != u'\n' && c != u'\r'; };
    qsizetype start = 0;
    qsizetype end = configured.size();
    while (start < end && blank(configured.at(start)))
        ++start;
    while (end > start && blank(configured.at(end - 1)))
        --end;
    if (start == end)
        return std::nullopt;
    return configured.mid(start, end - start);
}

template <typename T>
void DesktopUpdates::assign(T& field, const T& value)
{
    if (field == value)
        return;
    field = value;
    Q_EMIT changed();
}

void DesktopUpdates::checkForUpdates()
{
    if (!m_controller || !m_controller->canCheckForUpdates() || m_checking)
        return;
    assign(m_checking, true);
    m_controller->checkForUpdateInformation();
}

void DesktopUpdates::setChecksAutomatically(bool on)
{
    if (m_controller)
        m_controller->setAutomaticallyChecksForUpdates(on);
    assign(m_checksAutomatically, on);
}

void DesktopUpdates::setDownloadsAutomatically(bool on)
{
    if (m_controller)
        m_controller->setAutomaticallyDownloadsUpdates(on);
    assign(m_downloadsAutomatically, on);
}

void DesktopUpdates::foundValidUpdate(const QString& displayVersion)
{
    // Queued on this object: the change happens on its thread, and not at
    // all once it is gone.
    QMetaObject::invokeMethod(
        this,
        [self = this, displayVersion] {
            self->assign(self->m_found, std::optional<QString>(displayVersion));
            self->assign(self->m_upToDate, false);
            self->assign(self->m_checking, false);
            self->assign(self->m_lastChecked, std::optional<QDateTime>(self->m_clock.now()));
        },
        Qt::QueuedConnection);
}

void DesktopUpdates::didNotFindUpdate()
{
    QMetaObject::invokeMethod(
        this,
        [self = this] {
            self->assign(self->m_found, std::optional<QString>());
            self->assign(self->m_upToDate, true);
            self->assign(self->m_checking, false);
            self->assign(self->m_lastChecked, std::optional<QDateTime>(self->m_clock.now()));
        },
        Qt::QueuedConnection);
}

void DesktopUpdates::didFinishUpdateCycle()
{
    QMetaObject::invokeMethod(
        this,
        [self = this] {
            self->assign(self->m_checking, false);
        },
        Qt::QueuedConnection);
}

} // namespace pelmar
