#pragma once

#include "app/ui/Controls.h"

#include <functional>

namespace pelmar {

class Theme;

// The small symbol button of the pane's bars: the symbol at 13 points in
// the ink, full while hovered and 0.6 otherwise, on a 28-point square that
// fills with the hover grey under the pointer.
class PaneIconButton final : public HandButton {
    Q_OBJECT

public:
    PaneIconButton(Theme& theme, QString symbol, QString label, QString help, QWidget* parent = nullptr);

    bool isHovering() const { return m_hovering; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    Theme& m_theme;
    QString m_symbol;
    bool m_hovering = false;
};

// The pane's 44-point bar: the window moves by its empty space, and its
// close button sits at the trailing edge.
class PaneTopBar final : public QWidget {
    Q_OBJECT

public:
    PaneTopBar(Theme& theme, std::function<void()> close, QWidget* parent = nullptr);

    PaneIconButton* closeButton() const { return m_close; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    Theme& m_theme;
    QWidget* m_drag;
    PaneIconButton* m_close;
};

} // namespace pelmar
