#include "app/cards/DraftCardView.h"

#include "app/kit/CardButton.h"
#include "app/kit/CardParts.h"
#include "app/kit/CardShell.h"
#include "app/kit/PaneTextArea.h"
#include "app/kit/StatusPill.h"
#include "app/ui/Icons.h"
#include "core/base/Detach.h"
#include "core/store/CardAnswers.h"

#include <QCoreApplication>
#include <QFile>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <QSvgRenderer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace pelmar {

namespace {

QString draftWords(const char* text)
{
    return QCoreApplication::translate("DraftCardView", text);
}

// The field box: (7, 7, 7) dark, (252, 252, 252) light, radius 10.
class DraftBox final : public QWidget {
public:
    explicit DraftBox(QWidget* parent) : QWidget(parent) {}
    Look look;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), look.pt(10), look.pt(10));
        painter.fillPath(shape, cardFieldFill(look));
    }
};

// A 1 pt line in ink at 0.1 across the box, in the card's look of the
// moment: the addressing rows outlive a change of scheme.
class DraftDivider final : public QWidget {
public:
    DraftDivider(const Card& card, QWidget* parent) : QWidget(parent), m_card(card)
    {
        setFixedHeight(std::max(1, card.look().px(1)));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), m_card.look().ink(0.1));
    }

private:
    const Card& m_card;
};

// A bundled mark drawn to fit its square.
class DraftLogo final : public QWidget {
public:
    explicit DraftLogo(QWidget* parent) : QWidget(parent) { setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed); }
    Look look;
    QString file;
    QSize sizeHint() const override { return {look.px(20), look.px(20)}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (file.isEmpty())
            return;
        QSvgRenderer mark(file);
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        mark.render(&painter, QRectF(rect()));
    }
};

// The paperclip of an attachment row.
class DraftClip final : public QWidget {
public:
    explicit DraftClip(const Look& look, QWidget* parent) : QWidget(parent), look(look)
    {
        setFixedSize(look.px(14), look.px(14));
    }
    Look look;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        Icons::paint(painter, QRectF(rect()).adjusted(1, 1, -1, -1), u"paperclip", look.ink(0.4));
    }
};

// The message editor: 86 pt until the text passes three lines, then the
// text's height up to twelve lines, plus 20.
class DraftEditor final : public PaneTextArea {
public:
    explicit DraftEditor(QWidget* parent) : PaneTextArea(parent)
    {
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }
    double scale = 1;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        return int(std::ceil(DraftCardView::editorHeight(textHeight(width) / scale) * scale));
    }
    QSize sizeHint() const override { return {200, heightForWidth(200)}; }
    QSize minimumSizeHint() const override { return {60, heightForWidth(std::max(60, width()))}; }
};

void draftStyleField(QLineEdit* field, const Look& look, const QString& placeholder)
{
    field->setFrame(false);
    field->setFont(cardFont(look, 14));
    field->setPlaceholderText(placeholder);
    field->setTextMargins(0, 0, 0, 0);
}

void draftColourField(QLineEdit* field, const Look& look)
{
    QPalette colours = field->palette();
    colours.setColor(QPalette::Base, Qt::transparent);
    colours.setColor(QPalette::Text, look.ink(0.6));
    colours.setColor(QPalette::PlaceholderText, look.ink(0.3));
    field->setPalette(colours);
}

} // namespace

// --- Rules ----------------------------------------------------------------------------

QStringList DraftCardView::addressList(const QString& text)
{
    static const QRegularExpression separators(QStringLiteral("[,;]"));
    QStringList addresses;
    for (const QString& piece : text.split(separators, Qt::SkipEmptyParts)) {
        qsizetype start = 0;
        qsizetype end = piece.size();
        while (start < end && (piece[start] == u' ' || piece[start] == u'\t'))
            ++start;
        while (end > start && (piece[end - 1] == u' ' || piece[end - 1] == u'\t'))
            --end;
        if (end > start)
            addresses.append(piece.mid(start, end - start));
    }
    return addresses;
}

JSON DraftCardView::sendObject(const DraftCard& card, const State& state)
{
    JSON draft = JSON::object({{"body", state.words}});
    if (card.kind == DraftCard::Kind::Slack) {
        draft = draft.setting(QStringLiteral("workspace"), card.workspace);
        draft = draft.setting(QStringLiteral("target"), card.target);
        if (!card.thread.isEmpty())
            draft = draft.setting(QStringLiteral("thread"), card.thread);
        return draft;
    }
    draft = draft.setting(QStringLiteral("from"), card.from);
    draft = draft.setting(QStringLiteral("to"), JSON::fromStrings(addressList(state.to)));
    draft = draft.setting(QStringLiteral("cc"), JSON::fromStrings(addressList(state.cc)));
    draft = draft.setting(QStringLiteral("subject"), state.subject);
    return draft;
}

double DraftCardView::editorHeight(double wordsHeight)
{
    if (wordsHeight < 66)
        return 86;
    return std::min(wordsHeight, 264.0) + 20;
}

bool DraftCardView::isOpen(const DraftCard& card)
{
    return card.state == u"editable" && !card.isDismissed;
}

Card::Spoken DraftCardView::spoken() const
{
    QString subject;
    if (m_card.kind == DraftCard::Kind::Slack)
        subject = m_card.target;
    else
        subject = m_card.subject.isEmpty() ? m_card.to.join(QStringLiteral(", ")) : m_card.subject;
    QString name = title(m_card);
    if (!subject.isEmpty())
        name += u": " + subject;
    return {name, m_card.statusText()};
}

QString DraftCardView::title(const DraftCard& card)
{
    if (card.kind == DraftCard::Kind::Slack)
        return draftWords("Slack message");
    return card.isReply ? draftWords("Reply") : draftWords("New email");
}

// --- View -----------------------------------------------------------------------------

DraftCardView::DraftCardView(RowHost& host, QWidget* parent) : CardOf(host, parent)
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_shell = new CardShell(this, 10);
    outer->addWidget(m_shell);

    auto* header = new QHBoxLayout;
    auto* logo = new DraftLogo(m_shell);
    m_logo = logo;
    m_title = new CardText(m_shell);
    m_title->setOneLine();
    m_pill = new StatusPill(m_shell);
    header->addWidget(m_logo);
    header->addWidget(m_title, 1);
    header->addWidget(m_pill);
    m_shell->column()->addLayout(header);

    m_box = new DraftBox(m_shell);
    auto* box = new QVBoxLayout(m_box);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    m_rowsColumn = new QVBoxLayout;
    m_rowsColumn->setSpacing(0);
    box->addLayout(m_rowsColumn);
    m_editor = new DraftEditor(m_box);
    m_editor->setAccessibleName(draftWords("Message"));
    box->addWidget(m_editor);
    m_placeholder = new CardText(m_editor->viewport());
    connect(m_editor, &PaneTextArea::textEdited, this, [this](const QString& text) {
        if (m_filling || !m_state)
            return;
        const int before = m_editor->heightForWidth(m_editor->width());
        m_state->words = text;
        m_placeholder->setVisible(text.isEmpty());
        m_editor->updateGeometry();
        if (m_editor->heightForWidth(m_editor->width()) != before)
            contentChanged();
    });
    m_filesColumn = new QVBoxLayout;
    m_filesColumn->setSpacing(0);
    box->addLayout(m_filesColumn);
    m_shell->column()->addWidget(m_box);

    m_buttons = new QWidget(m_shell);
    auto* buttons = new QHBoxLayout(m_buttons);
    buttons->setContentsMargins(0, 0, 0, 0);
    m_send = new CardButton(QString(), true, m_buttons, [this] { send(); });
    m_discard = new CardButton(draftWords("Discard"), false, m_buttons, [this] { discard(); });
    buttons->addWidget(m_send);
    buttons->addWidget(m_discard);
    buttons->addStretch(1);
    m_shell->column()->addWidget(m_buttons);
}

void DraftCardView::bind(const QString& entryId, const QString&, const DraftCard& card, const Look&)
{
    m_card = card;
    m_state = viewState().get<State>(entryId, version());
    if (!m_state->started) {
        m_state->started = true;
        m_state->to = card.to.join(QStringLiteral(", "));
        m_state->cc = card.cc.join(QStringLiteral(", "));
        m_state->subject = card.subject;
        m_state->words = card.body;
    }
    build();
    apply();
}

void DraftCardView::refresh()
{
    apply();
    contentChanged();
}

// The rows of the draft's kind, made when the kind or the zoom changes;
// their colours are the look's of each bind (`apply`).
void DraftCardView::build()
{
    const Look& look = this->look();
    const int kind = int(m_card.kind) * 1000 + look.px(100);
    if (kind == m_builtKind)
        return;
    m_builtKind = kind;
    qDeleteAll(m_rowWidgets);
    m_rowWidgets.clear();
    m_rowLabels.clear();
    m_rowValues.clear();
    m_toField = m_ccField = m_subjectField = nullptr;

    struct Row {
        QString label;
        QLineEdit** field = nullptr;
        QString placeholder;
    };
    QList<Row> rows;
    if (m_card.kind == DraftCard::Kind::Slack)
        rows = {{draftWords("Workspace")}, {draftWords("To")}, {draftWords("Thread")}};
    else
        rows = {{draftWords("From")},
                {draftWords("To"), &m_toField, draftWords("name@example.com")},
                {draftWords("Cc"), &m_ccField, QString()},
                {draftWords("Subject"), &m_subjectField, draftWords("Subject")}};
    for (const Row& spec : rows) {
        auto* row = new QWidget(m_box);
        auto* column = new QVBoxLayout(row);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        auto* line = new QHBoxLayout;
        line->setContentsMargins(look.px(10), look.px(7), look.px(10), look.px(7));
        line->setSpacing(look.px(8));
        auto* label = new CardText(row);
        label->setOneLine();
        label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        line->addWidget(label);
        QWidget* value = nullptr;
        if (spec.field) {
            auto* field = new QLineEdit(row);
            draftStyleField(field, look, spec.placeholder);
            field->setAccessibleName(spec.label);
            *spec.field = field;
            connect(field, &QLineEdit::textEdited, this, [this, field](const QString& text) {
                if (m_filling || !m_state)
                    return;
                if (field == m_toField)
                    m_state->to = text;
                else if (field == m_ccField)
                    m_state->cc = text;
                else if (field == m_subjectField)
                    m_state->subject = text;
            });
            value = field;
        } else {
            auto* text = new CardText(row);
            text->setOneLine();
            value = text;
        }
        line->addWidget(value, 1);
        auto* holder = new QWidget(row);
        holder->setLayout(line);
        holder->setMinimumHeight(look.px(36));
        column->addWidget(holder);
        column->addWidget(new DraftDivider(*this, row));
        m_rowsColumn->addWidget(row);
        m_rowWidgets.append(row);
        m_rowLabels.append(label);
        m_rowValues.append(value);
        label->set(spec.label, look.font(12), look.ink(0.4));
    }
}

void DraftCardView::apply()
{
    const Look& look = this->look();
    const bool open = isOpen(m_card);
    const bool slack = m_card.kind == DraftCard::Kind::Slack;
    m_shell->setLook(look);
    auto* logo = static_cast<DraftLogo*>(m_logo);
    logo->look = look;
    logo->file.clear();
    if (slack) {
        for (const QString& file :
             {QStringLiteral(":/core/connectors/slack.svg"), QStringLiteral(":/core/brands/slack.svg")}) {
            if (QFile::exists(file)) {
                logo->file = file;
                break;
            }
        }
    }
    logo->setVisible(!logo->file.isEmpty());
    if (QLayout* header = m_shell->column()->itemAt(0)->layout())
        header->setSpacing(look.px(8));
    m_title->set(title(m_card), cardFont(look, 14, QFont::Medium), look.ink());
    m_title->setFixedLineHeight(look.pt(22));
    m_pill->set(m_card.statusText(), look,
                {m_card.state == u"sent" ? std::optional<QColor>(look.working) : std::nullopt, std::nullopt,
                 std::nullopt});

    static_cast<DraftBox*>(m_box)->look = look;
    for (CardText* label : std::as_const(m_rowLabels))
        label->set(label->text(), look.font(12), look.ink(0.4));
    m_filling = true;
    if (slack) {
        const QStringList values = {m_card.workspace, m_card.target,
                                    m_card.thread.isEmpty() ? draftWords("New message") : m_card.thread};
        for (qsizetype i = 0; i < m_rowValues.size() && i < values.size(); ++i)
            static_cast<CardText*>(m_rowValues[i])->set(values[i], cardFont(look, 14), look.ink(0.6));
    } else if (!m_rowValues.isEmpty()) {
        static_cast<CardText*>(m_rowValues[0])->set(m_card.from, cardFont(look, 14), look.ink(0.6));
        const QList<QPair<QLineEdit*, QString>> fields = {
            {m_toField, m_state->to}, {m_ccField, m_state->cc}, {m_subjectField, m_state->subject}};
        for (const auto& [field, text] : fields) {
            if (!field)
                continue;
            draftColourField(field, look);
            if (field->text() != text)
                field->setText(text);
            field->setEnabled(open);
        }
    }
    auto* editor = static_cast<DraftEditor*>(m_editor);
    editor->scale = look.scale;
    m_editor->setMetrics(look.font(14), look.pt(22), QSizeF(look.pt(10), look.pt(10)));
    m_editor->setInk(look.ink());
    m_editor->setEditable(open);
    m_editor->setText(m_state->words);
    m_filling = false;
    m_editor->updateGeometry();

    // The placeholder stands where the first typed line is drawn.
    m_placeholder->set(draftWords("Write a message"), look.font(14), look.ink(0.3), look.pt(22));
    m_placeholder->setGeometry(0, 0, look.px(300), look.px(22));
    m_placeholder->setVisible(m_state->words.isEmpty());

    // The attachments, one row each.
    const QStringList names = m_card.attachmentNames();
    qDeleteAll(m_files);
    m_files.clear();
    for (const QString& name : names) {
        auto* row = new QWidget(m_box);
        auto* column = new QVBoxLayout(row);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        column->addWidget(new DraftDivider(*this, row));
        auto* line = new QHBoxLayout;
        line->setContentsMargins(look.px(10), look.px(8), look.px(10), look.px(8));
        line->setSpacing(look.px(8));
        line->addWidget(new DraftClip(look, row));
        auto* text = new CardText(row);
        text->setOneLine(Qt::ElideMiddle);
        text->set(name, cardFont(look, 13), look.ink(0.6));
        line->addWidget(text, 1);
        column->addLayout(line);
        m_filesColumn->addWidget(row);
        m_files.append(row);
    }

    m_buttons->setVisible(open);
    m_buttons->layout()->setSpacing(look.px(8));
    m_send->setTitle(slack ? draftWords("Send message") : draftWords("Send email"));
    m_send->setLook(look);
    m_discard->setLook(look);
    m_buttons->setEnabled(!m_state->sending);
    update();
}

QList<QPair<QString, QString>> DraftCardView::rows() const
{
    QList<QPair<QString, QString>> shown;
    for (qsizetype i = 0; i < m_rowLabels.size(); ++i) {
        QString value;
        if (auto* field = qobject_cast<QLineEdit*>(m_rowValues[i]))
            value = field->text();
        else
            value = static_cast<CardText*>(m_rowValues[i])->text();
        shown.append({m_rowLabels[i]->text(), value});
    }
    return shown;
}

QStringList DraftCardView::attachmentsShown() const
{
    QStringList names;
    for (QWidget* row : m_files) {
        if (auto* text = row->findChild<CardText*>())
            names.append(text->text());
    }
    return names;
}

void DraftCardView::send()
{
    if (!isOpen(m_card) || m_state->sending)
        return;
    m_state->sending = true;
    apply();
    auto task = [](CardAnswers& cards, QString agentId, QString entryId, JSON draft, std::shared_ptr<State> state,
                   QPointer<CardViewState> states) -> QCoro::Task<> {
        co_await cards.sendDraft(agentId, entryId, std::move(draft));
        state->sending = false;
        if (states)
            states->touch(entryId);
    };
    runDetached(task(host().cards, agentId(), entryId(), sendObject(m_card, *m_state), m_state,
                     QPointer<CardViewState>(&viewState())));
}

void DraftCardView::discard()
{
    if (!isOpen(m_card) || m_state->sending)
        return;
    m_state->sending = true;
    apply();
    auto task = [](CardAnswers& cards, QString agentId, QString entryId, std::shared_ptr<State> state,
                   QPointer<CardViewState> states) -> QCoro::Task<> {
        co_await cards.discardDraft(agentId, entryId);
        state->sending = false;
        if (states)
            states->touch(entryId);
    };
    runDetached(task(host().cards, agentId(), entryId(), m_state, QPointer<CardViewState>(&viewState())));
}

} // namespace pelmar

#include "moc_DraftCardView.cpp"
