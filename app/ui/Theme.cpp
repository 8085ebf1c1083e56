#include "app/ui/Theme.h"

#include "app/ui/private/CrossFadeCover.h"
#include "desktop/AnimationPortal.h"
#include "desktop/ColorSchemePortal.h"
#include "desktop/WindowScheme.h"

#include <QApplication>
#include <QPalette>
#include <QPlatformSurfaceEvent>
#include <QSettings>
#include <QStyleHints>
#include <QWidget>
#include <QWindow>

#include <cmath>
#include <utility>

namespace pelmar {

namespace {

QPalette themePalette(const Look& look)
{
    QPalette palette;
    const QColor window = look.ground();
    const QColor text = look.ink();
    const QColor base = look.dark ? QColor(24, 24, 26) : QColor(255, 255, 255);
    const QColor button = look.dark ? QColor(44, 44, 46) : QColor(240, 240, 240);
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::AlternateBase, look.dark ? QColor(32, 32, 34) : QColor(246, 246, 246));
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Button, button);
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::ToolTipBase, base);
    palette.setColor(QPalette::ToolTipText, text);
    palette.setColor(QPalette::PlaceholderText, look.ink(0.4));
    palette.setColor(QPalette::Highlight, look.toggleTint());
    palette.setColor(QPalette::HighlightedText, QColor(255, 255, 255));
    palette.setColor(QPalette::Link, look.info());
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, Look::withAlpha(text, 0.4));
    return palette;
}

} // namespace

Theme::Theme(QSettings& settings, ColorSchemePortal* portal, AnimationPortal* motion, QObject* parent)
    : QObject(parent), m_settings(settings), m_portal(portal)
{
    const std::optional<bool> chosen = choiceIsDark(m_settings.value(themeKey).toString());
    m_look = Look::make(chosen.value_or(systemIsDark()), 1.0, 1);
    if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        QApplication::setPalette(themePalette(m_look));
    if (m_portal)
        connect(m_portal, &ColorSchemePortal::schemeChanged, this, &Theme::applyTheme);
    if (motion) {
        connect(motion, &AnimationPortal::reduceMotionChanged, this,
                [this, motion] { setReduceMotion(motion->reduceMotion()); });
    }
    // The frames the window manager draws follow the look too: each window
    // says its scheme when it is made and again at every change.
    if (QGuiApplication::platformName() == u"xcb")
        QCoreApplication::instance()->installEventFilter(this);
}

bool Theme::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::PlatformSurface
        && static_cast<QPlatformSurfaceEvent*>(event)->surfaceEventType() == QPlatformSurfaceEvent::SurfaceCreated) {
        if (auto* window = qobject_cast<QWindow*>(watched))
            WindowScheme::tell(window, m_look.dark);
    }
    return false;
}

Theme::~Theme() = default;

std::optional<bool> Theme::choiceIsDark(const QString& stored)
{
    if (stored == QLatin1String("dark"))
        return true;
    if (stored == QLatin1String("light"))
        return false;
    return std::nullopt;
}

bool Theme::systemIsDark() const
{
    if (m_portal) {
        if (const std::optional<bool> dark = m_portal->prefersDark())
            return *dark;
    }
    // Without the desktop's answer, the platform palette's lightness.
    const QPalette palette = QGuiApplication::palette();
    return palette.color(QPalette::Window).lightness() < palette.color(QPalette::WindowText).lightness();
}

void Theme::applyTheme()
{
    const std::optional<bool> chosen = choiceIsDark(m_settings.value(themeKey).toString());
    update(chosen.value_or(systemIsDark()), m_look.scale);
}

void Theme::update(bool dark, double scale)
{
    if (m_look.dark == dark && m_look.scale == scale)
        return;
    const bool schemeChanged = m_look.dark != dark;
    m_look = Look::make(dark, scale, m_look.generation + 1);
    if (schemeChanged && qobject_cast<QApplication*>(QCoreApplication::instance()))
        QApplication::setPalette(themePalette(m_look));
    if (schemeChanged && QGuiApplication::platformName() == u"xcb") {
        for (QWindow* window : QGuiApplication::allWindows())
            WindowScheme::tell(window, dark);
    }
    Q_EMIT lookChanged();
}

void Theme::crossFadeWindows()
{
    if (reduceMotion())
        return;
    for (QWidget* window : QApplication::topLevelWidgets())
        CrossFadeCover::fade(window);
}

void Theme::setChoice(const QString& choice)
{
    const bool changed = m_settings.value(themeKey).toString() != choice;
    m_settings.setValue(themeKey, choice);
    crossFadeWindows();
    applyTheme();
    if (changed)
        Q_EMIT choiceChanged();
}

QString Theme::choice() const
{
    return m_settings.value(themeKey, QStringLiteral("system")).toString();
}

std::optional<double> Theme::zoomStep(int key, Qt::KeyboardModifiers modifiers, const QString& text)
{
    const Qt::KeyboardModifiers held = modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    // Ctrl is required: a plain "-" or "=" typed in a field is text.
    if (held != Qt::ControlModifier)
        return std::nullopt;
    if (key == Qt::Key_Equal || key == Qt::Key_Plus || text == QLatin1String("=") || text == QLatin1String("+"))
        return 0.1;
    if (key == Qt::Key_Minus || text == QLatin1String("-"))
        return -0.1;
    if (key == Qt::Key_0 || text == QLatin1String("0")) {
        if (modifiers & Qt::ShiftModifier)
            return std::nullopt;
        return 0.0;
    }
    return std::nullopt;
}

double Theme::zoomed(double current, double step)
{
    double next = 1.0;
    if (step != 0.0)
        next = std::round((step + current) * 100.0) / 100.0;
    return std::clamp(next, 0.5, 3.0);
}

void Theme::applyZoom(double step)
{
    update(m_look.dark, zoomed(m_look.scale, step));
}

void Theme::setReduceMotion(bool on)
{
    if (std::exchange(m_reduceMotion, on) != on)
        Q_EMIT reduceMotionChanged();
}

void followLook(Theme& theme, QObject* owner, std::function<void(const Look&)> apply)
{
    apply(theme.look());
    QObject::connect(&theme, &Theme::lookChanged, owner, [&theme, apply = std::move(apply)] { apply(theme.look()); });
}

void setInk(QWidget* widget, const QColor& colour)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, colour);
    palette.setColor(QPalette::Text, colour);
    palette.setColor(QPalette::ButtonText, colour);
    widget->setPalette(palette);
}

} // namespace pelmar

#include "moc_Theme.cpp"
