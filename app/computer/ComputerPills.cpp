/*
 * Draws the notices about an agent's computer that lie over or beside the chat: the rebuild pill,
 * the low disk banner and the update button. Signals of the store and its rebuild driver end in a
 * refresh() that reads the current state anew. The pill and the update button copy that state into
 * a Facts value and pass it to choose(), which decides without touching a widget; the banner turns
 * the disk level into a title. refresh() then writes the outcome to the widgets, and painting
 * reads it back. Clicks go to the driver, to the window, or through a detached coroutine that may
 * outlive the banner.
 */
#include "app/computer/ComputerPills.h"

#include "app/computer/private/ComputerBar.h"
#include "app/state/WindowState.h"
#include "app/ui/Icons.h"
#include "app/ui/Look.h"
#include "app/ui/Theme.h"
#include "core/base/Detach.h"
#include "core/computer/RebuildDriver.h"
#include "core/computer/RebuildWords.h"
#include "core/store/AppStore.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>

#include <algorithm>
#include <cmath>

namespace pelmar {

namespace {

QColor computerPillsInk(const Look& look, double opacity = 1.0)
{
    return look.ink(opacity);
}

// The Disk Saver button: white on dark, black on light, with a hover fill
// only while it is not opening.
class DiskSaverButton final : public HandButton {
public:
    // The banner is the button's parent and also the place where paintEvent() looks up whether an
    // opening is running.
    DiskSaverButton(Theme& theme, DiskBanner* banner) : HandButton(banner), m_theme(theme), m_banner(banner)
    {
        setObjectName(QStringLiteral("diskSaverButton"));
        setFocusPolicy(Qt::NoFocus);
    }
    // The width follows the current text, so the banner has to lay itself out again after a change
    // of wording. The 12 is the padding of both sides together, as the text is drawn centred.
    QSize sizeHint() const override
    {
        const Look& look = m_theme.look();
        const QFontMetrics metrics(look.font(12));
        return {metrics.horizontalAdvance(text()) + look.px(12), look.px(24)};
    }

protected:
    void enterEvent(QEnterEvent*) override
    {
        m_hovering = true;
        update();
    }
    void leaveEvent(QEvent*) override
    {
        m_hovering = false;
        update();
    }
    void paintEvent(QPaintEvent*) override
    {
        const Look& look = m_theme.look();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const bool hot = m_hovering && !m_banner->launching();
        const QColor fill = look.solidFill(hot);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), look.pt(6), look.pt(6));
        painter.fillPath(shape, fill);
        painter.setPen(look.onSolid());
        painter.setFont(look.font(12));
        painter.drawText(rect(), Qt::AlignCenter, text());
    }

private:
    Theme& m_theme;
    DiskBanner* m_banner;
    bool m_hovering = false;
};

} // namespace

// --- Ring ------------------------------------------------------------------------

ProgressRing::ProgressRing(Theme& theme, QWidget* parent) : QWidget(parent), m_theme(theme)
{
    setObjectName(QStringLiteral("progressRing"));
    // The ring sits on top of the pill, which is itself a button. Without this a click on the ring
    // would not reach it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAccessibleName(tr("Progress"));
    setAccessibleDescription(valueText());
}

// Rounds to the nearest whole percent, so 0.426 reads as 43%. It serves as the accessible
// description, which has to be set again whenever the progress changes.
QString ProgressRing::valueText() const
{
    return QStringLiteral("%1%").arg(qint64(std::round(m_progress * 100)));
}

void ProgressRing::setProgress(double progress)
{
    // Repeated reports of the same value cost neither a repaint nor an accessibility update.
    if (progress == m_progress)
        return;
    m_progress = progress;
    setAccessibleDescription(valueText());
    update();
}

QSize ProgressRing::sizeHint() const
{
    const int side = m_theme.look().px(22);
    return {side, side};
}

void ProgressRing::paintEvent(QPaintEvent*)
{
    const Look& look = m_theme.look();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double side = look.pt(16.5);
    const double line = look.pt(2.75);
    // A pen draws half its width on either side of the path. Moving the path in by half a line
    // keeps the outer edge at the full side: with 16.5 and 2.75 in a 22 wide widget, the path
    // starts at 4.125 and is 13.75 wide.
    const QRectF ring((width() - side) / 2 + line / 2, (height() - side) / 2 + line / 2, side - line, side - line);
    painter.setPen(QPen(computerPillsInk(look, 0.1), line));
    painter.drawEllipse(ring);
    const double fraction = std::clamp(m_progress, 0.0, 1.0);
    // At zero the faint track stays alone; an arc with round caps would still leave a dot at the
    // top.
    if (fraction <= 0)
        return;
    QPen pen(look.solidFill(), line);
    pen.setCapStyle(Qt::RoundCap);
    // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock. The start
    // is therefore 1440, and a quarter done gives a span of -1440, the minus sign turning it
    // clockwise.
    painter.setPen(pen);
    // From the top, clockwise.
    painter.drawArc(ring, 90 * 16, -int(std::round(fraction * 360 * 16)));
}

// --- Pill ------------------------------------------------------------------------

ProgressPill::ProgressPill(Theme& theme, QWidget* parent) : HandButton(parent), m_theme(theme)
{
    setObjectName(QStringLiteral("progressPill"));
    setFocusPolicy(Qt::NoFocus);
    m_spinner = new ScreenSpinner(theme, computerPillsInk(theme.look()), 26, 0.7, this);
    m_ring = new ProgressRing(theme, this);
    m_ring->hide();
    // The spinner keeps the colour it was given, so a new look must be handed to it. The pill's
    // own colours and fonts are read from the theme at each paint.
    connect(&theme, &Theme::lookChanged, this, [this] {
        m_spinner->setColour(computerPillsInk(m_theme.look()));
        updateGeometry();
        update();
    });
}

// A missing progress shows the spinner, while a known one shows the ring, even at 0. The members
// are set first because sizeHint() and resizeEvent() measure from them.
void ProgressPill::setContent(const QString& title, const std::optional<QString>& subtitle,
                              std::optional<double> progress)
{
    m_title = title;
    m_subtitle = subtitle;
    m_progress = progress;
    m_spinner->setVisible(!progress);
    m_ring->setVisible(progress.has_value());
    if (progress)
        m_ring->setProgress(*progress);
    updateGeometry();
    resize(sizeHint());
    // resize() sends no event when the size stays the same, yet the spinner and the ring may have
    // changed places. The direct call positions the current one in that case too; the handler
    // ignores its argument, so null will do.
    resizeEvent(nullptr);
    update();
}

// An unclickable pill is made transparent to the mouse instead of being disabled, so clicks go on
// to what lies beneath and its look does not change.
void ProgressPill::setClickable(bool clickable)
{
    setAttribute(Qt::WA_TransparentForMouseEvents, !clickable);
    setCursor(clickable ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

// Measures both lines in the fonts paintEvent() uses and takes the wider. If px() maps one to one,
// a ring with a subtitle needs 16 + max(22, 36) = 52 in height, and a spinner with a title alone
// 16 + max(26, 18) = 42. An empty subtitle counts as none.
QSize ProgressPill::sizeHint() const
{
    const Look& look = m_theme.look();
    const QFontMetrics title(look.font(13, QFont::Medium));
    const QFontMetrics subtitle(look.font(13));
    const bool second = m_subtitle && !m_subtitle->isEmpty();
    const int text = std::max(title.horizontalAdvance(m_title), second ? subtitle.horizontalAdvance(*m_subtitle) : 0);
    const int indicator = look.px(m_progress ? 22 : 26);
    const int lines = look.px(second ? 36 : 18);
    return {look.px(10) + indicator + look.px(10) + text + look.px(10) + 2,
            look.px(16) + std::max(indicator, lines)};
}

void ProgressPill::resizeEvent(QResizeEvent*)
{
    const Look& look = m_theme.look();
    // The two members have different pointer types, so one is cast to give the conditional a
    // common type.
    QWidget* indicator = m_progress ? static_cast<QWidget*>(m_ring) : m_spinner;
    const QSize size = indicator->sizeHint();
    indicator->setGeometry(look.px(10), (height() - size.height()) / 2, size.width(), size.height());
}

void ProgressPill::paintEvent(QPaintEvent*)
{
    const Look& look = m_theme.look();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area = QRectF(rect());
    const double radius = look.pt(10);
    QPainterPath shape;
    shape.addRoundedRect(area, radius, radius);
    painter.fillPath(shape, look.panelFill());
    const double line = look.pt(1);
    // The outline is moved in by half its width, and its radius reduced by as much, so that the
    // whole stroke stays inside the widget and follows the filled shape.
    painter.setPen(QPen(computerPillsInk(look, 0.15), line));
    painter.drawRoundedRect(area.adjusted(line / 2, line / 2, -line / 2, -line / 2), radius - line / 2,
                            radius - line / 2);

    // These widths and the two paddings must agree with sizeHint(), or the text would run over the
    // indicator or out of the pill.
    const int indicator = look.px(m_progress ? 22 : 26);
    const double x = look.pt(10) + indicator + look.pt(10);
    const bool second = m_subtitle && !m_subtitle->isEmpty();
    const double lineHeight = look.pt(18);
    // Centres the lines as one block: in a height of 52, two lines of 18 start at 8.
    double y = (height() - lineHeight * (second ? 2 : 1)) / 2;
    painter.setFont(look.font(13, QFont::Medium));
    painter.setPen(computerPillsInk(look));
    painter.drawText(QRectF(x, y, width() - x, lineHeight), Qt::AlignVCenter | Qt::AlignLeft, m_title);
    if (second) {
        y += lineHeight;
        painter.setFont(look.font(13));
        painter.setPen(computerPillsInk(look, 0.6));
        painter.drawText(QRectF(x, y, width() - x, lineHeight), Qt::AlignVCenter | Qt::AlignLeft, *m_subtitle);
    }
}

// --- Pills layer --------------------------------------------------------------------

std::optional<ComputerPills::Pill> ComputerPills::choose(const Facts& facts)
{
    using Kind = RebuildLock::Kind;
    // Without a lock there is nothing to report, whatever the other facts say.
    if (!facts.kind)
        return std::nullopt;
    // A reconnect is worth a pill only while something waits to be sent. It carries no progress,
    // so it gets the spinner, and it cannot be clicked.
    if (*facts.kind == Kind::reconnecting) {
        if (!facts.waitingToSend)
            return std::nullopt;
        const auto [title, detail] = RebuildWords::reconnectLines(facts.stage, facts.live);
        return Pill{title, detail, std::nullopt, false};
    }
    // The other kinds appear here only when the rebuild runs on the background surface and has
    // reached a stage.
    if (!facts.background || !facts.stage)
        return std::nullopt;
    Pill pill;
    pill.title = RebuildWords::title(*facts.kind);
    const int active = facts.steps.activeIndex;
    // The index may lie outside the list, for instance before a step is active. With three steps 0
    // to 2 are accepted; otherwise the subtitle stays unset and the pill has one line.
    if (active >= 0 && active < facts.steps.steps.size())
        pill.subtitle = facts.steps.steps[active].label;
    pill.progress = facts.steps.progress;
    pill.opensProgress = true;
    return pill;
}

ComputerPills::ComputerPills(AppStore& store, Theme& theme, QWidget* parent)
    : QWidget(parent), m_store(store), m_theme(theme)
{
    setObjectName(QStringLiteral("computerPills"));
    m_pill = new ProgressPill(theme, this);
    connect(m_pill, &QAbstractButton::clicked, this, [this] {
        // The shown pill is checked at the time of the click, since the widget is reused for kinds
        // that have no progress to open.
        if (m_shown && m_shown->opensProgress)
            m_store.rebuild().showProgress();
    });
    RebuildDriver& driver = store.rebuild();
    // The loop needs signals of one pointer type; a signal with other arguments would need its own
    // connect.
    for (auto signal : {&RebuildDriver::lockChanged, &RebuildDriver::surfaceChanged, &RebuildDriver::migrationChanged,
                        &RebuildDriver::pendingKindChanged})
        connect(&driver, signal, this, &ComputerPills::refresh);
    store.onWaitingToSendChanged(this, [this] { refresh(); });
    store.onIsLiveChanged(this, [this] { refresh(); });
    store.onChanged(this, [this](StoreChanges changes) {
        if (changes.testAnyFlags(StoreChange::Computer | StoreChange::Roster | StoreChange::ChatState))
            refresh();
    });
    // A new look changes sizes but not which pill is due, so placing it again is enough.
    connect(&theme, &Theme::lookChanged, this, &ComputerPills::place);
    refresh();
}

// QWidget::show() comes through here, so a caller that shows the layer cannot bring it up without
// a pill. For the same reason refresh() must set m_shown before it calls show().
void ComputerPills::setVisible(bool visible)
{
    QWidget::setVisible(visible && m_shown.has_value());
}

void ComputerPills::refresh()
{
    AppStore& store = m_store;
    const RebuildDriver& driver = store.rebuild();
    Facts facts;
    facts.kind = driver.lock().kind;
    facts.stage = driver.lock().stage();
    facts.waitingToSend = store.waitingToSend();
    facts.live = store.isLive();
    facts.background = driver.surface().effectiveSurface() == RebuildSurface::Surface::background;
    // A reconnect has no steps, and choose() does not read them for it.
    if (facts.kind && *facts.kind != RebuildLock::Kind::reconnecting)
        facts.steps = store.rebuildSteps(*facts.kind);
    const std::optional<Pill> next = choose(facts);
    // Equal content is not enough to stop here: the layer may still be hidden though a pill is
    // due, or the reverse. Under a hidden parent isVisible() is false, so a due pill is then
    // simply set again.
    if (next == m_shown && (isVisible() == next.has_value()))
        return;
    m_shown = next;
    if (!next) {
        hide();
        return;
    }
    m_pill->setContent(next->title, next->subtitle, next->progress);
    m_pill->setClickable(next->opensProgress);
    m_pill->setAccessibleName(next->opensProgress ? RebuildWords::viewProgress() : next->title);
    // Clicks pass through all but a pill that opens the progress.
    setAttribute(Qt::WA_TransparentForMouseEvents, !next->opensProgress);
    // Position and mask are set before showing, so the layer does not appear with those of the
    // previous pill.
    place();
    show();
}

void ComputerPills::resizeEvent(QResizeEvent*)
{
    place();
}

void ComputerPills::place()
{
    const Look& look = m_theme.look();
    const QSize size = m_pill->sizeHint();
    m_pill->setGeometry((width() - size.width()) / 2, look.px(12), size.width(), size.height());
    // The layer can be much wider than its pill. The mask cuts it to the pill's rectangle, so the
    // rest neither paints nor takes the mouse; it must be renewed whenever the pill moves or
    // grows. A pill of 200 in a layer of 400 starts at 100.
    setMask(m_pill->geometry());
}

// --- Disk banner ------------------------------------------------------------------

std::optional<QString> DiskBanner::titleFor(const std::optional<QString>& level)
{
    // No level means no banner. Only the exact word "hard" selects the hard wording; any other
    // level gets the milder one.
    if (!level)
        return std::nullopt;
    return RebuildWords::diskTitle(*level == u"hard");
}

DiskBanner::DiskBanner(AppStore& store, Theme& theme, WindowState& window, QWidget* parent)
    : QWidget(parent), m_store(store), m_theme(theme), m_window(window)
{
    setObjectName(QStringLiteral("diskBanner"));
    setAccessibleName(tr("Low disk space"));
    m_title = new QLabel(this);
    m_message = new QLabel(RebuildWords::diskSaverBusy(), this);
    for (QLabel* label : {m_title, m_message}) {
        // Keeps the labels from reading their text as markup.
        label->setTextFormat(Qt::PlainText);
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    m_message->setWordWrap(true);
    m_button = new DiskSaverButton(theme, this);
    connect(m_button, &QAbstractButton::clicked, this, &DiskBanner::openDiskSaver);
    store.onComputersChanged(this, [this] { refresh(); });
    followLook(theme, this, [this](const Look&) { refresh(); });
    // The height is taken from sizeHint(), which reports the height for the current width.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

// Asked of the store each time and not cached. An absent title is what makes the banner empty:
// heightForWidth() gives 0 and paintEvent() draws nothing.
std::optional<QString> DiskBanner::title() const
{
    return titleFor(m_store.diskPressureLevel());
}

QString DiskBanner::message() const
{
    return m_message->text();
}

void DiskBanner::openDiskSaver()
{
    // One opening at a time: the button is disabled until it ends.
    if (m_launching)
        return;
    // The flag has to be set before run() starts, because run() clears it at its end. A QCoro task
    // begins at once and may finish inside the call; set afterwards, the flag would stay on and
    // the button disabled.
    m_launching = true;
    refresh();
    runDetached(run(this, m_store, m_window));
}

// Takes a guarded pointer to the banner instead of using this, since the banner may be deleted
// while the coroutine waits.
QCoro::Task<> DiskBanner::run(QPointer<DiskBanner> banner, AppStore& from, WindowState& in)
{
    // The plain references are used only up to the wait. After it the store and the window are
    // reached through these pointers, which turn null when their object is gone.
    QPointer<AppStore> store(&from);
    QPointer<WindowState> window(&in);
    auto find = from.ensureDiskSaver();
    const std::optional<QString> id = co_await std::move(find);
    // The chat opens even when the banner left the screen during the wait.
    if (id && store && window) {
        window->select(*id, *store);
        window->countOpened();
    }
    // Runs also when no id came back, so that the button can be pressed again after an opening
    // that led nowhere.
    if (banner) {
        banner->m_launching = false;
        banner->refresh();
    }
}

// Rewrites everything that depends on the level, the look or the launching flag. Any change of
// these can alter the text widths, so the layout and the size hint are renewed as well.
void DiskBanner::refresh()
{
    const Look& look = m_theme.look();
    const std::optional<QString> words = title();
    m_title->setText(words.value_or(QString()));
    m_title->setFont(look.font(12));
    setInk(m_title, look.caution());
    m_message->setFont(look.font(13));
    setInk(m_message, computerPillsInk(look, 0.6));
    m_button->setText(m_launching ? RebuildWords::openingDiskSaver() : RebuildWords::goToDiskSaver());
    m_button->setEnabled(!m_launching);
    // The banner may keep its size while its texts and fonts change, and then Qt sends no resize
    // event. The call lays the labels and the button out regardless.
    resizeEvent(nullptr);
    update();
    // Over the transcript that scrolls under it.
    raise();
    // The pane sizes its banner slot from the hint.
    QApplication::postEvent(this, new QEvent(QEvent::LayoutRequest));
    updateGeometry();
}

// What is left for the text after the left padding, the gap, the button and the right padding: 480
// with a button of 90 leaves 480 - 12 - 16 - 90 - 10 = 352. The floor of 80 keeps a narrow banner
// from wrapping at a tiny or negative width.
int DiskBanner::textWidth(int width) const
{
    const Look& look = m_theme.look();
    return std::max(look.px(80), width - look.px(12) - look.px(16) - m_button->sizeHint().width() - look.px(10));
}

// Uses the same text width as resizeEvent(), so the message wraps alike when measured and when
// placed. A message of 36 beside a button of 24 gives 10 + max(16 + 2 + 36, 24) + 10 = 74. Zero
// closes the slot while there is no title.
int DiskBanner::heightForWidth(int width) const
{
    if (!title())
        return 0;
    const Look& look = m_theme.look();
    const int text = textWidth(width);
    const int message = m_message->heightForWidth(text);
    const int lines = look.px(16) + look.px(2) + std::max(message, look.px(18));
    return look.px(10) + std::max(lines, m_button->sizeHint().height()) + look.px(10);
}

QSize DiskBanner::sizeHint() const
{
    const Look& look = m_theme.look();
    // Before the first layout the width is still 0, so a usual width stands in for measuring the
    // wrapped message.
    const int w = width() > 0 ? width() : look.px(480);
    return {look.px(300), heightForWidth(w)};
}

void DiskBanner::resizeEvent(QResizeEvent*)
{
    const Look& look = m_theme.look();
    const QSize button = m_button->sizeHint();
    m_button->setGeometry(width() - look.px(10) - button.width(), (height() - button.height()) / 2, button.width(),
                          button.height());
    const int text = textWidth(width());
    const int message = m_message->heightForWidth(text);
    const int total = look.px(16) + look.px(2) + message;
    // Centres title and message as a block but keeps at least the top padding. With a block of 54,
    // a height of 74 gives 10 and a height of 90 gives 18.
    const int top = std::max(look.px(10), (height() - total) / 2);
    m_title->setGeometry(look.px(12), top, text, look.px(16));
    m_message->setGeometry(look.px(12), top + look.px(18), text, message);
}

void DiskBanner::paintEvent(QPaintEvent*)
{
    if (!title())
        return;
    const Look& look = m_theme.look();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double radius = look.pt(10);
    const QRectF area = QRectF(rect());
    QPainterPath shape;
    shape.addRoundedRect(area, radius, radius);
    // On the pane's ground, so the lines scrolling under it stay out of it.
    painter.fillPath(shape, look.ground());
    painter.fillPath(shape, look.statusWash(look.statusOrange));
    const double line = look.pt(0.5);
    painter.setPen(QPen(computerPillsInk(look, 0.1), line));
    painter.drawRoundedRect(area.adjusted(line / 2, line / 2, -line / 2, -line / 2), radius, radius);
}

// --- Update pill ------------------------------------------------------------------

ComputerUpdatePill::State ComputerUpdatePill::choose(const Facts& facts)
{
    // A queued update comes first, but only while it could go ahead: there is a box, no rebuild is
    // pending and nothing blocks it. Failing that, the choice goes on to the next test, so a
    // blocked queue can still show an available update.
    if (facts.isUpdateQueued && facts.canUpdate && !facts.pending && !facts.blocked)
        return State::queued;
    if (facts.imageUpdateAvailable && facts.offerable)
        return State::available;
    return State::none;
}

ComputerUpdatePill::ComputerUpdatePill(AppStore& store, Theme& theme, WindowState& window, QWidget* parent)
    : HandButton(parent), m_store(store), m_theme(theme), m_window(window)
{
    setObjectName(QStringLiteral("computerUpdatePill"));
    setFocusPolicy(Qt::NoFocus);
    connect(this, &QAbstractButton::clicked, this, &ComputerUpdatePill::act);
    RebuildDriver& driver = store.rebuild();
    for (auto signal : {&RebuildDriver::isUpdateQueuedChanged, &RebuildDriver::inputsChanged,
                        &RebuildDriver::pendingKindChanged, &RebuildDriver::isBlockedChanged,
                        &RebuildDriver::lockChanged})
        connect(&driver, signal, this, &ComputerUpdatePill::refresh);
    store.onChanged(this, [this](StoreChanges changes) {
        if (changes.testAnyFlags(StoreChange::Computer | StoreChange::Roster | StoreChange::ChatState))
            refresh();
    });
    // The colours are read at paint time, so a repaint is enough. The overload is named because
    // QWidget has several update() functions.
    connect(&theme, &Theme::lookChanged, this, qOverload<>(&QWidget::update));
    // Starts hidden, which gives the first refresh() a known state to compare with.
    hide();
    refresh();
}

void ComputerUpdatePill::refresh()
{
    AppStore& store = m_store;
    const RebuildDriver& driver = store.rebuild();
    Facts facts;
    facts.isUpdateQueued = driver.isUpdateQueued();
    facts.canUpdate = driver.hasBox();
    facts.pending = driver.pendingKind().has_value();
    facts.blocked = driver.isBlocked();
    facts.imageUpdateAvailable = store.imageUpdateAvailable();
    facts.offerable = store.computerUpdateAvailability().has_value();
    const State next = choose(facts);
    const QString words = next == State::queued      ? tr("Update queued — click to cancel")
                          : next == State::available ? tr("A new version of Pelmar's computer is available")
                                                     : QString();
    // Has to be worked out before setVisible(). True when the wanted state differs from the
    // present one: hidden with an update available compares true with true. isHidden() tells the
    // button's own state, while isVisible() would also be false under a hidden parent.
    const bool visibilityChanges = (next != State::none) == isHidden();
    m_state = next;
    setText(words);
    setToolTip(words);
    setAccessibleName(words);
    setVisible(next != State::none);
    update();
    // The foot places its controls when it is laid out.
    if (visibilityChanges && parentWidget()) {
        // The parent's size has not changed, so Qt would not send it a resize event by itself.
        // This one, with equal old and new sizes, makes it place its controls again. sendEvent()
        // returns after delivery, so the event can live on the stack.
        QResizeEvent again(parentWidget()->size(), parentWidget()->size());
        QApplication::sendEvent(parentWidget(), &again);
    }
}

// Acts on the state last shown. A queued update is cancelled at once, whereas an available one
// only puts an ask to the window and starts nothing here.
void ComputerUpdatePill::act()
{
    if (m_state == State::queued) {
        m_store.rebuild().cancelQueuedUpdate();
        return;
    }
    const ComputerAsk update{ComputerAsk::Kind::update, false};
    // An ask that is already open is left alone, so a second click does not raise it again.
    if (m_window.computerAsk() != update)
        m_window.setComputerAsk(update);
}

QSize ComputerUpdatePill::sizeHint() const
{
    const int side = m_theme.look().px(24);
    return {side, side};
}

void ComputerUpdatePill::enterEvent(QEnterEvent*)
{
    m_hovering = true;
    update();
}

void ComputerUpdatePill::leaveEvent(QEvent*)
{
    m_hovering = false;
    update();
}

void ComputerUpdatePill::paintEvent(QPaintEvent*)
{
    const Look& look = m_theme.look();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The button may be stretched by its parent, so the circle takes the shorter side and is
    // centred: in 30 by 24 it is 24 wide and starts at 3.
    const double side = std::min(width(), height());
    const QRectF circle((width() - side) / 2, (height() - side) / 2, side, side);
    if (m_hovering)
        painter.fillPath([&] {
            QPainterPath path;
            path.addEllipse(circle);
            return path;
        }(), look.rowHighlight());
    const double glyph = look.pt(13);
    Icons::paint(painter, QRectF(circle.center().x() - glyph / 2, circle.center().y() - glyph / 2, glyph, glyph),
                 m_state == State::queued ? u"clock" : u"icloud.and.arrow.down",
                 computerPillsInk(look, m_hovering ? 1.0 : 0.6));
}

} // namespace pelmar

#include "moc_ComputerPills.cpp"
