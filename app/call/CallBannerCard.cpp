/*
 * Builds and runs the card that shows one call: who it is with, its status, a wave, a transcript
 * and the buttons that fit its state. The store's call is the source of truth: buttons mostly send
 * requests to the store, and each call change runs refresh, which shows or hides the prebuilt rows
 * and reports the new height to the owner. Two detached coroutines run beside this, one renewing
 * the status line every second and one dismissing a failed call after a delay. Both end through
 * cancel tokens, which retire cancels.
 */
#include "app/call/private/CallBannerCard.h"

#include "app/call/private/BannerButton.h"
#include "app/call/private/BannerPointer.h"
#include "app/call/private/BannerTranscript.h"
#include "app/call/private/BannerWave.h"
#include "app/kit/AgentMark.h"
#include "app/ui/AccessibleRoles.h"
#include "app/ui/Controls.h"
#include "app/ui/Icons.h"
#include "app/ui/Theme.h"
#include "core/base/Clock.h"
#include "core/base/Detach.h"
#include "core/store/AgentRoster.h"
#include "core/store/CallStore.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

namespace pelmar {

namespace {

// The agent's picture, 46 pt, from the roster (or the call's own name and
// colour when the roster has no such agent).
class CallBannerAvatar final : public QWidget {
public:
    CallBannerAvatar(const AgentRoster& roster, QWidget* parent) : QWidget(parent), m_roster(roster)
    {
        setFixedSize(46, 46);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    void setCall(const CallState& call)
    {
        m_call = call;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        Agent agent;
        if (const Agent* known = m_roster.agent(m_call.agentId)) {
            agent = *known;
        } else {
            agent.id = m_call.agentId;
            agent.name = m_call.agentName;
            // An empty colour leaves the one a new Agent starts with, so the mark is not painted
            // from an empty value.
            if (!m_call.agentColour.isEmpty())
                agent.colour = m_call.agentColour;
        }
        AgentMark::paint(painter, QRectF(rect()), agent, m_roster.agents(), Look::make(false));
    }

private:
    const AgentRoster& m_roster;
    CallState m_call;
};

// The red disc that hangs up a ringing call.
class CallBannerHangUpDisc final : public QAbstractButton {
public:
    explicit CallBannerHangUpDisc(QWidget* parent) : QAbstractButton(parent)
    {
        setFixedSize(34, 34);
        setHandCursor(this);
        setFocusPolicy(Qt::StrongFocus);
        setAccessibleName(CallBannerCard::tr("End call"));
    }
    // Only the disc itself takes clicks, not the corners of its square. In the 34 by 34 widget the
    // centre is (17, 17) and the reach 17, so a press at (2, 2), about 21 away, misses.
    bool hitButton(const QPoint& pos) const override
    {
        return QLineF(QPointF(pos), QRectF(rect()).center()).length() <= width() / 2.0;
    }

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
            && event->modifiers() == Qt::NoModifier) {
            click();
            return;
        }
        QAbstractButton::keyPressEvent(event);
    }

    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(BannerLook::callRed());
        painter.drawEllipse(QRectF(rect()));
        Icons::paint(painter, QRectF(rect()).adjusted(9, 9, -9, -9), u"phone.down.fill", BannerLook::onRed());
    }
};

// The line is a plain widget filled with its palette's Window colour, so it has to be in
// m_hairlines for applyLook to colour it.
QWidget* callBannerHairline(QWidget* parent, bool vertical)
{
    auto* line = new QWidget(parent);
    line->setAutoFillBackground(true);
    if (vertical)
        line->setFixedWidth(1);
    else
        line->setFixedHeight(1);
    return line;
}

// Runs until the token is cancelled, the card is gone or the sleep throws. The sleep comes first,
// so the first tick is a second after the start; the constructor's own refresh fills the status
// until then.
QCoro::Task<> callBannerTick(QPointer<CallBannerCard> card, Sleeper& sleeper, CancelToken token,
                             std::function<void()> tick)
{
    for (;;) {
        try {
            auto wait = sleeper.sleep(std::chrono::seconds(1), token);
            co_await std::move(wait);
        } catch (...) {
            co_return;
        }
        // The tick holds a bare pointer to the card, so it may run only after this check, which
        // has to be repeated after every wait.
        if (!card || token.isCancelled())
            co_return;
        tick();
    }
}

// Waits out the delay, then dismisses the failed call it was started for. The end time is taken by
// value at the start, as the store may hold a different call when the wait is over.
QCoro::Task<> callBannerDismissLater(QPointer<CallBannerCard> card, CallStore& calls, Sleeper& sleeper,
                                     CancelToken token, std::optional<QDateTime> endedAt)
{
    try {
        auto wait = sleeper.sleep(std::chrono::seconds(CallBannerCard::failedStaysSeconds), token);
        co_await std::move(wait);
    } catch (...) {
        co_return;
    }
    if (!card || token.isCancelled())
        co_return;
    // A call that was replaced or re-dated meanwhile stays.
    const std::optional<CallState>& call = calls.call();
    if (call && call->failed && call->endedAt == endedAt)
        calls.dismissCall();
}

} // namespace

// Builds every row once; later changes only show, hide and refill them. The order at the end
// matters: applyLook sets the colours and fonts that refresh hands to the buttons and measures
// text with, and ticking starts once there is a status line to renew.
CallBannerCard::CallBannerCard(CallStore& calls, const AgentRoster& roster, Theme& theme, const Clock& clock,
                               Sleeper& sleeper, BannerPointer& pointer, std::function<void(double)> resize,
                               QWidget* parent)
    : QWidget(parent), m_calls(calls), m_theme(theme), m_clock(clock), m_sleeper(sleeper), m_pointer(pointer),
      m_resize(std::move(resize))
{
    setObjectName(QStringLiteral("callBannerCard"));
    setAccessibleName(tr("Call"));
    AccessibleRoles::markGroup(this);
    setFixedWidth(int(width));
    setAttribute(Qt::WA_Hover);

    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);

    m_top = new QWidget(this);
    auto* top = new QHBoxLayout(m_top);
    top->setSpacing(14);
    top->setContentsMargins(18, 18, 18, 14);
    m_avatar = new CallBannerAvatar(roster, m_top);
    top->addWidget(m_avatar);
    auto* words = new QVBoxLayout;
    words->setSpacing(2);
    m_name = new QLabel(m_top);
    m_name->setObjectName(QStringLiteral("callName"));
    m_name->setTextFormat(Qt::PlainText);
    m_status = new QLabel(m_top);
    m_status->setObjectName(QStringLiteral("callStatus"));
    m_status->setTextFormat(Qt::PlainText);
    // With an Ignored width the labels take what the row leaves them, so a long name cannot push
    // the card past its fixed width.
    for (QLabel* label : {m_name, m_status})
        label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    words->addWidget(m_name);
    words->addWidget(m_status);
    top->addLayout(words, 1);
    m_disc = new CallBannerHangUpDisc(m_top);
    m_disc->setObjectName(QStringLiteral("hangUpDisc"));
    connect(static_cast<QAbstractButton*>(m_disc), &QAbstractButton::clicked, this, [this] { m_calls.hangUp(); });
    top->addWidget(m_disc);
    m_column->addWidget(m_top);

    m_waveBox = new QWidget(this);
    auto* waveRow = new QHBoxLayout(m_waveBox);
    waveRow->setContentsMargins(20, 0, 20, 8);
    m_wave = new BannerWave(calls, clock, m_waveBox);
    m_wave->setFixedSize(320, 24);
    waveRow->addWidget(m_wave);
    m_column->addWidget(m_waveBox);

    m_transcriptBox = new QWidget(this);
    auto* transcriptColumn = new QVBoxLayout(m_transcriptBox);
    transcriptColumn->setContentsMargins(0, 0, 0, 0);
    transcriptColumn->setSpacing(0);
    QWidget* transcriptLine = callBannerHairline(m_transcriptBox, false);
    m_hairlines.append(transcriptLine);
    transcriptColumn->addWidget(transcriptLine);
    m_transcript = new BannerTranscript(m_transcriptBox);
    m_transcript->setFixedWidth(int(width));
    transcriptColumn->addWidget(m_transcript);
    m_column->addWidget(m_transcriptBox);

    // Gives a button the card's rounded outline in the button's own coordinates. It is worked out
    // on each call, because the card's height and the button's place change as rows come and go. A
    // button at (0, 80) gets the outline moved by (0, -80).
    auto clip = [this](QWidget* button) {
        return [this, button] { return outline().translated(-button->mapTo(this, QPoint(0, 0))); };
    };
    m_controls = new QWidget(this);
    auto* controlColumn = new QVBoxLayout(m_controls);
    controlColumn->setContentsMargins(0, 0, 0, 0);
    controlColumn->setSpacing(0);
    QWidget* controlLine = callBannerHairline(m_controls, false);
    m_hairlines.append(controlLine);
    controlColumn->addWidget(controlLine);
    auto* buttonRow = new QHBoxLayout;
    buttonRow->setSpacing(0);
    m_mute = new BannerButton(m_controls);
    m_lines = new BannerButton(m_controls);
    m_end = new BannerButton(m_controls);
    for (BannerButton* button : {m_mute, m_lines, m_end}) {
        button->setFixedHeight(48);
        button->setClip(clip(button));
        // Each button but the first gets a line before it, so three buttons have two lines between
        // them.
        if (button != m_mute) {
            QWidget* between = callBannerHairline(m_controls, true);
            m_hairlines.append(between);
            buttonRow->addWidget(between);
        }
        buttonRow->addWidget(button, 1);
    }
    controlColumn->addLayout(buttonRow);
    m_column->addWidget(m_controls);
    // The new value is the opposite of the store's, not of what the button shows, so the two
    // cannot drift apart here.
    connect(m_mute, &QAbstractButton::clicked, this, [this] {
        if (const std::optional<CallState>& call = m_calls.call())
            m_calls.setCallMuted(!call->isMuted);
    });
    // Whether the transcript is open is known only to the card. The store reports no change for
    // it, so the refresh is called by hand.
    connect(m_lines, &QAbstractButton::clicked, this, [this] {
        m_transcriptOpen = !m_transcriptOpen;
        refresh();
    });
    connect(m_end, &QAbstractButton::clicked, this, [this] { m_calls.hangUp(); });

    m_closeRow = new QWidget(this);
    auto* closeColumn = new QVBoxLayout(m_closeRow);
    closeColumn->setContentsMargins(0, 0, 0, 0);
    closeColumn->setSpacing(0);
    QWidget* closeLine = callBannerHairline(m_closeRow, false);
    m_hairlines.append(closeLine);
    closeColumn->addWidget(closeLine);
    m_close = new BannerButton(m_closeRow);
    m_close->setFixedHeight(48);
    m_close->setClip(clip(m_close));
    closeColumn->addWidget(m_close);
    m_column->addWidget(m_closeRow);
    connect(m_close, &QAbstractButton::clicked, this, [this] { m_calls.dismissCall(); });

    calls.onCallChanged(this, [this] { refresh(); });
    // The pointer coming or going starts the dismissal decision afresh, just as the card's own
    // enter and leave events do.
    connect(&pointer, &BannerPointer::insideChanged, this, &CallBannerCard::scheduleDismiss);
    // The look has to be applied first, since refresh passes colours from m_look on to the
    // buttons.
    connect(&theme, &Theme::lookChanged, this, [this] {
        applyLook();
        refresh();
    });
    applyLook();
    refresh();
    startTicking();
}

CallBannerCard::~CallBannerCard()
{
    retire();
}

// Stops both coroutines. The window calls this before its deferred delete and the destructor calls
// it again, so it has to stand being run twice. The ticking token is never renewed, so a retired
// card does not tick again.
void CallBannerCard::retire()
{
    m_ticking.cancel();
    if (m_dismissing) {
        m_dismissing->cancel();
        m_dismissing.reset();
    }
}

void CallBannerCard::startTicking()
{
    // Only the status line is renewed each second. It depends on the clock, while the rest of the
    // card changes with the call, the look or a click.
    runDetached(callBannerTick(QPointer<CallBannerCard>(this), m_sleeper, m_ticking, [this] { refreshStatus(); }));
}

// Fonts and colours are set here and not in refresh, as they depend on the theme alone. Button
// colours that vary with the call are left to refresh, which has to follow.
void CallBannerCard::applyLook()
{
    m_look = BannerLook{m_theme.isDark()};
    const Look fonts = Look::make(m_look.dark);
    QFont name = fonts.font(15, QFont::DemiBold);
    name.setLetterSpacing(QFont::AbsoluteSpacing, -0.075);
    m_name->setFont(name);
    setInk(m_name, m_look.ink());
    m_status->setFont(fonts.font(13));
    setInk(m_status, m_look.secondary());
    for (BannerButton* button : {m_mute, m_lines, m_end, m_close})
        button->setFont(fonts.font(13.5, QFont::Medium));
    for (QWidget* line : m_hairlines) {
        QPalette palette = line->palette();
        palette.setColor(QPalette::Window, m_look.hairline());
        line->setPalette(palette);
    }
    m_wave->setInk(m_look.ink());
    m_transcript->setLook(m_look);
    update();
}

// Brings the whole card in line with the store's call and can be run at any time. Visibility, text
// and margins are settled first and the height is reported last, since the height follows from
// which rows are shown.
void CallBannerCard::refresh()
{
    const std::optional<CallState>& call = m_calls.call();
    // Without a call all rows go and the height becomes 1. m_agentId is left alone, so it still
    // names the last agent when another call comes.
    if (!call) {
        for (QWidget* part : {m_top, m_waveBox, m_transcriptBox, m_controls, m_closeRow})
            part->hide();
        reportHeight();
        return;
    }
    // On the first call m_agentId is empty and nothing is reset. A further call with the same
    // agent keeps the transcript as it was left.
    if (m_agentId && *m_agentId != call->agentId)
        m_transcriptOpen = false; // another agent's call starts closed
    m_agentId = call->agentId;
    const CallBanner::Look look = CallBanner::look(*call);

    static_cast<CallBannerAvatar*>(m_avatar)->setCall(*call);
    // The name gets the card's width less margins, picture and spacing: 18 + 46 + 14 + 18 = 96.
    // While ringing, the disc and its spacing take 34 + 14 = 48 more, 144 in all. The tooltip
    // keeps the full name.
    const QString name = m_name->fontMetrics().elidedText(call->agentName, Qt::ElideRight,
                                                          int(width) - 18 - 46 - 14 - 18
                                                              - (look == CallBanner::Look::ringing ? 34 + 14 : 0));
    m_name->setText(name);
    m_name->setToolTip(call->agentName);
    m_top->show();
    m_disc->setVisible(look == CallBanner::Look::ringing);

    const bool wave = CallBanner::showsWave(*call);
    m_wave->setSpeaking(look == CallBanner::Look::speaking);
    m_waveBox->setVisible(wave);
    // The wave sits 6 pt into the row above it.
    m_top->layout()->setContentsMargins(18, 18, 18, wave ? 8 : 14);

    // A ringing call hides the transcript but leaves m_transcriptOpen set, so it comes back once
    // the same agent's call goes on.
    const bool transcript = m_transcriptOpen && look != CallBanner::Look::ringing;
    if (transcript)
        m_transcript->setLines(call->lines);
    m_transcriptBox->setVisible(transcript);

    // The control row belongs to these three looks and the close row to a failed call, so the two
    // rows are never shown together.
    const bool live = look == CallBanner::Look::speaking || look == CallBanner::Look::listening
        || look == CallBanner::Look::working;
    m_controls->setVisible(live);
    if (live) {
        const bool muted = call->isMuted;
        m_mute->setLook(muted ? tr("Unmute") : tr("Mute"), BannerButton::Glyph{muted ? "mic.slash.fill" : "mic.fill"},
                        muted ? BannerLook::mutedOrange() : m_look.ink(), m_look.tint(), false);
        AccessibleRoles::markChosen(m_mute, muted);
        m_lines->setLook(tr("Transcript"), BannerButton::Glyph{QString(), true}, m_look.ink(), m_look.tint(),
                         m_transcriptOpen);
        AccessibleRoles::markChosen(m_lines, m_transcriptOpen);
        m_end->setLook(tr("End"), BannerButton::Glyph{"phone.down.fill"}, BannerLook::callRed(), m_look.tint(), false);
    }
    m_closeRow->setVisible(look == CallBanner::Look::failed);
    if (look == CallBanner::Look::failed)
        m_close->setLook(tr("Close"), std::nullopt, m_look.ink(), m_look.tint(), false);

    refreshStatus();
    // Only a change of look decides on dismissal again. A refresh that leaves the look as it was,
    // such as one after a theme change, must not restart a countdown under way.
    if (m_shownLook != look) {
        m_shownLook = look;
        scheduleDismiss();
    }
    reportHeight();
}

// Finds where the keyboard should land: the disc while ringing, Mute in a live call, Close after a
// failure. isVisibleTo asks about the card's own rows, so the answer holds even when the panel is
// not on screen. A null result means there is nothing to focus.
QWidget* CallBannerCard::firstControl() const
{
    for (QWidget* control : {m_disc, static_cast<QWidget*>(m_mute), static_cast<QWidget*>(m_close)}) {
        if (control->isVisibleTo(this))
            return control;
    }
    return nullptr;
}

// Called by refresh and by the ticker. It changes only the label's text, and without a call the
// text is empty.
void CallBannerCard::refreshStatus()
{
    const std::optional<CallState>& call = m_calls.call();
    const QString line = call ? CallBanner::statusLine(*call, m_clock.now()) : QString();
    m_status->setText(m_status->fontMetrics().elidedText(line, Qt::ElideRight, int(width) - 18 - 46 - 14 - 18));
}

// Sizes the card to its rows and tells the owner, but only when the height differs from the last
// one reported. This check stops the circle in which a resize leads to a layout request and that
// leads back here.
void CallBannerCard::reportHeight()
{
    // Hidden or shown rows are not laid out at once; activating the layout first makes the
    // measurement count them.
    m_column->activate();
    const int h = m_calls.call() ? measured() : 1;
    if (height() != h)
        resize(int(width), h);
    if (double(h) != m_reported) {
        m_reported = h;
        if (m_resize)
            m_resize(h);
    }
    update();
}

// Catches changes of size that do not come through refresh, such as a child asking for more room.
// The base class handles the event first, so the measurement comes after its work.
bool CallBannerCard::event(QEvent* event)
{
    const bool handled = QWidget::event(event);
    if (event->type() == QEvent::LayoutRequest)
        reportHeight();
    return handled;
}

QSize CallBannerCard::sizeHint() const
{
    return {int(width), m_calls.call() ? measured() : 1};
}

// When a child's height depends on its width, the height is asked for at the card's fixed width;
// the plain size hint could be wrong for it. The result is at least 1.
int CallBannerCard::measured() const
{
    const int h = m_column->hasHeightForWidth() ? m_column->totalHeightForWidth(int(width))
                                                : m_column->totalSizeHint().height();
    return std::max(1, h);
}

// Gives the text as shown, so a name too long for the row comes back with its ellipsis.
QString CallBannerCard::name() const
{
    return m_name->isVisibleTo(this) ? m_name->text() : QString();
}

QString CallBannerCard::status() const
{
    return m_status->text();
}

bool CallBannerCard::showsHangUpDisc() const
{
    return m_top->isVisibleTo(this) && m_disc->isVisibleTo(this);
}

bool CallBannerCard::showsWave() const
{
    return m_waveBox->isVisibleTo(this);
}

bool CallBannerCard::showsTranscript() const
{
    return m_transcriptBox->isVisibleTo(this);
}

// Lists the shown buttons from left to right. The list is empty while the call rings, as the disc
// is not a BannerButton.
QList<BannerButton*> CallBannerCard::buttons() const
{
    QList<BannerButton*> shown;
    if (m_controls->isVisibleTo(this))
        shown = {m_mute, m_lines, m_end};
    if (m_closeRow->isVisibleTo(this))
        shown.append(m_close);
    return shown;
}

// Looks only among the shown buttons and compares translated titles exactly. Mute is found as
// "Unmute" while the call is muted, and a hidden button gives null.
BannerButton* CallBannerCard::button(const QString& title) const
{
    for (BannerButton* button : buttons()) {
        if (button->title() == title)
            return button;
    }
    return nullptr;
}

// The painted shape and the buttons' clips both come from here, so a pressed or tinted corner
// button keeps to the card's rounded edge.
QPainterPath CallBannerCard::outline() const
{
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), radius, radius);
    return path;
}

void CallBannerCard::paintEvent(QPaintEvent*)
{
    if (!m_calls.call())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath shape = outline();
    painter.fillPath(shape, m_look.cardFill());
    QPainterPath inner;
    // A pen 0.5 wide reaches 0.25 to each side of its path. Moving the path in by 0.25 keeps the
    // whole rim inside the card, and the smaller radius keeps the corners concentric.
    inner.addRoundedRect(QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25), radius - 0.25, radius - 0.25);
    painter.setPen(QPen(m_look.innerRim(), 0.5));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(inner);
}

void CallBannerCard::enterEvent(QEnterEvent* event)
{
    QWidget::enterEvent(event);
    m_hovering = true;
    scheduleDismiss();
}

void CallBannerCard::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    m_hovering = false;
    scheduleDismiss();
}

// Cancels the countdown under way and starts a full new one only if the call has failed and the
// pointer is away. Hovering therefore holds the card, and leaving gives it the whole
// failedStaysSeconds again, not the rest of the old wait.
void CallBannerCard::scheduleDismiss()
{
    if (m_dismissing) {
        m_dismissing->cancel();
        m_dismissing.reset();
    }
    const std::optional<CallState>& call = m_calls.call();
    if (!call || CallBanner::look(*call) != CallBanner::Look::failed || m_hovering || m_pointer.inside())
        return;
    // Every countdown has a token of its own, so cancelling an old one does not end the one that
    // follows.
    CancelToken token;
    m_dismissing = token;
    runDetached(callBannerDismissLater(QPointer<CallBannerCard>(this), m_calls, m_sleeper, token, call->endedAt));
}

} // namespace pelmar

#include "private/moc_CallBannerCard.cpp"
