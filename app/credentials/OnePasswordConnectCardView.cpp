/*
 * Shows one 1Password connect request and carries out the answer given on it. Binding pairs the
 * card's data with a State object shared by entry, and one layout pass derives what the widgets
 * show from those two. A click marks the State busy, redraws, and starts a detached coroutine that
 * holds the State itself, not the card. The coroutine writes its outcome there, clears busy and
 * announces the entry id. The card's own Open, Connected or Dismissed state changes here only
 * through a new bind, so a finished run alone does not close the request.
 */
#include "app/credentials/OnePasswordConnectCardView.h"

#include "app/kit/CardButton.h"
#include "app/kit/CardParts.h"
#include "app/kit/CardShell.h"
#include "app/kit/StatusPill.h"
#include "core/base/Detach.h"
#include "core/store/CardAnswers.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace pelmar {

namespace {

// Looks the text up under a fixed context name. Translations are filed by that name, so changing
// the string here would make lookups miss and fall back to the English source text.
QString connectCardWords(const char* text)
{
    return QCoreApplication::translate("OnePasswordConnectCardView", text);
}

using ConnectCardState = OnePasswordConnectCardView::State;

// Lists the accounts when none are known, then connects the chosen one and
// hands the connection straight to the service. Runs to its end whatever
// becomes of the card; its outcome goes into the entry's state.
QCoro::Task<> connectCardRun(CardAnswers& cards, DesktopOnePassword bridge, QString entryId, QString agentId,
                             std::shared_ptr<ConnectCardState> state, QPointer<CardViewState> states)
{
    // The entry id, the bridge and the shared state are held by the coroutine itself, so they
    // survive the card being rebound or destroyed. The cards object is a plain reference used
    // after a suspension and must outlive the run.
    try {
        bool connect = true;
        if (state->accounts.isEmpty()) {
            auto listing = bridge.accounts();
            const QList<DesktopOnePassword::Account> listed = co_await listing;
            state->accounts = listed;
            // Preset to the first account so that the menu and a later press agree on a choice
            // even if the person never touches the menu.
            state->chosen = listed.isEmpty() ? std::nullopt : std::optional(listed.first());
            // Several accounts: the menu shows, preset to the first.
            connect = listed.size() == 1;
        }
        // With one account listed, the same press goes on to connect. With three, connect is
        // false, so this run ends and the menu appears; the next press finds the list filled,
        // skips the listing and connects the chosen account. The list also stays after a failed
        // attempt, so a retry does not list again.
        std::optional<DesktopOnePassword::Account> account = state->chosen;
        if (!account && !state->accounts.isEmpty())
            account = state->accounts.first();
        if (connect && account) {
            auto connecting = bridge.connect(account->id, account->email);
            DesktopOnePassword::Connection made = co_await connecting;
            const std::optional<QString> email = made.accountEmail;
            const std::optional<QString> entry = entryId;
            const std::optional<QString> agent = agentId;
            auto handing = cards.connectOnePassword(made.token, made.vaultId, made.vaultName, email, entry, agent);
            // A refusal can come back as an ordinary result, without an exception; an empty
            // optional leaves no problem to show.
            state->refusal = co_await handing;
            made.token.fill(u'\0');
        }
    } catch (const DesktopOnePassword::Failure& failure) {
        // Kept as the whole failure, not just its text, because the card later reads its kind to
        // pick the wording and to decide whether the setup guide is offered. The other handlers
        // keep text alone.
        state->failure = failure;
    } catch (const Error& error) {
        state->refusal = error.description();
    } catch (const std::exception& error) {
        state->refusal = QString::fromUtf8(error.what());
    }
    // Cleared before the announcement, so a redraw that follows from it already finds the buttons
    // enabled. The pointer is checked because the view state may have gone while the run was
    // suspended.
    state->busy = false;
    if (states)
        states->touch(entryId);
}

// Shares the busy flag with the connect run, so the two answers for one entry cannot overlap.
QCoro::Task<> connectCardDismiss(CardAnswers& cards, QString entryId, QString agentId,
                                 std::shared_ptr<ConnectCardState> state, QPointer<CardViewState> states)
{
    auto call = cards.dismissOnePasswordConnect(agentId, entryId);
    co_await call;
    state->busy = false;
    if (states)
        states->touch(entryId);
}

} // namespace

OnePasswordConnectCardView::OnePasswordConnectCardView(RowHost& host, QWidget* parent) : CardOf(host, parent)
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_shell = new CardShell(this, 10);
    outer->addWidget(m_shell);

    // The title takes the spare width, which pushes the close button and the pill to the right
    // edge. The button shows while the card is open and the pill only when it is not, so they take
    // turns in the same corner.
    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    m_title = new CardText(m_shell);
    header->addWidget(m_title, 1, Qt::AlignTop);
    m_close = new CardGlyphButton(QStringLiteral("xmark"), 11, 20, m_shell);
    m_close->setToolTip(connectCardWords("Dismiss without connecting"));
    m_close->setAccessibleName(connectCardWords("Dismiss"));
    connect(m_close, &QAbstractButton::clicked, this, &OnePasswordConnectCardView::dismiss);
    header->addWidget(m_close, 0, Qt::AlignTop);
    m_pill = new StatusPill(m_shell);
    header->addWidget(m_pill, 0, Qt::AlignTop);
    m_shell->column()->addLayout(header);

    m_account = new CardText(m_shell);
    m_shell->column()->addWidget(m_account);
    m_reason = new CardText(m_shell);
    m_shell->column()->addWidget(m_reason);
    m_explanation = new CardText(m_shell);
    m_shell->column()->addWidget(m_explanation);

    m_menu = new QComboBox(m_shell);
    m_menu->setAccessibleName(connectCardWords("1Password account"));
    // Qt emits activated for a person's choice, not for setCurrentIndex, so the layout pass can
    // set the index without writing back into the chosen account. The range check covers a menu
    // whose rows no longer match the list.
    connect(m_menu, &QComboBox::activated, this, [this](int index) {
        if (index >= 0 && index < m_state->accounts.size())
            m_state->chosen = m_state->accounts.at(index);
    });
    m_shell->column()->addWidget(m_menu, 0, Qt::AlignLeft);

    m_actions = new QWidget(m_shell);
    auto* actions = new QHBoxLayout(m_actions);
    actions->setContentsMargins(0, 0, 0, 0);
    m_connect = new CardButton(connectCardWords("Connect"), true, m_actions);
    connect(m_connect, &QAbstractButton::clicked, this, &OnePasswordConnectCardView::connectAccount);
    m_guide = new CardButton(connectCardWords("How to set it up"), false, m_actions);
    connect(m_guide, &QAbstractButton::clicked, this, &OnePasswordConnectCardView::openSetupGuide);
    actions->addWidget(m_connect);
    actions->addWidget(m_guide);
    actions->addStretch(1);
    m_shell->column()->addWidget(m_actions);

    m_problem = new CardText(m_shell);
    m_shell->column()->addWidget(m_problem);
}

void OnePasswordConnectCardView::bind(const QString&, const QString&, const OnePasswordConnectCard& card, const Look&)
{
    m_card = card;
    // Swaps in the State of the entry now shown. A run started for the previous entry keeps its
    // own pointer and goes on writing to the old one, so its outcome cannot land on this card.
    m_state = viewState().get<State>(entryId(), version());
    apply();
}

void OnePasswordConnectCardView::refresh()
{
    // Unlike binding, a redraw in place can show or hide lines such as the menu or the problem
    // text, so the change of content is reported as well.
    apply();
    contentChanged();
}

std::optional<QString> OnePasswordConnectCardView::problemText() const
{
    // A problem left in the State stays hidden once the request is answered. While it is open, a
    // bridge failure takes precedence over a refusal text.
    if (m_card.state != OnePasswordConnectCard::State::Open)
        return std::nullopt;
    if (const auto& failure = m_state->failure) {
        if (failure->kind() == DesktopOnePassword::Failure::Kind::noTool)
            return connectCardWords("Install 1Password's command-line tool, then turn on Integrate with 1Password "
                                    "CLI in the 1Password app (Settings \u2192 Developer).");
        return failure->text();
    }
    return m_state->refusal;
}

void OnePasswordConnectCardView::apply()
{
    const Look& look = this->look();
    const bool open = m_card.state == OnePasswordConnectCard::State::Open;
    const bool dismissed = m_card.state == OnePasswordConnectCard::State::Dismissed;
    const qreal pitch = look.pt(22);
    m_shell->setLook(look);
    m_title->set(connectCardWords("Connect 1Password"), cardFont(look, 14, QFont::Medium),
                 look.ink(dismissed ? 0.6 : 1.0), pitch);
    m_close->setLook(look);
    m_close->setVisible(open);
    const std::optional<QString> label = m_card.stateLabel();
    // An open card hides the pill even if its state has a label.
    m_pill->setVisible(!open && label.has_value());
    if (label) {
        StatusPill::Colours colours;
        if (m_card.state == OnePasswordConnectCard::State::Connected)
            colours.dot = look.working;
        m_pill->set(*label, look, colours);
    }

    const bool showsAccount = m_card.state == OnePasswordConnectCard::State::Connected && m_card.account;
    m_account->setVisible(showsAccount);
    if (showsAccount)
        m_account->set(*m_card.account, cardFont(look, 14), look.ink(0.6));

    // Hidden, not emptied, when there is no reason: a reused card may still hold the previous
    // entry's text, so visibility has to be checked before reading it.
    m_reason->setVisible(open && m_card.reason.has_value());
    if (m_card.reason)
        m_reason->set(*m_card.reason, cardFont(look, 14), look.ink(0.6), pitch);
    m_explanation->setVisible(open);
    m_explanation->set(connectCardWords("Your 1Password app makes a vault named \u201cShared with Pelmar\u201d and a "
                                        "key that can only read it. Put in it the logins your agents may use; they "
                                        "fill them with your OK and never see them."),
                       cardFont(look, 14), look.ink(0.6), pitch);

    const State& state = *m_state;
    // One account needs no choice, so the menu appears from two upwards.
    const bool menu = open && state.accounts.size() >= 2;
    m_menu->setVisible(menu);
    if (menu) {
        QStringList labels;
        for (const DesktopOnePassword::Account& account : state.accounts)
            labels.append(account.label());
        QStringList shown;
        for (int i = 0; i < m_menu->count(); ++i)
            shown.append(m_menu->itemText(i));
        // Refilled only when the labels differ, so an ordinary redraw leaves the existing rows
        // alone.
        if (shown != labels) {
            m_menu->clear();
            m_menu->addItems(labels);
        }
        // A chosen account that is not in the list gives -1, which the next line raises to 0, the
        // first row; no choice at all gives 0 directly.
        const qsizetype chosen = state.chosen ? state.accounts.indexOf(*state.chosen) : 0;
        m_menu->setCurrentIndex(int(std::max<qsizetype>(0, chosen)));
        m_menu->setFont(cardFont(look, 13, QFont::Normal, 0));
        m_menu->setMaximumWidth(look.px(360));
        m_menu->setEnabled(!state.busy);
    }

    m_actions->setVisible(open);
    m_actions->layout()->setSpacing(look.px(8));
    m_connect->setLook(look);
    m_connect->setTitle(state.busy ? connectCardWords("Connecting\u2026") : connectCardWords("Connect"));
    m_connect->setEnabled(!state.busy);
    m_guide->setLook(look);
    // Offered only for failures the bridge counts as setup problems; a refusal text alone never
    // brings it up.
    m_guide->setVisible(open && state.failure && DesktopOnePassword::isSetupProblem(*state.failure));

    const std::optional<QString> problem = problemText();
    m_problem->setVisible(problem.has_value());
    if (problem)
        m_problem->set(*problem, look.font(13), look.danger());
    update();
}

void OnePasswordConnectCardView::connectAccount()
{
    // The guard also matters for calls that do not come from the button, since the method is
    // public. Busy is set before the redraw and the run, so a second press is turned away and the
    // button already reads as connecting.
    if (m_state->busy || m_card.state != OnePasswordConnectCard::State::Open)
        return;
    m_state->busy = true;
    // A new attempt hides the last one's problem at once.
    m_state->failure.reset();
    m_state->refusal.reset();
    refresh();
    runDetached(connectCardRun(host().cards, host().onePassword, entryId(), agentId(), m_state,
                               QPointer<CardViewState>(&viewState())));
}

void OnePasswordConnectCardView::dismiss()
{
    // Turned away while a connect run is in progress, because both answers use the same flag.
    if (m_state->busy || m_card.state != OnePasswordConnectCard::State::Open)
        return;
    m_state->busy = true;
    refresh();
    runDetached(connectCardDismiss(host().cards, entryId(), agentId(), m_state, QPointer<CardViewState>(&viewState())));
}

void OnePasswordConnectCardView::openSetupGuide()
{
    host().opens.link(host().onePassword.setupGuide());
}

Card::Spoken OnePasswordConnectCardView::spoken() const
{
    QString name = m_title->text();
    // Visibility is asked relative to the card, so the spoken text is the same when the card
    // itself is hidden. The name reads "Connect 1Password: " plus the reason, or just the title
    // when no reason shows.
    if (m_reason->isVisibleTo(this) && !m_reason->text().isEmpty())
        name += u": " + m_reason->text();
    return {name, m_problem->isVisibleTo(this) ? m_problem->text() : QString()};
}

} // namespace pelmar

#include "moc_OnePasswordConnectCardView.cpp"
