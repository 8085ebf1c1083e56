#pragma once

#include <QPushButton>

namespace pelmar {

class Spinner;
class Theme;

// The prominent button of sheets (Create, Save, Send): the label in
// 14-point semibold white on the look's accent fill, 36 high; disabled, a
// grey tint with the label at 60 % ink. While busy a small white spinner
// stands before the label. Callers make it the default button and set its
// width.
class ProminentButton final : public QPushButton {
    Q_OBJECT

public:
    ProminentButton(Theme& theme, const QString& text, QWidget* parent = nullptr);

    bool busy() const { return m_busy; }
    void setBusy(bool busy);
    Spinner* spinner() const { return m_spinner; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeSpinner();

    Theme& m_theme;
    bool m_busy = false;
    Spinner* m_spinner = nullptr;
};

} // namespace pelmar
