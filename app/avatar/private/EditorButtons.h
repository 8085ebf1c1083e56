#pragma once

#include "app/ui/Controls.h"

#include <QString>

class QVariantAnimation;

namespace pelmar {

class Theme;
struct Look;

// The avatar editor's two greys: ink (252 dark, 20 light) and shade (119 at
// 0.173 dark, 0.09 light).
namespace EditorColours {
QColor ink(const Look& look, double opacity = 1.0);
QColor shade(const Look& look, double opacity = 1.0);
} // namespace EditorColours

// A segment of a tab row: the editor's tabs and the faces' gender filter.
// 26 points high; shade behind it while chosen or hovered.
class EditorTabButton final : public HandButton {
    Q_OBJECT

public:
    EditorTabButton(Theme& theme, const QString& title, QWidget* parent = nullptr);

    bool chosen() const { return m_chosen; }
    void setChosen(bool chosen);
    bool hovering() const { return m_hovering; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    Theme& m_theme;
    bool m_chosen = false;
    bool m_hovering = false;
};

// The small "Reset" in the editor's header; its hover fill fades in and
// out over 0.14 s.
class EditorResetButton final : public HandButton {
    Q_OBJECT

public:
    explicit EditorResetButton(Theme& theme, QWidget* parent = nullptr);

    bool hovering() const { return m_hovering; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void setHovering(bool hovering);

    Theme& m_theme;
    bool m_hovering = false;
    double m_fill = 0;
    QVariantAnimation* m_fade = nullptr;
};

// The editor's action buttons: primary (a solid ink pill) or secondary (a
// shade pill), 30 points high, full width or natural.
class EditorButton final : public HandButton {
    Q_OBJECT

public:
    EditorButton(Theme& theme, const QString& title, bool primary, bool fullWidth, QWidget* parent = nullptr);

    bool primary() const { return m_primary; }
    bool hovering() const { return m_hovering; }
    // The fill drawn now (for tests).
    QColor fill() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    Theme& m_theme;
    bool m_primary = false;
    bool m_fullWidth = false;
    bool m_hovering = false;
};

// "minus" and "plus" beside the crop view's zoom slider: a 20-point
// symbol button, shade behind it while hovered.
class ZoomStepButton final : public HandButton {
    Q_OBJECT

public:
    ZoomStepButton(Theme& theme, const QString& symbol, QWidget* parent = nullptr);

    const QString& symbol() const { return m_symbol; }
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

} // namespace pelmar
