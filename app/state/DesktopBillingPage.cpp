#include "app/state/DesktopBillingPage.h"

#include "app/state/BrowserSignIn.h"
#include "core/account/PelmarConfig.h"
#include "core/account/UsageLoad.h"
#include "core/account/UsageSummary.h"
#include "core/base/Channel.h"
#include "core/store/AppStore.h"

#include <QPointer>

namespace pelmar {

DesktopBillingPage::DesktopBillingPage(BrowserSignIns& browsers, QObject* parent) : QObject(parent)
{
    m_makeBrowser = [&browsers] { return browsers.make(); };
}

DesktopBillingPage::~DesktopBillingPage()
{
    if (m_session)
        m_session->cancel();
}

QString DesktopBillingPage::failedText()
{
    return tr("Couldn’t open billing. Try again.");
}

QCoro::Task<std::optional<QString>> DesktopBillingPage::open(std::optional<QString> flow, std::optional<QString> tier,
                                                              AppStore& rawStore)
{
    // One portal at a time, from the moment it is asked for.
    if (m_busy)
        co_return std::nullopt;
    m_busy = true;
    QPointer<DesktopBillingPage> self(this);
    QPointer<AppStore> store(&rawStore);
    const std::optional<UsageSummary>& summary = rawStore.usage().summary();
    const bool paymentFailed = summary && summary->paymentFailed;

    auto asking = rawStore.requestBillingPortal(std::move(flow), std::move(tier), PelmarConfig::urlScheme);
    const AppStore::BillingPortal portal = co_await std::move(asking);
    if (!self)
        co_return std::nullopt;
    if (!portal.url) {
        m_busy = false;
        co_return portal.message.value_or(failedText());
    }

    Channel<bool> ended;
    std::unique_ptr<BrowserSignIn> browser = m_makeBrowser();
    // A connector's return that arrives meanwhile is not the portal's.
    browser->setAnswers(BrowserSignIn::otherReturns());
    const bool started = browser->start(*portal.url, [ended](std::optional<QUrl> callback) {
        // Back through a "pelmar:" link, or closed.
        ended.send(callback.has_value());
    });
    bool returned = false;
    if (started) {
        m_session = std::move(browser);
        auto waiting = ended.receive();
        returned = (co_await std::move(waiting)).value_or(false);
        if (!self)
            co_return std::nullopt;
        m_session.reset();
    }
    m_busy = false;
    if (store) {
        auto settling = store->settleBilling(returned && paymentFailed);
        co_await std::move(settling);
    }
    co_return std::nullopt;
}

} // namespace pelmar

#include "moc_DesktopBillingPage.cpp"
