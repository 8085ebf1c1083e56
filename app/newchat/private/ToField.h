#pragma once

#include "app/state/ToFieldCommand.h"
#include "app/ui/Look.h"

#include <QLineEdit>

#include <functional>
#include <optional>

namespace pelmar {

// The one-line field of the new-chat To line. It decides nothing: it
// reports edits (`changed`), key commands (`command`, whose true answer
// means the key was used; false lets the field handle it) and focus
// (`focused`), and takes the keyboard whenever its focus counter changes.
// A typed comma confirms like Tab and never stays, except while an input
// method composes; text written by the model waits until composing ends.
class ToField final : public QLineEdit {
    Q_OBJECT

public:
    using Command = ToFieldCommand;

    explicit ToField(QWidget* parent = nullptr);

    std::function<void(const QString& text)> changed;
    std::function<bool(const Command& command)> command;
    std::function<void(bool focused)> focused;

    // The model's text; left alone while an input method composes.
    void setModelText(const QString& text);
    void setPlaceholder(const QString& placeholder);
    // A new value makes the field take the keyboard, caret at the end.
    void setFocusCounter(int counter);
    void setLook(const Look& look);
    // An input method is composing (preedit text is open).
    bool composing() const { return m_composing; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void onEdited(const QString& text);
    void applyPalette();

    Look m_look;
    int m_focus = -1;
    bool m_composing = false;
    std::optional<QString> m_pending;
};

} // namespace pelmar
