#pragma once

#include <QAbstractButton>

namespace pelmar {

class Theme;

// A full-width row that adds something to a card of settings rows: a plus
// symbol and the title in the action colour at the leading edge, the
// divider over its top edge, a hover fill behind it; the whole row is one
// button, at least 56 pt tall.
class DesktopAddRow final : public QAbstractButton {
    Q_OBJECT

public:
    DesktopAddRow(Theme& theme, const QString& title, QWidget* parent = nullptr);

    bool isHovering() const { return m_hovering; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    Theme& m_theme;
    bool m_hovering = false;
};

} // namespace pelmar
