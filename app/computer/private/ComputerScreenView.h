#pragma once

#include "core/base/CancelToken.h"

#include <qcorotask.h>

#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace pelmar {

class Clock;
class ComputerStore;
class LiveScreen;
class ScreenEvents;
class ScreenModule;
class ServiceLink;
class Sleeper;

// Where a computer's screen goes: asks the store for the screen's socket
// (up to 20 tries, 3 s apart on the sleeper; the search starts again when
// the screen address or the store's live flag changes), logs why when there
// is none, and shows a live screen for the socket it got. The socket is
// never cleared: a failed search keeps the last screen.
class ComputerScreenView final : public QWidget {
    Q_OBJECT

public:
    static constexpr int maxTries = 20;
    static constexpr int retryMs = 3000;

    // `screens` gives what makes the live screens' web views; unset, the
    // web module.
    ComputerScreenView(ComputerStore& computers, const ServiceLink& service, Sleeper& sleeper, Clock& clock,
                       QString vncUrl, bool interactive, std::shared_ptr<ScreenEvents> events,
                       std::function<ScreenModule*()> screens, QWidget* parent = nullptr);
    ~ComputerScreenView() override;

    const QString& vncUrl() const { return m_vncUrl; }
    void setVncUrl(const QString& vncUrl);
    const std::optional<QUrl>& socket() const { return m_socket; }
    LiveScreen* liveScreen() const;
    // The current search's tries so far.
    int tries() const { return m_tries; }

Q_SIGNALS:
    // "starting" for each new socket, then what the live screen writes.
    void phaseWritten(const QString& phase);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    struct SocketKey {
        QString vncUrl;
        bool live = false;
        bool operator==(const SocketKey&) const = default;
    };

    void restartSearch();
    void useSocket(const QUrl& socket);
    static QCoro::Task<> search(QPointer<ComputerScreenView> self, CancelToken token, QString vncUrl);

    ComputerStore& m_computers;
    const ServiceLink& m_service;
    Sleeper& m_sleeper;
    Clock& m_clock;
    std::function<ScreenModule*()> m_screens;
    QString m_vncUrl;
    bool m_interactive;
    std::shared_ptr<ScreenEvents> m_events;
    std::optional<SocketKey> m_key;
    CancelToken m_search;
    int m_tries = 0;
    std::optional<QUrl> m_socket;
    QPointer<LiveScreen> m_live;
};

} // namespace pelmar
