#include "app/signin/AboutLayer.h"

#include "app/state/AccountState.h"
#include "app/ui/Controls.h"
#include "app/ui/DialogKeyboard.h"
#include "app/ui/LogoShimmer.h"
#include "app/ui/Look.h"
#include "app/ui/Theme.h"
#include "core/account/AccountMenu.h"
#include "core/base/Clock.h"
#include "core/base/Detach.h"

#include <QApplication>
#include <QBoxLayout>
#include <QClipboard>
#include <QEnterEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPointer>

namespace pelmar {

namespace {

QLabel* aboutLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

QFont aboutFont(const Look& look, qreal points, qreal tracking, QFont::Weight weight = QFont::Normal)
{
    QFont font = look.font(points, weight);
    font.setLetterSpacing(QFont::AbsoluteSpacing, look.pt(tracking));
    return font;
}

} // namespace

// --- CopyVersionButton ---------------------------------------------------------------------

CopyVersionButton::CopyVersionButton(Theme& theme, Sleeper& sleeper, QString info, QWidget* parent)
    : QAbstractButton(parent), m_theme(theme), m_sleeper(sleeper), m_info(std::move(info))
{
    setText(AboutPelmar::copyVersionInfo());
    setHandCursor(this);
    // The card's one control the keyboard reaches: it takes the keyboard as
    // the card opens, and Space copies.
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_Hover);
    followLook(theme, this, [this](const Look&) {
        updateGeometry();
        update();
    });
    connect(this, &QAbstractButton::clicked, this, &CopyVersionButton::copy);
}

QSize CopyVersionButton::sizeHint() const
{
    const Look& look = m_theme.look();
    const QFontMetrics metrics(look.font(14));
    const int widest =
        qMax(metrics.horizontalAdvance(AboutPelmar::copyVersionInfo()), metrics.horizontalAdvance(AboutPelmar::copied()));
    return {widest + look.px(20), look.px(32)};
}

void CopyVersionButton::enterEvent(QEnterEvent* event)
{
    m_hovering = true;
    update();
    QAbstractButton::enterEvent(event);
}

void CopyVersionButton::leaveEvent(QEvent* event)
{
    m_hovering = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void CopyVersionButton::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::EnabledChange)
        update();
    QAbstractButton::changeEvent(event);
}

void CopyVersionButton::copy()
{
    if (!isEnabled())
        return;
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->setText(m_info);
    // A clipboard that did not take the text changes nothing.
    if (clipboard->text() != m_info)
        return;
    m_copied = true;
    setText(AboutPelmar::copied());
    update();
    runDetached(settle(++m_copies));
}

QCoro::Task<> CopyVersionButton::settle(int count)
{
    QPointer<CopyVersionButton> self(this);
    try {
        co_await m_sleeper.sleep(std::chrono::milliseconds(1200));
    } catch (...) {
    }
    // A later copy keeps the label for its own 1.2 s.
    if (!self || m_copies != count)
        co_return;
    m_copied = false;
    setText(AboutPelmar::copyVersionInfo());
    update();
}

void CopyVersionButton::paintEvent(QPaintEvent*)
{
    const Look& look = m_theme.look();
    const bool disabled = !isEnabled();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    double fill = look.dark ? 0.173 : 0.09;
    if (disabled)
        fill = look.dark ? 0.14 : 0.063;
    else if (m_hovering)
        fill = look.dark ? 0.32 : 0.17;
    const QRectF box = QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25);
    painter.setPen(QPen(look.ink(disabled ? 0.045 : 0.15), 0.5));
    painter.setBrush(Look::grey(119, fill));
    painter.drawRoundedRect(box, look.pt(8), look.pt(8));
    painter.setPen(look.ink(disabled ? 0.3 : 1.0));
    painter.setFont(look.font(14));
    painter.drawText(rect(), Qt::AlignCenter, text());
}

// --- AboutCard -----------------------------------------------------------------------------

AboutCard::AboutCard(Theme& theme, Sleeper& sleeper, QString version, QWidget* parent)
    : QWidget(parent), m_theme(theme), m_sleeper(sleeper)
{
    const Look& look = theme.look();
    // A dialog to assistive technology under the application's name. It
    // holds the keyboard as every sheet does: on "Copy version info" as it
    // shows (on the card itself while there is no version to copy), Tab kept
    // inside, and given back to what opened it when it goes.
    auto* keys = new DialogKeyboard(this, AboutPelmar::name());
    auto* column = new QVBoxLayout(this);
    column->setSpacing(0);
    column->setContentsMargins(look.px(16), look.px(32), look.px(16), 0);

    m_icon = new QWidget(this);
    column->addWidget(m_icon, 0, Qt::AlignHCenter);
    column->addSpacing(look.px(12));
    auto* name = aboutLabel(AboutPelmar::name(), this);
    column->addWidget(name);
    column->addSpacing(look.px(2));
    m_version = aboutLabel(version.isEmpty() ? QString() : AboutPelmar::versionText(version), this);
    m_version->setVisible(!version.isEmpty());
    column->addWidget(m_version);
    column->addSpacing(look.px(12));
    auto* legal = aboutLabel(AboutPelmar::legalLine(), this);
    column->addWidget(legal);

    m_copy = new CopyVersionButton(
        theme, sleeper, AboutPelmar::versionInfo(version, QStringLiteral("stable"), QStringLiteral("linux")), this);
    m_copy->setEnabled(!version.isEmpty());
    keys->setFirst([this]() -> QWidget* { return m_copy->isEnabled() ? static_cast<QWidget*>(m_copy) : this; });
    auto* copyRow = new QHBoxLayout();
    copyRow->setContentsMargins(0, look.px(12 + 16), 0, look.px(32));
    copyRow->addWidget(m_copy, 0, Qt::AlignHCenter);
    column->addLayout(copyRow);

    m_close = new GlassDiscButton(theme, QStringLiteral("xmark"), tr("Close"), 32, false, this);
    m_close->setFocusPolicy(Qt::NoFocus);
    connect(m_close, &QAbstractButton::clicked, this, &AboutCard::closeAsked);

    followLook(theme, this, [this, name, legal](const Look& now) {
        setFixedWidth(now.px(360));
        m_icon->setFixedSize(now.px(64), now.px(64));
        name->setFont(aboutFont(now, 22, -0.264, QFont::DemiBold));
        name->setFixedHeight(now.px(28));
        setInk(name, now.ink());
        m_version->setFont(now.font(12));
        m_version->setFixedHeight(now.px(16));
        setInk(m_version, now.ink(0.6));
        legal->setFont(aboutFont(now, 11, 0.07));
        legal->setFixedHeight(now.px(14));
        setInk(legal, now.ink(0.4));
        adjustSize();
        update();
    });
}

void AboutCard::resizeEvent(QResizeEvent*)
{
    const Look& look = m_theme.look();
    m_close->move(width() - m_close->width() - look.px(11), look.px(11));
    m_close->raise();
}

void AboutCard::paintEvent(QPaintEvent*)
{
    const Look& look = m_theme.look();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF card = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(look.dark ? QPen(Qt::NoPen) : QPen(Look::grey(20, 0.15), 1));
    painter.setBrush(look.panelFill());
    painter.drawRoundedRect(card, look.pt(14), look.pt(14));
    // The application's icon: its mark on a tile.
    const QRectF icon(m_icon->geometry());
    painter.setPen(Qt::NoPen);
    painter.setBrush(look.ink());
    painter.drawRoundedRect(icon, icon.width() * 0.225, icon.width() * 0.225);
    const qreal inset = icon.width() * 0.22;
    paintMark(painter, icon.adjusted(inset, inset, -inset, -inset), look.ground());
}

void AboutCard::mousePressEvent(QMouseEvent* event)
{
    // Clicks on the card never reach the backdrop.
    event->accept();
}

// --- AboutLayer ----------------------------------------------------------------------------

AboutLayer::AboutLayer(Theme& theme, Sleeper& sleeper, AccountState& account, QWidget* parent)
    : CardLayer(theme, parent), m_theme(theme), m_sleeper(sleeper), m_account(account)
{
    setObjectName(QStringLiteral("aboutLayer"));
    setFocusPolicy(Qt::StrongFocus);
    connect(&account, &AccountState::aboutOpenChanged, this, &AboutLayer::follow);
    follow();
}

void AboutLayer::follow()
{
    const bool open = m_account.aboutOpen();
    if (open && !m_card) {
        m_card = new AboutCard(m_theme, m_sleeper, QCoreApplication::applicationVersion(), this);
        connect(m_card, &AboutCard::closeAsked, this, &AboutLayer::close);
        m_card->show();
    } else if (!open && m_card) {
        m_card->hide();
        m_card->deleteLater();
        m_card = nullptr;
    }
    place();
    // The card keeps its place under the root's other overlays (the
    // deep-link help, the starter team and the consent card lie above it).
    setVisible(open);
}

void AboutLayer::setVisible(bool visible)
{
    QWidget::setVisible(visible && m_account.aboutOpen());
}

void AboutLayer::close()
{
    if (m_account.aboutOpen())
        m_account.setAboutOpen(false);
}

QWidget* AboutLayer::card() const
{
    return m_card;
}

void AboutLayer::backdropPressed()
{
    close();
}

void AboutLayer::keyPressEvent(QKeyEvent* event)
{
    const bool modified =
        event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    if (modified) {
        QWidget::keyPressEvent(event);
        return;
    }
    switch (event->key()) {
    case Qt::Key_Escape:
        close();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Swallowed: nothing behind the panel acts on it.
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

} // namespace pelmar

#include "moc_AboutLayer.cpp"
