/*
 * Shows the signed-out part of the window and turns its buttons into calls on the DesktopSession.
 * The session's phase is the state everything hangs on: buttons call signIn or cancelSignIn and
 * change no widget themselves, and phaseChanged then brings the screen up to date.
 * SignInScreen::follow chooses between the setting-up line and the landing card, while
 * Landing::refresh swaps the card's pills for the waiting rows. Both are also called once on
 * construction, because the signal reports only later changes. Each swap can hide the control that
 * has the keyboard, so focus is handed on explicitly.
 */
#include "app/signin/SignInScreen.h"

#include "app/state/DesktopSession.h"
#include "app/ui/AccessibleRoles.h"
#include "app/ui/Controls.h"
#include "app/ui/LogoShimmer.h"
#include "app/ui/Look.h"
#include "app/ui/ShimmerText.h"
#include "app/ui/Spinner.h"
#include "app/ui/Theme.h"

#include <QBoxLayout>
#include <QEnterEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QStackedLayout>

namespace pelmar {

namespace {

using Phase = DesktopSession::Phase;

// A borderless text button of the waiting rows.
class SignInTextButton final : public HandButton {
public:
    SignInTextButton(QString text, Theme& theme, bool informative, QWidget* parent)
        : HandButton(parent), m_theme(theme), m_informative(informative)
    {
        setText(std::move(text));
        followLook(theme, this, [this](const Look& now) {
            // Stored on the widget because paintEvent reads it back through font(); a new font can
            // change the text's size, hence updateGeometry before the repaint.
            setFont(now.font(14));
            updateGeometry();
            update();
        });
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const Look& look = m_theme.look();
        QPainter painter(this);
        painter.setPen(m_informative ? look.info() : look.ink());
        painter.setFont(font());
        painter.drawText(rect(), Qt::AlignCenter, text());
    }

private:
    Theme& m_theme;
    bool m_informative;
};

} // namespace

// --- SignInPill ---------------------------------------------------------------------------

SignInPill::SignInPill(Theme& theme, QString text, bool filled, bool withMark, QWidget* parent)
    : QAbstractButton(parent), m_theme(theme), m_filled(filled), m_withMark(withMark)
{
    setText(std::move(text));
    // The parameter hides the member function and has just been moved from, so the label is read
    // back through this->text().
    setAccessibleName(this->text());
    setHandCursor(this);
    // Tab reaches the pill but a mouse press does not focus it. Landing can still focus it, since
    // setFocus works under this policy.
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(m_theme.look().px(40));
    connect(&m_theme, &Theme::lookChanged, this, [this] {
        setFixedHeight(m_theme.look().px(40));
        update();
    });
}

double SignInPill::opacity() const
{
    // Pressed is tested first, so a filled pill that is both pressed and hovered is drawn at 0.7,
    // not 0.88. An outlined pill keeps 1.0 on hover; paintEvent gives it a faint fill instead.
    if (isDown())
        return 0.7;
    if (m_filled && m_hovering)
        return 0.88;
    return 1.0;
}

QSize SignInPill::sizeHint() const
{
    const Look& look = m_theme.look();
    return {look.px(300), look.px(40)};
}

void SignInPill::enterEvent(QEnterEvent* event)
{
    m_hovering = true;
    update();
    QAbstractButton::enterEvent(event);
}

void SignInPill::leaveEvent(QEvent* event)
{
    m_hovering = false;
    update();
    QAbstractButton::leaveEvent(event);
}

bool SignInPill::hitButton(const QPoint& pos) const
{
    // Only the capsule takes clicks, not the corners around its round ends. At 300 × 40 the radius
    // is 20: the point (2, 2) lies about 25.5 from the end's centre (20, 20) and misses, while (2,
    // 20) lies 18 away and hits.
    QPainterPath capsule;
    const qreal radius = height() / 2.0;
    capsule.addRoundedRect(QRectF(rect()), radius, radius);
    return capsule.contains(pos);
}

void SignInPill::paintEvent(QPaintEvent*)
{
    const Look& look = m_theme.look();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(opacity());
    // Half a unit in on every side, so the outline of width 1, which straddles its path, stays
    // inside the widget. A 300 × 40 pill gives a 299 × 39 box with radius 19.5.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = box.height() / 2;
    if (m_filled) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(look.ink());
        painter.drawRoundedRect(box, radius, radius);
    } else {
        painter.setPen(QPen(look.ink(0.12), 1.0));
        painter.setBrush(m_hovering ? look.ink(0.04) : QColor(Qt::transparent));
        painter.drawRoundedRect(box, radius, radius);
    }
    const QColor label = m_filled ? look.ground() : look.ink();
    const QFont font = look.font(14, QFont::Medium);
    painter.setFont(font);
    painter.setPen(label);
    const QFontMetricsF metrics(font);
    const qreal textWidth = metrics.horizontalAdvance(text());
    const qreal markSide = m_withMark ? look.pt(15) : 0;
    const qreal gap = m_withMark ? look.pt(8) : 0;
    // Mark, gap and text are centred as one group. With a mark of 15, a gap of 8 and text 130 wide
    // in a 300 wide pill, the total is 153, the mark starts at 73.5 and the text at 96.5. Without
    // a mark both extras are 0 and the text alone is centred.
    const qreal total = markSide + gap + textWidth;
    qreal x = (width() - total) / 2;
    if (m_withMark) {
        paintMark(painter, QRectF(x, (height() - markSide) / 2, markSide, markSide), label);
        x += markSide + gap;
    }
    // The rectangle is one unit wider than the measured text, as slack against rounding at its
    // right edge.
    painter.drawText(QRectF(x, 0, textWidth + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
}

// --- SettingUp -----------------------------------------------------------------------------

SettingUp::SettingUp(Theme& theme, Clock& clock, QWidget* parent) : QWidget(parent)
{
    const QString words = tr("Setting up Pelmar's computer");
    m_line = new ShimmerText(theme, clock, words, this);
    // The theme is captured by reference and used at each look change, so it must outlive this
    // widget. Letter spacing goes through pt() as well, to scale along with the look.
    auto restyle = [this, &theme] {
        QFont font = theme.look().font(17, QFont::Medium);
        font.setLetterSpacing(QFont::AbsoluteSpacing, theme.look().pt(-0.136));
        m_line->setWordsFont(font);
    };
    restyle();
    connect(&theme, &Theme::lookChanged, this, restyle);
    m_line->setAccessibleName(words);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_line, 0, Qt::AlignCenter);
}

// --- Waiting -------------------------------------------------------------------------------

Waiting::Waiting(Theme& theme, DesktopSession& session, bool (*openLink)(const QUrl& url), QWidget* parent)
    : QWidget(parent)
{
    const Look& look = theme.look();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(look.px(14));

    auto* first = new QWidget(this);
    first->setFixedHeight(look.px(20));
    auto* firstRow = new QHBoxLayout(first);
    firstRow->setContentsMargins(0, 0, 0, 0);
    firstRow->setSpacing(look.px(8));
    auto* spinner = new Spinner(first);
    spinner->setFixedSize(look.px(16), look.px(16));
    auto* note = new QLabel(tr("Continue in your browser"), first);
    note->setTextFormat(Qt::PlainText);
    followLook(theme, note, [note, spinner](const Look& now) {
        note->setFont(now.font(14));
        setInk(note, now.ink(0.6));
        spinner->setColour(now.ink(0.6));
    });
    firstRow->addStretch();
    firstRow->addWidget(spinner);
    firstRow->addWidget(note);
    firstRow->addStretch();

    auto* second = new QWidget(this);
    second->setFixedHeight(look.px(32));
    auto* secondRow = new QHBoxLayout(second);
    secondRow->setContentsMargins(0, 0, 0, 0);
    secondRow->setSpacing(look.px(8));
    m_reopen = new SignInTextButton(tr("Reopen link"), theme, true, second);
    auto* dot = new QLabel(QStringLiteral("\u00B7"), second);
    followLook(theme, dot, [dot](const Look& now) {
        dot->setFont(now.font(13));
        setInk(dot, now.ink(0.4));
    });
    m_cancel = new SignInTextButton(tr("Cancel"), theme, false, second);
    secondRow->addStretch();
    secondRow->addWidget(m_reopen);
    secondRow->addWidget(dot);
    secondRow->addWidget(m_cancel);
    secondRow->addStretch();

    column->addWidget(first);
    column->addWidget(second);

    // Does nothing while the session has no login address. The session is held by reference and
    // must outlive this widget; openLink is called without a check, so it must point to a
    // function.
    connect(m_reopen, &QAbstractButton::clicked, this, [&session, openLink] {
        // The same address the session opened first; never a new one.
        if (const std::optional<QUrl>& url = session.loginURL())
            openLink(*url);
    });
    // Only the session is told. These rows go away when its phase changes and Landing::refresh
    // runs.
    connect(m_cancel, &QAbstractButton::clicked, this, [&session] { session.cancelSignIn(); });
}

// --- Landing -------------------------------------------------------------------------------

Landing::Landing(const SignInParts& parts, QWidget* parent) : QWidget(parent), m_session(parts.session)
{
    Theme& theme = parts.theme;
    DesktopSession& session = parts.session;
    const Look& look = theme.look();
    // The card itself never holds the keyboard (its ring would frame the
    // whole card): its first control does, and the keys its controls leave
    // unused (Return, Escape) come up to it.
    setFixedWidth(look.px(300));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_mark = new LogoShimmer(theme, parts.clock, parts.sleeper, this);
    m_mark->setFixedSize(look.px(32), look.px(32));
    column->addWidget(m_mark, 0, Qt::AlignHCenter);
    column->addSpacing(look.px(20));

    m_title = new QLabel(tr("Sign in to Pelmar"), this);
    AccessibleRoles::markHeading(m_title);
    m_title->setTextFormat(Qt::PlainText);
    followLook(theme, m_title, [this](const Look& now) {
        m_title->setFont(now.font(24));
        setInk(m_title, now.ink());
    });
    column->addWidget(m_title, 0, Qt::AlignHCenter);
    column->addSpacing(look.px(28));

    // The action area keeps its height, so the mark and the title stay put
    // while its content changes.
    auto* area = new QWidget(this);
    // Room for the taller of the two contents, in look units: the pills take 40 + 10 + 40 + 10 =
    // 100, which leaves 40 for the message, and the waiting rows take 20 + 14 + 32 = 66.
    area->setFixedHeight(look.px(140));
    auto* areaColumn = new QVBoxLayout(area);
    areaColumn->setContentsMargins(0, 0, 0, 0);
    areaColumn->setSpacing(0);

    m_pills = new QWidget(area);
    auto* pills = new QVBoxLayout(m_pills);
    pills->setContentsMargins(0, 0, 0, 0);
    pills->setSpacing(look.px(10));
    m_continue = new SignInPill(theme, tr("Continue to sign in"), true, true, m_pills);
    m_signUp = new SignInPill(theme, tr("Sign up"), false, false, m_pills);
    m_message = new QLabel(m_pills);
    // The session's message is shown literally; by default a QLabel would render text that looks
    // like markup.
    m_message->setTextFormat(Qt::PlainText);
    m_message->setWordWrap(true);
    m_message->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    followLook(theme, m_message, [this](const Look& now) {
        m_message->setFont(now.font(13));
        setInk(m_message, now.ink(0.6));
    });
    m_message->setContentsMargins(0, look.px(2), 0, 0);
    pills->addWidget(m_continue);
    pills->addWidget(m_signUp);
    pills->addWidget(m_message);
    pills->addStretch();

    m_waiting = new Waiting(theme, session, parts.openLink, area);
    // Pills and waiting rows share one column, and refresh hides one of them, so whichever shows
    // starts at the top of the area.
    areaColumn->addWidget(m_pills);
    areaColumn->addWidget(m_waiting);
    areaColumn->addStretch();
    column->addWidget(area);

    // Capturing the local reference binds to the session object itself, not to this constructor's
    // frame, so the lambdas stay valid afterwards.
    connect(m_continue, &QAbstractButton::clicked, this, [&session] { session.signIn(false); });
    connect(m_signUp, &QAbstractButton::clicked, this, [&session] { session.signIn(true); });
    connect(&session, &DesktopSession::phaseChanged, this, &Landing::refresh);
    // Must come last, as it uses the pills, the message and the waiting rows. The card is not
    // visible yet, so this call leaves the keyboard alone.
    refresh();
}

void Landing::refresh()
{
    const DesktopSession& session = m_session;
    const bool waiting = session.phase() == Phase::waitingForBrowser;
    // True when the rows are in the opposite state to the one wanted, for instance hidden while
    // the phase is waiting. isHidden() reports the widget's own state, whereas isVisible() would
    // also be false whenever a parent is hidden.
    const bool switches = m_waiting->isHidden() == waiting;
    // Read before the setVisible calls, because hiding the focused widget makes Qt move the focus.
    // No focus at all counts as ours; focus elsewhere in the window does not, and is left there
    // while that widget stays visible.
    const QWidget* before = window()->focusWidget();
    const bool hadKeys = !before || isAncestorOf(before);
    m_pills->setVisible(!waiting);
    m_waiting->setVisible(waiting);
    // The session's message is used only when signed out, and it takes precedence over the keyring
    // note below.
    std::optional<QString> message = session.phase() == Phase::signedOut ? session.message() : std::nullopt;
    // Without a keyring the session lives only as long as the application.
    if (!message && !waiting && !session.remembersSignIn())
        message = tr("No keyring is available on this computer, so Pelmar won't remember this sign-in.");
    m_message->setText(message.value_or(QString()));
    m_message->setVisible(message.has_value());
    // The controls that had the keyboard gave way to others (the pills to
    // the waiting rows, or back), or it is nowhere: the first control shown
    // now takes it, rather than wherever Qt handed it on to.
    const QWidget* now = window()->focusWidget();
    if (isVisible() && ((switches && hadKeys) || !now || !now->isVisible()))
        takeKeyboard();
}

QWidget* Landing::firstControl() const
{
    // Goes by isHidden() so the answer is right even while the card itself is off screen. The cast
    // gives both branches one type.
    return m_waiting->isHidden() ? static_cast<QWidget*>(m_continue) : m_waiting->reopenButton();
}

void Landing::takeKeyboard()
{
    firstControl()->setFocus(Qt::OtherFocusReason);
}

void Landing::keyPressEvent(QKeyEvent* event)
{
    // Enter on the number pad carries KeypadModifier, so that flag is masked out and the key
    // counts as plain. Shift+Return does not, and is passed on.
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (plain && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && m_pills->isVisible()) {
        // Return is the default action: continue, never "Sign up".
        m_continue->click();
        return;
    }
    if (plain && event->key() == Qt::Key_Escape && m_waiting->isVisible()) {
        m_waiting->cancelButton()->click();
        return;
    }
    // QWidget ignores keys it has no use for, so they travel on to the parent; the returns above
    // leave the event accepted and stop it here.
    QWidget::keyPressEvent(event);
}

// --- SignInScreen --------------------------------------------------------------------------

SignInScreen::SignInScreen(const SignInParts& parts, QWidget* parent) : QWidget(parent), m_parts(parts)
{
    m_stack = new QStackedLayout(this);
    m_stack->setStackingMode(QStackedLayout::StackOne);
    m_settingUp = new SettingUp(parts.theme, parts.clock, this);
    m_stack->addWidget(m_settingUp);

    // Connected before any Landing exists, so on a phase change follow runs ahead of
    // Landing::refresh.
    connect(&parts.session, &DesktopSession::phaseChanged, this, &SignInScreen::follow);
    // QWidget::update has several overloads; qOverload<>() picks the one without arguments.
    connect(&parts.theme, &Theme::lookChanged, this, qOverload<>(&QWidget::update));
    follow();
}

bool SignInScreen::showsLanding() const
{
    const Phase phase = m_parts.session.phase();
    return phase == Phase::signedOut || phase == Phase::waitingForBrowser;
}

void SignInScreen::follow()
{
    if (!showsLanding()) {
        m_stack->setCurrentWidget(m_settingUp);
        return;
    }
    // The landing is made when first shown: a start that goes straight on
    // to the team (a remembered sign-in, the demo) never builds it.
    if (!m_landing) {
        // The stack stretches its page to the full area, so a holder fills the page and its
        // stretches centre the fixed-width card. This is why the page is addressed below as
        // m_landing->parentWidget().
        auto* landingHolder = new QWidget(this);
        auto* landingCentre = new QVBoxLayout(landingHolder);
        // The constructor reads the current phase itself, so the card is right even when it is
        // built in the middle of a phaseChanged signal.
        m_landing = new Landing(m_parts, landingHolder);
        landingCentre->addStretch();
        landingCentre->addWidget(m_landing, 0, Qt::AlignHCenter);
        landingCentre->addStretch();
        m_stack->addWidget(landingHolder);
    }
    // Taken before the switch, so the keyboard moves only when the landing newly appears. Between
    // signed out and waiting it is already current, and Landing::refresh decides about the focus.
    const bool shown = m_stack->currentWidget() == m_landing->parentWidget();
    m_stack->setCurrentWidget(m_landing->parentWidget());
    if (isVisible() && !shown)
        m_landing->takeKeyboard();
}

void SignInScreen::showEvent(QShowEvent* event)
{
    // While the screen is hidden, follow changes pages without touching the keyboard; the step
    // below makes up for that once the screen is shown.
    QWidget::showEvent(event);
    // Shown in place of the main screen (after signing out) or as the
    // window opens: the keyboard starts on the landing's first control.
    if (m_landing && showsLanding())
        m_landing->takeKeyboard();
}

void SignInScreen::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Paints the background behind both pages; the connection to lookChanged repaints it when the
    // colours change.
    painter.fillRect(rect(), m_parts.theme.look().ground());
}

} // namespace pelmar

#include "moc_SignInScreen.cpp"
