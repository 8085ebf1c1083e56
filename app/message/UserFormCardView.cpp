/*
 * Shows a form card in its current state and sends its answers or its dismissal through the
 * `AppStore`. `bind` takes a card and rebuilds the widgets. Edits pass through `store`, which
 * keeps secret values in this view and the others in the shared `UserFormStates`, by entry id.
 * `submit` and `dismiss` mark the entry busy there and start detached coroutines that reset the
 * flag once the call returns. A `changed` signal for the bound entry leads to `refresh`, which
 * updates the buttons and the refusal line without rebuilding. Unbinding empties the inputs and
 * drops the secrets.
 */
#include "app/message/UserFormCardView.h"

#include "app/shell/AppContext.h"
#include "app/ui/Controls.h"
#include "app/ui/Icons.h"
#include "app/ui/Theme.h"
#include "core/base/Detach.h"
#include "core/store/AppStore.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QVBoxLayout>

namespace pelmar {

namespace {

constexpr double userFormPadding = 12;
constexpr double userFormRadius = 16;

QString userFormRgba(const QColor& colour)
{
    return QStringLiteral("rgba(%1,%2,%3,%4)")
        .arg(colour.red())
        .arg(colour.green())
        .arg(colour.blue())
        .arg(QString::number(colour.alphaF(), 'f', 3));
}

// The tracking is in the look's points, like the size, so letter spacing scales along with the
// text.
QFont userFormFont(const Look& look, qreal size, qreal tracking, QFont::Weight weight = QFont::Normal)
{
    QFont font = look.font(size, weight);
    font.setLetterSpacing(QFont::AbsoluteSpacing, look.pt(tracking));
    return font;
}

QLabel* userFormLabel(QWidget* parent, const QString& text, const QFont& font, const QColor& ink, bool wrap)
{
    auto* label = new QLabel(parent);
    // Set before the text, so markup in a card's words shows as typed and is not rendered.
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setFont(font);
    label->setWordWrap(wrap);
    setInk(label, ink);
    return label;
}

// The status capsule of an answered card: a dot (when there is one) and
// the words.
class UserFormPill final : public QWidget {
public:
    UserFormPill(const Look& look, QString text, std::optional<QColor> dot, QWidget* parent)
        : QWidget(parent), m_look(look), m_text(std::move(text)), m_dot(dot)
    {
        setObjectName(QStringLiteral("formPill"));
        setAccessibleName(m_text);
    }
    const QString& text() const { return m_text; }
    QSize sizeHint() const override
    {
        const QFontMetricsF metrics(m_look.font(12, QFont::Medium));
        // Six points of dot and five of gap, the same amounts `paintEvent` moves the text by. The
        // 16 below is the 8-point inset on both sides. Change them together, or the words get cut
        // off.
        const qreal dot = m_dot ? m_look.pt(6 + 5) : 0;
        return {int(std::ceil(metrics.horizontalAdvance(m_text) + dot + m_look.pt(16))), m_look.px(20)};
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        // A radius of half the height turns the ends into half circles at any size.
        shape.addRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
        painter.fillPath(shape, m_look.ink(0.06));
        qreal x = m_look.pt(8);
        if (m_dot) {
            const qreal side = m_look.pt(6);
            painter.setPen(Qt::NoPen);
            painter.setBrush(*m_dot);
            painter.drawEllipse(QRectF(x, (height() - side) / 2, side, side));
            // Without a dot the words start at the 8-point inset; with one they start at 8 + 6 + 5
            // = 19 points.
            x += side + m_look.pt(5);
        }
        painter.setFont(m_look.font(12, QFont::Medium));
        painter.setPen(m_look.ink(0.6));
        painter.drawText(QRectF(x, 0, width() - x, height()), Qt::AlignLeft | Qt::AlignVCenter, m_text);
    }

private:
    Look m_look;
    QString m_text;
    std::optional<QColor> m_dot;
};

// The card's text button: 14 pt, 32 pt high; prominent in the accent fill.
class UserFormButton final : public QAbstractButton {
public:
    UserFormButton(const Look& look, QString title, QWidget* parent) : QAbstractButton(parent), m_look(look)
    {
        setText(title);
        setAccessibleName(title);
        setHandCursor(this);
    }
    QSize sizeHint() const override
    {
        const QFontMetricsF metrics(m_look.font(14));
        return {int(std::ceil(metrics.horizontalAdvance(text()) + m_look.pt(24))), m_look.px(32)};
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Set before anything is drawn, so the fill and the words fade together when the button is
        // disabled.
        if (!isEnabled())
            painter.setOpacity(0.4);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), m_look.pt(8), m_look.pt(8));
        painter.fillPath(shape, m_look.accentFill());
        painter.setFont(m_look.font(14));
        painter.setPen(Qt::white);
        painter.drawText(rect(), Qt::AlignCenter, text());
    }

private:
    Look m_look;
};

// The header's "xmark" that dismisses the form.
class UserFormDismiss final : public QAbstractButton {
public:
    UserFormDismiss(const Look& look, QWidget* parent) : QAbstractButton(parent), m_look(look)
    {
        setObjectName(QStringLiteral("formDismiss"));
        setToolTip(UserFormCardView::tr("Dismiss without filling it in"));
        setAccessibleName(UserFormCardView::tr("Dismiss form"));
        setHandCursor(this);
    }
    QSize sizeHint() const override { return {m_look.px(20), m_look.px(20)}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const qreal side = m_look.pt(11);
        Icons::paint(painter, QRectF(QRectF(rect()).center() - QPointF(side / 2, side / 2), QSizeF(side, side)),
                     u"xmark", m_look.ink(0.6));
    }

private:
    Look m_look;
};

// A lock before the privacy line.
class UserFormLock final : public QWidget {
public:
    UserFormLock(const Look& look, QWidget* parent) : QWidget(parent), m_look(look)
    {
        // The three extra points of height are the space `paintEvent` leaves above the 12-point
        // frame, which sets the lock lower beside its line of text.
        setFixedSize(look.px(12), look.px(12 + 3));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const qreal side = m_look.pt(9);
        const QRectF frame(0, m_look.pt(3), m_look.pt(12), m_look.pt(12));
        Icons::paint(painter, QRectF(frame.center() - QPointF(side / 2, side / 2), QSizeF(side, side)), u"lock.fill",
                     m_look.ink(0.4));
    }

private:
    Look m_look;
};

// A text area that grows from three lines to six.
class UserFormTextArea final : public QPlainTextEdit {
public:
    UserFormTextArea(const Look& look, QWidget* parent) : QPlainTextEdit(parent), m_look(look)
    {
        setTabChangesFocus(true);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // The height hint depends on the text, so the layout has to be told to ask for it again
        // after an edit.
        connect(this, &QPlainTextEdit::textChanged, this, [this] { updateGeometry(); });
    }
    QSize sizeHint() const override
    {
        const QFontMetricsF metrics(font());
        // Blocks are paragraphs, not wrapped lines, so one long paragraph counts as 1. One block
        // gives three lines of height, five give five, and nine stop at six, after which the text
        // scrolls.
        const int lines = std::clamp(document()->blockCount(), 3, 6);
        return {m_look.px(200), int(std::ceil(lines * metrics.lineSpacing() + m_look.pt(12) + 2))};
    }
    // The minimum equals the hint, so a tight layout can't squeeze the area below its current
    // number of lines.
    QSize minimumSizeHint() const override { return sizeHint(); }

private:
    Look m_look;
};

} // namespace

// Null means nothing has been kept for the entry; the callers here read that as no values, not
// busy and no refusal. The pointer leads into `m_states`, so use it at once and don't hold it
// across a change.
const UserFormStates::State* UserFormStates::find(const QString& entryId) const
{
    const auto it = m_states.constFind(entryId);
    return it == m_states.constEnd() ? nullptr : &*it;
}

UserFormCardView::UserFormCardView(AppContext& context, UserFormStates& states, QWidget* parent)
    : QWidget(parent), m_context(context), m_states(&states)
{
    setObjectName(QStringLiteral("userFormCard"));
    setAttribute(Qt::WA_TranslucentBackground);
    m_column = new QVBoxLayout(this);
    // The states are shared between entries, so signals about another entry are ignored, as are
    // those that arrive while no card is bound.
    connect(&states, &UserFormStates::changed, this, [this](const QString& entryId) {
        if (m_bound && entryId == m_entryId)
            refresh();
    });
}

UserFormCardView::~UserFormCardView()
{
    clearInputs();
}

void UserFormCardView::bind(const QString& entryId, const QString& agentId, const UserFormCard& card, const Look& look)
{
    Q_UNUSED(look);
    // Binding the same card again leaves the widgets alone, so focus, cursor and half-typed text
    // survive repeated calls.
    if (m_bound && entryId == m_entryId && agentId == m_agentId && card == m_card)
        return;
    // Secrets belong to one entry and must not reach the next. When the same entry comes back with
    // a changed card they stay, and `rebuild` puts them into the new editors.
    if (entryId != m_entryId)
        m_secrets.clear();
    m_entryId = entryId;
    m_agentId = agentId;
    m_card = card;
    m_bound = true;
    rebuild();
}

void UserFormCardView::unbind()
{
    // A secret never outlives its row on screen.
    clearInputs();
    // The inputs and the map both hold the secret, so both are emptied. The other values stay in
    // the shared states and return at the next bind.
    m_secrets.clear();
    // Also makes the next `bind` rebuild even for the same card, since its early return needs a
    // bound view.
    m_bound = false;
}

// A spontaneous hide comes from the window system, as when the window is minimised, and keeps what
// was typed. A hide made by the program unbinds the card.
void UserFormCardView::hideEvent(QHideEvent* event)
{
    // Put away for another row: no secret stays in it.
    if (!event->spontaneous() && m_bound)
        unbind();
    QWidget::hideEvent(event);
}

void UserFormCardView::clearInputs()
{
    // Emptying the widgets fires their change signals. While this flag is up `store` ignores them;
    // otherwise the empty strings would overwrite the values kept for the entry.
    m_filling = true;
    for (auto it = m_editors.cbegin(); it != m_editors.cend(); ++it) {
        if (auto* line = qobject_cast<QLineEdit*>(it.value()))
            line->clear();
        else if (auto* area = qobject_cast<QPlainTextEdit*>(it.value()))
            area->clear();
        else if (auto* box = qobject_cast<QComboBox*>(it.value()))
            box->setCurrentIndex(0);
        else if (auto* check = qobject_cast<QCheckBox*>(it.value()))
            check->setChecked(false);
    }
    m_filling = false;
}

// Merges the shared values with this view's secrets. The secrets go in last, so they win if an id
// is in both.
QHash<QString, QString> UserFormCardView::values() const
{
    QHash<QString, QString> all;
    if (const UserFormStates::State* state = m_states ? m_states->find(m_entryId) : nullptr)
        all = state->values;
    for (auto it = m_secrets.cbegin(); it != m_secrets.cend(); ++it)
        all.insert(it.key(), it.value());
    return all;
}

bool UserFormCardView::busy() const
{
    const UserFormStates::State* state = m_states ? m_states->find(m_entryId) : nullptr;
    return state && state->busy;
}

std::optional<QString> UserFormCardView::refusal() const
{
    const UserFormStates::State* state = m_states ? m_states->find(m_entryId) : nullptr;
    return state ? state->refusal : std::nullopt;
}

bool UserFormCardView::canSubmit() const
{
    return m_card.canSubmit(values());
}

void UserFormCardView::store(const UserFormCard::Field& field, const QString& value)
{
    // Drops changes made by `clearInputs`, which are not the user's, and changes that come when
    // the states are gone.
    if (m_filling || !m_states)
        return;
    // A secret stays in this view and goes when it is unbound. Other values go to the shared
    // states, so they outlast the widgets.
    if (field.secret)
        m_secrets.insert(field.id, value);
    else
        m_states->at(m_entryId).values.insert(field.id, value);
    // Each edit can complete the form or make it incomplete, so the button is checked again here.
    // It is null on a card that isn't open.
    if (m_fill)
        m_fill->setEnabled(!busy() && canSubmit());
}

void UserFormCardView::submit()
{
    // Enter in a line edit comes here directly, past the disabled button, so the conditions are
    // checked again. The busy test also stops a second send while the first is under way.
    if (!m_states || m_card.state != UserFormCard::State::Open || busy() || !canSubmit())
        return;
    // Must be taken before the clearing below, since `values` reads the very maps that are emptied
    // there.
    const JSON answers = m_card.answers(values());
    // Every input is empty before anything leaves.
    UserFormStates::State& state = m_states->at(m_entryId);
    state.values.clear();
    m_secrets.clear();
    clearInputs();
    // Set before `refresh`, which reads it to disable both buttons for the length of the call.
    state.busy = true;
    refresh();
    QPointer<UserFormStates> states = m_states;
    const QString entryId = m_entryId;
    // The lambda captures nothing and takes everything as parameters. Those live in the
    // coroutine's frame, so they last after the lambda object and even this view are gone. The
    // store is passed by reference and has to outlive the call.
    auto fill = [](QPointer<UserFormStates> states, AppStore& store, QString agentId, QString entryId,
                   JSON answers) -> QCoro::Task<> {
        auto call = store.submitUserForm(agentId, entryId, std::move(answers));
        const std::optional<QString> refused = co_await std::move(call);
        // The states may have been destroyed during the wait, and then there is nowhere to put the
        // answer.
        if (!states)
            co_return;
        // Looked up again by id, because a reference taken before the wait might no longer be
        // valid after it.
        UserFormStates::State& state = states->at(entryId);
        // No refusal clears an earlier one. After a refusal the answers are not put back, so the
        // user types them again.
        state.refusal = refused;
        state.busy = false;
        // Comes last, so whoever reacts to it reads the new refusal and the reset flag together.
        states->touch(entryId);
    };
    runDetached(fill(states, m_context.store(), m_agentId, entryId, answers));
}

void UserFormCardView::dismiss()
{
    // Shares the busy flag with `submit`, so an entry has one of the two calls under way at a
    // time.
    if (!m_states || busy())
        return;
    m_states->at(m_entryId).busy = true;
    refresh();
    auto send = [](QPointer<UserFormStates> states, AppStore& store, QString agentId,
                   QString entryId) -> QCoro::Task<> {
        auto call = store.dismissUserForm(agentId, entryId);
        co_await std::move(call);
        if (!states)
            co_return;
        // Just the flag is reset here; the kept values and any earlier refusal stay as they were.
        states->at(entryId).busy = false;
        states->touch(entryId);
    };
    runDetached(send(m_states, m_context.store(), m_agentId, m_entryId));
}

QWidget* UserFormCardView::editor(const QString& fieldId) const
{
    return m_editors.value(fieldId);
}

std::optional<QString> UserFormCardView::pillText() const
{
    return m_card.statusText();
}

std::optional<QString> UserFormCardView::outcomeShown(const QString& fieldId) const
{
    // Null when the card shows no outcome for the field, as on an open card or for a field without
    // an outcome word.
    const QLabel* label = m_outcomes.value(fieldId);
    if (!label)
        return std::nullopt;
    return label->text();
}

// Builds the rule for one widget class from the current theme. Each `arg` fills the lowest markers
// still left, so the calls must keep the order of %1 to %8. The border is at least one pixel, even
// where the look would scale it to zero.
QString UserFormCardView::styleFor(const char* type) const
{
    const Look& look = m_context.theme().look();
    return QStringLiteral("%1 { background: %2; color: %3; border: %4px solid %5; border-radius: %6px;"
                          " padding: %7px %8px; }")
        .arg(QLatin1String(type), userFormRgba(look.ground()), userFormRgba(look.ink()))
        .arg(std::max(1, look.px(1)))
        .arg(userFormRgba(look.ink(0.15)))
        .arg(look.px(8))
        .arg(look.px(6))
        .arg(look.px(10));
}

// Makes the input for one field with its known value already in it. In each case the value is set
// before the change signal is connected, so restoring it doesn't count as an edit.
QWidget* UserFormCardView::makeEditor(const UserFormCard::Field& field, const QString& value)
{
    const Look& look = m_context.theme().look();
    using Kind = UserFormCard::Kind;
    switch (field.kind) {
    case Kind::Select: {
        auto* box = new QComboBox(m_body);
        // Row 0 is the prompt and carries an empty value, so going back to it stores an empty
        // answer. `clearInputs` relies on it being first.
        box->addItem(field.placeholder.value_or(tr("Choose")), QString());
        for (const UserFormCard::Option& option : field.options)
            box->addItem(option.label, option.value);
        // Gives -1 when the kept value is not among the options, and the next line turns that into
        // row 0. With options a and b, a kept b is row 2, because the prompt comes first.
        const int at = box->findData(value);
        box->setCurrentIndex(std::max(0, at));
        box->setMaximumWidth(look.px(320));
        box->setFont(look.font(14));
        box->setAccessibleName(field.label);
        // The field is captured by value here and in the other connections, since the caller's
        // reference points into `m_card`, which a later `bind` replaces.
        connect(box, &QComboBox::currentIndexChanged, this,
                [this, field, box](int index) { store(field, box->itemData(index).toString()); });
        return box;
    }
    case Kind::Textarea: {
        auto* area = new UserFormTextArea(look, m_body);
        area->setFont(look.font(14));
        area->setPlaceholderText(field.placeholder.value_or(QString()));
        area->setPlainText(value);
        area->setStyleSheet(styleFor("QPlainTextEdit"));
        area->setAccessibleName(field.label);
        connect(area, &QPlainTextEdit::textChanged, this, [this, field, area] { store(field, area->toPlainText()); });
        return area;
    }
    case Kind::Checkbox: {
        auto* check = new QCheckBox(field.label, m_body);
        check->setFont(look.font(14));
        setInk(check, look.ink());
        // A tick is kept as the string "true" or "false"; other values, including none at all,
        // show as unticked.
        check->setChecked(value == u"true");
        setHandCursor(check);
        connect(check, &QCheckBox::toggled, this,
                [this, field](bool on) { store(field, on ? QStringLiteral("true") : QStringLiteral("false")); });
        return check;
    }
    // The remaining kinds share the single-line input below.
    default:
        break;
    }
    auto* line = new QLineEdit(m_body);
    line->setFont(look.font(14));
    line->setPlaceholderText(field.placeholder.value_or(QString()));
    line->setMinimumHeight(look.px(32));
    line->setStyleSheet(styleFor("QLineEdit"));
    line->setAccessibleName(field.label);
    QPalette colours = line->palette();
    colours.setColor(QPalette::PlaceholderText, look.ink(0.3));
    line->setPalette(colours);
    if (field.secret) {
        // Masked: no copy, cut or drag out, and no input-method memory.
        line->setEchoMode(QLineEdit::Password);
        line->setContextMenuPolicy(Qt::NoContextMenu);
        line->setDragEnabled(false);
        line->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
    } else if (field.kind != Kind::Text) {
        // For kinds that are neither secret nor plain text, the keyboard is asked not to
        // capitalise or complete what is typed.
        line->setInputMethodHints(Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
    }
    line->setText(value);
    connect(line, &QLineEdit::textChanged, this, [this, field](const QString& text) { store(field, text); });
    // Enter acts like the button; `submit` itself ignores it while the form is incomplete or busy.
    connect(line, &QLineEdit::returnPressed, this, &UserFormCardView::submit);
    return line;
}

// Replaces the card's content with widgets for the current state: inputs and buttons when open, a
// note when failed, a row per field while filling or once filled, and the header alone when
// dismissed.
void UserFormCardView::rebuild()
{
    const Look& look = m_context.theme().look();
    // Has to run while the old editors still exist, because it goes through the pointers in
    // `m_editors`.
    clearInputs();
    // The old widgets go at once: nothing of them is kept.
    while (QLayoutItem* item = m_column->takeAt(0)) {
        if (QWidget* widget = item->widget())
            delete widget;
        delete item;
    }
    // These maps and pointers named widgets that are now deleted. `refresh` and `clearInputs` use
    // them, so they are emptied before anything new is built.
    m_editors.clear();
    m_outcomes.clear();
    m_fill = nullptr;
    m_dismiss = nullptr;
    m_pill = nullptr;
    m_refusal = nullptr;
    const int pad = look.px(userFormPadding);
    m_column->setContentsMargins(pad, pad, pad, pad);
    m_column->setSpacing(look.px(10));

    const UserFormCard::State cardState = m_card.state;
    const bool open = cardState == UserFormCard::State::Open;
    const bool dismissed = cardState == UserFormCard::State::Dismissed;

    // Header.
    auto* header = new QWidget(this);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(0, 0, 0, 0);
    headerRow->setSpacing(look.px(8));
    auto* titles = new QVBoxLayout;
    titles->setSpacing(0);
    m_title = userFormLabel(header, m_card.title, userFormFont(look, 14, -0.15, QFont::Medium),
                            look.ink(dismissed ? 0.6 : 1), true);
    m_domain = userFormLabel(header, m_card.domain, userFormFont(look, 13, -0.08), look.ink(0.6), false);
    // An ignored width hint keeps a long domain from widening the card; it is cut at the edge
    // instead.
    m_domain->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    titles->addWidget(m_title);
    titles->addWidget(m_domain);
    headerRow->addLayout(titles, 1);
    if (open) {
        auto* dismiss = new UserFormDismiss(look, header);
        connect(dismiss, &QAbstractButton::clicked, this, &UserFormCardView::dismiss);
        m_dismiss = dismiss;
        headerRow->addWidget(dismiss, 0, Qt::AlignTop);
    } else {
        std::optional<QColor> dot;
        // A card can count as filled although one of its fields failed; its dot then takes the
        // danger colour.
        const bool failedField = std::any_of(m_card.outcomes.cbegin(), m_card.outcomes.cend(),
                                             [](UserFormCard::Outcome o) { return o == UserFormCard::Outcome::FillFailed; });
        switch (cardState) {
        case UserFormCard::State::Filling: dot = look.accent(); break;
        case UserFormCard::State::Filled: dot = failedField ? look.danger() : look.working; break;
        case UserFormCard::State::Failed: dot = look.danger(); break;
        // Other states, such as dismissed, get a pill with words and no dot.
        default: break;
        }
        m_pill = new UserFormPill(look, m_card.statusText().value_or(QString()), dot, header);
        headerRow->addWidget(m_pill, 0, Qt::AlignTop);
    }
    m_column->addWidget(header);

    m_body = new QWidget(this);
    auto* body = new QVBoxLayout(m_body);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(look.px(open ? 10 : 4));
    if (open) {
        if (!m_card.instruction.isEmpty())
            body->addWidget(userFormLabel(m_body, m_card.instruction, userFormFont(look, 14, -0.15), look.ink(0.6),
                                          true));
        // Read once for all fields. It includes secrets kept for the same entry, so a changed card
        // doesn't lose what was typed.
        const QHash<QString, QString> known = values();
        for (const UserFormCard::Field& field : m_card.fields) {
            auto* row = new QVBoxLayout;
            row->setSpacing(look.px(4));
            // A checkbox carries its label itself, so a second one above it would repeat the
            // words.
            if (field.kind != UserFormCard::Kind::Checkbox)
                row->addWidget(
                    userFormLabel(m_body, field.label, userFormFont(look, 13, -0.08), look.ink(0.6), true));
            QWidget* editor = makeEditor(field, known.value(field.id));
            m_editors.insert(field.id, editor);
            // A select keeps its own width at the left, while the empty alignment lets the other
            // editors fill the row.
            row->addWidget(editor, 0, field.kind == UserFormCard::Kind::Select ? Qt::AlignLeft : Qt::Alignment());
            body->addLayout(row);
        }
        auto* buttons = new QHBoxLayout;
        buttons->setSpacing(look.px(8));
        auto* fill = new UserFormButton(look, tr("Fill in"), m_body);
        fill->setObjectName(QStringLiteral("formFill"));
        connect(fill, &QAbstractButton::clicked, this, &UserFormCardView::submit);
        m_fill = fill;
        buttons->addWidget(fill);
        if (m_card.submitsAfterFill)
            buttons->addWidget(userFormLabel(m_body, tr("It’s sent as soon as it’s typed in."),
                                             userFormFont(look, 13, -0.08), look.ink(0.4), true),
                               1);
        else
            buttons->addStretch(1);
        body->addLayout(buttons);
        // Starts empty; the `refresh` at the end fills it from the entry's state, or hides it when
        // there is no refusal.
        m_refusal = userFormLabel(m_body, QString(), look.font(13), look.danger(), true);
        m_refusal->setObjectName(QStringLiteral("formRefusal"));
        body->addWidget(m_refusal);
        auto* privacy = new QHBoxLayout;
        privacy->setSpacing(look.px(4));
        privacy->addWidget(new UserFormLock(look, m_body), 0, Qt::AlignTop);
        privacy->addWidget(
            userFormLabel(m_body, tr("Typed into the page on Pelmar's computer, never shown to your agent."),
                          userFormFont(look, 13, -0.08), look.ink(0.4), true),
            1);
        body->addLayout(privacy);
    } else if (cardState == UserFormCard::State::Failed) {
        if (m_card.note)
            body->addWidget(userFormLabel(m_body, *m_card.note, userFormFont(look, 14, -0.15), look.ink(0.6), true));
    } else if (!dismissed) {
        // While filling or once filled, the inputs give way to one row per field, with an outcome
        // word at the right where the card has one.
        for (const UserFormCard::Field& field : m_card.fields) {
            auto* row = new QHBoxLayout;
            row->setSpacing(look.px(8));
            QLabel* name = userFormLabel(m_body, field.label, userFormFont(look, 14, -0.15), look.ink(), false);
            // The name takes the width that is left, so a long one is cut before it pushes the
            // outcome word out.
            name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
            row->addWidget(name, 1);
            row->addSpacing(look.px(8));
            if (const std::optional<QString> word = m_card.outcomeText(field.id)) {
                const bool failed = m_card.outcomes.value(field.id) == UserFormCard::Outcome::FillFailed;
                QLabel* label = userFormLabel(m_body, *word, look.font(13), failed ? look.danger() : look.ink(0.6),
                                              false);
                m_outcomes.insert(field.id, label);
                row->addWidget(label);
            }
            body->addLayout(row);
        }
    }
    // A dismissed card is just its header. The body is still a child of this view, and outside the
    // layout it would sit over the header, so it is hidden.
    if (!dismissed)
        m_column->addWidget(m_body);
    else
        m_body->hide();
    // Needs the new widgets in place, since it sets whether the buttons work and whether the
    // refusal shows.
    refresh();
    updateGeometry();
}

// Brings the existing widgets in line with the entry's state without touching the inputs. The
// parts a card doesn't have are null and skipped.
void UserFormCardView::refresh()
{
    if (m_fill)
        m_fill->setEnabled(!busy() && canSubmit());
    if (m_dismiss)
        m_dismiss->setEnabled(!busy());
    if (m_refusal) {
        const std::optional<QString> why = refusal();
        m_refusal->setText(why.value_or(QString()));
        m_refusal->setVisible(why.has_value());
    }
}

// Wrapped labels get taller as the card gets narrower, so the height is asked of the layout for
// the given width, margins included.
int UserFormCardView::heightForWidth(int width) const
{
    return m_column->totalHeightForWidth(width);
}

QSize UserFormCardView::sizeHint() const
{
    // The height is worked out for this preferred width, so the two halves of the hint match.
    const int width = m_context.theme().look().px(520);
    return {width, heightForWidth(width)};
}

void UserFormCardView::paintEvent(QPaintEvent*)
{
    const Look& look = m_context.theme().look();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset puts a one-pixel pen exactly on the pixel grid: an edge at 0.5 is
    // stroked from 0 to 1, which stays sharp and inside the widget.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(box, look.pt(userFormRadius), look.pt(userFormRadius));
    painter.fillPath(shape, look.dark ? Look::grey(38) : Look::grey(255));
    // The thin outline is drawn on the light look alone; the dark card shows by its fill.
    if (!look.dark) {
        painter.setPen(QPen(look.ink(0.08), 1));
        painter.drawPath(shape);
    }
}

} // namespace pelmar
