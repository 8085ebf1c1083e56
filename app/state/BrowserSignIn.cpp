#include "app/state/BrowserSignIn.h"

#include "app/ui/Links.h"
#include "core/account/PelmarConfig.h"
#include "core/connectors/AppReturnSignIn.h"

#include <QPointer>

namespace pelmar {

BrowserSignIn::~BrowserSignIn() = default;

namespace {

bool browserSignInIsConnectorFinish(const QUrl& link)
{
    return link.host().compare(QStringLiteral("connected"), Qt::CaseInsensitive) == 0;
}

} // namespace

BrowserSignIn::Answers BrowserSignIn::connectorReturns(std::optional<QString> state)
{
    return [state = std::move(state)](const QUrl& link) {
        if (const std::optional<LoopbackSignIn::Answer> answer = AppReturnSignIn::readCallback(link))
            return state && answer->state == *state;
        return true;
    };
}

BrowserSignIn::Answers BrowserSignIn::otherReturns()
{
    return [](const QUrl& link) {
        return link.host() != AppReturnSignIn::host && !browserSignInIsConnectorFinish(link);
    };
}

class BrowserSignIns::Browser final : public BrowserSignIn {
public:
    explicit Browser(BrowserSignIns* owner) : m_owner(owner) {}
    ~Browser() override
    {
        if (m_owner)
            m_owner->remove(this);
    }

    bool start(const QUrl& url, Ended ended) override
    {
        if (!m_owner || !m_owner->m_opener(url))
            return false;
        m_ended = std::move(ended);
        m_owner->add(this);
        return true;
    }

    void cancel() override { end(std::nullopt); }

    // Runs the ending once and leaves the list.
    void end(std::optional<QUrl> callback)
    {
        if (!m_ended)
            return;
        Ended ended = std::exchange(m_ended, nullptr);
        if (m_owner)
            m_owner->remove(this);
        ended(std::move(callback));
    }

private:
    QPointer<BrowserSignIns> m_owner;
    Ended m_ended;
};

BrowserSignIns::BrowserSignIns(Opener opener, QObject* parent) : QObject(parent), m_opener(std::move(opener))
{
    if (!m_opener)
        m_opener = [](const QUrl& url) { return Links::open(url); };
}

BrowserSignIns::~BrowserSignIns() = default;

std::unique_ptr<BrowserSignIn> BrowserSignIns::make()
{
    return std::make_unique<Browser>(this);
}

void BrowserSignIns::add(Browser* browser)
{
    if (m_open.contains(browser))
        return;
    m_open.append(browser);
    if (m_open.size() == 1)
        Q_EMIT openChanged();
}

void BrowserSignIns::remove(Browser* browser)
{
    if (m_open.removeAll(browser) > 0 && m_open.isEmpty())
        Q_EMIT openChanged();
}

bool BrowserSignIns::deliver(const QUrl& url)
{
    if (url.scheme().compare(PelmarConfig::urlScheme, Qt::CaseInsensitive) != 0)
        return false;
    for (Browser* browser : std::as_const(m_open)) {
        if (browser->answers(url)) {
            browser->end(url);
            return true;
        }
    }
    return false;
}

void BrowserSignIns::cancelAll()
{
    const QList<Browser*> open = m_open;
    for (Browser* browser : open) {
        if (m_open.contains(browser))
            browser->end(std::nullopt);
    }
}

} // namespace pelmar

#include "moc_BrowserSignIn.cpp"
