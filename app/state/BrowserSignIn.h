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

    // Which "pelmar:" links answer this sign-in.
    using Answers = std::function<bool(const QUrl& link)>;

    virtual ~BrowserSignIn();
    // Opens `url`; false when nothing could be opened (then `ended` never
    // runs).
    virtual bool start(const QUrl& url, Ended ended) = 0;
    // Closes it; `ended` runs with none unless it already ran.
    virtual void cancel() = 0;

    // Set before `start`: the links that answer it. Without, every link does.
    void setAnswers(Answers answers) { m_answers = std::move(answers); }
    bool answers(const QUrl& link) const { return !m_answers || m_answers(link); }

    // A connector's sign-in: an app return (host "mcp-oauth") only when it
    // carries the state the sign-in was started with (none: no app return
    // is its), and every other link, its loopback finish ("connected")
    // among them.
    static Answers connectorReturns(std::optional<QString> state);
    // Any other page (the billing portal): every link but a connector's own
    // (an app return, or "connected").
    static Answers otherReturns();

private:
    Answers m_answers;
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
    // Ends the oldest open sign-in that `url` answers, when it is a
    // "pelmar:" link; false when none is open that it answers, or the link
    // is another scheme.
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
