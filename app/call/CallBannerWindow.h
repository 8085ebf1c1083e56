#pragma once

#include "core/voice/CallState.h"

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QWidget>

#include <functional>
#include <optional>

class QPropertyAnimation;

namespace pelmar {

class AppStore;
class BannerPointer;
class CallBannerCard;
class Clock;
class Sleeper;
class Theme;
struct Agent;

// The floating panel that holds the call card while the store has a call:
// a frameless tool window above the others that does not take the keyboard
// when it appears. F6 from the main window, a click, or the call command
// during a call give it the keyboard; there Tab goes through the call's
// controls, F6 and Shift+F6 give the keyboard back, and Ctrl+W hangs up a
// call that is on, or dismisses one that ended.
class CallBannerPanel final : public QWidget {
    Q_OBJECT

public:
    // `shadowed`: the panel is translucent with a margin around the card for
    // its shadow (only where a compositing manager shows what lies behind);
    // otherwise it is the card's own shape.
    CallBannerPanel(std::function<void()> closing, bool shadowed, QWidget* parent = nullptr);
    bool isShadowed() const { return m_shadowed; }

    // What closing the panel does (Ctrl+W, the window manager's close).
    void closeByCommand();
    // What F6 and Shift+F6 in the panel do.
    void setLeaving(std::function<void()> leaving) { m_leaving = std::move(leaving); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::function<void()> m_closing;
    std::function<void()> m_leaving;
    bool m_shadowed = true;
};

// Keeps the call banner: makes its panel when the followed store gets a
// call and removes it when the call goes, places it at the top right of the
// screen under the pointer, follows the card's height, and hangs up a call
// that is still on when the application quits. `callAgent` is the one way
// the window's commands start a call or bring the running one forward.
class CallBannerWindow final : public QObject {
    Q_OBJECT

public:
    // The panel's margins around the card, for its shadow; none without a
    // compositing manager, which alone shows the margin's transparent
    // pixels as what lies behind (an X server alone paints them black).
    struct Margins {
        int side = 0;
        int top = 0;
        int bottom = 0;
        bool operator==(const Margins&) const = default;
    };
    static constexpr Margins shadowMargins{28, 10, 46};
    static constexpr int sideMargin = shadowMargins.side;
    static constexpr int topMargin = shadowMargins.top;
    static constexpr int bottomMargin = shadowMargins.bottom;
    static constexpr double firstHeight = 78;
    static constexpr int animationMs = 180;

    CallBannerWindow(Theme& theme, const Clock& clock, Sleeper& sleeper, QObject* parent = nullptr);
    ~CallBannerWindow() override;

    // Attaches the banner to a store; following the same store again does
    // nothing.
    void follow(AppStore& store);
    AppStore* followed() const { return m_store; }

    // Starts a call with the agent when there is none; otherwise raises the
    // banner and gives it the keyboard.
    void callAgent(const Agent& agent);

    // The banner takes the keyboard, on its first control (the red disc
    // while ringing, Mute while live, Close once failed); false without a
    // panel. The last other window of the application's to have had it
    // gets it back by `giveKeyboardBack`, and when the call's controls go.
    bool takeKeyboard();
    void giveKeyboardBack();

    // The card's height changed: the panel grows or shrinks downwards, its
    // top edge fixed, over 0.18 s. Nothing without a panel or for the
    // height already applied.
    void resizeBanner(double height);

    // The application quits: a call not ended is hung up.
    void quitting();

    CallBannerPanel* panel() const { return m_panel; }
    CallBannerCard* card() const { return m_card; }
    BannerPointer& pointer() const { return *m_pointer; }
    // The card height last applied, in points.
    double height() const { return m_height; }
    // How many resize animations were started.
    int animations() const { return m_animations; }

    // Where a new panel goes in a screen's available area: 416 × 134 with
    // the shadow's margins, the card's top-right corner 12 pt below and
    // 16 pt inside the area's.
    static QRect placement(const QRect& available, Margins margins = shadowMargins);
    // The card height a measured height gives: clamp(ceil h, 40, 480).
    static double clampedHeight(double measured);
    // The panel's height for a card height.
    static int panelHeight(double cardHeight, Margins margins = shadowMargins)
    {
        return int(cardHeight) + margins.top + margins.bottom;
    }
    // The margins of the panel shown now (or the next one).
    Margins margins() const { return m_margins; }
    // Whether the screen is composited; the platform's answer by default
    // (tests put their own).
    void setCompositing(std::function<bool()> composited) { m_composited = std::move(composited); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void observeCall();
    void showPanel();
    void hidePanel();
    void closing();
    // Tells a screen reader that a call started or ended, and gives the
    // keyboard back once the call's controls are gone.
    void followPhase();

    Theme& m_theme;
    const Clock& m_clock;
    Sleeper& m_sleeper;
    // The store outlives the banner (the window's models go first).
    AppStore* m_store = nullptr;
    QMetaObject::Connection m_followsCall;
    QPointer<CallBannerPanel> m_panel;
    // Lives in the panel.
    CallBannerCard* m_card = nullptr;
    QPointer<QPropertyAnimation> m_animation;
    BannerPointer* m_pointer = nullptr;
    double m_height = firstHeight;
    int m_animations = 0;
    Margins m_margins = shadowMargins;
    std::function<bool()> m_composited;
    // The last of the application's windows other than the panel to have
    // had the keyboard.
    QPointer<QWidget> m_returnTo;
    std::optional<CallState::Phase> m_phase;
    bool m_failed = false;
};

} // namespace pelmar
