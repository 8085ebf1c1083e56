#include "app/computer/RosterNotice.h"

#include "app/computer/private/ComputerBar.h"
#include "app/state/WindowState.h"
#include "app/ui/Capsule.h"
#include "app/ui/Icons.h"
#include "app/ui/Look.h"
#include "app/ui/Theme.h"
#include "core/base/Detach.h"
#include "core/computer/RebuildDriver.h"
#include "core/store/AppStore.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

namespace pelmar {

namespace {

QString rosterNoticeText(const char* text)
{
    return QCoreApplication::translate("RosterNotice", text);
}

QColor rosterNoticeInk(const Look& look, double opacity = 1.0)
{
    return look.ink(opacity);
}

void rosterNoticeRetry(AppStore& store)
{
    // A retry never starts while one runs.
    if (!store.rosterRetrying())
        runDetached(store.retryRoster());
}

} // namespace

QString rosterNoticeTitle(bool accessBlocked)
{
    return accessBlocked ? rosterNoticeText("Your computer isn’t set up") : rosterNoticeText("Can’t reach your computer");
}

// --- Pill button -------------------------------------------------------------------

SidebarPillButton::SidebarPillButton(Theme& theme, QString title, std::function<void()> action, QWidget* parent)
    : HandButton(parent), m_theme(theme)
{
    setText(title);
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] {
        if (action)
            action();
    });
}

QSize SidebarPillButton::sizeHint() const
{
    const Look& look = m_theme.look();
    const QFontMetrics metrics(look.font(12));
    return {metrics.horizontalAdvance(text()) + look.px(20), look.px(26)};
}

void SidebarPillButton::enterEvent(QEnterEvent*)
{
    m_hovering = true;
    update();
}

void SidebarPillButton::leaveEvent(QEvent*)
{
    m_hovering = false;
    update();
}

void SidebarPillButton::paintEvent(QPaintEvent*)
{
    const Look& look = m_theme.look();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        painter.setOpacity(0.5);
    const QColor fill = m_hovering && isEnabled() ? look.washHover() : look.quietCapsule();
    QPainterPath capsule;
    Capsule::add(capsule, QRectF(rect()));
    painter.fillPath(capsule, fill);
    painter.setPen(rosterNoticeInk(look));
    painter.setFont(look.font(12));
    painter.drawText(rect(), Qt::AlignCenter, text());
}

// --- Line --------------------------------------------------------------------------

RosterLine::RosterLine(AppStore& store, Theme& theme, QWidget* parent)
    : QWidget(parent), m_store(store), m_theme(theme)
{
    setObjectName(QStringLiteral("rosterLine"));
    m_retry = new QPushButton(this);
    m_retry->setObjectName(QStringLiteral("rosterRetry"));
    m_retry->setFlat(true);
    m_retry->setFocusPolicy(Qt::NoFocus);
    setHandCursor(m_retry);
    connect(m_retry, &QPushButton::clicked, this, [this] { rosterNoticeRetry(m_store); });
    store.onRosterRetryingChanged(this, [this] { follow(); });
    followLook(theme, this, [this](const Look&) { follow(); });
}

void RosterLine::follow()
{
    const Look& look = m_theme.look();
    const bool retrying = m_store.rosterRetrying();
    m_retry->setText(retrying ? rosterNoticeText("Retrying…") : rosterNoticeText("Retry"));
    m_retry->setEnabled(!retrying);
    m_retry->setFont(look.font(12));
    QPalette palette = m_retry->palette();
    palette.setColor(QPalette::ButtonText, rosterNoticeInk(look, 0.6));
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, rosterNoticeInk(look, 0.6));
    m_retry->setPalette(palette);
    m_retry->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; padding: 0 %1px; }")
                               .arg(look.px(8)));
    m_retry->setFixedHeight(look.px(22));
    resizeEvent(nullptr);
    update();
}

QSize RosterLine::sizeHint() const
{
    return {0, m_theme.look().px(28)};
}

void RosterLine::resizeEvent(QResizeEvent*)
{
    const Look& look = m_theme.look();
    const QFontMetrics metrics(m_retry->font());
    const int buttonWidth = metrics.horizontalAdvance(m_retry->text()) + look.px(16);
    m_retry->setGeometry(width() - look.px(12) - buttonWidth, (height() - look.px(22)) / 2, buttonWidth, look.px(22));
}

QString RosterLine::shownText() const
{
    const Look& look = m_theme.look();
    const QFontMetrics metrics(look.font(11));
    const int room = std::max(0, m_retry->x() - look.px(6) - look.px(12));
    return metrics.elidedText(rosterNoticeText("Reconnecting to your computer…"), Qt::ElideRight, room);
}

void RosterLine::paintEvent(QPaintEvent*)
{
    const Look& look = m_theme.look();
    QPainter painter(this);
    painter.setFont(look.font(11));
    painter.setPen(rosterNoticeInk(look, 0.6));
    const QRectF text(look.pt(12), 0, std::max(0, m_retry->x() - look.px(6) - look.px(12)), height());
    painter.drawText(text, Qt::AlignVCenter | Qt::AlignLeft, shownText());
}

// --- Card --------------------------------------------------------------------------

RosterCard::Words RosterCard::words(const Facts& facts)
{
    Words words;
    const bool blocked = facts.accessBlocked;
    words.offerRecover = !blocked && facts.agentOpen && !facts.driverBlocked;
    words.title = rosterNoticeTitle(blocked);
    if (blocked) {
        words.explanation = rosterNoticeText("Pelmar can’t set up a computer for this account yet. Setup starts "
                                             "automatically once this account has access.");
    } else {
        words.explanation = rosterNoticeText("Your agents are safe — they just can’t be loaded right now.");
        if (words.offerRecover)
            words.explanation += rosterNoticeText(
                " If it doesn’t come back on its own, recover it — your files and logins are kept.");
    }
    words.showsRetry = !facts.retrying;
    words.recoverTitle = facts.recovering ? rosterNoticeText("Recovering…") : rosterNoticeText("Recover computer");
    words.recoverEnabled = !facts.recovering;
    return words;
}

RosterCard::RosterCard(AppStore& store, Theme& theme, WindowState& window, QWidget* parent)
    : QWidget(parent), m_store(store), m_theme(theme), m_window(window)
{
    setObjectName(QStringLiteral("rosterCard"));
    m_title = new QLabel(this);
    m_text = new QLabel(this);
    m_retrying = new QLabel(rosterNoticeText("Retrying…"), this);
    for (QLabel* label : {m_title, m_text, m_retrying}) {
        label->setTextFormat(Qt::PlainText);
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    m_text->setWordWrap(true);
    m_retry = new SidebarPillButton(theme, rosterNoticeText("Retry"), [this] { rosterNoticeRetry(m_store); }, this);
    m_retry->setObjectName(QStringLiteral("rosterRetry"));
    m_recover = new SidebarPillButton(
        theme, rosterNoticeText("Recover computer"),
        [this] {
            const ComputerAsk ask{ComputerAsk::Kind::recover, true};
            if (m_window.computerAsk() != ask)
                m_window.setComputerAsk(ask);
        },
        this);
    m_recover->setObjectName(QStringLiteral("rosterRecover"));
    m_spinner = new ScreenSpinner(theme, rosterNoticeInk(theme.look()), 12, 0.7, this);

    store.onRosterRetryingChanged(this, [this] { follow(); });
    store.onAccessBlockedChanged(this, [this] { follow(); });
    RebuildDriver& driver = store.rebuild();
    for (auto signal : {&RebuildDriver::lockChanged, &RebuildDriver::pendingKindChanged,
                        &RebuildDriver::isBlockedChanged, &RebuildDriver::inputsChanged})
        connect(&driver, signal, this, &RosterCard::follow);
    followLook(theme, this, [this](const Look&) { follow(); });
}

RosterCard::Facts RosterCard::facts() const
{
    const AppStore& store = m_store;
    const RebuildDriver& driver = store.rebuild();
    Facts facts;
    facts.accessBlocked = store.accessBlocked();
    facts.agentOpen = driver.isAgentOpen();
    facts.driverBlocked = driver.isBlocked();
    facts.retrying = store.rosterRetrying();
    facts.recovering =
        driver.pendingKind() == RebuildLock::Kind::reset || driver.lock().kind == RebuildLock::Kind::reset;
    return facts;
}

QString RosterCard::title() const
{
    return m_words.title;
}

QString RosterCard::explanation() const
{
    return m_words.explanation;
}

bool RosterCard::retrying() const
{
    return !m_words.showsRetry;
}

void RosterCard::follow()
{
    const Look& look = m_theme.look();
    m_words = words(facts());
    m_title->setText(m_words.title);
    m_title->setFont(look.font(12, QFont::Medium));
    setInk(m_title, rosterNoticeInk(look, 0.6));
    m_text->setText(m_words.explanation);
    m_text->setFont(look.font(12));
    setInk(m_text, rosterNoticeInk(look, 0.6));
    m_retrying->setFont(look.font(11));
    setInk(m_retrying, rosterNoticeInk(look, 0.6));
    m_spinner->setColour(rosterNoticeInk(look));
    m_retry->setVisible(m_words.showsRetry);
    m_spinner->setVisible(!m_words.showsRetry);
    m_retrying->setVisible(!m_words.showsRetry);
    m_recover->setVisible(m_words.offerRecover);
    m_recover->setText(m_words.recoverTitle);
    m_recover->setEnabled(m_words.recoverEnabled);
    setAccessibleName(m_words.title);
    updateGeometry();
    // The sidebar places the card at its hinted height.
    const int wanted = heightForWidth(width());
    if (width() > 0 && wanted != height())
        resize(width(), wanted);
    resizeEvent(nullptr);
    update();
}

int RosterCard::heightForWidth(int width) const
{
    const Look& look = m_theme.look();
    const int textWidth = std::max(look.px(60), width - look.px(20));
    return look.px(12) + look.px(16) + look.px(8) + m_text->heightForWidth(textWidth) + look.px(8) + look.px(2) +
           look.px(26) + look.px(12);
}

QSize RosterCard::sizeHint() const
{
    const Look& look = m_theme.look();
    return {look.px(236), heightForWidth(width() > 0 ? width() : look.px(236))};
}

void RosterCard::resizeEvent(QResizeEvent*)
{
    const Look& look = m_theme.look();
    const int left = look.px(10);
    const int textWidth = std::max(look.px(60), width() - look.px(20));
    int y = look.px(12);
    const int symbol = look.px(11);
    m_title->setGeometry(left + symbol + look.px(8), y, std::max(0, textWidth - symbol - look.px(8)), look.px(16));
    y += look.px(16) + look.px(8);
    const int text = m_text->heightForWidth(textWidth);
    m_text->setGeometry(left, y, textWidth, text);
    y += text + look.px(8) + look.px(2);
    int x = left;
    if (m_words.showsRetry) {
        const QSize retry = m_retry->sizeHint();
        m_retry->setGeometry(x, y, retry.width(), retry.height());
        x += retry.width() + look.px(8);
    } else {
        const QSize spinner = m_spinner->sizeHint();
        m_spinner->setGeometry(x, y + (look.px(26) - spinner.height()) / 2, spinner.width(), spinner.height());
        x += spinner.width() + look.px(6);
        const int label = m_retrying->sizeHint().width();
        m_retrying->setGeometry(x, y, label, look.px(26));
        x += label + look.px(8);
    }
    const QSize recover = m_recover->sizeHint();
    m_recover->setGeometry(x, y, recover.width(), recover.height());
}

void RosterCard::paintEvent(QPaintEvent*)
{
    const Look& look = m_theme.look();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double side = look.pt(11);
    Icons::paint(painter, QRectF(look.pt(10), look.pt(12) + (look.pt(16) - side) / 2, side, side), u"display",
                 rosterNoticeInk(look, 0.6));
}

} // namespace pelmar

#include "moc_RosterNotice.cpp"
