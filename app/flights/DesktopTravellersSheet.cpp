#include "app/flights/private/DesktopTravellersSheet.h"

#include "app/flights/private/DesktopTravellerGroup.h"
#include "app/kit/AirlineMark.h"
#include "app/kit/StatusPill.h"
#include "app/state/OverlayFlags.h"
#include "app/ui/DialogKeyboard.h"
#include "app/ui/Controls.h"
#include "app/ui/OutsideClickCatcher.h"
#include "app/ui/ProminentButton.h"
#include "app/ui/SheetRoom.h"
#include "app/ui/Theme.h"
#include "core/base/Clock.h"
#include "core/base/Detach.h"
#include "core/store/CardAnswers.h"

#include <QApplication>
#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace pelmar {

namespace {

QString travellersSheetText(const char* text)
{
    return QCoreApplication::translate("DesktopTravellersSheet", text);
}

void travellersSheetInk(QLabel* label, const QColor& colour)
{
    setInk(label, colour);
}

QLabel* travellersSheetLabel(QWidget* parent, bool wraps)
{
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(wraps);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

// A wrapping label that asks for the width of its text on one line, so
// that a row gives it that much when it has it and it wraps only when the
// row has not (a plain wrapping label asks for a guessed, narrower width).
class TravellersRouteLabel final : public QLabel {
public:
    using QLabel::QLabel;
    QSize sizeHint() const override
    {
        const QMargins margins = contentsMargins();
        // As the label measures its text when it wraps it.
        const QRect one = fontMetrics().boundingRect(QRect(0, 0, QWIDGETSIZE_MAX, QWIDGETSIZE_MAX),
                                                     int(alignment()) | Qt::TextSingleLine, text());
        const int line = std::max(one.width(), fontMetrics().horizontalAdvance(text())) + 1 + margins.left()
                         + margins.right() + 2 * margin();
        const int width = std::max(line, minimumSizeHint().width());
        return {width, heightForWidth(width)};
    }
};

// The store call of one press of "Continue"; the sheet may be gone when
// it answers.
QCoro::Task<> travellersSheetSubmit(QPointer<DesktopTravellersSheet> sheet, CardAnswers& cards, QString agentId,
                                    QString entryId, QList<Traveller> travellers)
{
    const FlightBookingAnswer answer =
        co_await cards.submitFlightPassengers(std::move(agentId), std::move(entryId), std::move(travellers));
    if (sheet)
        sheet->answered(answer);
}

// The rounded panel behind the flight.
class TravellersFlightPanel final : public QWidget {
public:
    TravellersFlightPanel(Theme& theme, QWidget* parent) : QWidget(parent), m_theme(theme) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        const Look& look = m_theme.look();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), look.pt(16), look.pt(16));
        painter.fillPath(shape, look.fieldGround());
    }

private:
    Theme& m_theme;
};

QColor travellersSheetInkColour(const Look& look, double opacity = 1.0)
{
    return look.ink(opacity);
}

} // namespace

// --- The flow ----------------------------------------------------------------------

TravellersSheetFlow::TravellersSheetFlow(FlightPassengersCard card) : m_card(std::move(card)) {}

QString TravellersSheetFlow::fallbackMessage()
{
    return travellersSheetText("That didn't work.");
}

void TravellersSheetFlow::fillIfEmpty()
{
    if (m_travellers.isEmpty())
        m_travellers = m_card.startingTravellers();
}

bool TravellersSheetFlow::startSending(const QDateTime& now)
{
    if (m_sending)
        return false;
    const BookedFlight& flight = m_card.flight;
    for (qsizetype i = 0; i < m_travellers.size(); ++i) {
        if (const std::optional<Traveller::Problem> problem =
                m_travellers[i].problem(flight.documentsRequired, flight.adultCheckDate(i), now)) {
            m_problem = Problem{i, problem->message};
            return false;
        }
    }
    m_problem.reset();
    m_sending = true;
    return true;
}

bool TravellersSheetFlow::finish(const FlightBookingAnswer& answer)
{
    m_sending = false;
    if (answer.succeeded())
        return true;
    m_problem = Problem{qsizetype(answer.index.value_or(0)),
                        answer.message && !answer.message->isEmpty() ? *answer.message : fallbackMessage()};
    return false;
}

std::optional<QString> TravellersSheetFlow::problemFor(qsizetype index) const
{
    if (!m_problem)
        return std::nullopt;
    const qsizetype count = m_travellers.size();
    const qsizetype shown = m_problem->index >= 0 && m_problem->index < count ? m_problem->index : 0;
    if (index != shown || index >= count)
        return std::nullopt;
    return m_problem->message;
}

// --- The sheet ---------------------------------------------------------------------

DesktopTravellersSheet::DesktopTravellersSheet(CardAnswers& cards, Theme& theme, Clock& clock, RemoteLogos& logos,
                                               QString entryId, QString agentId, FlightPassengersCard card,
                                               std::function<void()> dismiss, QWidget* parent)
    : QWidget(parent), m_cards(cards), m_theme(theme), m_clock(clock), m_entryId(std::move(entryId)), m_agentId(std::move(agentId)),
      m_dismiss(std::move(dismiss)), m_flow(std::move(card))
{
    setObjectName(QStringLiteral("travellersSheet"));
    setFocusPolicy(Qt::StrongFocus);
    m_flow.fillIfEmpty();
    const BookedFlight& flight = m_flow.card().flight;

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // The title bar: the close disc at the leading edge, the title centred.
    auto* bar = new QWidget(this);
    auto* barGrid = new QGridLayout(bar);
    barGrid->setObjectName(QStringLiteral("travellersSheetBar"));
    m_title = travellersSheetLabel(bar, false);
    m_title->setText(FlightPassengersCard::travellersTitle());
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setAccessibleName(m_title->text());
    m_close = new GlassDiscButton(theme, QStringLiteral("xmark"), FlightPassengersCard::cancelTitle(), 32, false, bar);
    connect(m_close, &QAbstractButton::clicked, this, &DesktopTravellersSheet::closeUnlessSending);
    barGrid->addWidget(m_title, 0, 0, Qt::AlignCenter);
    barGrid->addWidget(m_close, 0, 0, Qt::AlignLeft | Qt::AlignVCenter);
    column->addWidget(bar);

    // The scrolled body: the flight, the hint, one group per seat.
    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_scroll->viewport()->setAutoFillBackground(false);
    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("travellersSheetBody"));
    body->setAutoFillBackground(false);
    auto* stack = new QVBoxLayout(body);
    stack->setObjectName(QStringLiteral("travellersSheetStack"));

    auto* top = new QVBoxLayout;
    top->setObjectName(QStringLiteral("travellersSheetTop"));
    m_panel = new TravellersFlightPanel(theme, body);
    auto* panelRow = new QHBoxLayout(m_panel);
    panelRow->setObjectName(QStringLiteral("travellersSheetPanelRow"));
    m_mark = new AirlineMark(logos, m_panel);
    panelRow->addWidget(m_mark, 0, Qt::AlignVCenter);
    auto* lines = new QVBoxLayout;
    lines->setObjectName(QStringLiteral("travellersSheetLines"));
    auto* routeRow = new QHBoxLayout;
    routeRow->setObjectName(QStringLiteral("travellersSheetRouteRow"));
    m_route = new TravellersRouteLabel(m_panel);
    m_route->setTextFormat(Qt::PlainText);
    m_route->setWordWrap(true);
    m_route->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_route->setText(flight.route);
    routeRow->addWidget(m_route, 0);
    m_test = new StatusPill(m_panel);
    m_test->setVisible(flight.isTest);
    routeRow->addWidget(m_test, 0, Qt::AlignVCenter);
    routeRow->addStretch(1);
    lines->addLayout(routeRow);
    m_times = travellersSheetLabel(m_panel, true);
    m_times->setText(flight.timesLine());
    m_times->setVisible(!m_times->text().isEmpty());
    lines->addWidget(m_times);
    QStringList price;
    for (const QString& part : {flight.priceNote, flight.total}) {
        if (!part.isEmpty())
            price.append(part);
    }
    m_price = travellersSheetLabel(m_panel, true);
    m_price->setText(price.join(QStringLiteral(" · ")));
    m_price->setVisible(!m_price->text().isEmpty());
    lines->addWidget(m_price);
    m_changed = travellersSheetLabel(m_panel, true);
    m_changed->setText(flight.changed);
    m_changed->setVisible(!flight.changed.isEmpty());
    lines->addWidget(m_changed);
    panelRow->addLayout(lines, 1);
    top->addWidget(m_panel);
    m_hint = travellersSheetLabel(body, true);
    m_hint->setText(FlightPassengersCard::namesHint());
    top->addWidget(m_hint);
    stack->addLayout(top);

    const std::function<QDateTime()> now = [&clock] { return clock.now(); };
    for (qsizetype i = 0; i < m_flow.travellers().size(); ++i) {
        auto* group = new DesktopTravellerGroup(
            theme, flight.travellerHeading(i), flight.documentsRequired,
            [this, i] { return i < m_flow.travellers().size() ? m_flow.travellers()[i] : Traveller(); },
            [this, i](const Traveller& traveller) {
                if (i < m_flow.travellers().size())
                    m_flow.travellers()[i] = traveller;
            },
            now, body);
        m_groups.append(group);
        stack->addWidget(group);
    }
    m_looseProblem = travellersSheetLabel(body, true);
    m_looseProblem->hide();
    stack->addWidget(m_looseProblem);
    stack->addStretch(1);
    m_scroll->setWidget(body);
    // The sheet's ground shows through (setWidget made the body opaque).
    body->setAutoFillBackground(false);
    column->addWidget(m_scroll, 1);

    // The footer: "Continue" across the whole width.
    auto* footer = new QWidget(this);
    auto* footerColumn = new QVBoxLayout(footer);
    footerColumn->setObjectName(QStringLiteral("travellersSheetFooter"));
    m_continue = new ProminentButton(theme, FlightPassengersCard::continueTitle(), footer);
    m_continue->setDefault(true);
    m_continue->setAutoDefault(false);
    m_continue->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(m_continue, &QAbstractButton::clicked, this, &DesktopTravellersSheet::send);
    footerColumn->addWidget(m_continue);
    column->addWidget(footer);

    followLook(theme, this, [this](const Look&) { restyle(); });
    showState();
}

DesktopTravellersSheet::~DesktopTravellersSheet() = default;

// Its own size; in a window smaller than that the layer gives it the room
// there is, and the groups scroll between the title bar and "Continue".
QSize DesktopTravellersSheet::sizeHint() const
{
    const Look& look = m_theme.look();
    return {look.px(640), look.px(720)};
}

void DesktopTravellersSheet::restyle()
{
    const Look& look = m_theme.look();
    const BookedFlight& flight = m_flow.card().flight;

    auto margins = [&](QLayout* layout, qreal left, qreal top, qreal right, qreal bottom, qreal spacing) {
        layout->setContentsMargins(look.px(left), look.px(top), look.px(right), look.px(bottom));
        layout->setSpacing(look.px(spacing));
    };
    margins(findChild<QGridLayout*>(QStringLiteral("travellersSheetBar")), 16, 16, 16, 8, 0);
    margins(findChild<QVBoxLayout*>(QStringLiteral("travellersSheetStack")), 32, 8, 32, 24, 24);
    margins(findChild<QVBoxLayout*>(QStringLiteral("travellersSheetTop")), 0, 0, 0, 0, 8);
    margins(findChild<QHBoxLayout*>(QStringLiteral("travellersSheetPanelRow")), 18, 16, 18, 16, 14);
    margins(findChild<QVBoxLayout*>(QStringLiteral("travellersSheetLines")), 0, 0, 0, 0, 3);
    margins(findChild<QHBoxLayout*>(QStringLiteral("travellersSheetRouteRow")), 0, 0, 0, 0, 6);
    margins(findChild<QVBoxLayout*>(QStringLiteral("travellersSheetFooter")), 32, 12, 32, 24, 0);

    m_title->setFont(look.font(17, QFont::Medium));
    travellersSheetInk(m_title, travellersSheetInkColour(look));
    m_title->setMinimumHeight(look.px(32));
    m_mark->set(flight.airline, flight.logo, AirlineMark::Style{.side = 44, .ringWidth = 0.5}, look);
    m_route->setFont(look.font(15, QFont::Medium));
    travellersSheetInk(m_route, travellersSheetInkColour(look));
    m_test->set(travellersSheetText("Test"), look);
    m_times->setFont(look.font(13));
    travellersSheetInk(m_times, travellersSheetInkColour(look, 0.6));
    m_price->setFont(look.font(12));
    travellersSheetInk(m_price, travellersSheetInkColour(look, 0.6));
    m_changed->setFont(look.font(12, QFont::Medium));
    travellersSheetInk(m_changed, look.danger());
    m_hint->setFont(look.font(12));
    travellersSheetInk(m_hint, travellersSheetInkColour(look, 0.6));
    m_hint->setContentsMargins(look.px(8), 0, look.px(8), 0);
    m_looseProblem->setFont(look.font(12));
    travellersSheetInk(m_looseProblem, look.danger());
    m_looseProblem->setContentsMargins(look.px(8), 0, look.px(8), 0);
    showState();
    update();
}

void DesktopTravellersSheet::showState()
{
    const bool sending = m_flow.sending();
    for (qsizetype i = 0; i < m_groups.size(); ++i)
        m_groups[i]->setProblem(m_flow.problemFor(i));
    // With no group to show it under, the message stands on its own.
    const bool loose = m_groups.isEmpty() && m_flow.problem();
    m_looseProblem->setText(loose ? m_flow.problem()->message : QString());
    m_looseProblem->setVisible(loose);
    m_continue->setEnabled(!sending);
    m_continue->setBusy(sending);
    m_close->setEnabled(!sending);
}

void DesktopTravellersSheet::send()
{
    if (m_flow.sending())
        return;
    if (!m_flow.startSending(m_clock.now())) {
        showState();
        QApplication::beep();
        showProblem();
        return;
    }
    showState();
    runDetached(travellersSheetSubmit(QPointer<DesktopTravellersSheet>(this), m_cards, m_agentId,
                                      m_entryId, m_flow.travellers()));
}

void DesktopTravellersSheet::answered(const FlightBookingAnswer& answer)
{
    if (m_flow.finish(answer)) {
        showState();
        if (m_dismiss)
            m_dismiss();
        return;
    }
    showState();
    showProblem();
}

void DesktopTravellersSheet::showProblem()
{
    if (!m_flow.problem())
        return;
    const qsizetype index = m_flow.problem()->index;
    const qsizetype shown = index >= 0 && index < m_groups.size() ? index : 0;
    if (shown >= m_groups.size())
        return;
    // The message under its group comes into view with the group's lower
    // rows: a group taller than the body (a small window) would otherwise
    // show only its top, the message out of sight below it.
    if (QLayout* rows = m_groups[shown]->layout())
        rows->activate();
    m_scroll->widget()->layout()->activate();
    m_scroll->ensureWidgetVisible(m_groups[shown], 0, m_theme.look().px(24));
    m_scroll->ensureWidgetVisible(m_groups[shown]->footerLabel(), 0, m_theme.look().px(24));
}

void DesktopTravellersSheet::closeUnlessSending()
{
    if (!m_flow.mayClose())
        return;
    if (m_dismiss)
        m_dismiss();
}

void DesktopTravellersSheet::keyPressEvent(QKeyEvent* event)
{
    if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
        if (event->key() == Qt::Key_Escape) {
            event->accept();
            closeUnlessSending();
            return;
        }
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            event->accept();
            if (m_continue->isEnabled())
                send();
            return;
        }
    }
    QWidget::keyPressEvent(event);
}

void DesktopTravellersSheet::paintEvent(QPaintEvent*)
{
    const Look& look = m_theme.look();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(box, look.pt(12), look.pt(12));
    painter.fillPath(shape, look.sheetFill());
    painter.setPen(QPen(look.ink(look.dark ? 0.12 : 0.1), 1));
    painter.drawPath(shape);
}

// --- The layer ---------------------------------------------------------------------

DesktopTravellersLayer* DesktopTravellersLayer::present(const Parts& parts, QWidget* window,
                                                        const QString& entryId, const QString& agentId,
                                                        const FlightPassengersCard& card)
{
    if (!window)
        return nullptr;
    window = SheetRoom::content(window);
    // One sheet at a time: a second press finds the first still up.
    if (DesktopTravellersLayer* up = current(window))
        return up;
    auto* layer = new DesktopTravellersLayer(parts.theme, parts.flags, window);
    layer->m_sheet = new DesktopTravellersSheet(parts.cards, parts.theme, parts.clock, parts.logos,
                                                entryId, agentId, card, [layer] { layer->dismiss(); }, layer);
    layer->m_outside = new OutsideClickCatcher(
        layer->m_sheet, [layer] { layer->m_sheet->closeUnlessSending(); }, true);
    layer->place();
    layer->show();
    layer->raise();
    layer->m_sheet->setFocus(Qt::OtherFocusReason);
    return layer;
}

DesktopTravellersLayer::DesktopTravellersLayer(Theme& theme, OverlayFlags& flags, QWidget* window)
    : QWidget(window), m_theme(theme), m_flags(flags)
{
    setObjectName(QStringLiteral("travellersLayer"));
    new DialogKeyboard(this, travellersSheetText("Travellers"));
    window->installEventFilter(this);
    connect(&theme, &Theme::lookChanged, this, &DesktopTravellersLayer::place);
    flags.travellersSheetShown = true;
}

DesktopTravellersLayer::~DesktopTravellersLayer()
{
    m_flags.travellersSheetShown = false;
}

DesktopTravellersLayer* DesktopTravellersLayer::current(QWidget* window)
{
    if (!window)
        return nullptr;
    window = SheetRoom::content(window);
    const QList<DesktopTravellersLayer*> layers =
        window->findChildren<DesktopTravellersLayer*>(QString(), Qt::FindDirectChildrenOnly);
    for (DesktopTravellersLayer* layer : layers) {
        if (!layer->m_closing)
            return layer;
    }
    return nullptr;
}

void DesktopTravellersLayer::dismiss()
{
    if (m_closing)
        return;
    m_closing = true;
    m_flags.travellersSheetShown = false;
    hide();
    Q_EMIT closed();
    deleteLater();
}

void DesktopTravellersLayer::place()
{
    QWidget* window = parentWidget();
    setGeometry(window->rect());
    if (m_sheet)
        m_sheet->setGeometry(SheetRoom::centred(m_sheet->sizeHint(), size(), m_theme.look()));
    update();
}

bool DesktopTravellersLayer::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        place();
    return QWidget::eventFilter(watched, event);
}

void DesktopTravellersLayer::paintEvent(QPaintEvent*)
{
    const Look& look = m_theme.look();
    QPainter painter(this);
    // The window behind dims, as under a sheet.
    painter.fillRect(rect(), look.sheetDim());
}

} // namespace pelmar

#include "private/moc_DesktopTravellersSheet.cpp"
