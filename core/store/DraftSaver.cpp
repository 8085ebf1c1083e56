#include "core/store/DraftSaver.h"

#include "core/base/Detach.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPointer>

namespace pelmar {

namespace {

// The settings object's own file, when it has one a second instance can
// open; none for an object kept in memory or in a file Qt can't name.
QString fileOf(const QSettings& settings)
{
    const QString name = settings.fileName();
    if (name.isEmpty() || !QFileInfo(name).isAbsolute())
        return {};
    return name;
}

} // namespace

DraftSaver::DraftSaver(QSettings& settings, QString key, Sleeper& sleeper, QObject* parent)
    : QObject(parent), m_settings(settings), m_key(std::move(key)), m_fileName(fileOf(settings)),
      m_format(settings.format()), m_sleeper(sleeper)
{
    m_pool.setMaxThreadCount(1);
    // A quit that ends the event loop without destroying the store still
    // writes the last draft.
    if (QCoreApplication* app = QCoreApplication::instance())
        QObject::connect(app, &QCoreApplication::aboutToQuit, this, &DraftSaver::flush);
}

DraftSaver::~DraftSaver()
{
    flush();
}

void DraftSaver::save(QVariantMap record)
{
    // The wait starts at the first change since the last write and is never
    // pushed back by the keys after it.
    if (!m_held) {
        m_wait = CancelToken();
        runDetached(writeAfterWait(m_wait));
    }
    m_held = std::move(record);
}

QCoro::Task<> DraftSaver::writeAfterWait(CancelToken wait)
{
    const QPointer<DraftSaver> self(this);
    // Throws when the wait is cancelled: the record went another way.
    co_await m_sleeper.sleep(std::chrono::milliseconds(writeSpacingMs), wait);
    if (self && !wait.isCancelled())
        self->writeHeld();
}

void DraftSaver::writeNow()
{
    writeHeld();
}

void DraftSaver::flush()
{
    writeNow();
    m_pool.waitForDone();
}

void DraftSaver::waitForWrites()
{
    m_pool.waitForDone();
}

bool DraftSaver::pending() const
{
    return m_held.has_value() || m_inFlight.load() > 0;
}

void DraftSaver::writeHeld()
{
    m_wait.cancel();
    if (!m_held)
        return;
    QVariantMap record = std::move(*m_held);
    m_held.reset();
    ++m_inFlight;
    if (m_fileName.isEmpty()) {
        // No file a second instance could open: this object itself, which
        // lives on the store's thread, is written there.
        m_settings.setValue(m_key, record);
        m_settings.sync();
        ++m_writes;
        --m_inFlight;
        return;
    }
    m_pool.start([this, record = std::move(record)] {
        QSettings file(m_fileName, m_format);
        file.setValue(m_key, record);
        file.sync();
        ++m_writes;
        --m_inFlight;
    });
}

} // namespace pelmar
