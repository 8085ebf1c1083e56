#include "app/cards/UserFormCardView.h"

#include "app/kit/CardButton.h"
#include "app/kit/CardParts.h"
#include "app/kit/CardShell.h"
#include "app/kit/StatusPill.h"
#include "app/ui/Controls.h"
#include "app/ui/Icons.h"
#include "app/ui/Theme.h"
#include "core/base/Detach.h"
#include "core/store/CardAnswers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace pelmar {

namespace {

QString userFormWords(const char* text)
{
    return QCoreApplication::translate("UserFormCardView", text);
}


// A text area that grows from three lines to six.
class UserFormTextArea final : public QPlainTextEdit {
public:
    UserFormTextArea(const Look& look, QWidget* parent) : QPlainTextEdit(parent), m_look(look)
    {
        setTabChangesFocus(true);
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        viewport()->setAutoFillBackground(false);
        setViewportMargins(look.px(10), look.px(6), look.px(10), look.px(6));
        connect(this, &QPlainTextEdit::textChanged, this, [this] { updateGeometry(); });
    }
    QSize sizeHint() const override
    {
        const QFontMetricsF metrics(font());
        const int lines = std::clamp(document()->blockCount(), 3, 6);
        return {m_look.px(200), int(std::ceil(lines * metrics.lineSpacing() + m_look.pt(12) + 8))};
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        {
            QPainter painter(viewport());
            painter.setRenderHint(QPainter::Antialiasing);
            const QRect box = rect().translated(-viewport()->pos());
            paintCardField(painter, QRectF(box), m_look);
        }
        QPlainTextEdit::paintEvent(event);
    }

private:
    Look m_look;
};

} // namespace

UserFormCardView::UserFormCardView(RowHost& host, QWidget* parent) : CardOf(host, parent)
{
    setObjectName(QStringLiteral("userFormCard"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_shell = new CardShell(this, 10);
    outer->addWidget(m_shell);

    auto* header = new QHBoxLayout;
    auto* words = new QVBoxLayout;
    words->setSpacing(0);
    m_title = new CardText(m_shell);
    m_domain = new CardText(m_shell);
    m_domain->setOneLine();
    words->addWidget(m_title);
    words->addWidget(m_domain);
    header->addLayout(words, 1);
    m_pill = new StatusPill(m_shell);
    header->addWidget(m_pill, 0, Qt::AlignTop);
    m_dismiss = new CardGlyphButton(QStringLiteral("xmark"), 11, 20, m_shell);
    m_dismiss->setObjectName(QStringLiteral("formDismiss"));
    m_dismiss->setToolTip(userFormWords("Dismiss without filling it in"));
    m_dismiss->setAccessibleName(userFormWords("Dismiss form"));
    header->addWidget(m_dismiss, 0, Qt::AlignTop);
    connect(m_dismiss, &QAbstractButton::clicked, this, &UserFormCardView::dismiss);
    m_shell->column()->addLayout(header);
}

UserFormCardView::~UserFormCardView()
{
    clearInputs(true);
}

void UserFormCardView::bind(const QString&, const QString&, const UserFormCard& card, const Look&)
{
    // A secret typed for one row never shows on another.
    if (m_secretsEntry != entryId()) {
        m_secrets.clear();
        m_secretsEntry = entryId();
    }
    m_card = card;
    m_state = viewState().get<State>(entryId(), version());
    rebuild();
}

void UserFormCardView::refresh()
{
    apply();
    contentChanged();
}

void UserFormCardView::hideEvent(QHideEvent* event)
{
    // Put away, or showing another kind: no secret stays in it.
    if (!event->spontaneous())
        clearInputs(true);
    CardOf::hideEvent(event);
}

void UserFormCardView::clearInputs(bool secretOnly)
{
    m_clearing = true;
    for (const UserFormCard::Field& field : m_card.fields) {
        if (secretOnly && !field.secret)
            continue;
        QWidget* editor = m_editors.value(field.id);
        if (auto* line = qobject_cast<QLineEdit*>(editor))
            line->clear();
        else if (auto* area = qobject_cast<QPlainTextEdit*>(editor))
            area->clear();
        else if (auto* box = qobject_cast<QComboBox*>(editor))
            box->setCurrentIndex(0);
        else if (auto* check = qobject_cast<QCheckBox*>(editor))
            check->setChecked(false);
        m_secrets.remove(field.id);
    }
    m_clearing = false;
}

QHash<QString, QString> UserFormCardView::values() const
{
    QHash<QString, QString> all = m_state ? m_state->values : QHash<QString, QString>();
    for (auto it = m_secrets.cbegin(); it != m_secrets.cend(); ++it)
        all.insert(it.key(), it.value());
    return all;
}

void UserFormCardView::keep(const UserFormCard::Field& field, const QString& value)
{
    if (m_clearing || !m_state)
        return;
    if (field.secret)
        m_secrets.insert(field.id, value);
    else
        m_state->values.insert(field.id, value);
    apply();
}

void UserFormCardView::submit()
{
    if (!m_state || m_card.state != UserFormCard::State::Open || m_state->busy || !canSubmit())
        return;
    const JSON answers = m_card.answers(values());
    // Every input is empty before anything leaves.
    m_state->values.clear();
    m_secrets.clear();
    clearInputs(false);
    m_state->busy = true;
    apply();
    QPointer<CardViewState> states(&viewState());
    auto fill = [](CardAnswers& cards, QString agentId, QString entryId, JSON answers, std::shared_ptr<State> state,
                   QPointer<CardViewState> states) -> QCoro::Task<> {
        auto call = cards.submitUserForm(agentId, entryId, std::move(answers));
        const std::optional<QString> refused = co_await std::move(call);
        state->refusal = refused;
        state->busy = false;
        if (states)
            states->touch(entryId);
    };
    runDetached(fill(host().cards, agentId(), entryId(), answers, m_state, states));
}

void UserFormCardView::dismiss()
{
    if (!m_state || m_state->busy)
        return;
    m_state->busy = true;
    apply();
    QPointer<CardViewState> states(&viewState());
    auto send = [](CardAnswers& cards, QString agentId, QString entryId, std::shared_ptr<State> state,
                   QPointer<CardViewState> states) -> QCoro::Task<> {
        auto call = cards.dismissUserForm(agentId, entryId);
        co_await std::move(call);
        state->busy = false;
        if (states)
            states->touch(entryId);
    };
    runDetached(send(host().cards, agentId(), entryId(), m_state, states));
}

QWidget* UserFormCardView::editor(const QString& fieldId) const
{
    return m_editors.value(fieldId);
}

QAbstractButton* UserFormCardView::fillButton() const
{
    return m_fill;
}

QAbstractButton* UserFormCardView::dismissButton() const
{
    return m_dismiss->isVisible() || m_card.state == UserFormCard::State::Open ? m_dismiss : nullptr;
}

std::optional<QString> UserFormCardView::outcomeShown(const QString& fieldId) const
{
    const CardText* word = m_outcomes.value(fieldId);
    if (!word)
        return std::nullopt;
    return word->text();
}

QWidget* UserFormCardView::makeEditor(const UserFormCard::Field& field, const QString& value, QWidget* parent)
{
    const Look& look = this->look();
    using Kind = UserFormCard::Kind;
    switch (field.kind) {
    case Kind::Select: {
        auto* box = new QComboBox(parent);
        box->addItem(field.placeholder.value_or(userFormWords("Choose")), QString());
        for (const UserFormCard::Option& option : field.options)
            box->addItem(option.label, option.value);
        box->setCurrentIndex(std::max(0, box->findData(value)));
        box->setMaximumWidth(look.px(320));
        box->setFont(look.font(14));
        box->setAccessibleName(field.label);
        connect(box, &QComboBox::currentIndexChanged, this,
                [this, field, box](int index) { keep(field, box->itemData(index).toString()); });
        return box;
    }
    case Kind::Textarea: {
        auto* area = new UserFormTextArea(look, parent);
        area->setFont(look.font(14));
        area->setPlaceholderText(field.placeholder.value_or(QString()));
        area->setPlainText(value);
        area->setAccessibleName(field.label);
        QPalette colours = area->palette();
        colours.setColor(QPalette::Text, look.ink());
        colours.setColor(QPalette::PlaceholderText, look.ink(0.3));
        area->setPalette(colours);
        connect(area, &QPlainTextEdit::textChanged, this, [this, field, area] { keep(field, area->toPlainText()); });
        return area;
    }
    case Kind::Checkbox: {
        auto* check = new QCheckBox(field.label, parent);
        check->setFont(look.font(14));
        setInk(check, look.ink());
        check->setChecked(value == u"true");
        setHandCursor(check);
        connect(check, &QCheckBox::toggled, this,
                [this, field](bool on) { keep(field, on ? QStringLiteral("true") : QStringLiteral("false")); });
        return check;
    }
    default:
        break;
    }
    auto* line = new CardLineEdit(parent);
    line->setLook(look, field.placeholder.value_or(QString()));
    line->setAccessibleName(field.label);
    if (field.secret) {
        // Masked: no copy, cut or drag out, no input-method memory.
        line->setEchoMode(QLineEdit::Password);
        line->setContextMenuPolicy(Qt::NoContextMenu);
        line->setDragEnabled(false);
        line->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
    } else if (field.kind != Kind::Text) {
        line->setInputMethodHints(Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
    }
    line->setText(value);
    connect(line, &QLineEdit::textChanged, this, [this, field](const QString& text) { keep(field, text); });
    connect(line, &QLineEdit::returnPressed, this, &UserFormCardView::submit);
    return line;
}

Card::Spoken UserFormCardView::spoken() const
{
    return {userFormWords("Form: ") + m_card.title, m_card.statusText().value_or(QString())};
}

void UserFormCardView::rebuild()
{
    const Look& look = this->look();
    clearInputs(true);
    delete m_body;
    m_editors.clear();
    m_outcomes.clear();
    m_fill = nullptr;
    m_refusal = nullptr;

    const UserFormCard::State state = m_card.state;
    const bool open = state == UserFormCard::State::Open;
    const bool dismissed = state == UserFormCard::State::Dismissed;
    m_shell->setLook(look);
    m_title->set(m_card.title, cardFont(look, 14, QFont::Medium), look.ink(dismissed ? 0.6 : 1), look.pt(22));
    m_domain->set(m_card.domain, cardFont(look, 13, QFont::Normal, -0.08), look.ink(0.6));
    m_dismiss->setLook(look);
    m_dismiss->setVisible(open);
    m_pill->setVisible(!open);
    if (!open) {
        std::optional<QColor> dot;
        const bool failedField = std::any_of(m_card.outcomes.cbegin(), m_card.outcomes.cend(), [](auto outcome) {
            return outcome == UserFormCard::Outcome::FillFailed;
        });
        switch (state) {
        case UserFormCard::State::Filling: dot = look.accent(); break;
        case UserFormCard::State::Filled: dot = failedField ? look.danger() : look.working; break;
        case UserFormCard::State::Failed: dot = look.danger(); break;
        default: break;
        }
        m_pill->set(m_card.statusText().value_or(QString()), look, {dot, std::nullopt, std::nullopt});
    }

    m_body = new QWidget(m_shell);
    auto* body = new QVBoxLayout(m_body);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(look.px(open ? 10 : 4));
    if (open) {
        if (!m_card.instruction.isEmpty()) {
            auto* instruction = new CardText(m_body);
            instruction->set(m_card.instruction, cardFont(look, 14), look.ink(0.6), look.pt(22));
            body->addWidget(instruction);
        }
        const QHash<QString, QString> known = values();
        for (const UserFormCard::Field& field : m_card.fields) {
            auto* row = new QVBoxLayout;
            row->setSpacing(look.px(4));
            if (field.kind != UserFormCard::Kind::Checkbox) {
                auto* label = new CardText(m_body);
                label->set(field.label, cardFont(look, 13, QFont::Normal, -0.08), look.ink(0.6));
                row->addWidget(label);
            }
            QWidget* editor = makeEditor(field, known.value(field.id), m_body);
            m_editors.insert(field.id, editor);
            row->addWidget(editor, 0, field.kind == UserFormCard::Kind::Select ? Qt::AlignLeft : Qt::Alignment());
            body->addLayout(row);
        }
        auto* buttons = new QHBoxLayout;
        buttons->setSpacing(look.px(8));
        m_fill = new CardButton(userFormWords("Fill in"), true, m_body);
        m_fill->setObjectName(QStringLiteral("formFill"));
        m_fill->setLook(look);
        connect(m_fill, &QAbstractButton::clicked, this, &UserFormCardView::submit);
        buttons->addWidget(m_fill, 0, Qt::AlignVCenter);
        if (m_card.submitsAfterFill) {
            auto* after = new CardText(m_body);
            after->set(userFormWords("It’s sent as soon as it’s typed in."), cardFont(look, 13, QFont::Normal, -0.08),
                       look.ink(0.4));
            buttons->addWidget(after, 1, Qt::AlignVCenter);
        } else {
            buttons->addStretch(1);
        }
        body->addLayout(buttons);
        m_refusal = new CardText(m_body);
        m_refusal->setObjectName(QStringLiteral("formRefusal"));
        body->addWidget(m_refusal);
        auto* privacy = new QHBoxLayout;
        privacy->setSpacing(look.px(4));
        auto* lock = new CardLock(m_body);
        lock->setLook(look);
        privacy->addWidget(lock, 0, Qt::AlignTop);
        auto* words = new CardText(m_body);
        words->set(userFormWords("Typed into the page on Pelmar's computer, never shown to your agent."),
                   cardFont(look, 13, QFont::Normal, -0.08), look.ink(0.4));
        privacy->addWidget(words, 1);
        body->addLayout(privacy);
    } else if (state == UserFormCard::State::Failed) {
        if (m_card.note) {
            auto* note = new CardText(m_body);
            note->set(*m_card.note, cardFont(look, 14), look.ink(0.6), look.pt(22));
            body->addWidget(note);
        }
    } else if (!dismissed) {
        for (const UserFormCard::Field& field : m_card.fields) {
            auto* row = new QHBoxLayout;
            row->setSpacing(0);
            auto* name = new CardText(m_body);
            name->setOneLine();
            name->set(field.label, cardFont(look, 14), look.ink());
            row->addWidget(name, 1);
            row->addSpacing(look.px(8));
            if (const std::optional<QString> word = m_card.outcomeText(field.id)) {
                const bool failed = m_card.outcomes.value(field.id) == UserFormCard::Outcome::FillFailed;
                auto* shown = new CardText(m_body);
                shown->setOneLine();
                // The word keeps its width; the label gives way.
                shown->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
                shown->set(*word, look.font(13), failed ? look.danger() : look.ink(0.6));
                m_outcomes.insert(field.id, shown);
                row->addWidget(shown);
            }
            body->addLayout(row);
        }
    }
    m_body->setVisible(!dismissed);
    m_shell->column()->addWidget(m_body);
    apply();
    contentChanged();
}

void UserFormCardView::apply()
{
    const bool busy = this->busy();
    if (m_fill)
        m_fill->setEnabled(!busy && canSubmit());
    m_dismiss->setEnabled(!busy);
    if (m_refusal) {
        const std::optional<QString> why = refusal();
        const QString shown = why.value_or(QString());
        if (m_refusal->text() != shown || m_refusal->isVisible() != why.has_value()) {
            m_refusal->set(shown, look().font(13), look().danger());
            m_refusal->setVisible(why.has_value());
            contentChanged();
        }
    }
}

} // namespace pelmar

#include "moc_UserFormCardView.cpp"
