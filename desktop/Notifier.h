#pragma once

#include <QObject>
#include <QString>

namespace pelmar {

// Where the application's notifications go. Identifiers are the caller's
// own; a notification the user clicks comes back as `activated` with the
// agent it was posted for. Main thread only.
class Notifier : public QObject {
    Q_OBJECT

public:
    struct Note {
        QString id;
        QString title;
        QString body;
        QString agentId;
        // Plays the message sound; otherwise it stays silent.
        bool withSound = false;
    };

    using QObject::QObject;
    ~Notifier() override;

    virtual void post(const Note& note) = 0;
    // Takes a posted notification away; nothing for one already gone.
    virtual void close(const QString& id) = 0;

Q_SIGNALS:
    // The user clicked a notification: its agent, or empty without one.
    void activated(const QString& agentId);
};

// The unread count on the desktop's launcher entry.
class BadgeSink {
public:
    virtual ~BadgeSink();
    // 0 hides the count.
    virtual void setCount(qint64 count) = 0;
};

} // namespace pelmar
