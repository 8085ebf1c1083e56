#include "app/cards/ComputerHandoffCard.h"

#include "app/cards/ProcessCardParts.h"
#include "app/kit/CardParts.h"
#include "app/kit/StatusPill.h"
#include "app/state/Pictures.h"
#include "app/ui/Controls.h"
#include "app/ui/Theme.h"
#include "core/base/Detach.h"
#include "core/computer/ComputerBook.h"
#include "core/store/ComputerStore.h"

#include <QCoreApplication>
#include <QEnterEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QThreadPool>
#include <QVariantAnimation>
#include <QVBoxLayout>

#include <cmath>

namespace pelmar {

namespace {

QString handoffWords(const char* text)
{
    return QCoreApplication::translate("ComputerHandoffCard", text);
}

QColor handoffBlue(const Look& look)
{
    return look.toggleTint();
}

} // namespace

QColor ComputerHandoffCard::outcomeColour(HandoffOutcome outcome, const Look& look)
{
    switch (outcome) {
    case HandoffOutcome::skipped:
        return look.info();
    case HandoffOutcome::canceled:
        return look.danger();
    case HandoffOutcome::done:
    case HandoffOutcome::answered:
        break;
    }
    return look.success();
}

namespace {

bool handoffBase64Character(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9') || u == u'+'
        || u == u'/' || u == u'=';
}

// "Skip": 13 pt grey text, 8 pt at either side, 32 high, its whole box
// takes clicks.
class HandoffSkipButton final : public QAbstractButton {
public:
    explicit HandoffSkipButton(QWidget* parent) : QAbstractButton(parent)
    {
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        setFocusPolicy(Qt::TabFocus);
        setHandCursor(this);
    }
    void set(const QString& title, const QColor& colour, const Look& look)
    {
        setText(title);
        setAccessibleName(title);
        m_colour = colour;
        m_look = look;
        updateGeometry();
        update();
    }
    QSize sizeHint() const override
    {
        const QFontMetricsF metrics(cardFont(m_look, 13));
        return {int(std::ceil(metrics.horizontalAdvance(text()) + m_look.pt(16))), m_look.px(32)};
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setOpacity(isDown() ? 0.7 : 1.0);
        painter.setFont(cardFont(m_look, 13));
        painter.setPen(m_colour);
        painter.drawText(QRectF(rect()), Qt::AlignCenter | Qt::TextSingleLine, text());
    }

private:
    QColor m_colour;
    Look m_look;
};

} // namespace

// --- HandoffDot -------------------------------------------------------------------

HandoffDot::HandoffDot(QWidget* parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void HandoffDot::set(bool waiting, const QColor& blue, const QColor& grey, const Look& look, bool still)
{
    const bool turnedOn = waiting && !m_waiting;
    m_waiting = waiting;
    m_blue = blue;
    m_grey = grey;
    m_look = look;
    m_still = still;
    if (m_still && m_ring)
        m_ring->stop();
    if (turnedOn && isVisible())
        startPulse();
    updateGeometry();
    update();
}

bool HandoffDot::isAnimating() const
{
    return m_ring && m_ring->state() == QAbstractAnimation::Running;
}

void HandoffDot::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_waiting)
        startPulse();
}

void HandoffDot::startPulse()
{
    m_pulse = true;
    if (m_still) {
        update();
        return;
    }
    if (!m_ring) {
        m_ring = new QVariantAnimation(this);
        // Out over 0.9 s and back over 0.9 s, for ever.
        m_ring->setStartValue(0.0);
        m_ring->setEndValue(2.0);
        m_ring->setDuration(1800);
        m_ring->setLoopCount(-1);
        connect(m_ring, &QVariantAnimation::valueChanged, this, [this] { update(); });
    }
    if (m_ring->state() != QAbstractAnimation::Running)
        m_ring->start();
}

QSize HandoffDot::sizeHint() const
{
    // The ring reaches 5 pt beyond the 7 pt dot.
    return {m_look.px(17), m_look.px(17)};
}

void HandoffDot::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal side = m_look.pt(7);
    const QRectF dot(QRectF(rect()).center() - QPointF(side / 2, side / 2), QSizeF(side, side));
    if (m_waiting && m_pulse && isAnimating()) {
        const qreal t = m_ring->currentValue().toDouble();
        const QEasingCurve curve(QEasingCurve::InOutSine);
        const qreal phase = curve.valueForProgress(t <= 1 ? t : 2 - t);
        const qreal width = m_look.pt(10) * phase;
        if (width > 0.01) {
            painter.setPen(QPen(Look::withAlpha(m_blue, 0.35 * (1 - phase)), width));
            painter.setBrush(Qt::NoBrush);
            painter.drawEllipse(dot);
        }
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_waiting ? m_blue : m_grey);
    painter.drawEllipse(dot);
}

// --- HandoffSnapshot -------------------------------------------------------------------

HandoffSnapshot::HandoffSnapshot(QWidget* parent) : QAbstractButton(parent)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setHandCursor(this);
    setAccessibleName(handoffWords("Take over the computer"));
}

void HandoffSnapshot::set(const QImage& image, const Look& look, bool still)
{
    m_image = image;
    m_look = look;
    m_zoom.setStill(still);
    update();
}

int HandoffSnapshot::heightForWidth(int width) const
{
    return int(std::round(width / 1.6));
}

QSize HandoffSnapshot::sizeHint() const
{
    return {m_look.px(488), heightForWidth(m_look.px(488))};
}

void HandoffSnapshot::enterEvent(QEnterEvent* event)
{
    QAbstractButton::enterEvent(event);
    m_zoom.scaleTo(1.02);
}

void HandoffSnapshot::leaveEvent(QEvent* event)
{
    QAbstractButton::leaveEvent(event);
    m_zoom.scaleTo(1.0);
}

void HandoffSnapshot::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF box(rect());
    const qreal radius = m_look.pt(12);
    QPainterPath shape;
    shape.addRoundedRect(box, radius, radius);
    painter.fillPath(shape, ProcessColours::raised(m_look));
    if (!m_image.isNull()) {
        painter.save();
        painter.setClipPath(shape);
        const QSizeF filled = QSizeF(m_image.size()).scaled(box.size(), Qt::KeepAspectRatioByExpanding) * m_zoom.scale();
        const QRectF target(box.center() - QPointF(filled.width() / 2, filled.height() / 2), filled);
        painter.drawImage(target, m_image);
        painter.restore();
    }
    const qreal line = m_look.pt(1);
    QPainterPath edge;
    edge.addRoundedRect(box.adjusted(line / 2, line / 2, -line / 2, -line / 2), radius - line / 2, radius - line / 2);
    painter.setPen(QPen(ProcessColours::hairline(m_look, 0.08, 0.06), line));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(edge);
}

// --- ComputerHandoffCard -------------------------------------------------------------

ComputerHandoffCard::ComputerHandoffCard(RowHost& host, QWidget* parent) : CardOf(host, parent)
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_panel = new ProcessPanel(this);
    outer->addWidget(m_panel);
    auto* column = new QVBoxLayout(m_panel);

    auto* header = new QHBoxLayout;
    m_icon = new ProcessIconTile(m_panel);
    header->addWidget(m_icon, 0, Qt::AlignVCenter);

    m_waitingHead = new QWidget(m_panel);
    auto* waitingColumn = new QVBoxLayout(m_waitingHead);
    waitingColumn->setContentsMargins(0, 0, 0, 0);
    m_title = new CardText(m_waitingHead);
    m_title->setOneLine();
    waitingColumn->addWidget(m_title);
    auto* waitingLine = new QHBoxLayout;
    waitingLine->setContentsMargins(0, 0, 0, 0);
    m_dot = new HandoffDot(m_waitingHead);
    waitingLine->addWidget(m_dot, 0, Qt::AlignVCenter);
    m_waitingLine = new CardText(m_waitingHead);
    m_waitingLine->setOneLine();
    waitingLine->addWidget(m_waitingLine, 1, Qt::AlignVCenter);
    waitingColumn->addLayout(waitingLine);
    header->addWidget(m_waitingHead, 1);

    m_resolvedHead = new QWidget(m_panel);
    auto* resolvedRow = new QHBoxLayout(m_resolvedHead);
    resolvedRow->setContentsMargins(0, 0, 0, 0);
    m_resolvedTitle = new CardText(m_resolvedHead);
    m_resolvedTitle->setOneLine();
    resolvedRow->addWidget(m_resolvedTitle, 1);
    m_pill = new StatusPill(m_resolvedHead);
    resolvedRow->addWidget(m_pill, 0, Qt::AlignVCenter);
    header->addWidget(m_resolvedHead, 1);
    column->addLayout(header);

    m_instruction = new CardText(m_panel);
    column->addWidget(m_instruction);

    m_snapshot = new HandoffSnapshot(m_panel);
    connect(m_snapshot, &QAbstractButton::clicked, this, &ComputerHandoffCard::takeOver);
    column->addWidget(m_snapshot);

    m_waitingRow = new QWidget(m_panel);
    auto* actions = new QHBoxLayout(m_waitingRow);
    actions->setContentsMargins(0, 0, 0, 0);
    auto* skip = new HandoffSkipButton(m_waitingRow);
    skip->setToolTip(handoffWords("Cancel this request without doing the step; the agent continues without it"));
    m_skip = skip;
    connect(m_skip, &QAbstractButton::clicked, this, &ComputerHandoffCard::skip);
    actions->addWidget(m_skip);
    actions->addStretch(1);
    m_done = new CapsuleButton(m_waitingRow);
    connect(m_done, &QAbstractButton::clicked, this, &ComputerHandoffCard::finish);
    actions->addWidget(m_done);
    m_takeOver = new CapsuleButton(m_waitingRow);
    connect(m_takeOver, &QAbstractButton::clicked, this, &ComputerHandoffCard::takeOver);
    actions->addWidget(m_takeOver);
    column->addWidget(m_waitingRow);

    m_resolvedRow = new QWidget(m_panel);
    auto* resolvedActions = new QHBoxLayout(m_resolvedRow);
    resolvedActions->setContentsMargins(0, 0, 0, 0);
    m_open = new CapsuleButton(m_resolvedRow);
    connect(m_open, &QAbstractButton::clicked, this, &ComputerHandoffCard::takeOver);
    resolvedActions->addWidget(m_open);
    resolvedActions->addStretch(1);
    column->addWidget(m_resolvedRow);

    host.computers.onComputerChanged(this, [this](const QString& agentId) {
        if (!entryId().isEmpty() && agentId == this->agentId())
            refresh();
    });
}

ComputerHandoffCard::~ComputerHandoffCard() = default;

void ComputerHandoffCard::bind(const QString& entryId, const QString&, const RequestCard::Computer& card,
                               const Look& look)
{
    m_card = card;
    m_state = viewState().get<State>(entryId, qHash(card.requestId));
    m_panel->setLook(look);
    apply();
    contentChanged();
}

int ComputerHandoffCard::heightForWidth(int width) const
{
    Card::heightForWidth(width);
    const int panelWidth = std::min(width, look().px(520));
    const int panel = m_panel->heightForWidth(panelWidth);
    return contentsMargins().top() + (panel >= 0 ? panel : m_panel->sizeHint().height());
}

void ComputerHandoffCard::refresh()
{
    apply();
    contentChanged();
}

std::optional<QImage> ComputerHandoffCard::snapshotImage(const QString& address)
{
    const qsizetype comma = address.indexOf(u',');
    if (comma < 0 || !address.startsWith(u"data:"))
        return std::nullopt;
    QByteArray base64;
    base64.reserve(address.size() - comma);
    for (qsizetype i = comma + 1; i < address.size(); ++i) {
        const QChar c = address.at(i);
        if (handoffBase64Character(c))
            base64.append(char(c.unicode()));
    }
    if (base64.isEmpty())
        return std::nullopt;
    const QByteArray::FromBase64Result decoded =
        QByteArray::fromBase64Encoding(base64, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.isEmpty())
        return std::nullopt;
    return Pictures::decode(decoded.decoded, QSize());
}

void ComputerHandoffCard::decodeSnapshot(const QString& address)
{
    const size_t key = qHash(address);
    if (!m_state || isMeasuring() || (m_state->snapshotKey == key && (m_state->decoding || m_state->snapshot)))
        return;
    m_state->snapshotKey = key;
    m_state->snapshot.reset();
    m_state->decoding = true;
    std::weak_ptr<State> weak = m_state;
    QPointer<CardViewState> views(&viewState());
    const QString entry = entryId();
    QThreadPool::globalInstance()->start([weak, views, entry, key, address] {
        std::optional<QImage> image = snapshotImage(address);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [weak, views, entry, key, image = std::move(image)] {
                const std::shared_ptr<State> state = weak.lock();
                if (!state || state->snapshotKey != key)
                    return;
                state->decoding = false;
                state->snapshot = image;
                if (views)
                    views->touch(entry);
            },
            Qt::QueuedConnection);
    });
}

void ComputerHandoffCard::apply()
{
    const Look& look = m_panel->look();
    const bool still = host().theme.reduceMotion();
    m_shown = HandoffCardState::make(m_card.requestId, m_card.instruction, m_card.resolution,
                                     host().computers.computer().status(agentId()));
    const QColor ink = ProcessColours::ink(look);
    const QColor grey = ProcessColours::grey(look);

    auto* column = static_cast<QVBoxLayout*>(m_panel->layout());
    column->setContentsMargins(look.px(16), look.px(16), look.px(16), look.px(16));
    column->setSpacing(look.px(14));
    static_cast<QHBoxLayout*>(column->itemAt(0)->layout())->setSpacing(look.px(12));
    m_panel->setMaximumWidth(look.px(520));
    m_icon->set(QStringLiteral("display"), look);

    const bool waiting = m_shown.waiting;
    m_waitingHead->setVisible(waiting);
    m_resolvedHead->setVisible(!waiting);
    m_waitingHead->layout()->setSpacing(look.px(1));
    m_title->set(handoffWords("Your turn on the computer"), cardFont(look, 15, QFont::DemiBold), ink);
    // The dot's box is its ring's: 5 pt of it stands beside the dot.
    static_cast<QVBoxLayout*>(m_waitingHead->layout())->itemAt(1)->layout()->setSpacing(look.px(1));
    m_dot->set(waiting, handoffBlue(look), grey, look, still);
    m_waitingLine->set(handoffWords("Waiting for you"), cardFont(look, 13), grey);
    m_resolvedTitle->set(handoffWords("Computer"), cardFont(look, 15, QFont::DemiBold), ink);
    const QColor outcome = outcomeColour(m_shown.ending, look);
    m_pill->set(label(m_shown.ending), look, {outcome, outcome, Look::withAlpha(outcome, look.dark ? 0.2 : 0.1)},
                true);

    const QString instruction = m_shown.instruction.trimmed();
    const QFont body = cardFont(look, 15);
    m_instruction->set(instruction, body, waiting ? ink : grey, look.pt(21));
    m_instruction->setVisible(!instruction.isEmpty());

    bool snapshotShown = false;
    if (waiting && m_shown.snapshotDataUrl) {
        decodeSnapshot(*m_shown.snapshotDataUrl);
        if (m_state && m_state->snapshotKey == qHash(*m_shown.snapshotDataUrl) && m_state->snapshot) {
            m_snapshot->set(*m_state->snapshot, look, still);
            snapshotShown = true;
        }
    }
    m_snapshot->setVisible(snapshotShown);

    m_waitingRow->setVisible(waiting);
    m_waitingRow->layout()->setSpacing(look.px(8));
    static_cast<HandoffSkipButton*>(m_skip)->set(handoffWords("Skip"), grey, look);
    m_done->set(handoffWords("I\u2019m done"), ink, ProcessColours::raised(look), look);
    m_takeOver->set(handoffWords("Take over"), look.onAccent, handoffBlue(look), look);
    m_resolvedRow->setVisible(!waiting);
    m_open->set(handoffWords("Open computer"), ink, ProcessColours::raised(look), look);

    m_panel->setAccessibleName(waiting ? handoffWords("Your turn on the computer")
                                       : handoffWords("Computer, ") + label(m_shown.ending));
}

void ComputerHandoffCard::takeOver()
{
    openAgentComputer(host().computers, host().window, agentId());
}

void ComputerHandoffCard::skip()
{
    runDetached(host().computers.handBackZezidudBox(agentId(), true));
}

void ComputerHandoffCard::finish()
{
    runDetached(host().computers.handBackZezidudBox(agentId(), false));
}

Card::Spoken ComputerHandoffCard::spoken() const
{
    // Its heading and what the agent asks the person to do there, then
    // where it stands: waiting for the person, or how it ended.
    const bool waiting = m_shown.waiting;
    QString name = waiting ? m_title->text() : m_resolvedTitle->text();
    if (const QString instruction = m_shown.instruction.trimmed(); !instruction.isEmpty())
        name += u": " + instruction;
    return {name, waiting ? m_waitingLine->text() : m_pill->text()};
}

} // namespace pelmar

#include "moc_ComputerHandoffCard.cpp"
