#include "app/cards/QuestionCardView.h"

#include "app/kit/CardButton.h"
#include "app/kit/CardParts.h"
#include "app/kit/CardShell.h"
#include "app/kit/StatusPill.h"
#include "app/ui/AccessibleRoles.h"
#include "app/ui/Controls.h"
#include "app/ui/Icons.h"
#include "core/base/Detach.h"
#include "core/store/CardAnswers.h"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextBlock>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace pelmar {

namespace {

QString questionWords(const char* text)
{
    return QCoreApplication::translate("QuestionCardView", text);
}

// The list of choices: rows one point apart, a hairline in each gap.
class QuestionOptionList final : public QWidget {
public:
    explicit QuestionOptionList(QWidget* parent) : QWidget(parent) {}
    Look look;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const QList<OptionRow*> rows = findChildren<OptionRow*>(QString(), Qt::FindDirectChildrenOnly);
        for (const OptionRow* row : rows) {
            if (row->isVisible() && row->y() > 0)
                painter.fillRect(QRectF(0, row->y() - look.pt(1), width(), look.pt(1)), look.ink(0.1));
        }
    }
};

// The tick of the answered form: "checkmark" in the accent, 18 pt square.
class QuestionCheck final : public QWidget {
public:
    explicit QuestionCheck(QWidget* parent) : QWidget(parent) { setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed); }
    Look look;
    QSize sizeHint() const override { return {look.px(18), look.px(18)}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const qreal glyph = look.pt(12);
        Icons::paint(painter, QRectF(QRectF(rect()).center() - QPointF(glyph / 2, glyph / 2), QSizeF(glyph, glyph)),
                     u"checkmark", look.accent());
    }
};

} // namespace

// --- OptionRow ------------------------------------------------------------------

OptionRow::OptionRow(QWidget* parent) : QAbstractButton(parent)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setFocusPolicy(Qt::TabFocus);
    setHandCursor(this);
    setAttribute(Qt::WA_Hover);
    m_label = new CardText(this);
    m_description = new CardText(this);
}

void OptionRow::set(const QuestionOption& option, const Look& look, bool picked, bool first, bool last)
{
    m_option = option;
    m_look = look;
    m_picked = picked;
    m_first = first;
    m_last = last;
    const qreal pitch = look.pt(20);
    QColor ink = look.ink();
    if (option.style == QuestionOption::Style::Danger)
        ink = look.danger();
    else if (option.style == QuestionOption::Style::Primary)
        ink = look.accent();
    m_label->set(option.label, look.font(14, option.style == QuestionOption::Style::Primary ? QFont::Medium : QFont::Normal),
                 ink, pitch);
    const QString description = option.description.value_or(QString());
    m_description->set(description, look.font(14), look.ink(0.6), pitch);
    m_description->setVisible(!description.isEmpty());
    setAccessibleName(option.label);
    setCheckable(false);
    updateGeometry();
    resizeEvent(nullptr);
    update();
}

int OptionRow::heightForWidth(int width) const
{
    const int text = std::max(1, width - m_look.px(8 + 18 + 8 + 8));
    int words = m_label->heightForWidth(text);
    if (!m_description->isHidden())
        words += m_description->heightForWidth(text);
    return m_look.px(16) + std::max(m_look.px(18), words);
}

QSize OptionRow::sizeHint() const
{
    return {m_look.px(320), heightForWidth(m_look.px(320))};
}

void OptionRow::resizeEvent(QResizeEvent*)
{
    const int left = m_look.px(8 + 18 + 8);
    const int text = std::max(1, width() - left - m_look.px(8));
    const int labelHeight = m_label->heightForWidth(text);
    const int descriptionHeight = m_description->isHidden() ? 0 : m_description->heightForWidth(text);
    const int words = labelHeight + descriptionHeight;
    const int top = (height() - words) / 2;
    m_label->setGeometry(left, top, text, labelHeight);
    m_description->setGeometry(left, top + labelHeight, text, descriptionHeight);
}

void OptionRow::enterEvent(QEnterEvent* event)
{
    m_hovering = true;
    update();
    QAbstractButton::enterEvent(event);
}

void OptionRow::leaveEvent(QEvent* event)
{
    m_hovering = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void OptionRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(rect());
    if (m_hovering) {
        // The list's rounded corners, on its first and last rows.
        const qreal r = m_look.pt(8);
        QPainterPath shape;
        shape.addRoundedRect(box.adjusted(0, m_first ? 0 : -r, 0, m_last ? 0 : r), r, r);
        painter.save();
        painter.setClipRect(box);
        painter.fillPath(shape, m_look.rowHighlight());
        painter.restore();
    }
    const qreal side = m_look.pt(18);
    const QRectF mark(m_look.pt(8), (box.height() - side) / 2, side, side);
    if (m_picked) {
        const qreal d = m_look.pt(16);
        const QRectF disc(mark.center() - QPointF(d / 2, d / 2), QSizeF(d, d));
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_look.accent());
        painter.drawEllipse(disc);
        const qreal glyph = d * 0.62;
        Icons::paint(painter, QRectF(disc.center() - QPointF(glyph / 2, glyph / 2), QSizeF(glyph, glyph)),
                     u"checkmark", m_look.onAccentInk());
    } else {
        const qreal line = m_look.pt(1);
        painter.setPen(QPen(m_look.ink(0.3), line));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(mark.adjusted(line / 2, line / 2, -line / 2, -line / 2));
    }
}

// --- OwnAnswerField ---------------------------------------------------------------

OwnAnswerField::OwnAnswerField(QWidget* parent) : QPlainTextEdit(parent)
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setTabChangesFocus(true);
    setAccessibleName(QCoreApplication::translate("QuestionCardView", "Custom answer"));
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    viewport()->setAutoFillBackground(false);
}

void OwnAnswerField::setLook(const Look& look)
{
    if (look == m_look)
        return;
    m_look = look;
    setFont(look.font(14));
    QPalette colours = palette();
    colours.setColor(QPalette::Base, Qt::transparent);
    colours.setColor(QPalette::Text, look.ink());
    colours.setColor(QPalette::PlaceholderText, look.ink(0.3));
    setPalette(colours);
    setPlaceholderText(QCoreApplication::translate("QuestionCardView", "Type your own answer"));
    document()->setDocumentMargin(0);
    setViewportMargins(look.px(10), look.px(5), look.px(10), look.px(5));
    updateGeometry();
}

int OwnAnswerField::fittingHeight(int width) const
{
    const QFontMetricsF metrics(m_look.font(14));
    const int inner = std::max(1, width - m_look.px(20));
    const QString text = toPlainText();
    int lines = 0;
    for (const QString& line : text.split(u'\n')) {
        const qreal advance = metrics.horizontalAdvance(line);
        lines += std::max(1, int(std::ceil(advance / inner)));
    }
    lines = std::clamp(lines, 1, 6);
    return std::max(m_look.px(30), int(std::ceil(lines * metrics.lineSpacing())) + m_look.px(10));
}

void OwnAnswerField::keyPressEvent(QKeyEvent* event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && !(event->modifiers() & (Qt::ShiftModifier | Qt::AltModifier))) {
        Q_EMIT submitted();
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

bool OwnAnswerField::event(QEvent* event)
{
    // The field's own face, around the text's viewport.
    if (event->type() == QEvent::Paint) {
        QPainter painter(this);
        paintCardField(painter, QRectF(rect()), m_look);
    }
    return QPlainTextEdit::event(event);
}

// --- QuestionCardView ---------------------------------------------------------------

QuestionCardView::Shown QuestionCardView::shown(const QuestionCard& card, const std::optional<QString>& pending)
{
    if (card.isDismissed || card.isSkipped || (pending && pending->isEmpty()))
        return {Form::dismissed, {}};
    if (card.answer)
        return {Form::answered, card.answerText(*card.answer)};
    if (pending)
        return {Form::answered, card.answerText(*pending)};
    return {Form::open, {}};
}

QString QuestionCardView::pickedValue(const QuestionCard& card, const QSet<int>& picked)
{
    QList<int> positions(picked.begin(), picked.end());
    std::sort(positions.begin(), positions.end());
    QStringList values;
    for (int position : positions) {
        if (position >= 0 && position < card.options.size())
            values.append(card.options[position].value);
    }
    return values.join(u'\n');
}

std::optional<QString> QuestionCardView::ownValue(const QString& own)
{
    const QString trimmed = own.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

QuestionCardView::QuestionCardView(RowHost& host, QWidget* parent) : CardOf(host, parent)
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_shell = new CardShell(this, 10);
    outer->addWidget(m_shell);
    QVBoxLayout* column = m_shell->column();

    m_header = new QWidget(m_shell);
    auto* header = new QHBoxLayout(m_header);
    header->setContentsMargins(0, 0, 0, 0);
    auto* words = new QVBoxLayout;
    words->setSpacing(0);
    m_prompt = new CardText(m_header);
    m_help = new CardText(m_header);
    words->addWidget(m_prompt);
    words->addWidget(m_help);
    header->addLayout(words, 1);
    m_dismiss = new CardGlyphButton(QStringLiteral("xmark"), 11, 20, m_header);
    m_dismiss->setToolTip(questionWords("Dismiss without answering"));
    m_dismiss->setAccessibleName(questionWords("Dismiss question"));
    header->addWidget(m_dismiss, 0, Qt::AlignTop);
    connect(m_dismiss, &QAbstractButton::clicked, this, &QuestionCardView::dismiss);
    column->addWidget(m_header);

    auto* list = new QuestionOptionList(m_shell);
    m_list = list;
    m_listColumn = new QVBoxLayout(m_list);
    m_listColumn->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_list);

    m_pickedRow = new QWidget(m_shell);
    auto* picked = new QHBoxLayout(m_pickedRow);
    picked->setContentsMargins(0, 0, 0, 0);
    m_pickedSubmit = new CardButton(questionWords("Submit"), true, m_pickedRow);
    picked->addWidget(m_pickedSubmit);
    picked->addStretch(1);
    connect(m_pickedSubmit, &QAbstractButton::clicked, this, &QuestionCardView::submitPicked);
    column->addWidget(m_pickedRow);

    m_ownRow = new QWidget(m_shell);
    auto* own = new QHBoxLayout(m_ownRow);
    own->setContentsMargins(0, 0, 0, 0);
    m_own = new OwnAnswerField(m_ownRow);
    m_ownSubmit = new CardButton(questionWords("Submit"), false, m_ownRow);
    own->addWidget(m_own, 1, Qt::AlignTop);
    own->addWidget(m_ownSubmit, 0, Qt::AlignTop);
    connect(m_ownSubmit, &QAbstractButton::clicked, this, &QuestionCardView::submitOwn);
    connect(m_own, &OwnAnswerField::submitted, this, &QuestionCardView::submitOwn);
    connect(m_own, &QPlainTextEdit::textChanged, this, [this] {
        if (m_filling || !m_state)
            return;
        const bool had = ownValue(m_state->own).has_value();
        m_state->own = m_own->toPlainText();
        if (ownValue(m_state->own).has_value() != had)
            m_ownSubmit->setVisible(!had);
        m_own->updateGeometry();
        contentChanged();
    });
    column->addWidget(m_ownRow);

    m_answerRow = new QWidget(m_shell);
    auto* answer = new QHBoxLayout(m_answerRow);
    m_check = new QuestionCheck(m_answerRow);
    m_answer = new CardText(m_answerRow);
    answer->addWidget(m_check, 0, Qt::AlignVCenter);
    answer->addWidget(m_answer, 1);
    column->addWidget(m_answerRow);

    m_pill = new StatusPill(m_shell);
    column->addWidget(m_pill, 0, Qt::AlignLeft);
}

QuestionCardView::State& QuestionCardView::state() const
{
    return *m_state;
}

void QuestionCardView::bind(const QString& entryId, const QString&, const QuestionCard& card, const Look&)
{
    m_card = card;
    m_state = viewState().get<State>(entryId, version());
    m_filling = true;
    if (m_own->toPlainText() != m_state->own)
        m_own->setPlainText(m_state->own);
    m_filling = false;
    apply();
}

void QuestionCardView::refresh()
{
    apply();
    contentChanged();
}

void QuestionCardView::apply()
{
    const Look& look = this->look();
    m_shown = shown(m_card, host().cards.pendingAnswer(entryId()));
    const Form form = m_shown.form;
    const qreal pitch = look.pt(20);
    m_shell->setLook(look);
    m_prompt->set(m_card.prompt, look.font(14, QFont::Medium), look.ink(form == Form::dismissed ? 0.6 : 1), pitch);

    const bool open = form == Form::open;
    const QString help = m_card.help.value_or(QString());
    m_help->set(help, look.font(14), look.ink(0.6), pitch);
    m_help->setVisible(open && !help.isEmpty());
    m_dismiss->setLook(look);
    m_dismiss->setVisible(open);

    // The choices: rows made as needed, kept for reuse.
    const bool listed = open && !m_card.options.isEmpty();
    m_list->setVisible(listed);
    static_cast<QuestionOptionList*>(m_list)->look = look;
    if (listed) {
        m_listColumn->setSpacing(look.px(1));
        while (m_rows.size() < m_card.options.size()) {
            auto* row = new OptionRow(m_list);
            const int index = int(m_rows.size());
            connect(row, &QAbstractButton::clicked, this, [this, index] { choose(index); });
            m_listColumn->addWidget(row);
            m_rows.append(row);
            // Rows are made after the controls below them: Tab still goes
            // down the card as it reads.
            QWidget* before = m_rows.size() > 1 ? static_cast<QWidget*>(m_rows[m_rows.size() - 2]) : m_dismiss;
            QWidget::setTabOrder(before, row);
            QWidget::setTabOrder(row, m_pickedSubmit);
            QWidget::setTabOrder(m_pickedSubmit, m_own);
            QWidget::setTabOrder(m_own, m_ownSubmit);
        }
        for (qsizetype i = 0; i < m_rows.size(); ++i) {
            OptionRow* row = m_rows[i];
            const bool used = i < m_card.options.size();
            row->setVisible(used);
            if (used) {
                const bool picked = m_card.multiSelect && m_state->picked.contains(int(i));
                row->set(m_card.options[i], look, picked, i == 0, i == m_card.options.size() - 1);
                AccessibleRoles::markOption(row, m_card.multiSelect, picked);
            }
        }
    }

    m_pickedSubmit->setLook(look);
    m_pickedRow->setVisible(open && m_card.multiSelect && !m_state->picked.isEmpty());

    m_ownRow->setVisible(open && m_card.allowsOwnAnswer);
    m_own->setLook(look);
    m_ownSubmit->setLook(look);
    m_ownSubmit->setVisible(ownValue(m_state->own).has_value());

    m_answerRow->setVisible(form == Form::answered);
    if (form == Form::answered) {
        const int pad = look.px(8);
        m_answerRow->layout()->setContentsMargins(pad, pad, pad, pad);
        m_answerRow->layout()->setSpacing(look.px(8));
        static_cast<QuestionCheck*>(m_check)->look = look;
        m_answer->set(m_shown.answer, look.font(14), look.ink(), pitch);
        m_answerRow->setAccessibleName(questionWords("Your answer: ") + m_shown.answer);
    }

    m_pill->setVisible(form == Form::dismissed);
    if (form == Form::dismissed)
        m_pill->set(questionWords("Dismissed"), look);
    if (QLayout* header = m_header->layout())
        header->setSpacing(look.px(8));
    update();
}

Card::Spoken QuestionCardView::spoken() const
{
    Spoken spoken{questionWords("Question: ") + m_card.prompt, {}};
    if (m_shown.form == Form::answered)
        spoken.state = questionWords("Answered: ") + m_shown.answer;
    else if (m_shown.form == Form::dismissed)
        spoken.state = questionWords("Dismissed");
    return spoken;
}

void QuestionCardView::choose(int index)
{
    if (index < 0 || index >= m_card.options.size() || m_shown.form != Form::open)
        return;
    if (m_card.multiSelect) {
        if (!m_state->picked.remove(index))
            m_state->picked.insert(index);
        apply();
        contentChanged();
        return;
    }
    runDetached(host().cards.respondToWidget(agentId(), entryId(), m_card.options[index].value));
}

void QuestionCardView::submitPicked()
{
    if (m_shown.form != Form::open || m_state->picked.isEmpty())
        return;
    const QString value = pickedValue(m_card, m_state->picked);
    if (value.isEmpty())
        return;
    runDetached(host().cards.respondToWidget(agentId(), entryId(), value));
}

void QuestionCardView::submitOwn()
{
    if (m_shown.form != Form::open)
        return;
    const std::optional<QString> value = ownValue(m_state->own);
    if (!value)
        return;
    m_state->own.clear();
    m_filling = true;
    m_own->clear();
    m_filling = false;
    m_ownSubmit->setVisible(false);
    runDetached(host().cards.respondToWidget(agentId(), entryId(), *value));
}

void QuestionCardView::dismiss()
{
    runDetached(host().cards.dismissQuestion(agentId(), entryId()));
}

} // namespace pelmar

#include "moc_QuestionCardView.cpp"
