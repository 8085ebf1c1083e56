#pragma once

#include <QAbstractButton>
#include <QWidget>

class QLabel;
class QStackedLayout;
class QUrl;

namespace pelmar {

class Clock;
class DesktopSession;
class LogoShimmer;
class ShimmerText;
class Sleeper;
class Theme;

// What the sign-in screen reads: the look, the time its lines shimmer and
// wait by, the session it signs in through, and the window's way of
// opening a link (it drops the schemes a link may not have), which
// "Reopen link" opens the session's address with.
struct SignInParts {
    Theme& theme;
    Clock& clock;
    Sleeper& sleeper;
    DesktopSession& session;
    bool (*openLink)(const QUrl& url);
};

// A sign-in pill: 40 points high, as wide as offered, filled in the ink
// grey with the ground grey's label, or outlined. Pressed at 0.7; a hovered
// filled pill at 0.88, a hovered outline pill tints its inside at 0.04.
class SignInPill : public QAbstractButton {
    Q_OBJECT

public:
    SignInPill(Theme& theme, QString text, bool filled, bool withMark, QWidget* parent = nullptr);

    bool isFilled() const { return m_filled; }
    bool isHovering() const { return m_hovering; }
    // The pill's opacity now.
    double opacity() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

private:
    Theme& m_theme;
    bool m_filled;
    bool m_withMark;
    bool m_hovering = false;
};

// The setting-up line: "Setting up Pelmar's computer", shimmering.
class SettingUp : public QWidget {
    Q_OBJECT

public:
    SettingUp(Theme& theme, Clock& clock, QWidget* parent = nullptr);

    ShimmerText* line() const { return m_line; }

private:
    ShimmerText* m_line = nullptr;
};

// The rows shown while the browser sign-in runs: "Continue in your
// browser", then "Reopen link" · "Cancel" (Escape).
class Waiting : public QWidget {
    Q_OBJECT

public:
    Waiting(Theme& theme, DesktopSession& session, bool (*openLink)(const QUrl& url), QWidget* parent = nullptr);

    QAbstractButton* reopenButton() const { return m_reopen; }
    QAbstractButton* cancelButton() const { return m_cancel; }

private:
    QAbstractButton* m_reopen = nullptr;
    QAbstractButton* m_cancel = nullptr;
};

// The landing: the lighting mark, "Sign in to Pelmar", and the two pills
// (or the waiting rows), with the session's failure under them.
class Landing : public QWidget {
    Q_OBJECT

public:
    explicit Landing(const SignInParts& parts, QWidget* parent = nullptr);

    SignInPill* continueButton() const { return m_continue; }
    SignInPill* signUpButton() const { return m_signUp; }
    QLabel* messageLabel() const { return m_message; }
    Waiting* waiting() const { return m_waiting; }
    LogoShimmer* mark() const { return m_mark; }
    // The first control of what the card shows: "Continue to sign in", or
    // "Reopen link" while waiting for the browser.
    QWidget* firstControl() const;
    // Gives the keyboard to that control.
    void takeKeyboard();

    void refresh();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    DesktopSession& m_session;
    LogoShimmer* m_mark = nullptr;
    QLabel* m_title = nullptr;
    QWidget* m_pills = nullptr;
    SignInPill* m_continue = nullptr;
    SignInPill* m_signUp = nullptr;
    QLabel* m_message = nullptr;
    Waiting* m_waiting = nullptr;
};

// The screen before the agents: the landing while signed out or waiting
// for the browser, the setting-up line while the session starts or
// prepares the account, on the ground grey.
class SignInScreen : public QWidget {
    Q_OBJECT

public:
    explicit SignInScreen(const SignInParts& parts, QWidget* parent = nullptr);

    // None until the landing is first shown.
    Landing* landing() const { return m_landing; }
    SettingUp* settingUp() const { return m_settingUp; }
    bool showsLanding() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void follow();

    SignInParts m_parts;
    QStackedLayout* m_stack = nullptr;
    Landing* m_landing = nullptr;
    SettingUp* m_settingUp = nullptr;
};

} // namespace pelmar
