#pragma once

#include <QList>
#include <QObject>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

namespace pelmar {

// A sign-in page shown outside the application (a connector's OAuth page,
// the billing portal) that ends when the page sends the browser back into
// the application through a "pelmar:" link, or when it is given up.
class BrowserSignIn {
public:
    // Runs once: with the link that came back, or none when the sign-in was
    // closed (by the user, or by `cancel`).
    using Ended = std::function<void(std::optional<QUrl> callback)>;

    virtual ~BrowserSignIn();
    // Opens `url`; false when nothing could be opened (then `ended` never
    // runs).
    virtual bool start(const QUrl& url, Ended ended) = 0;
    // Closes it; `ended` runs with none unless it already ran.
    virtual void cancel() = 0;
};

// The sign-ins open in the default browser now. The deep-link handler hands
// every "pelmar:" link to `deliver`; the window shows a "Continue in your
// browser" strip while any is open, whose "Cancel" closes them.
class BrowserSignIns final : public QObject {
    Q_OBJECT

public:
    // Opens the address with the desktop's browser; replaceable in tests.
    using Opener = std::function<bool(const QUrl&)>;

    explicit BrowserSignIns(Opener opener = {}, QObject* parent = nullptr);
    ~BrowserSignIns() override;

    void setOpener(Opener opener) { m_opener = std::move(opener); }

    // A sign-in in the default browser, listed here while it is open.
    std::unique_ptr<BrowserSignIn> make();

    bool isOpen() const { return !m_open.isEmpty(); }
    // Ends the oldest open sign-in with `url` when it is a "pelmar:" link;
    // false when none was open or the link is another scheme.
    bool deliver(const QUrl& url);
    // The strip's "Cancel": closes every open sign-in as the user's doing.
    void cancelAll();

Q_SIGNALS:
    void openChanged();

private:
    class Browser;
    friend class Browser;

    void add(Browser* browser);
    void remove(Browser* browser);

    Opener m_opener;
    QList<Browser*> m_open;
};

} // namespace pelmar
