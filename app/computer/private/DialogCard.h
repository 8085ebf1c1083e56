#pragma once

#include "app/ui/Controls.h"

#include <QList>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QHBoxLayout;
class QPainter;
class QVBoxLayout;

namespace pelmar {

class Theme;
struct Look;

// The computer dialogs' shared drawing: the card under their content and
// their text colour (grey 252 dark, 20 light).
namespace DialogSurface {
QColor text(const Look& look, double opacity = 1.0);
// Grey 24 / 252 in a rounded rectangle of 14 pt; a faint 1 pt edge in light
// mode only.
void paint(QPainter& painter, const QRectF& rect, const Look& look);
// A label set for a fixed line height (its leading padded into the line).
void setLineHeight(QLabel* label, const Look& look, qreal lineHeight);
} // namespace DialogSurface

// A button of the computer dialogs: 32 pt high, 14 pt text, a rounded
// 8 pt fill by style, a focus ring when it is the default, half opacity and
// no hover when disabled. The widget reserves 1.5 pt around the button for
// the ring.
class DialogButton final : public HandButton {
    Q_OBJECT

public:
    enum class Style { neutral, primary, redSecondary, destructive };

    DialogButton(Theme& theme, QString title, Style style, bool focused, bool disabled,
                 std::function<void()> action, QWidget* parent = nullptr);

    Style style() const { return m_style; }
    bool focused() const { return m_focused; }
    bool hovering() const { return m_hovering; }
    void setFocused(bool focused);
    void setAction(std::function<void()> action) { m_action = std::move(action); }
    void setStyle(Style style);
    // The fill and text colours now.
    QColor fill() const;
    QColor textColour() const;
    // The room the ring takes on each side, in pixels.
    int ringMargin() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    Theme& m_theme;
    Style m_style;
    bool m_focused;
    bool m_hovering = false;
    std::function<void()> m_action;
};

// What a dialog's button is to be.
struct DialogButtonSpec {
    QString title;
    DialogButton::Style style = DialogButton::Style::neutral;
    bool focused = false;
    bool disabled = false;
    std::function<void()> action;
};

// The titled computer dialog: title, message, an optional red refusal and
// a right-aligned row of buttons, on the dialog surface at a fixed width.
// Every text wraps; none is ever cut.
class SimpleDialog final : public QWidget {
    Q_OBJECT

public:
    SimpleDialog(Theme& theme, qreal width, QWidget* parent = nullptr);

    // Replaces what the dialog says; buttons keep their widgets when their
    // number is unchanged.
    void setContent(const QString& title, const QString& message, const std::optional<QString>& refusal,
                    const QList<DialogButtonSpec>& buttons);

    QString title() const;
    QString message() const;
    // The refusal shown, empty without one.
    QString refusal() const;
    const QList<DialogButton*>& buttons() const { return m_buttons; }
    DialogButton* button(const QString& title) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void restyle();

    Theme& m_theme;
    qreal m_width;
    QLabel* m_title;
    QLabel* m_message;
    QLabel* m_refusal;
    QVBoxLayout* m_text;
    QHBoxLayout* m_row;
    QList<DialogButton*> m_buttons;
};

} // namespace pelmar
