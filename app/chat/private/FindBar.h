#pragma once

#include "core/transcript/ChatFind.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;

namespace pelmar {

class ChatControl;
class Theme;

// A find bar button: a symbol in a 24 pt square (11 pt for "xmark", 12 pt
// for the rest) in ink at 0.6, 0.3 while disabled, on a grey rounded square
// under the pointer.
class FindButton final : public QAbstractButton {
    Q_OBJECT

public:
    FindButton(Theme& theme, QString symbol, QString label, QWidget* parent);
    const QString& symbol() const { return m_symbol; }
    bool hovered() const { return m_hovered; }
    QSize sizeHint() const override;

protected:
    bool hitButton(const QPoint& pos) const override;
    void keyPressEvent(QKeyEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    Theme& m_theme;
    QString m_symbol;
    bool m_hovered = false;
};

// The search field: 13 pt, "Find in chat" as its prompt, Return steps to
// the next match, Shift+Return to the previous one, Escape closes.
class FindField final : public QLineEdit {
    Q_OBJECT

public:
    FindField(Theme& theme, QWidget* parent);

    std::function<void()> next;
    std::function<void()> previous;
    std::function<void()> close;

    // Takes the keyboard and selects the whole query.
    void takeFocus();

    QSize sizeHint() const override;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    Theme& m_theme;
};

// Find in chat: a magnifying glass, the field bound to `findQuery`, the
// place among the matches ("2/5", "0/0" in the danger red), and previous,
// next and close, Tab stops after the field. The chat pane gives it the
// matches it computed; each new place is told to a screen reader ("Match 2
// of 5", "No matches"), and each step with the message it lights ("Match 2
// of 5, Bookkeeper: …"), for the keyboard stays in the field.
class FindBar final : public QWidget {
    Q_OBJECT

public:
    FindBar(Theme& theme, ChatControl& control, QWidget* parent = nullptr);

    void setMatches(const QList<ChatFind::Match>& matches);
    // The words of the message a match lies in, as a reader hears that
    // message; empty when it has none.
    std::function<QString(const ChatFind::Match&)> litWords;
    // What a screen reader is told of the place: `place` ("Match 2 of 5"),
    // and after a step the lit message's `words` with it.
    static QString toldPlace(const QString& place, const QString& words);
    const QList<ChatFind::Match>& matches() const { return m_matches; }

    // The counter's words for a query, the current index and the count;
    // none while the query is blank.
    static std::optional<QString> counterText(const QString& query, std::optional<qsizetype> current,
                                              qsizetype count);

    void step(int step);
    // Whether the person stepped to the lit match (Return, the arrows, the
    // buttons) since the query last changed, as against the first match
    // lit by typing alone.
    bool stepped() const { return m_stepped; }
    // Hides the bar, empties the query and forgets the choice.
    void close();

    FindField* field() const { return m_field; }
    QLabel* counter() const { return m_counter; }
    FindButton* previousButton() const { return m_previous; }
    FindButton* nextButton() const { return m_next; }
    FindButton* closeButton() const { return m_close; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void refresh();
    // Takes the keyboard for a bump of the focus counter not yet acted on,
    // once the bar shows.
    void takeFocusAsked();

    Theme& m_theme;
    QPointer<ChatControl> m_control;
    QList<ChatFind::Match> m_matches;
    FindField* m_field = nullptr;
    QLabel* m_counter = nullptr;
    QWidget* m_icon = nullptr;
    QWidget* m_divider = nullptr;
    FindButton* m_previous = nullptr;
    FindButton* m_next = nullptr;
    FindButton* m_close = nullptr;
    qint64 m_focused = -1;
    bool m_stepped = false;
    // The place shown (with the lit message after a step), the place last
    // told, and a telling due.
    QString m_place;
    QString m_told;
    bool m_telling = false;
};

} // namespace pelmar
