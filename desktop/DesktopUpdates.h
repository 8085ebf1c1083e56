#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace pelmar {

class Clock;
class DesktopUpdates;

// What an update framework offers the application: checks (with its own
// windows, or in the background ending in the callbacks below), its two
// automatic switches and when it last checked.
class Updater {
public:
    virtual ~Updater();
    virtual bool canCheckForUpdates() const = 0;
    // With the framework's own windows.
    virtual void checkForUpdates() = 0;
    // Shows nothing; ends in the delegate's callbacks.
    virtual void checkForUpdateInformation() = 0;
    virtual bool automaticallyChecksForUpdates() const = 0;
    virtual void setAutomaticallyChecksForUpdates(bool on) = 0;
    virtual bool automaticallyDownloadsUpdates() const = 0;
    virtual void setAutomaticallyDownloadsUpdates(bool on) = 0;
    virtual std::optional<QDateTime> lastUpdateCheckDate() const = 0;
};

// The update checker as the settings show it: inert (no updater at all)
// unless the build carries an update-signing key, and then a mirror of what
// the framework reports. Its callbacks may come from any thread; the
// properties change on the main thread.
class DesktopUpdates final : public QObject {
    Q_OBJECT

public:
    // Makes the framework's updater for a key, with this object as its
    // delegate; none where there is no framework.
    using UpdaterFactory = std::function<std::unique_ptr<Updater>(const QString& key, DesktopUpdates& delegate)>;

    DesktopUpdates(QString signingKey, UpdaterFactory factory, const Clock& clock, QObject* parent = nullptr);
    ~DesktopUpdates() override;

    // The application's one checker, over the build's key.
    static DesktopUpdates& shared();
    // The key as configured: none when missing or blank (spaces and tabs
    // trimmed, line breaks kept).
    static std::optional<QString> signingKey(const QString& configured);

    Updater* controller() const { return m_controller.get(); }
    const std::optional<QString>& found() const { return m_found; }
    bool checking() const { return m_checking; }
    bool upToDate() const { return m_upToDate; }
    const std::optional<QDateTime>& lastChecked() const { return m_lastChecked; }
    bool checksAutomatically() const { return m_checksAutomatically; }
    bool downloadsAutomatically() const { return m_downloadsAutomatically; }

    // A background check; one at a time, and only when the updater can.
    void checkForUpdates();
    void setChecksAutomatically(bool on);
    void setDownloadsAutomatically(bool on);

    // The framework's callbacks, from any thread.
    void foundValidUpdate(const QString& displayVersion);
    void didNotFindUpdate();
    void didFinishUpdateCycle();

Q_SIGNALS:
    // One of the observed properties changed.
    void changed();

private:
    template <typename T>
    void assign(T& field, const T& value);

    const Clock& m_clock;
    std::unique_ptr<Updater> m_controller;
    std::optional<QString> m_found;
    bool m_checking = false;
    bool m_upToDate = false;
    std::optional<QDateTime> m_lastChecked;
    bool m_checksAutomatically = false;
    bool m_downloadsAutomatically = false;
};

} // namespace pelmar
