#include "app/computer/ComputerPreview.h"

#include "app/computer/private/AgentPointerOverlay.h"
#include "app/computer/private/ComputerAttention.h"
#include "app/computer/private/ComputerBar.h"
#include "app/computer/private/ComputerPlaceholderView.h"
#include "app/computer/private/ComputerScreenView.h"
#include "app/computer/private/ComputerStreamLog.h"
#include "app/computer/private/LiveScreen.h"
#include "app/computer/private/ScreenEvents.h"
#include "app/state/ViewHooks.h"
#include "app/state/WindowState.h"
#include "app/ui/Capsule.h"
#include "app/ui/Icons.h"
#include "app/ui/Look.h"
#include "app/ui/Theme.h"
#include "core/base/Clock.h"
#include "core/base/Detach.h"
#include "core/base/Error.h"
#include "core/computer/ComputerBook.h"
#include "core/computer/ComputerHelper.h"
#include "core/computer/ComputerPlaceholder.h"
#include "core/store/AgentRoster.h"
#include "core/store/ComputerStore.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

namespace pelmar {

namespace {

constexpr double previewRatio = 1.6;

QColor previewInk(const Look& look, double opacity = 1.0)
{
    return look.ink(opacity);
}

// The box's fill under the screen.
class ComputerPreviewBox final : public QWidget {
public:
    ComputerPreviewBox(Theme& theme, QWidget* parent) : QWidget(parent), m_theme(theme)
    {
        setObjectName(QStringLiteral("computerPreviewBox"));
        setAccessibleName(ComputerPreview::tr("Computer preview"));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const Look& look = m_theme.look();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), look.pt(14), look.pt(14));
        painter.fillPath(shape, look.previewTile());
    }

private:
    Theme& m_theme;
};

} // namespace

// The clear button over the whole box: it opens the full view, carries the
// status layer (whose clicks reach it) and draws the box's border.
class ComputerPreviewOpen final : public HandButton {
public:
    ComputerPreviewOpen(Theme& theme, ComputerPreview* preview, QWidget* parent)
        : HandButton(parent), m_theme(theme), m_preview(preview)
    {
        setObjectName(QStringLiteral("computerPreviewOpen"));
        setFocusPolicy(Qt::StrongFocus);
    }
    bool showsSymbol = false;
    bool coversScreen = false;

protected:
    void enterEvent(QEnterEvent*) override
    {
        m_preview->m_hovering = true;
        m_preview->refresh();
    }
    void leaveEvent(QEvent*) override
    {
        m_preview->m_hovering = false;
        m_preview->refresh();
    }
    void focusInEvent(QFocusEvent* event) override
    {
        HandButton::focusInEvent(event);
        m_preview->m_focused = true;
        m_preview->refresh();
    }
    void focusOutEvent(QFocusEvent* event) override
    {
        HandButton::focusOutEvent(event);
        m_preview->m_focused = false;
        m_preview->refresh();
    }
    void paintEvent(QPaintEvent*) override
    {
        const Look& look = m_theme.look();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (coversScreen) {
            QPainterPath shape;
            shape.addRoundedRect(QRectF(rect()), look.pt(14), look.pt(14));
            painter.fillPath(shape, look.previewTile());
        }
        if (showsSymbol) {
            const double side = look.pt(15);
            Icons::paint(painter, QRectF((width() - side) / 2, (height() - side) / 2, side, side), u"display",
                         previewInk(look, 0.4));
        }
        const double line = look.pt(1);
        painter.setPen(QPen(look.dark ? Look::highlight(26) : Look::shadow(20), line));
        painter.drawRoundedRect(QRectF(rect()).adjusted(line / 2, line / 2, -line / 2, -line / 2), look.pt(14),
                                look.pt(14));
    }

private:
    Theme& m_theme;
    ComputerPreview* m_preview;
};

// --- OpenPill -------------------------------------------------------------------

OpenPill::OpenPill(Theme& theme, QWidget* parent) : QWidget(parent), m_theme(theme)
{
    setObjectName(QStringLiteral("openPill"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

QSize OpenPill::sizeHint() const
{
    const Look& look = m_theme.look();
    const QFontMetrics metrics(look.font(12));
    return {look.px(10) + look.px(11) + look.px(6) + metrics.horizontalAdvance(tr("Open")) + look.px(10),
            look.px(16) + look.px(16)};
}

void OpenPill::paintEvent(QPaintEvent*)
{
    const Look& look = m_theme.look();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath capsule;
    Capsule::add(capsule, QRectF(rect()));
    painter.fillPath(capsule, look.darkGlass());
    const double glyph = look.pt(11);
    Icons::paint(painter, QRectF(look.pt(10), (height() - glyph) / 2, glyph, glyph),
                 u"arrow.up.left.and.arrow.down.right", Look::grey(252));
    painter.setPen(Look::grey(252));
    painter.setFont(look.font(12));
    const double x = look.pt(10) + glyph + look.pt(6);
    painter.drawText(QRectF(x, 0, width() - x, height()), Qt::AlignVCenter | Qt::AlignLeft, tr("Open"));
}

// --- Preview --------------------------------------------------------------------

ComputerPreview::ComputerPreview(ComputerModels models, QString agentId, QWidget* parent)
    : QWidget(parent), m_models(models), m_agentId(std::move(agentId)), m_events(std::make_shared<ScreenEvents>())
{
    setObjectName(QStringLiteral("computerPreview"));
    Theme& theme = models.theme;
    m_box = new ComputerPreviewBox(theme, this);
    m_overlay = new AgentPointerOverlay(theme, models.sleeper, m_box);
    auto* open = new ComputerPreviewOpen(theme, this, m_box);
    m_open = open;
    connect(m_open, &QAbstractButton::clicked, this, &ComputerPreview::openComputer);
    m_pill = new OpenPill(theme, m_open);
    m_spinner = new ScreenSpinner(theme, previewInk(theme.look()), 20, 0.7, m_open);
    m_unavailable = new QLabel(ComputerPlaceholder::previewUnavailable(), m_open);
    m_placeholder = new ComputerPlaceholderView(theme, ComputerStreamLog::shared(), ComputerPlaceholderView::Tone::pane,
                                                [this] { m_models.computers.retryComputer(m_agentId); }, m_open);
    m_note = new QLabel(m_open);
    m_note->setObjectName(QStringLiteral("stuckNote"));
    m_symbol = nullptr;
    m_caption = new QLabel(this);
    for (QLabel* label : {m_unavailable, m_note, m_caption}) {
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(Qt::AlignCenter);
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    m_note->setWordWrap(true);
    m_note->setAutoFillBackground(false);

    ComputerStore& computers = models.computers;
    computers.onComputerChanged(this, [this](const QString& id) {
        if (id == m_agentId || helperId() == id)
            refresh();
    });
    models.roster.onAgentChanged(this, [this](const QString& id) {
        if (id == m_agentId)
            refresh();
    });
    connect(&models.window, &WindowState::computerChanged, this, &ComputerPreview::refresh);
    connect(&ComputerStreamLog::shared(), &ComputerStreamLog::reasonChanged, this, &ComputerPreview::refresh);
    followLook(theme, this, [this](const Look&) {
        updateGeometry();
        refresh();
    });
    computers.watchComputer(m_agentId);
    m_appeared = true;
    refresh();
}

ComputerPreview::~ComputerPreview()
{
    m_watch.cancel();
    m_models.computers.unwatchComputer(m_agentId);
}

QString ComputerPreview::displayName() const
{
    const Agent* agent = m_models.roster.agent(m_agentId);
    if (agent && !agent->name.isEmpty())
        return agent->name;
    return tr("This agent");
}

QString ComputerPreview::caption() const
{
    return tr("%1's screen").arg(displayName());
}

std::optional<QString> ComputerPreview::helperId() const
{
    const QList<ComputerHelper> helpers = m_models.computers.runningSubagents(m_agentId);
    if (helpers.isEmpty())
        return std::nullopt;
    return helpers.constFirst().subagentId;
}

bool ComputerPreview::openHere() const
{
    const std::optional<WindowState::ComputerOpen>& open = m_models.window.computer();
    return open && open->agentId == m_agentId;
}

std::optional<QString> ComputerPreview::screenAddress() const
{
    if (openHere())
        return std::nullopt;
    const std::optional<BoxStatus> status = m_models.computers.computer().status(m_agentId);
    return status ? status->screenURL() : std::nullopt;
}

bool ComputerPreview::spinning() const
{
    return screenAddress().has_value() && !m_connected && m_phase != u"unavailable";
}

ComputerPreview::Shows ComputerPreview::shows() const
{
    if (openHere())
        return Shows::openElsewhere;
    if (screenAddress()) {
        if (m_phase == u"unavailable")
            return Shows::unavailable;
        return m_connected ? Shows::live : Shows::connecting;
    }
    return m_placeholder->isVisibleTo(m_open) ? Shows::placeholder : Shows::symbol;
}

QString ComputerPreview::stuckNote() const
{
    return m_note->isVisibleTo(m_open) ? m_note->text() : QString();
}

QString ComputerPreview::unavailableText() const
{
    return m_unavailable->isVisibleTo(m_open) ? m_unavailable->text() : QString();
}

ComputerAttention* ComputerPreview::attention() const
{
    return m_attention;
}

ComputerScreenView* ComputerPreview::screen() const
{
    return m_screen;
}

bool ComputerPreview::screenShown() const
{
    return m_screen && !static_cast<ComputerPreviewOpen*>(m_open)->coversScreen;
}

bool ComputerPreview::pillShown() const
{
    return m_pill->isVisibleTo(m_open);
}

void ComputerPreview::setPhase(const QString& phase)
{
    if (phase == m_phase)
        return;
    m_phase = phase;
    if (phase == u"connected")
        m_connected = true;
    else if (phase == u"starting")
        m_connected = false;
    refresh();
}

void ComputerPreview::openComputer()
{
    m_models.computers.ensureZezidudBox(m_agentId);
    // No field keeps the keyboard while the full view opens; the view takes
    // it as it shows (cleared after, it would leave the keyboard to
    // whatever lies behind the view).
    if (QWidget* focus = QApplication::focusWidget())
        focus->clearFocus();
    m_models.window.setComputer(WindowState::ComputerOpen{m_agentId, helperId()});
}

void ComputerPreview::refresh()
{
    ComputerStore& computers = m_models.computers;
    const Look& look = m_models.theme.look();
    const std::optional<BoxStatus> status = computers.computer().status(m_agentId);
    const QString name = displayName();

    // The hand-off card, made again when its words change.
    const std::optional<BoxStatus::Handoff> handoff = status ? status->handoff : std::nullopt;
    const QString attentionKey = handoff ? name + QChar(0) + handoff->instruction : QString();
    if (attentionKey != m_attentionKey || (handoff && !m_attention)) {
        m_attentionKey = attentionKey;
        if (m_attention) {
            m_attention->hide();
            m_attention->deleteLater();
            m_attention = nullptr;
        }
        if (handoff) {
            m_attention = new ComputerAttention(m_models.computers, m_models.theme, m_agentId, name,
                                                handoff->instruction, this);
            m_attention->show();
        }
        updateGeometry();
    }

    // A new address (or none) starts the connection again.
    const std::optional<QString> address = screenAddress();
    if (address != m_lastAddress) {
        m_lastAddress = address;
        m_connected = false;
        m_phase = QStringLiteral("starting");
    }
    if (address) {
        if (!m_screen) {
            m_screen = new ComputerScreenView(m_models.computers, m_models.service, m_models.sleeper, m_models.clock,
                                              *address, false, m_events, m_models.hooks.liveScreens, m_box);
            m_screen->setAttribute(Qt::WA_TransparentForMouseEvents);
            connect(m_screen, &ComputerScreenView::phaseWritten, this, &ComputerPreview::setPhase);
            m_screen->show();
            m_overlay->raise();
            m_open->raise();
        } else {
            m_screen->setVncUrl(*address);
        }
    } else if (m_screen) {
        m_screen->hide();
        m_screen->deleteLater();
        m_screen = nullptr;
    }
    const bool live = address && m_connected && m_phase != u"unavailable";
    // Until it is live the screen goes on connecting under the box's fill,
    // which the open button paints over it.
    static_cast<ComputerPreviewOpen*>(m_open)->coversScreen = address && !live;
    m_overlay->setVisible(address.has_value());
    if (address) {
        const std::optional<QString> helper = helperId();
        m_overlay->setPointer(computers.pointer(helper.value_or(m_agentId)));
    }

    // The status layer.
    const bool here = openHere();
    const Shows now = shows();
    m_spinner->setColour(previewInk(look));
    m_spinner->setVisible(!here && now == Shows::connecting);
    m_unavailable->setVisible(!here && now == Shows::unavailable);
    m_unavailable->setFont(look.font(12));
    setInk(m_unavailable, previewInk(look, 0.4));
    std::optional<ComputerPlaceholder> copy;
    if (!here && !address)
        copy = ComputerPlaceholder::preview(name, computers.computer().readState(m_agentId),
                                            computers.computer().phase(m_agentId),
                                            status ? status->pullPercent : std::nullopt);
    if (copy)
        m_placeholder->setCopy(*copy);
    m_placeholder->setVisible(copy.has_value());
    static_cast<ComputerPreviewOpen*>(m_open)->showsSymbol = !here && !address && !copy;

    const QList<ComputerHelper> helpers = computers.runningSubagents(m_agentId);
    const QString label = helpers.isEmpty() ? tr("Open computer") : helpers.constFirst().title;
    m_open->setAccessibleName(label);
    m_open->setToolTip(helpers.isEmpty() ? QString() : helpers.constFirst().title);
    m_pill->setVisible(address.has_value() && (m_hovering || m_focused));

    m_caption->setText(caption());
    m_caption->setFont(look.font(12));
    setInk(m_caption, previewInk(look, 0.4));

    followSpinning();
    const bool noteShows = address && m_stuck && !m_connected && m_phase != u"unavailable";
    if (noteShows) {
        m_note->setText(ComputerPlaceholder::failureText(ComputerPlaceholder::screenNotConnecting(),
                                                         ComputerStreamLog::shared().reason()));
        m_note->setFont(look.font(12));
        setInk(m_note, look.failure());
        m_note->setStyleSheet(QStringLiteral("QLabel { background: %1; border-radius: %2px; padding: %3px %4px; }")
                                  .arg(Look::withAlpha(look.panelFill(), 0.92).name(QColor::HexArgb))
                                  .arg(look.px(8))
                                  .arg(look.px(6))
                                  .arg(look.px(8)));
    }
    m_note->setVisible(noteShows);
    layoutParts();
    m_open->update();
}

void ComputerPreview::followSpinning()
{
    const bool now = spinning();
    if (m_appeared && now == m_wasSpinning && (now == m_spinningSince.has_value()))
        return;
    m_wasSpinning = now;
    m_spinningSince = now ? std::optional<QDateTime>(m_models.clock.now()) : std::nullopt;
    m_stuck = false;
    m_watch.cancel();
    m_watch = CancelToken();
    if (now)
        runDetached(watchStuck(this, m_watch));
}

QCoro::Task<> ComputerPreview::watchStuck(QPointer<ComputerPreview> self, CancelToken token)
{
    Sleeper& sleeper = self->m_models.sleeper;
    try {
        auto wait = sleeper.sleep(std::chrono::milliseconds(stuckMs), token);
        co_await std::move(wait);
    } catch (const CancelledError&) {
        co_return;
    }
    if (!self || token.isCancelled())
        co_return;
    if (self->m_spinningSince) {
        self->m_stuck = true;
        self->refresh();
    }
}

int ComputerPreview::heightForWidth(int width) const
{
    const Look& look = m_models.theme.look();
    int height = 0;
    if (m_attention)
        height += m_attention->heightForWidth(width) + look.px(10);
    height += qRound(width / previewRatio) + look.px(10) + look.px(16);
    return height;
}

QSize ComputerPreview::sizeHint() const
{
    const Look& look = m_models.theme.look();
    const int w = width() > 0 ? width() : look.px(300);
    return {w, heightForWidth(w)};
}

void ComputerPreview::resizeEvent(QResizeEvent*)
{
    layoutParts();
}

void ComputerPreview::layoutParts()
{
    const Look& look = m_models.theme.look();
    const int w = width();
    int y = 0;
    if (m_attention) {
        const int h = m_attention->heightForWidth(w);
        m_attention->setGeometry(0, y, w, h);
        y += h + look.px(10);
    }
    const int boxHeight = qRound(w / previewRatio);
    m_box->setGeometry(0, y, w, boxHeight);
    const QRect inside(0, 0, w, boxHeight);
    if (m_screen)
        m_screen->setGeometry(inside);
    m_overlay->setGeometry(inside);
    m_open->setGeometry(inside);
    const QSize pill = m_pill->sizeHint();
    m_pill->setGeometry((w - pill.width()) / 2, (boxHeight - pill.height()) / 2, pill.width(), pill.height());
    const QSize spinner = m_spinner->sizeHint();
    m_spinner->setGeometry((w - spinner.width()) / 2, (boxHeight - spinner.height()) / 2, spinner.width(),
                           spinner.height());
    m_unavailable->setGeometry(inside);
    m_placeholder->setGeometry(inside);
    if (m_note->isVisibleTo(m_open)) {
        const int pad = look.px(8);
        const int noteWidth = std::max(0, w - 2 * pad);
        const int noteHeight = m_note->heightForWidth(noteWidth);
        m_note->setGeometry(pad, boxHeight - pad - noteHeight, noteWidth, noteHeight);
    }
    y += boxHeight + look.px(10);
    m_caption->setGeometry(0, y, w, look.px(16));
    m_caption->setText(m_caption->fontMetrics().elidedText(caption(), Qt::ElideRight, w));
}

} // namespace pelmar

#include "moc_ComputerPreview.cpp"
