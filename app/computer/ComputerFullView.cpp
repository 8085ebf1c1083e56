/*
 * Shows one agent's computer over the whole window and swaps the parts on display as the store,
 * the roster or the window state changes. A layer follows the window's open computer and creates,
 * updates or discards the full view. The view's refresh compares the current state with stored
 * keys, rebuilds just the parts whose key changed, then lays everything out. Screen and view talk
 * through a shared set of callbacks, which carry helper keys, pointer presses, paste keys and
 * clipboard text. Clipboard text is exchanged with the computer under a change counter and two
 * marks, so that the same copy is not sent twice or echoed back.
 */
#include "app/computer/ComputerFullView.h"

#include "app/computer/private/ComputerPlaceholderView.h"
#include "app/computer/private/ComputerScreenView.h"
#include "app/computer/private/ComputerStreamLog.h"
#include "app/computer/private/ComputerTopBar.h"
#include "app/computer/private/HandoffBanner.h"
#include "app/computer/private/HelperStrip.h"
#include "app/computer/private/LiveScreen.h"
#include "app/computer/private/ScreenEvents.h"
#include "app/state/ViewHooks.h"
#include "app/ui/AccessibleRoles.h"
#include "app/ui/Theme.h"
#include "core/base/Clock.h"
#include "core/computer/ComputerPlaceholder.h"
#include "core/store/AgentRoster.h"
#include "core/store/ComputerStore.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWindow>

namespace pelmar {

namespace {

// A part being replaced may be the one whose callback brought the change (a
// click on the retry, a key the page reported): it goes once that returns.
void computerFullViewRetire(QWidget* part)
{
    if (!part)
        return;
    // Hidden at once, since deletion waits for the event loop and the old part would otherwise
    // stay on screen beside its replacement. Callers must still clear or reassign their own
    // pointer.
    part->hide();
    part->deleteLater();
}

} // namespace

ComputerFullView::ComputerFullView(ComputerModels models, WindowState::ComputerOpen open, QWidget* parent)
    : QWidget(parent), m_models(models), m_open(std::move(open)), m_events(std::make_shared<ScreenEvents>())
{
    setObjectName(QStringLiteral("computerFullView"));
    setFocusPolicy(Qt::StrongFocus);
    m_topBar = new ComputerTopBar(models.theme, [this] { m_models.window.closeComputer(); }, this);
    m_helperTitle = new QLabel(this);
    // Helper titles come from outside the view, so any markup in them is shown as written.
    m_helperTitle->setTextFormat(Qt::PlainText);
    m_helperTitle->setAlignment(Qt::AlignCenter);
    m_helperTitle->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_helperTitle->hide();

    ComputerStore& computers = models.computers;
    // The destructor's unwatch pairs with this, using the agent id held in m_open at that time.
    computers.watchComputer(m_open.agentId);
    computers.onComputerChanged(this, [this](const QString& id) {
        if (id == m_open.agentId)
            refresh();
    });
    models.roster.onAgentChanged(this, [this](const QString& id) {
        if (id == m_open.agentId)
            refresh();
    });
    models.roster.onAgentsChanged(this, [this] { refresh(); });
    connect(&models.theme, &Theme::lookChanged, this, [this] {
        // Sizes and fonts are computed from the look during layout, so a repaint alone would leave
        // the old measures in place.
        layoutParts();
        update();
    });

    QClipboard* clipboard = QGuiApplication::clipboard();
    connect(clipboard, &QClipboard::changed, this, [this](QClipboard::Mode mode) {
        // QClipboard also reports the mouse selection and the find buffer on some platforms; those
        // neither count as a copy nor get sent.
        if (mode != QClipboard::Clipboard)
            return;
        // QClipboard offers no change number, so the view counts the signals itself.
        // m_pasteboardSeen marks the last count looked at, m_pasteboardSent the last one whose
        // text went to the computer or came from it.
        ++m_changeCount;
        // Our own write, reported late by the platform, is never sent back.
        if (m_ownWrite && QGuiApplication::clipboard()->text() == *m_ownWrite) {
            m_pasteboardSeen = m_pasteboardSent = m_changeCount;
            m_ownWrite.reset();
        }
    });
    connect(qApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* window) {
        // The window is null when focus leaves the application. A non-null one may mean a return
        // from another program where something was copied.
        if (window)
            offerDesktopClipboard();
    });

    // The callbacks go in before refresh, which may build a screen that is handed the same events
    // object.
    attach();
    refresh();
}

ComputerFullView::~ComputerFullView()
{
    // Child widgets are destroyed after this body has run, and the events object is shared, so
    // callbacks capturing this view must be gone by then.
    detach();
    m_models.computers.unwatchComputer(m_open.agentId);
}

void ComputerFullView::attach()
{
    m_events->onHostKey = [this](const QString& key) { hostKey(key); };
    m_events->onClipboard = [this](const QString& text) { receiveBoxClipboard(text); };
    m_events->onPointerDown = [this] { offerDesktopClipboard(); };
    m_events->onPasteKey = [this](bool shift) { pasteKey(shift); };
}

void ComputerFullView::detach()
{
    // Empty functions stand in for the real ones, so a late call from a screen still has something
    // to call and does nothing.
    m_events->onHostKey = [](const QString&) {};
    m_events->onClipboard = [](const QString&) {};
    m_events->onPointerDown = [] {};
    m_events->onPasteKey = [](bool) {};
}

// Meant for a change of helper within the same agent: the store watch is not moved here, and the
// destructor unwatches whatever agent m_open then names. ComputerLayer::follow keeps to this by
// building a new view for another agent.
void ComputerFullView::setOpen(const WindowState::ComputerOpen& open)
{
    if (open == m_open)
        return;
    m_open = open;
    refresh();
}

HandoffBanner* ComputerFullView::banner() const
{
    return m_banner;
}

ComputerScreenView* ComputerFullView::screen() const
{
    return m_screen;
}

ComputerPlaceholderView* ComputerFullView::placeholder() const
{
    return m_placeholder;
}

HelperStrip* ComputerFullView::strip() const
{
    return m_strip;
}

QString ComputerFullView::title() const
{
    const Agent* agent = m_models.roster.agent(m_open.agentId);
    if (agent && !agent->name.isEmpty())
        return agent->name;
    return tr("This agent");
}

std::optional<QString> ComputerFullView::screenAddress() const
{
    const std::optional<BoxStatus> status = m_models.computers.computer().status(m_open.agentId);
    return status ? status->screenURL() : std::nullopt;
}

// Without a screen address the list is empty, so no helper can be active, and neither title nor
// strip appears.
QList<ComputerHelper> ComputerFullView::helpers() const
{
    if (!screenAddress())
        return {};
    return m_models.computers.runningSubagents(m_open.agentId);
}

std::optional<QString> ComputerFullView::activeId() const
{
    return ComputerHelper::activeId(helpers(), m_open.helper);
}

QString ComputerFullView::screenKey() const
{
    return activeId().value_or(QStringLiteral("setup"));
}

QString ComputerFullView::helperTitle() const
{
    return m_helperTitle->isHidden() ? QString() : m_helperTitle->text();
}

// Can be called at any time and as often as wanted: with nothing changed, the existing banner,
// screen and strip stay, and a running screen is not rebuilt.
void ComputerFullView::refresh()
{
    ComputerStore& computers = m_models.computers;
    const ComputerBook& book = computers.computer();
    const std::optional<BoxStatus> status = book.status(m_open.agentId);
    const std::optional<QString> address = status ? status->screenURL() : std::nullopt;
    const QList<ComputerHelper> running = helpers();
    const std::optional<QString> active = ComputerHelper::activeId(running, m_open.helper);
    const QString key = active.value_or(QStringLiteral("setup"));
    const QString name = title();
    setAccessibleName(tr("%1's screen").arg(name));
    AccessibleRoles::markDialog(this, true);

    // The stored key is null on the first pass, so nothing is reset then. Later, moving to another
    // helper drops the phase from "connected", which holds back clipboard offers and paste keys
    // until the new screen reports itself.
    if (!m_lastScreenKey.isNull() && key != m_lastScreenKey)
        setPhase(QStringLiteral("starting"));
    m_lastScreenKey = key;

    // The hand-off banner.
    const std::optional<BoxStatus::Handoff> handoff = status ? status->handoff : std::nullopt;
    // The agent's name is part of the key because the banner is given it: "Ada" with "Sign in"
    // gives "Ada\nSign in", and a rename rebuilds the banner. With a hand-off the key holds at
    // least the line break, so it cannot equal the empty key of no hand-off.
    const QString bannerKey = handoff ? name + u'\n' + handoff->instruction : QString();
    if (bannerKey != m_bannerKey) {
        m_bannerKey = bannerKey;
        computerFullViewRetire(m_banner);
        m_banner = nullptr;
        if (handoff) {
            m_banner = new HandoffBanner(m_models.computers, m_models.theme, m_models.window, m_open.agentId, name,
                                         handoff->instruction, this);
            m_banner->show();
        }
    }

    // The large screen, or what stands in for it.
    if (address) {
        // A change of either the helper or the address needs a new screen; other store changes
        // leave the identity equal and the screen running.
        const QString identity = key + u':' + *address;
        if (!m_screen || identity != m_screenIdentity) {
            // The retired screen lives until the event loop deletes it. Still connected, it could
            // write its phase over that of its successor.
            if (m_screen)
                disconnect(m_screen, nullptr, this, nullptr);
            computerFullViewRetire(m_screen);
            m_screenIdentity = identity;
            m_screen = new ComputerScreenView(m_models.computers, m_models.service, m_models.sleeper, m_models.clock,
                                              *address, true, m_events, m_models.hooks.liveScreens, this);
            connect(m_screen, &ComputerScreenView::phaseWritten, this, &ComputerFullView::setPhase);
            // A child added to a parent that is already visible stays hidden until it is shown
            // itself.
            m_screen->show();
        }
        computerFullViewRetire(m_placeholder);
        m_placeholder = nullptr;
    } else {
        if (m_screen)
            disconnect(m_screen, nullptr, this, nullptr);
        computerFullViewRetire(m_screen);
        m_screen = nullptr;
        m_screenIdentity.clear();
        // The placeholder is kept between refreshes and just its copy is renewed below, so
        // progress can move without rebuilding it.
        if (!m_placeholder) {
            m_placeholder = new ComputerPlaceholderView(m_models.theme, ComputerStreamLog::shared(),
                                                        ComputerPlaceholderView::Tone::cover,
                                                        [this] { m_models.computers.retryComputer(m_open.agentId); },
                                                        this);
            m_placeholder->show();
        }
        m_placeholder->setCopy(ComputerPlaceholder::full(name, book.readState(m_open.agentId),
                                                         book.phase(m_open.agentId),
                                                         status ? status->pullPercent : std::nullopt,
                                                         !running.isEmpty()));
    }

    // The active helper's title.
    const ComputerHelper* shown = nullptr;
    // The pointer refers into the local list, which outlives its use here.
    for (const ComputerHelper& helper : running) {
        if (active && helper.subagentId == *active)
            shown = &helper;
    }
    // Set before layoutParts, which reserves room for the title only if it is not hidden, and
    // which shortens the full text set here to fit.
    m_helperTitle->setVisible(shown != nullptr);
    m_helperTitle->setText(shown ? shown->title : QString());

    // The other helpers.
    QList<ComputerHelper> others;
    QString stripKey;
    // A lone helper needs no strip. With A and B running and A active, the strip holds B, and its
    // key is B's id and title followed by the address, since the strip is built with that address
    // too.
    if (running.size() >= 2) {
        for (const ComputerHelper& helper : running) {
            if (!active || helper.subagentId != *active) {
                others << helper;
                stripKey += helper.subagentId + u'\t' + helper.title + u'\n';
            }
        }
        stripKey += address.value_or(QString());
    }
    if (stripKey != m_stripKey) {
        m_stripKey = stripKey;
        computerFullViewRetire(m_strip);
        m_strip = nullptr;
        if (!others.isEmpty()) {
            m_strip = new HelperStrip(m_models, others, address,
                                      [this](const QString& id) { pickHelper(id); }, this);
            m_strip->show();
        }
    }
    layoutParts();
    update();
}

// Each part takes its share from the inner rectangle and leaves the rest to the next: banner from
// the top, strip from the bottom, title above the strip, then the screen. Reordering the blocks
// changes who sits where.
void ComputerFullView::layoutParts()
{
    const Look& look = m_models.theme.look();
    const int barHeight = look.px(44);
    m_topBar->setGeometry(0, 0, width(), barHeight);
    const int pad = look.px(8);
    // Were px to return its argument, a 1000 by 700 view would give a room of 984 by 640 at (8,
    // 52). The clamp keeps sizes from going negative in a tiny window.
    QRect inner(pad, barHeight + pad, std::max(0, width() - 2 * pad), std::max(0, height() - barHeight - 2 * pad));
    // isHidden is asked rather than isVisible, which would be false for every part while the view
    // itself is not yet shown.
    if (m_banner && !m_banner->isHidden()) {
        const int h = m_banner->heightForWidth(inner.width());
        m_banner->setGeometry(inner.left(), inner.top(), inner.width(), h);
        // setTop moves just that edge, so the room shrinks by the banner and its gap.
        inner.setTop(inner.top() + h + look.px(8));
    }
    if (m_strip && !m_strip->isHidden()) {
        const QSize hint = m_strip->sizeHint();
        const int h = look.px(122);
        // QRect's bottom() is the last row inside, one less than top plus height, hence the + 1.
        m_strip->setGeometry(inner.left() + (inner.width() - hint.width()) / 2, inner.bottom() + 1 - h, hint.width(), h);
        inner.setBottom(inner.bottom() - h - look.px(12));
    }
    if (!m_helperTitle->isHidden()) {
        m_helperTitle->setFont(look.font(12));
        setInk(m_helperTitle, Look::grey(252, 0.6));
        const int h = look.px(16);
        m_helperTitle->setGeometry(inner.left(), inner.bottom() + 1 - h, inner.width(), h);
        m_helperTitle->setText(
            m_helperTitle->fontMetrics().elidedText(m_helperTitle->text(), Qt::ElideRight, inner.width()));
        inner.setBottom(inner.bottom() - h - look.px(6));
    }
    // The screen keeps 1.6 and fits the room.
    QSize fit(inner.width(), int(inner.width() / 1.6));
    // A room of 984 by 640 gives 984 by 615, which fits. At 984 by 400 the height rules instead
    // and the result is 640 by 400.
    if (fit.height() > inner.height())
        fit = QSize(int(inner.height() * 1.6), inner.height());
    m_screenRect = QRect(inner.left() + (inner.width() - fit.width()) / 2,
                         inner.top() + (inner.height() - fit.height()) / 2, fit.width(), fit.height());
    if (m_screen) {
        m_screen->setGeometry(m_screenRect);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(0, 0, fit.width(), fit.height()), look.pt(6), look.pt(6));
        // The screen is a child and paints over its parent, so without the mask its square corners
        // would cover the rounded frame that paintEvent draws.
        m_screen->setMask(QRegion(shape.toFillPolygon().toPolygon()));
    }
    if (m_placeholder)
        m_placeholder->setGeometry(inner);
}

void ComputerFullView::resizeEvent(QResizeEvent*)
{
    layoutParts();
}

void ComputerFullView::showEvent(QShowEvent*)
{
    // Done on show because the native window handle may not exist when the view is constructed.
    followWindow();
    setFocus(Qt::OtherFocusReason);
}

void ComputerFullView::followWindow()
{
    QWindow* handle = window() ? window()->windowHandle() : nullptr;
    if (handle == m_followed)
        return;
    // The view may have moved to another window, whose predecessor must no longer drive the top
    // bar.
    if (m_followed)
        disconnect(m_followed, nullptr, this, nullptr);
    m_followed = handle;
    const auto apply = [this](Qt::WindowState state) {
        m_fullScreen = state == Qt::WindowFullScreen;
        m_topBar->setFullScreen(m_fullScreen);
    };
    // The signal reports later changes only, so the present state is applied by hand. Just full
    // screen matters, so a maximized window passes as no state.
    apply(window()->isFullScreen() ? Qt::WindowFullScreen : Qt::WindowNoState);
    if (handle)
        connect(handle, &QWindow::windowStateChanged, this, apply);
}

void ComputerFullView::mousePressEvent(QMouseEvent* event)
{
    // Nothing under the view takes a click while it is open.
    event->accept();
}

void ComputerFullView::paintEvent(QPaintEvent*)
{
    const Look& look = m_models.theme.look();
    QPainter painter(this);
    painter.fillRect(rect(), Look::grey(20, 0.95));
    if (m_screen) {
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF area(m_screenRect);
        QPainterPath shape;
        shape.addRoundedRect(area, look.pt(6), look.pt(6));
        painter.fillPath(shape, look.ground());
        const double line = look.pt(0.5);
        painter.setPen(QPen(Look::grey(252, 0.102), line));
        // Moved out by half the pen's width, the stroke lies wholly outside the screen's
        // rectangle; its inner half would otherwise be hidden under the child.
        painter.drawRoundedRect(area.adjusted(-line / 2, -line / 2, line / 2, line / 2), look.pt(6), look.pt(6));
    }
}

void ComputerFullView::setPhase(const QString& phase)
{
    // A repeated phase stops here, so the keyboard is moved to the screen on becoming connected
    // and not on each later report.
    if (phase == m_phase)
        return;
    m_phase = phase;
    if (phase != QLatin1String("connected"))
        return;
    // Needs m_phase already stored, as the offer refuses any phase but "connected".
    offerDesktopClipboard();
    // The keyboard goes to the computer.
    if (m_events->view && m_events->view->window())
        m_events->view->focusScreen();
}

void ComputerFullView::hostKey(const QString& key)
{
    // Up and left step back; any other key steps forward.
    const int step = (key == QLatin1String("ArrowUp") || key == QLatin1String("ArrowLeft")) ? -1 : +1;
    m_models.window.cycleHelper(step, m_models.store);
}

// Does not touch m_open. The choice goes into the window state, and the layer hands it back
// through setOpen, so both stay in agreement.
void ComputerFullView::pickHelper(const QString& id)
{
    WindowState& window = m_models.window;
    // A pick arriving after the computer was closed must not open it again.
    if (!window.computer())
        return;
    WindowState::ComputerOpen next = *window.computer();
    next.helper = id;
    window.setComputer(next);
}

bool ComputerFullView::screenActive() const
{
    return m_events->view && m_events->view->focusedInside() && window() && window()->isActiveWindow();
}

void ComputerFullView::receiveBoxClipboard(const QString& text)
{
    // Only while the user works in the large screen does the computer's
    // clipboard reach this one.
    const std::optional<QString> out = m_bridge.fromBox(text, screenActive());
    if (!out)
        return;
    // Noted before setText, because the changed signal may arrive during that call or after it.
    // Early, the handler settles the marks and clears the note; late, the note is what lets it
    // recognize the text.
    m_ownWrite = *out;
    QGuiApplication::clipboard()->setText(*out, QClipboard::Clipboard);
    m_pasteboardSeen = m_pasteboardSent = m_changeCount;
}

// Runs on a pointer press, on focus and on connecting. The bridge is asked last, so gestures with
// nothing new to send do not reach it.
void ComputerFullView::offerDesktopClipboard()
{
    if (m_phase != QLatin1String("connected"))
        return;
    if (m_changeCount == m_pasteboardSeen)
        return;
    if (!m_bridge.allowGesture(m_models.clock.now()))
        return;
    if (const std::optional<QString> text = takeDesktopClipboard())
        m_events->clipboardIn(*text);
}

std::optional<QString> ComputerFullView::takeDesktopClipboard()
{
    const qint64 count = m_changeCount;
    if (count == m_pasteboardSent)
        return std::nullopt;
    // Seen is marked before the text is read, sent only once there is text. If count 5 holds just
    // an image, seen becomes 5 and sent stays 4: gestures stop trying, while a paste key still
    // looks again.
    m_pasteboardSeen = count;
    const QString text = QGuiApplication::clipboard()->text(QClipboard::Clipboard);
    if (text.isEmpty())
        return std::nullopt;
    m_pasteboardSent = count;
    m_bridge.noteSentToBox(text);
    return text;
}

void ComputerFullView::pasteKey(bool shift)
{
    if (m_phase != QLatin1String("connected"))
        return;
    // The paste keys go out even when there is no new text to bring along. Unlike an offer, this
    // asks neither the seen mark nor the bridge's gesture limit.
    m_events->pasteKeys(takeDesktopClipboard(), shift);
}

ComputerLayer::ComputerLayer(ComputerModels models, QWidget* parent) : QWidget(parent), m_models(models)
{
    setObjectName(QStringLiteral("computerLayer"));
    connect(&models.window, &WindowState::computerChanged, this, &ComputerLayer::follow);
    // A computer may already be open when the layer is built, and no signal would announce it.
    follow();
}

// A plain show() from outside leaves the layer hidden while no computer is open, so it cannot
// cover the window with nothing in it.
void ComputerLayer::setVisible(bool visible)
{
    QWidget::setVisible(visible && m_models.window.computer().has_value());
}

void ComputerLayer::follow()
{
    const std::optional<WindowState::ComputerOpen>& open = m_models.window.computer();
    if (!open) {
        if (m_view) {
            // Closing may come from a click inside the view.
            m_view->hide();
            m_view->deleteLater();
            m_view = nullptr;
        }
        hide();
        return;
    }
    // The same agent keeps its view, and with it any running screen; another agent gets a new
    // view, because the store watch is tied to the agent.
    if (m_view && m_view->open().agentId == open->agentId) {
        m_view->setOpen(*open);
    } else {
        if (m_view) {
            m_view->hide();
            m_view->deleteLater();
        }
        m_view = new ComputerFullView(m_models, *open, this);
        // resizeEvent covers later changes of size only, so a new view gets its first geometry
        // here.
        m_view->setGeometry(rect());
    }
    show();
    // Needed when the agent changes while the layer is already visible, as showing the layer again
    // would not reveal the new child.
    m_view->show();
}

void ComputerLayer::resizeEvent(QResizeEvent*)
{
    if (m_view)
        m_view->setGeometry(rect());
}

} // namespace pelmar

#include "moc_ComputerFullView.cpp"
