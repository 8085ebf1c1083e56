#pragma once

#include "app/kit/Card.h"
#include "core/transcript/QuestionCard.h"

#include <QAbstractButton>
#include <QPlainTextEdit>
#include <QSet>

#include <optional>

class QVBoxLayout;

namespace pelmar {

class CardButton;
class CardGlyphButton;
class CardShell;
class CardText;
class StatusPill;

// One choice of a question: a tick mark (or an empty ring), the label in
// its style's colour and an optional description; a hover tint; the whole
// row takes clicks.
class OptionRow : public QAbstractButton {
    Q_OBJECT

public:
    explicit OptionRow(QWidget* parent = nullptr);

    void set(const QuestionOption& option, const Look& look, bool picked, bool first, bool last);
    bool isPicked() const { return m_picked; }
    bool isHovering() const { return m_hovering; }
    const QuestionOption& option() const { return m_option; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QuestionOption m_option;
    Look m_look;
    bool m_picked = false;
    bool m_hovering = false;
    bool m_first = false;
    bool m_last = false;
    CardText* m_label = nullptr;
    CardText* m_description = nullptr;
};

// The own-answer field: 1 to 6 lines, Return submits.
class OwnAnswerField : public QPlainTextEdit {
    Q_OBJECT

public:
    explicit OwnAnswerField(QWidget* parent = nullptr);
    void setLook(const Look& look);
    // The height for the text as it wraps at `width`, 1 to 6 lines.
    int fittingHeight(int width) const;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return fittingHeight(width); }
    QSize sizeHint() const override { return {m_look.px(200), fittingHeight(m_look.px(200))}; }
    QSize minimumSizeHint() const override { return {m_look.px(60), m_look.px(30)}; }

Q_SIGNALS:
    void submitted();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;

private:
    Look m_look;
};

// A question an agent asks: its prompt and help, the choices (one or
// several), an own answer, and a dismiss button; once answered, the
// answer; once dismissed, a "Dismissed" pill.
class QuestionCardView : public CardOf<QuestionCard> {
    Q_OBJECT

public:
    enum class Form { dismissed, answered, open };
    struct Shown {
        Form form = Form::open;
        // The answer in words, for the answered form.
        QString answer;
        bool operator==(const Shown&) const = default;
    };
    // What the user did in the card, kept per entry.
    struct State {
        QString own;
        QSet<int> picked;
    };

    // The service's dismissal or a pending empty answer dismisses; else a
    // recorded answer (which wins) or a pending one answers.
    static Shown shown(const QuestionCard& card, const std::optional<QString>& pending);
    // The ticked positions in ascending order, their values one a line;
    // positions that name no option are left out.
    static QString pickedValue(const QuestionCard& card, const QSet<int>& picked);
    // The own answer trimmed; none when only blanks remain.
    static std::optional<QString> ownValue(const QString& own);

    QuestionCardView(RowHost& host, QWidget* parent);

    void bind(const QString& entryId, const QString& agentId, const QuestionCard& card, const Look& look) override;

    Spoken spoken() const override;
    Form form() const { return m_shown.form; }
    // For tests: the parts.
    QList<OptionRow*> optionRows() const { return m_rows; }
    CardButton* pickedSubmit() const { return m_pickedSubmit; }
    CardButton* ownSubmit() const { return m_ownSubmit; }
    OwnAnswerField* ownField() const { return m_own; }
    CardGlyphButton* dismissButton() const { return m_dismiss; }
    CardText* promptText() const { return m_prompt; }
    CardText* answerText() const { return m_answer; }
    StatusPill* pill() const { return m_pill; }

protected:
    void refresh() override;

private:
    State& state() const;
    void choose(int index);
    void submitPicked();
    void submitOwn();
    void dismiss();
    void apply();

    QuestionCard m_card;
    Shown m_shown;
    std::shared_ptr<State> m_state;
    bool m_filling = false;

    CardShell* m_shell = nullptr;
    CardText* m_prompt = nullptr;
    CardText* m_help = nullptr;
    CardGlyphButton* m_dismiss = nullptr;
    QWidget* m_header = nullptr;
    QWidget* m_list = nullptr;
    QVBoxLayout* m_listColumn = nullptr;
    QList<OptionRow*> m_rows;
    QList<QWidget*> m_separators;
    QWidget* m_pickedRow = nullptr;
    CardButton* m_pickedSubmit = nullptr;
    QWidget* m_ownRow = nullptr;
    OwnAnswerField* m_own = nullptr;
    CardButton* m_ownSubmit = nullptr;
    QWidget* m_answerRow = nullptr;
    QWidget* m_check = nullptr;
    CardText* m_answer = nullptr;
    StatusPill* m_pill = nullptr;
};

} // namespace pelmar
