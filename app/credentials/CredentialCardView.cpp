#include "app/credentials/CredentialCardView.h"

#include "app/kit/CardButton.h"
#include "app/kit/CardParts.h"
#include "app/kit/CardShell.h"
#include "app/kit/StatusPill.h"
#include "core/base/Detach.h"
#include "core/requests/PurchaseApproval.h"
#include "core/store/CardAnswers.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace pelmar {

namespace {

QString fillCardWords(const char* text)
{
    return QCoreApplication::translate("CredentialCardView", text);
}

using FillCardState = CredentialCardView::State;

// One answer: a fill first needs the owner's confirmation (none, and
// nothing is sent), a decline needs none. The service's refusal, if any,
// goes into the entry's state.
QCoro::Task<> fillCardAnswer(CardAnswers& cards, std::shared_ptr<OwnerAuthenticator> authenticator, QString reason,
                             QString entryId, QString agentId, bool allow, std::shared_ptr<FillCardState> state,
                             QPointer<CardViewState> states)
{
    bool send = true;
    if (allow) {
        auto check = PurchaseApproval::authenticate(std::move(authenticator), std::move(reason));
        const std::optional<PurchaseApproval::Confirmed> confirmed = co_await check;
        send = confirmed.has_value();
    }
    if (send) {
        auto call = cards.answerCredentialRequest(agentId, entryId, allow);
        state->refusal = co_await call;
    }
    state->busy = false;
    if (states)
        states->touch(entryId);
}

} // namespace

CredentialCardView::CredentialCardView(RowHost& host, QWidget* parent) : CardOf(host, parent)
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_shell = new CardShell(this, 10);
    outer->addWidget(m_shell);

    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    auto* words = new QVBoxLayout;
    words->setSpacing(0);
    m_title = new CardText(m_shell);
    m_site = new CardText(m_shell);
    m_site->setOneLine();
    words->addWidget(m_title);
    words->addWidget(m_site);
    header->addLayout(words, 1);
    m_pill = new StatusPill(m_shell);
    header->addWidget(m_pill, 0, Qt::AlignTop);
    m_shell->column()->addLayout(header);

    m_purpose = new CardText(m_shell);
    m_shell->column()->addWidget(m_purpose);

    m_actions = new QWidget(m_shell);
    auto* actions = new QHBoxLayout(m_actions);
    actions->setContentsMargins(0, 0, 0, 0);
    m_fill = new CardButton(fillCardWords("Fill with 1Password"), true, m_actions);
    connect(m_fill, &QAbstractButton::clicked, this, &CredentialCardView::fill);
    m_decline = new CardButton(fillCardWords("Not now"), false, m_actions);
    connect(m_decline, &QAbstractButton::clicked, this, &CredentialCardView::decline);
    actions->addWidget(m_fill);
    actions->addWidget(m_decline);
    actions->addStretch(1);
    m_shell->column()->addWidget(m_actions);

    m_refusal = new CardText(m_shell);
    m_shell->column()->addWidget(m_refusal);

    m_noteRow = new QWidget(m_shell);
    auto* note = new QHBoxLayout(m_noteRow);
    note->setContentsMargins(0, 0, 0, 0);
    m_lock = new CardLock(m_noteRow);
    m_note = new CardText(m_noteRow);
    note->addWidget(m_lock, 0, Qt::AlignTop);
    note->addWidget(m_note, 1);
    m_shell->column()->addWidget(m_noteRow);

    m_detail = new CardText(m_shell);
    m_shell->column()->addWidget(m_detail);
}

void CredentialCardView::bind(const QString&, const QString&, const CredentialRequestCard& card, const Look&)
{
    m_card = card;
    m_state = viewState().get<State>(entryId(), version());
    apply();
}

void CredentialCardView::refresh()
{
    apply();
    contentChanged();
}

void CredentialCardView::apply()
{
    using CardState = CredentialRequestCard::State;
    const Look& look = this->look();
    const qreal pitch = look.pt(22);
    const bool open = m_card.state == CardState::Open;
    m_shell->setLook(look);
    m_title->set(m_card.title, cardFont(look, 14, QFont::Medium), look.ink(m_card.state == CardState::Declined ? 0.6 : 1),
                 pitch);
    m_site->set(m_card.site, cardFont(look, 13, QFont::Normal, -0.08), look.ink(0.6));

    const std::optional<QString> label = m_card.stateLabel();
    m_pill->setVisible(label.has_value());
    if (label) {
        StatusPill::Colours colours;
        if (m_card.state == CardState::Filling)
            colours.dot = look.accent();
        else if (m_card.state == CardState::Filled)
            colours.dot = look.working;
        else if (m_card.state == CardState::Failed)
            colours.dot = look.danger();
        m_pill->set(*label, look, colours);
    }

    m_purpose->setVisible(open && !m_card.purpose.isEmpty());
    m_purpose->set(m_card.purpose, cardFont(look, 14), look.ink(0.6), pitch);

    m_actions->setVisible(open);
    m_actions->setEnabled(!m_state->busy);
    m_actions->layout()->setSpacing(look.px(8));
    m_fill->setLook(look);
    m_decline->setLook(look);

    const bool refused = open && m_state->refusal.has_value();
    m_refusal->setVisible(refused);
    if (refused)
        m_refusal->set(*m_state->refusal, look.font(13), look.danger());

    m_noteRow->setVisible(open);
    m_noteRow->layout()->setSpacing(look.px(4));
    m_lock->setLook(look);
    m_note->set(fillCardWords("From your vault shared with Pelmar. Your agent never sees it."),
                cardFont(look, 13, QFont::Normal, -0.08), look.ink(0.4));

    std::optional<QString> detail;
    if (m_card.state == CardState::Filled)
        detail = m_card.filledLine();
    else if (m_card.state == CardState::Failed)
        detail = m_card.note;
    m_detail->setVisible(detail.has_value());
    if (detail)
        m_detail->set(*detail, cardFont(look, 14), look.ink(0.6));
    update();
}

void CredentialCardView::fill()
{
    answer(true);
}

void CredentialCardView::decline()
{
    answer(false);
}

void CredentialCardView::answer(bool allow)
{
    if (m_state->busy || m_card.state != CredentialRequestCard::State::Open)
        return;
    m_state->busy = true;
    refresh();
    runDetached(fillCardAnswer(host().cards, host().ownerAuthenticator(), m_card.heading(), entryId(), agentId(), allow,
                               m_state, QPointer<CardViewState>(&viewState())));
}

Card::Spoken CredentialCardView::spoken() const
{
    // The login asked for and its site, what the agent wants it for, then
    // where the fill stands.
    QString name = fillCardWords("Fill login: %1").arg(m_title->text());
    if (!m_site->text().isEmpty())
        name += u", " + m_site->text();
    if (m_purpose->isVisibleTo(this) && !m_purpose->text().isEmpty())
        name += u": " + m_purpose->text();
    return {name, m_pill->isVisibleTo(this) ? m_pill->text() : QString()};
}

} // namespace pelmar

#include "moc_CredentialCardView.cpp"
