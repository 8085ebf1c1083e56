#pragma once

#include <QColor>
#include <QSizeF>
#include <QTextEdit>

namespace pelmar {

// A multi-line plain-text editor without frame or background whose every
// line is exactly `lineHeight` pixels high, with `inset` around the text
// and a scroller that shows only while the text overflows. It reports the
// text's height (at least one line, the inset not included) through
// `heightChanged` on the next turn of the event loop, once it has been given
// a size (a new widget's default width is no width to measure at); Escape
// cancels and drops the focus; Ctrl+Return runs `commandReturn` when asked
// to; Tab and Shift+Tab move the focus on rather than typing a tab. While an
// input method composes, Escape and Ctrl+Return are its own.
class PaneTextArea : public QTextEdit {
    Q_OBJECT

public:
    explicit PaneTextArea(QWidget* parent = nullptr);

    // Sizes in pixels.
    void setMetrics(const QFont& font, qreal lineHeight, QSizeF inset);
    void setInk(const QColor& ink);
    void setEditable(bool editable);
    void setHandlesCommandReturn(bool handles) { m_commandReturn = handles; }
    void setFocusOnAppear(bool focus) { m_focusOnAppear = focus; }
    // Replaces the text when it differs (the caret goes to the end).
    void setText(const QString& text);
    QString text() const { return toPlainText(); }

    qreal lineHeight() const { return m_lineHeight; }
    QSizeF inset() const { return m_inset; }
    // The height the text takes at a width of the whole editor: whole lines
    // of `lineHeight`, at least one.
    qreal textHeight(qreal width) const;
    qreal reportedHeight() const { return m_reported; }
    bool isComposing() const { return m_composing; }

Q_SIGNALS:
    void textEdited(const QString& text);
    void focusChangedTo(bool focused);
    void heightChanged(qreal height);
    void commandReturn();
    void cancelled();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;

private:
    void applyLineHeight();
    void measureSoon();

    qreal m_lineHeight = 22;
    QSizeF m_inset{10, 10};
    qreal m_reported = -1;
    qreal m_laidWidth = -1;
    bool m_commandReturn = false;
    bool m_focusOnAppear = false;
    bool m_shown = false;
    bool m_setting = false;
    bool m_measureDue = false;
    // A measure came before the editor had a size of its own.
    bool m_measureWaits = false;
    bool m_metricsSet = false;
    // An input method is composing (marked text shows).
    bool m_composing = false;
};

} // namespace pelmar
