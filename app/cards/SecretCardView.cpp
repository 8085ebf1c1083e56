#include "app/cards/SecretCardView.h"

#include "app/kit/CardButton.h"
#include "app/kit/CardParts.h"
#include "app/kit/CardShell.h"
#include "app/kit/StatusPill.h"
#include "app/ui/Icons.h"
#include "core/base/Detach.h"
#include "core/store/CardAnswers.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace pelmar {

namespace {

QString secretWords(const char* text)
{
    return QCoreApplication::translate("SecretCardView", text);
}

} // namespace

SecretCardView::Form SecretCardView::formOf(const RequestCard::Secret& card)
{
    if (card.provided)
        return Form::saved;
    return card.dismissed ? Form::dismissed : Form::open;
}

SecretCardView::SecretCardView(RowHost& host, QWidget* parent) : CardOf(host, parent)
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_shell = new CardShell(this, 10);
    outer->addWidget(m_shell);

    auto* header = new QHBoxLayout;
    auto* words = new QVBoxLayout;
    words->setSpacing(0);
    m_label = new CardText(m_shell);
    m_second = new CardText(m_shell);
    words->addWidget(m_label);
    words->addWidget(m_second);
    header->addLayout(words, 1);
    m_pill = new StatusPill(m_shell);
    header->addWidget(m_pill, 0, Qt::AlignTop);
    m_dismiss = new CardGlyphButton(QStringLiteral("xmark"), 11, 20, m_shell);
    m_dismiss->setToolTip(secretWords("Dismiss without giving it"));
    m_dismiss->setAccessibleName(secretWords("Dismiss request"));
    header->addWidget(m_dismiss, 0, Qt::AlignTop);
    connect(m_dismiss, &QAbstractButton::clicked, this, &SecretCardView::dismiss);
    m_shell->column()->addLayout(header);

    m_inputRow = new QWidget(m_shell);
    auto* input = new QHBoxLayout(m_inputRow);
    input->setContentsMargins(0, 0, 0, 0);
    m_field = new CardLineEdit(m_inputRow);
    m_field->setEchoMode(QLineEdit::Password);
    m_field->setContextMenuPolicy(Qt::NoContextMenu);
    m_field->setAttribute(Qt::WA_InputMethodEnabled, false);
    m_save = new CardButton(secretWords("Save securely"), true, m_inputRow);
    input->addWidget(m_field, 1, Qt::AlignTop);
    input->addWidget(m_save, 0, Qt::AlignTop);
    connect(m_save, &QAbstractButton::clicked, this, &SecretCardView::save);
    connect(m_field, &QLineEdit::returnPressed, this, &SecretCardView::save);
    connect(m_field, &QLineEdit::textChanged, this, [this] { apply(); });
    m_shell->column()->addWidget(m_inputRow);

    m_noteRow = new QWidget(m_shell);
    auto* note = new QHBoxLayout(m_noteRow);
    note->setContentsMargins(0, 0, 0, 0);
    m_lock = new CardLock(m_noteRow);
    m_note = new CardText(m_noteRow);
    note->addWidget(m_lock, 0, Qt::AlignTop);
    note->addWidget(m_note, 1);
    m_shell->column()->addWidget(m_noteRow);
}

void SecretCardView::bind(const QString&, const QString&, const RequestCard::Secret& card, const Look&)
{
    // A secret typed for one row never shows on another.
    if (m_fieldEntry != entryId()) {
        m_field->clear();
        m_fieldEntry = entryId();
    }
    m_card = card;
    m_state = viewState().get<State>(entryId(), version());
    apply();
}

Card::Spoken SecretCardView::spoken() const
{
    Spoken spoken{secretWords("Secret request: ") + m_card.label, {}};
    if (m_form == Form::saved)
        spoken.state = secretWords("Saved");
    else if (m_form == Form::dismissed)
        spoken.state = secretWords("Dismissed");
    return spoken;
}

void SecretCardView::refresh()
{
    apply();
    contentChanged();
}

void SecretCardView::apply()
{
    const Look& look = this->look();
    m_form = formOf(m_card);
    m_shell->setLook(look);
    const qreal pitch = look.pt(22);
    m_label->set(m_card.label, cardFont(look, 14, QFont::Medium), look.ink(), pitch);
    QString second;
    if (m_form == Form::saved)
        second = secretWords("Saved securely and kept private.");
    else if (m_form == Form::open)
        second = m_card.description;
    m_second->set(second, cardFont(look, 14), look.ink(0.6), pitch);
    m_second->setVisible(!second.isEmpty());

    m_pill->setVisible(m_form != Form::open);
    if (m_form == Form::saved)
        m_pill->set(secretWords("Saved"), look, {look.working, std::nullopt, std::nullopt});
    else if (m_form == Form::dismissed)
        m_pill->set(secretWords("Dismissed"), look);
    m_dismiss->setLook(look);
    m_dismiss->setVisible(m_form == Form::open);

    const bool open = m_form == Form::open;
    m_inputRow->setVisible(open);
    m_noteRow->setVisible(open);
    if (!open && !m_field->text().isEmpty())
        m_field->clear();
    m_field->setLook(look, secretWords("Paste your %1").arg(m_card.label));
    if (m_field->accessibleName() != m_card.label)
        m_field->setAccessibleName(m_card.label);
    m_save->setLook(look);
    m_save->setEnabled(!m_state->saving && !m_field->text().isEmpty());
    m_inputRow->layout()->setSpacing(look.px(8));
    m_noteRow->layout()->setSpacing(look.px(4));
    m_lock->setLook(look);
    m_note->set(secretWords("Stored securely, never shown to your agent."), cardFont(look, 13, QFont::Normal, -0.08),
                look.ink(0.4));
    update();
}

void SecretCardView::save()
{
    const QString value = m_field->text();
    if (value.isEmpty() || m_state->saving || formOf(m_card) != Form::open)
        return;
    m_state->saving = true;
    apply();
    const std::shared_ptr<State> state = m_state;
    const QString entry = entryId();
    QPointer<SecretCardView> self(this);
    QPointer<CardViewState> states(&viewState());
    auto task = [](CardAnswers& cards, QString agentId, QString entryId, QString value, std::shared_ptr<State> state,
                   QPointer<SecretCardView> self, QPointer<CardViewState> states) -> QCoro::Task<> {
        co_await cards.submitSecret(agentId, entryId, std::move(value));
        state->saving = false;
        // The field is emptied whatever the outcome, if it still shows
        // this row (another row's bind has emptied it already).
        if (self && self->entryId() == entryId)
            self->m_field->clear();
        if (states)
            states->touch(entryId);
    };
    runDetached(task(host().cards, agentId(), entry, value, state, self, states));
}

void SecretCardView::dismiss()
{
    runDetached(host().cards.dismissQuestion(agentId(), entryId()));
}

} // namespace pelmar

#include "moc_SecretCardView.cpp"
