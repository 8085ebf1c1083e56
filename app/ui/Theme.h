#pragma once

#include "app/ui/Look.h"

#include <QObject>

#include <functional>
#include <optional>

class QSettings;
class QWidget;

namespace pelmar {

class AnimationPortal;
class ColorSchemePortal;

// The application's appearance: the stored theme choice ("pelmar.theme":
// exactly "light" or "dark", anything else follows the system), the
// system's colour scheme, the window's content zoom, and the `Look` made
// from them. Views read `look()` and relayout on `lookChanged`. Reduce
// Motion is the desktop's own animation setting; the application keeps none.
class Theme final : public QObject {
    Q_OBJECT

public:
    static inline const QString themeKey = QStringLiteral("pelmar.theme");

    // `portal` (may be none) tells the desktop's preferred scheme, `motion`
    // (may be none) its animation setting.
    Theme(QSettings& settings, ColorSchemePortal* portal, AnimationPortal* motion = nullptr,
          QObject* parent = nullptr);
    ~Theme() override;

    const Look& look() const { return m_look; }
    bool isDark() const { return m_look.dark; }
    double zoom() const { return m_look.scale; }

    // Sets the appearance from the stored choice; no animation.
    void applyTheme();
    // Fades every visible window from its current picture to the next one.
    // Nothing under Reduce Motion.
    void crossFadeWindows();
    // Stores a choice ("light", "dark" or "system"), fades and applies it.
    void setChoice(const QString& choice);
    // The stored choice as it stands ("system" when none is stored).
    QString choice() const;

    // The zoom a key asks for: +0.1, −0.1, 0 (back to 1.0), or none. Only
    // with Ctrl held; Alt and Meta forbid it, and the reset takes Ctrl alone.
    static std::optional<double> zoomStep(int key, Qt::KeyboardModifiers modifiers, const QString& text);
    // The zoom after a step, in hundredths, within 0.5–3.0.
    static double zoomed(double current, double step);
    void applyZoom(double step);

    // The desktop asks for no motion (off until it says so).
    bool reduceMotion() const { return m_reduceMotion; }
    // What reduceMotion() answers until the desktop's setting next changes.
    void setReduceMotion(bool on);

    // What the stored choice asks for: true dark, false light, none system.
    static std::optional<bool> choiceIsDark(const QString& stored);

Q_SIGNALS:
    void lookChanged();
    // The stored choice changed, whoever changed it.
    void choiceChanged();
    void reduceMotionChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool systemIsDark() const;
    void update(bool dark, double scale);

    QSettings& m_settings;
    ColorSchemePortal* m_portal = nullptr;
    Look m_look;
    bool m_reduceMotion = false;
};

// Runs `apply` with the current look now and again after every change,
// for as long as `owner` lives.
void followLook(Theme& theme, QObject* owner, std::function<void(const Look&)> apply);
// Sets a widget's text colour (its palette's window and text roles).
void setInk(QWidget* widget, const QColor& colour);

} // namespace pelmar
