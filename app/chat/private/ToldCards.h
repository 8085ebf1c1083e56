#pragma once

#include <QAccessible>
#include <QHash>
#include <QPointer>
#include <QStringList>

#include <functional>

class QWidget;

namespace pelmar {

// The card rows a screen reader was last told the keyboard was on, and the
// widgets of those whose rows have left the view, kept for it. A card's row
// is its widget to a reader. A reader behind a quick walk of keys still
// takes the last row it caught up with for where it is, and asks after
// that row's element as it reads the next: Orca gives up saying the next at
// all when that element is gone, and takes no word of its going. So while
// a reader listens, a told card leaving the view is hidden, neither let go
// nor recycled for another row, for as long as the chat holds its row, and
// its row coming back shows it again. Only the latest sixteen: each is a
// whole widget, and a reader behind a quick walk of twenty keys through a
// chat of cards has passed about ten of them. None once no reader listens.
class ToldCards final : public QAccessible::ActivationObserver {
public:
    static constexpr qsizetype kept = 16;

    ToldCards();
    ~ToldCards() override;
    ToldCards(const ToldCards&) = delete;
    ToldCards& operator=(const ToldCards&) = delete;

    // A reader was told the keyboard is on the card of `rowId`.
    void told(const QString& rowId);
    // Hides the widget of a told card whose row leaves the view and keeps
    // it, while a reader listens; whether it did (if not, the caller lets
    // the widget go as it would).
    bool keep(const QString& rowId, QWidget* widget);
    // The kept widget of a row coming back into view, no longer kept
    // (null: none).
    QWidget* take(const QString& rowId);
    // Lets go of the rows the chat no longer holds, and of every kept
    // widget once no reader listens.
    void forgetGone(const std::function<bool(const QString&)>& holds);

    void accessibilityActiveChanged(bool active) override;

private:
    void drop(const QString& rowId);

    // Oldest first.
    QStringList m_told;
    QHash<QString, QPointer<QWidget>> m_widgets;
};

} // namespace pelmar
