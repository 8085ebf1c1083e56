#pragma once

#include "core/transcript/UserFormCard.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <optional>

class QAbstractButton;
class QLabel;
class QVBoxLayout;

namespace pelmar {

class AppContext;
struct Look;

// What the user did in the form cards of one chat, by entry id, so a card
// widget recycled for another row and back finds it again: the values of
// fields that are not secret, whether an action is in flight, and why the
// last fill was refused. A secret's typed text is never kept here.
class UserFormStates final : public QObject {
    Q_OBJECT

public:
    struct State {
        QHash<QString, QString> values;
        bool busy = false;
        std::optional<QString> refusal;
    };

    using QObject::QObject;
    State& at(const QString& entryId) { return m_states[entryId]; }
    const State* find(const QString& entryId) const;
    void touch(const QString& entryId) { Q_EMIT changed(entryId); }

Q_SIGNALS:
    void changed(const QString& entryId);

private:
    QHash<QString, State> m_states;
};

// The card through which an agent asks the user to fill in a form on a page
// of its computer: title and site, the agent's instruction, one input per
// field, "Fill in" and a dismiss button; once answered, a status pill and
// each field's outcome. What the user types goes only to the store's fill
// call (its secret call): every fill empties the inputs first, secret
// inputs are masked and emptied when the widget leaves its row.
class UserFormCardView final : public QWidget {
    Q_OBJECT

public:
    UserFormCardView(AppContext& context, UserFormStates& states, QWidget* parent = nullptr);
    ~UserFormCardView() override;

    // Shows a card of an entry; the typed values of a secret field are
    // dropped when the entry changes or the card is unbound.
    void bind(const QString& entryId, const QString& agentId, const UserFormCard& card, const Look& look);
    void unbind();

    const QString& entryId() const { return m_entryId; }
    const UserFormCard& card() const { return m_card; }
    // Every value entered now, secret ones included.
    QHash<QString, QString> values() const;
    bool busy() const;
    std::optional<QString> refusal() const;
    bool canSubmit() const;

    // The fill (the "Fill in" button, Return in a single-line input).
    void submit();
    void dismiss();

    // The editor of a field (a QLineEdit, QPlainTextEdit, QComboBox or
    // QCheckBox), none when the card is answered.
    QWidget* editor(const QString& fieldId) const;
    QAbstractButton* fillButton() const { return m_fill; }
    QAbstractButton* dismissButton() const { return m_dismiss; }
    QLabel* refusalLabel() const { return m_refusal; }
    // The pill's words, none while open.
    std::optional<QString> pillText() const;
    // The outcome word shown for a field, none when there is none.
    std::optional<QString> outcomeShown(const QString& fieldId) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void rebuild();
    void refresh();
    void clearInputs();
    void store(const UserFormCard::Field& field, const QString& value);
    QWidget* makeEditor(const UserFormCard::Field& field, const QString& value);
    QString styleFor(const char* type) const;

    AppContext& m_context;
    QPointer<UserFormStates> m_states;
    QString m_entryId;
    QString m_agentId;
    UserFormCard m_card;
    bool m_bound = false;
    // Secret values live only here, while the widget shows its entry.
    QHash<QString, QString> m_secrets;
    bool m_filling = false;

    QVBoxLayout* m_column = nullptr;
    QWidget* m_body = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_domain = nullptr;
    QAbstractButton* m_dismiss = nullptr;
    QWidget* m_pill = nullptr;
    QAbstractButton* m_fill = nullptr;
    QLabel* m_refusal = nullptr;
    QHash<QString, QWidget*> m_editors;
    QHash<QString, QLabel*> m_outcomes;
};

} // namespace pelmar
