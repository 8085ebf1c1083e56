// The purchase card: what an agent asks to buy, the payment it would use,
// the owner's answer and what became of it.

#include "app/cards/PurchaseCardView.h"

#include "app/flights/DesktopFlightCheckoutBlock.h"

#include "app/cards/private/PaymentMarks.h"
#include "app/cards/private/PurchaseWords.h"
#include "app/cards/ProcessCardParts.h"
#include "app/kit/CardParts.h"
#include "app/kit/StatusPill.h"
#include "app/state/Pictures.h"
#include "app/ui/Icons.h"
#include "app/ui/PopoverPlace.h"
#include "app/ui/PopupGround.h"
#include "app/ui/Theme.h"
#include "core/agents/Agent.h"
#include "core/base/Detach.h"
#include "core/requests/OwnerAuthenticator.h"
#include "core/requests/PurchaseApproval.h"
#include "core/store/AgentRoster.h"
#include "core/store/CardAnswers.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>

namespace pelmar {

namespace {

// Allow: the owner's check first, then the answer with its confirmation.
// Nothing is sent unless the owner passed.
// The answers are the store's, which may be gone by the time the owner has
// answered: `alive` is the object behind them.
QCoro::Task<> purchaseAllow(std::shared_ptr<OwnerAuthenticator> owner, CardAnswers& cards, QPointer<QObject> alive,
                            QString agentId, QString entryId, QString reason,
                            std::shared_ptr<PurchaseCardView::State> state, QPointer<CardViewState> views)
{
    // The card may be bound to another entry or destroyed during this wait. What follows therefore
    // uses the copied ids, the shared state and the guarded pointers, and never the view itself.
    std::optional<PurchaseApproval::Confirmed> confirmed =
        co_await PurchaseApproval::authenticate(std::move(owner), std::move(reason));
    // Cleared before the early return below, so a refused or failed check also frees the Allow
    // button for another try.
    state->checking = false;
    if (views)
        views->touch(entryId);
    // The reference to the answers may be used only while the guarded object lives, so this test
    // has to stand between the wait and the call.
    if (!confirmed || !alive)
        co_return;
    co_await cards.answerPurchase(agentId, entryId, true, confirmed);
}

// The mark before the status words.
class PurchaseStatusMark final : public QWidget {
public:
    explicit PurchaseStatusMark(QWidget* parent) : QWidget(parent)
    {
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    void set(PurchaseCard::StatusKind kind, const Look& look)
    {
        m_kind = kind;
        m_look = look;
        updateGeometry();
        update();
    }
    // One point taller than the mark is wide: the paint code starts the 15 point square at y = 1
    // and so ends at 16, which lowers it slightly against the words.
    QSize sizeHint() const override { return {m_look.px(15), m_look.px(16)}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const qreal side = m_look.pt(15);
        const QRectF box(0, m_look.pt(1), side, side);
        switch (m_kind) {
        case PurchaseCard::StatusKind::Working: {
            // The dot sits in the middle of the square: at one pixel per point the centre is 7.5,
            // 8.5, so it runs from 3.5 to 11.5 across and from 4.5 to 12.5 down.
            const qreal dot = m_look.pt(8);
            painter.setPen(Qt::NoPen);
            painter.setBrush(m_look.toggleTint());
            painter.drawEllipse(QRectF(box.center() - QPointF(dot / 2, dot / 2), QSizeF(dot, dot)));
            break;
        }
        case PurchaseCard::StatusKind::Success:
            Icons::paint(painter, box, u"checkmark.circle.fill", m_look.working);
            break;
        case PurchaseCard::StatusKind::Danger:
            Icons::paint(painter, box, u"xmark.circle.fill", m_look.danger());
            break;
        case PurchaseCard::StatusKind::Neutral:
            Icons::paint(painter, box, u"minus.circle.fill", ProcessColours::grey(m_look));
            break;
        }
    }

private:
    PurchaseCard::StatusKind m_kind = PurchaseCard::StatusKind::Neutral;
    Look m_look;
};

// A 1 pt hairline across the payment block.
class PurchaseDivider final : public QWidget {
public:
    explicit PurchaseDivider(QWidget* parent) : QWidget(parent)
    {
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }
    void set(const Look& look)
    {
        m_look = look;
        // Never less than one pixel, so the line survives a look whose scaled point rounds to
        // zero.
        setFixedHeight(std::max(1, look.px(1)));
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), ProcessColours::hairline(m_look));
    }

private:
    Look m_look;
};

// The chooser's popup: a rounded panel of the window's material.
class PurchaseChooserPopup final : public QWidget {
public:
    // The popup flag makes it a window of its own that closes on a click outside, while the parent
    // still owns it.
    explicit PurchaseChooserPopup(QWidget* parent) : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint)
    {
        PopupGround::prepare(this);
        // openChooser() adds the chooser to this layout. Without margins the chooser fills the
        // panel to its edge.
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
    }
    void setLook(const Look& look)
    {
        m_look = look;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QPainterPath shape =
            PopupGround::shape(this, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), m_look.pt(12));
        painter.fillPath(shape, m_look.insetFill());
        painter.setPen(QPen(m_look.ink(0.12), 1));
        painter.drawPath(shape);
    }

private:
    Look m_look;
};

} // namespace

// --- PurchaseCardView -----------------------------------------------------------------

PurchaseCardView::PurchaseCardView(RowHost& host, QWidget* parent) : CardOf(host, parent)
{
    // Builds each section once, with no texts or sizes; apply() later fills, shows and hides them.
    // The order of adding is part of the contract, because apply() reaches the nested layouts by
    // index: in the panel's column the header is item 0 and the payment block item 5. A section
    // added above either of them shifts those numbers.
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_panel = new ProcessPanel(this);
    outer->addWidget(m_panel);
    auto* column = new QVBoxLayout(m_panel);

    // 1. The header.
    auto* header = new QHBoxLayout;
    m_icon = new ProcessIconTile(m_panel);
    header->addWidget(m_icon, 0, Qt::AlignVCenter);
    auto* heading = new QVBoxLayout;
    auto* titleLine = new QHBoxLayout;
    m_title = new CardText(m_panel);
    m_title->setOneLine();
    // Maximum lets the title shrink when space is short but not grow past its words, so the test
    // pill stays right beside it and the stretch takes the rest.
    m_title->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    titleLine->addWidget(m_title);
    m_testPill = new StatusPill(m_panel);
    titleLine->addWidget(m_testPill, 0, Qt::AlignVCenter);
    titleLine->addStretch(1);
    heading->addLayout(titleLine);
    m_subtitle = new CardText(m_panel);
    heading->addWidget(m_subtitle);
    header->addLayout(heading, 1);
    column->addLayout(header);

    // 2. The review hint.
    m_hint = new CardText(m_panel);
    column->addWidget(m_hint);

    // 3. What is bought.
    m_flight = new DesktopFlightCheckoutBlock(host.logos(), m_panel);
    column->addWidget(m_flight);

    m_preview = new CheckoutPreview(m_panel);
    // The picture, the button on it and the button beside the items share one handler, so they
    // lead to the same place.
    connect(m_preview, &CheckoutPreview::clicked, this, &PurchaseCardView::openCheckout);
    connect(m_preview->reviewOrder(), &QAbstractButton::clicked, this, &PurchaseCardView::openCheckout);
    column->addWidget(m_preview);

    m_items = new QWidget(m_panel);
    auto* items = new QHBoxLayout(m_items);
    items->setContentsMargins(0, 0, 0, 0);
    m_itemsLine = new CardText(m_items);
    items->addWidget(m_itemsLine, 1, Qt::AlignTop);
    m_itemsReview = new ReviewOrderButton(m_items);
    connect(m_itemsReview, &QAbstractButton::clicked, this, &PurchaseCardView::openCheckout);
    items->addWidget(m_itemsReview, 0, Qt::AlignTop);
    column->addWidget(m_items);

    // 4. Payment and total.
    auto* payment = new QVBoxLayout;
    payment->setSpacing(0);
    m_payment = new PaymentRow(m_panel);
    connect(m_payment, &QAbstractButton::clicked, this, &PurchaseCardView::openChooser);
    payment->addWidget(m_payment);
    // The note has a box of its own to carry a bottom margin. Qt skips a layout whose widgets are
    // all hidden, so that margin goes away with the note.
    auto* noteBox = new QVBoxLayout;
    m_note = new CardText(m_panel);
    noteBox->addWidget(m_note);
    payment->addLayout(noteBox);
    m_divider = new PurchaseDivider(m_panel);
    payment->addWidget(m_divider);
    auto* totalRow = new QHBoxLayout;
    m_totalTitle = new CardText(m_panel);
    m_totalTitle->setOneLine();
    m_totalTitle->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    totalRow->addWidget(m_totalTitle, 0, Qt::AlignVCenter);
    totalRow->addStretch(1);
    m_total = new CardText(m_panel);
    m_total->setOneLine();
    m_total->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    totalRow->addWidget(m_total, 0, Qt::AlignVCenter);
    payment->addLayout(totalRow);
    column->addLayout(payment);

    // 5. The answer section.
    m_answer = new QWidget(m_panel);
    auto* answer = new QVBoxLayout(m_answer);
    answer->setContentsMargins(0, 0, 0, 0);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_deny = new CapsuleButton(m_answer);
    connect(m_deny, &QAbstractButton::clicked, this, &PurchaseCardView::deny);
    buttons->addWidget(m_deny);
    m_allow = new CapsuleButton(m_answer);
    connect(m_allow, &QAbstractButton::clicked, this, &PurchaseCardView::allow);
    buttons->addWidget(m_allow);
    answer->addLayout(buttons);
    m_testNote = new CardText(m_answer);
    answer->addWidget(m_testNote);
    column->addWidget(m_answer);

    m_progress = new QWidget(m_panel);
    auto* progress = new QVBoxLayout(m_progress);
    progress->setContentsMargins(0, 0, 0, 0);
    auto* statusRow = new QHBoxLayout;
    m_statusMark = new PurchaseStatusMark(m_progress);
    statusRow->addWidget(m_statusMark, 0, Qt::AlignTop);
    auto* statusWords = new QVBoxLayout;
    m_statusWords = new CardText(m_progress);
    statusWords->addWidget(m_statusWords);
    m_statusDetail = new CardText(m_progress);
    statusWords->addWidget(m_statusDetail);
    statusRow->addLayout(statusWords, 1);
    progress->addLayout(statusRow);
    // The rows for the wallet and for the computer are separate widgets, so each can be hidden
    // whole, with its stretch and spacing.
    m_walletRow = new QWidget(m_progress);
    auto* walletRow = new QHBoxLayout(m_walletRow);
    walletRow->setContentsMargins(0, 0, 0, 0);
    walletRow->addStretch(1);
    m_app = new CapsuleButton(m_walletRow);
    connect(m_app, &QAbstractButton::clicked, this, &PurchaseCardView::openAppPage);
    walletRow->addWidget(m_app);
    m_walletOpen = new CapsuleButton(m_walletRow);
    connect(m_walletOpen, &QAbstractButton::clicked, this, &PurchaseCardView::openWallet);
    walletRow->addWidget(m_walletOpen);
    progress->addWidget(m_walletRow);
    m_computerRow = new QWidget(m_progress);
    auto* computerRow = new QHBoxLayout(m_computerRow);
    computerRow->setContentsMargins(0, 0, 0, 0);
    computerRow->addStretch(1);
    m_computer = new CapsuleButton(m_computerRow);
    connect(m_computer, &QAbstractButton::clicked, this, &PurchaseCardView::openComputer);
    computerRow->addWidget(m_computer);
    progress->addWidget(m_computerRow);
    column->addWidget(m_progress);
}

PurchaseCardView::~PurchaseCardView()
{
    // The chooser is the popup's child and goes with it. Deleting a child also takes it off its
    // parent's list, so the base destructor does not meet it again.
    delete m_popup;
}

void PurchaseCardView::bind(const QString& entryId, const QString& agentId, const ChatRow::Purchase& card,
                            const Look& look)
{
    // An open chooser belongs to the entry it was opened for. The test compares with the old card,
    // so it has to come before m_card is replaced. Both pointers are cleared, since the chooser
    // dies with its popup.
    if (m_popup && entryId != m_card.id) {
        delete m_popup;
        m_popup = nullptr;
        m_chooser = nullptr;
    }
    m_card = card;
    // Kept for the entry, whatever the service changes on the card.
    m_state = viewState().get<State>(entryId, qHash(entryId));
    // Has to come before apply(), which reads the look back from the panel.
    m_panel->setLook(look);
    apply();
    contentChanged();
    // A card built just to be measured needs its content but must not start downloads or resume a
    // purchase.
    if (isMeasuring())
        return;
    startLoads();
    const PurchaseCard& own = *card.card;
    // Picks up a purchase that is still under way, judged by the service's own state and not by a
    // local answer. Approving qualifies for any purchase, Approved only when it is a flight.
    if (own.state == PurchaseCard::State::Approving || (own.state == PurchaseCard::State::Approved && own.flight))
        runDetached(host().cards.resumePurchase(agentId, entryId, PurchaseCard::rawValue(own.state)));
}

int PurchaseCardView::heightForWidth(int width) const
{
    Card::heightForWidth(width);
    // The panel stops growing at 520 points, so its height has to be measured at that limit: at
    // one pixel per point, a row 700 wide is measured at 520. Using 700 would wrap the texts too
    // late and give too small a height.
    const int panelWidth = std::min(width, look().px(520));
    const int panel = m_panel->heightForWidth(panelWidth);
    // A negative result means the panel has no height that depends on width, and then its size
    // hint is used.
    return contentsMargins().top() + (panel >= 0 ? panel : m_panel->sizeHint().height());
}

// Redraws the card from what is stored now. Unlike bind(), it starts no loads and resumes nothing.
void PurchaseCardView::refresh()
{
    apply();
    contentChanged();
}

// Lays the owner's local answer and picked card over the service's card, so the view can react
// before the service sends a new one. The handlers read the card through here too, and so act on
// what is displayed.
PurchaseCard PurchaseCardView::shownCard() const
{
    // Stays empty when no answer is stored for this entry.
    std::optional<PurchaseCard::State> local;
    if (const std::optional<QString> answered = host().cards.answeredPurchase(entryId()))
        local = PurchaseCard::stateFrom(*answered);
    return m_card.card->withLocalAnswer(local, host().cards.pickedPurchaseCard(entryId()));
}

// Starts the downloads for the preview and the shop's icon. The results go into the state kept for
// the entry, not into this widget, so they still count if the card is bound elsewhere meanwhile.
void PurchaseCardView::startLoads()
{
    const PurchaseCard& own = *m_card.card;
    Pictures& pictures = host().pictures;
    // Held weakly, so a pending download does not keep the state alive; the callback gives up if
    // it is gone.
    std::weak_ptr<State> weak = m_state;
    QPointer<CardViewState> views(&viewState());
    const QString entry = entryId();
    // The address is remembered before the load starts, so binding again does not ask twice. It
    // also stays after a failure, so the same address is not tried again with this state. Flights
    // show their own block and need no preview.
    if (own.preview && !own.flight && own.preview->url != m_state->pictureKey) {
        m_state->pictureKey = own.preview->url;
        // Twice the preview's preferred size: 488 wide and 488 / 1.6 = 305 high become 976 by 610.
        const QSize cover(look().px(976), look().px(610));
        pictures.load(Pictures::Ask{own.preview->url, agentId(), Pictures::cardBudget, Pictures::From::webOrAgentFile},
                      cover, &viewState(), [weak, views, entry](std::optional<QImage> image) {
                          const std::shared_ptr<State> state = weak.lock();
                          if (!state)
                              return;
                          // What loaded before stays until another picture replaces it.
                          if (image)
                              state->picture = std::move(image);
                          else
                              state->pictureMissing = true;
                          // Sent for a failure as well, since the preview then has the missing
                          // picture's glyph to show.
                          if (views)
                              views->touch(entry);
                      });
    }
    // The icon follows the same rule of one request for each new address, but here flights are not
    // left out.
    if (own.icon && own.icon->url != m_state->iconKey) {
        m_state->iconKey = own.icon->url;
        pictures.load(Pictures::Ask{own.icon->url, agentId(), Pictures::iconBudget, Pictures::From::webOrAgentFile},
                      QSize(look().px(48), look().px(48)), &viewState(),
                      [weak, views, entry](std::optional<QImage> image) {
                          const std::shared_ptr<State> state = weak.lock();
                          // A failed icon changes nothing on screen: the button keeps its globe or
                          // the icon it already had, so no touch is needed.
                          if (!state || !image)
                              return;
                          state->shopIcon = std::move(image);
                          if (views)
                              views->touch(entry);
                      });
    }
}

Card::Spoken PurchaseCardView::spoken() const
{
    const PurchaseCard shown = shownCard();
    const PurchaseCard::Texts& texts = PurchaseCard::texts();
    // The same sentence that apply() gives the panel as its accessible name; a change to one
    // should be made to both.
    Spoken spoken{purchaseWords("%1 at %2, %3").arg(texts.checkout, shown.domain, shown.total), {}};
    // During review the title says what is asked. Afterwards the status speaks, and without one
    // the state stays empty.
    if (shown.isReview())
        spoken.state = shown.title();
    else if (const std::optional<PurchaseCard::Status> status = shown.status())
        spoken.state = status->text;
    return spoken;
}

// Writes the whole card from shownCard(), the look and the kept state, and can be run again at any
// time after the first bind(). Each section's visibility is set on every run, because the same
// widgets serve one entry after another.
void PurchaseCardView::apply()
{
    const Look& look = m_panel->look();
    const PurchaseCard shown = shownCard();
    const bool still = host().theme.reduceMotion();
    const QColor ink = ProcessColours::ink(look);
    const QColor grey = ProcessColours::grey(look);
    const PurchaseCard::Texts& texts = PurchaseCard::texts();

    // The layouts are not kept as members, so they are reached by position. These casts hold only
    // while the constructor adds its parts in the same order.
    auto* column = static_cast<QVBoxLayout*>(m_panel->layout());
    column->setContentsMargins(look.px(16), look.px(16), look.px(16), look.px(16));
    column->setSpacing(look.px(14));
    m_panel->setMaximumWidth(look.px(520));
    m_panel->setAccessibleName(purchaseWords("%1 at %2, %3").arg(texts.checkout, shown.domain, shown.total));

    // Header.
    auto* header = static_cast<QHBoxLayout*>(column->itemAt(0)->layout());
    header->setSpacing(look.px(12));
    auto* heading = static_cast<QVBoxLayout*>(header->itemAt(1)->layout());
    heading->setSpacing(look.px(1));
    static_cast<QHBoxLayout*>(heading->itemAt(0)->layout())->setSpacing(look.px(6));
    m_icon->set(shown.flight ? QStringLiteral("airplane") : QStringLiteral("cart.fill"), look);
    m_title->set(shown.title(), cardFont(look, 15, QFont::DemiBold), ink);
    m_testPill->set(purchaseWords("Test"), look);
    m_testPill->setVisible(shown.isTest);
    // The agent may no longer be on the roster; the line is then built with an empty name.
    const Agent* agent = host().roster.agent(agentId());
    const QString agentName = agent ? agent->name : QString();
    m_subtitle->set(shown.flight ? PurchaseCard::flightAskLine(agentName, shown.flight->airline)
                                 : PurchaseCard::orderAskLine(agentName, shown.domain),
                    cardFont(look, 13), grey);

    // Review hint.
    const bool review = shown.isReview();
    m_hint->set(shown.flight ? texts.flightReviewHint : texts.reviewHint, cardFont(look, 13), grey);
    m_hint->setVisible(review);

    // Content: the flight, the checkout page, or the items.
    const bool hasFlight = shown.flight.has_value();
    const bool hasPreview = !hasFlight && shown.preview.has_value();
    const QString itemsLine = shown.itemsLine();
    const bool hasItems = !hasFlight && !hasPreview && !itemsLine.isEmpty();
    m_flight->setVisible(hasFlight);
    if (hasFlight)
        m_flight->set(*shown.flight, look);
    m_preview->setVisible(hasPreview);
    // An absent state counts as nothing loaded yet, and the buttons then draw their globe.
    const std::optional<QImage> icon = m_state ? m_state->shopIcon : std::nullopt;
    if (hasPreview) {
        m_preview->set(m_state ? m_state->picture : std::nullopt, m_state && m_state->pictureMissing, look, still);
        m_preview->reviewOrder()->set(icon, look);
    }
    m_items->setVisible(hasItems);
    if (hasItems) {
        m_items->layout()->setSpacing(look.px(8));
        m_itemsLine->set(itemsLine, cardFont(look, 14), ink);
        m_itemsReview->set(icon, look);
    }

    // Payment and total.
    m_payment->set(shown, look);
    const std::optional<QString> note = shown.reviewNote();
    m_note->set(note.value_or(QString()), cardFont(look, 12), look.danger());
    m_note->setVisible(note.has_value());
    // Item 5 of the column, after the header, the hint, the flight, the preview and the items.
    auto* payment = static_cast<QVBoxLayout*>(column->itemAt(5)->layout());
    payment->itemAt(1)->layout()->setContentsMargins(0, 0, 0, look.px(8));
    payment->itemAt(3)->layout()->setContentsMargins(0, look.px(9), 0, look.px(9));
    static_cast<PurchaseDivider*>(m_divider)->set(look);
    m_totalTitle->set(texts.total, cardFont(look, 14), grey);
    m_total->set(shown.total, cardFont(look, 15, QFont::DemiBold), ink);

    // The answer section.
    m_answer->setVisible(review);
    // Left empty during review, even if the card could name a status, so the filling below is
    // skipped along with the hidden section.
    const std::optional<PurchaseCard::Status> status = review ? std::nullopt : shown.status();
    m_progress->setVisible(!review && status.has_value());
    if (review) {
        m_answer->layout()->setSpacing(look.px(8));
        static_cast<QVBoxLayout*>(m_answer->layout())->itemAt(0)->layout()->setSpacing(look.px(8));
        m_deny->set(texts.deny, ink, ProcessColours::raised(look), look);
        m_allow->set(texts.allow, look.onAccent, look.toggleTint(), look);
        // A missing choice both disables Allow and dims it to 0.45. A running check disables it
        // too but passes 1.0, so the two cases are told apart.
        const bool held = shown.needsChoice();
        m_allow->setEnabled(!held && !(m_state && m_state->checking));
        m_allow->setDimmed(held ? 0.45 : 1.0);
        m_testNote->set(shown.flight ? texts.flightTestMode : texts.testMode, cardFont(look, 12), grey);
        m_testNote->setVisible(shown.isTest);
    }
    // Without a status the progress section is hidden, so its old texts may stay as they are.
    if (status) {
        m_kind = status->kind;
        m_progress->layout()->setSpacing(look.px(12));
        auto* statusRow = static_cast<QHBoxLayout*>(static_cast<QVBoxLayout*>(m_progress->layout())->itemAt(0)->layout());
        statusRow->setSpacing(look.px(10));
        statusRow->itemAt(1)->layout()->setSpacing(look.px(2));
        static_cast<PurchaseStatusMark*>(m_statusMark)->set(status->kind, look);
        m_statusWords->set(status->text, cardFont(look, 14, QFont::Medium), ink);
        const std::optional<QString> detail = shown.detail();
        m_statusDetail->set(detail.value_or(QString()), cardFont(look, 12), grey);
        m_statusDetail->setVisible(detail.has_value());

        // The wallet's buttons belong to the time when approval is under way; hiding the row hides
        // both of them, whatever links the card carries.
        const bool approving = shown.state == PurchaseCard::State::Approving;
        m_walletRow->setVisible(approving);
        m_walletRow->layout()->setSpacing(look.px(8));
        const std::optional<PurchaseCard::AppLink> app = shown.appLink();
        // Decides which button leads. With an action address the wallet button has the accent and
        // the app button steps back to the raised colour; without one the app button takes the
        // accent.
        const bool action = shown.actionURL.has_value();
        m_app->setVisible(app.has_value());
        if (app)
            m_app->set(app->title, action ? ink : look.onAccent,
                       action ? ProcessColours::raised(look) : look.toggleTint(), look);
        m_walletOpen->setVisible(action);
        m_walletOpen->set(shown.openTitle(), look.onAccent, look.toggleTint(), look);
        m_computerRow->setVisible(shown.needsBankCheck());
        m_computer->set(texts.openComputer, look.onAccent, look.toggleTint(), look);
    }

    // Keeps an open chooser in step with the card. If the choice has ended meanwhile it closes,
    // otherwise its list and selection are filled again.
    if (m_chooser && m_popup && m_popup->isVisible()) {
        if (!shown.canChoose())
            m_popup->close();
        else
            m_chooser->set(shown.cards, shown.cardId, look, shown.cardsHint(),
                           [this](const PurchaseCard::Choice& choice) { pickCard(choice); });
    }
}

// A shop checkout with an address opens by that address. Anything else, including a shop checkout
// without one, opens the agent's computer.
void PurchaseCardView::openCheckout()
{
    const PurchaseCard shown = shownCard();
    if (shown.shopCheckout() && shown.url) {
        openSecureAddress(shown.url);
        return;
    }
    openAgentComputer(host().computers, host().window, agentId());
}

void PurchaseCardView::allow()
{
    const PurchaseCard shown = shownCard();
    // Repeats the conditions that enable the button, since the card may have changed since it was
    // last drawn, and keeps a second check from starting while one is running.
    if (!m_state || !shown.isReview() || shown.needsChoice() || m_state->checking)
        return;
    // Set before apply(), so the button is already disabled when the owner is asked.
    // purchaseAllow() clears it when the check ends.
    m_state->checking = true;
    apply();
    CardAnswers& cards = host().cards;
    // The task outlives this call, so it gets its own copies and a share of the state. The cast
    // finds the QObject behind the answers so that its end can be noticed; if there is none, the
    // guard is null and purchaseAllow() sends nothing.
    runDetached(purchaseAllow(host().ownerAuthenticator(), cards, QPointer<QObject>(dynamic_cast<QObject*>(&cards)),
                              agentId(), entryId(), shown.approvalReason(), m_state,
                              QPointer<CardViewState>(&viewState())));
}

void PurchaseCardView::deny()
{
    if (!shownCard().isReview())
        return;
    // Refusing needs no check of the owner, so the answer goes out at once and without a
    // confirmation.
    runDetached(host().cards.answerPurchase(agentId(), entryId(), false, std::nullopt));
}

void PurchaseCardView::openComputer()
{
    openAgentComputer(host().computers, host().window, agentId());
}

void PurchaseCardView::openAppPage()
{
    // Reads the link anew at the click, and does nothing if the card no longer has one.
    if (const std::optional<PurchaseCard::AppLink> app = shownCard().appLink())
        openSecureAddress(app->url);
}

void PurchaseCardView::openWallet()
{
    openSecureAddress(shownCard().actionURL);
}

// Builds the popup on first use and keeps it for later openings; bind() drops it when the card
// moves to another entry.
void PurchaseCardView::openChooser()
{
    const PurchaseCard shown = shownCard();
    if (!shown.canChoose())
        return;
    const Look& look = m_panel->look();
    if (!m_popup) {
        auto* popup = new PurchaseChooserPopup(this);
        m_chooser = new DesktopCardChooser(popup);
        popup->layout()->addWidget(m_chooser);
        m_popup = popup;
    }
    // The look and the list are set on each opening, as either may have changed while the popup
    // was closed.
    static_cast<PurchaseChooserPopup*>(m_popup)->setLook(look);
    m_chooser->set(shown.cards, shown.cardId, look, shown.cardsHint(),
                   [this](const PurchaseCard::Choice& choice) { pickCard(choice); });
    // Has to follow the filling and precede the placing: the place is worked out from the popup's
    // size, and the size from its list.
    m_popup->adjustSize();
    // Under the payment row, its leading edge on the row's; above it, or
    // moved in, where the window has no room.
    const QRect row(m_payment->mapToGlobal(QPoint(0, 0)), m_payment->size());
    const QPoint at = PopoverPlace::place(
        {m_popup->size(), row, PopoverPlace::Side::below, PopoverPlace::Align::leading}, *m_payment);
    m_popup->move(at);
    m_popup->show();
}

// Stores the pick under the entry, where shownCard() finds it and lays it over the service's card.
// Nothing is approved by picking; that still takes allow().
void PurchaseCardView::pickCard(const PurchaseCard::Choice& choice)
{
    host().cards.pickPurchaseCard(entryId(), choice.id);
    if (m_popup)
        m_popup->close();
}

} // namespace pelmar

#include "moc_PurchaseCardView.cpp"
