#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include <qcorotask.h>

namespace pelmar {

class AppStore;
class BrowserSignIn;
class BrowserSignIns;

// Opens the account's billing portal (plan, payment method, credits) in the
// browser, one at a time, and waits for it to end; a portal that came back
// into the application after a failed payment asks the store to settle it.
// Main thread only.
class DesktopBillingPage final : public QObject {
    Q_OBJECT

public:
    explicit DesktopBillingPage(BrowserSignIns& browsers, QObject* parent = nullptr);
    ~DesktopBillingPage() override;

    // Where the portal opens; the default browser through `browsers` unless
    // a test gives another.
    void setBrowserMaker(std::function<std::unique_ptr<BrowserSignIn>()> maker) { m_makeBrowser = std::move(maker); }

    bool isOpen() const { return m_busy; }

    // The text to show when no portal opened; none otherwise (also while
    // another portal is open, which this leaves alone).
    QCoro::Task<std::optional<QString>> open(std::optional<QString> flow, std::optional<QString> tier,
                                             AppStore& store);

    static QString failedText(); // "Couldn’t open billing. Try again."

private:
    std::function<std::unique_ptr<BrowserSignIn>()> m_makeBrowser;
    std::unique_ptr<BrowserSignIn> m_session;
    bool m_busy = false;
};

} // namespace pelmar
