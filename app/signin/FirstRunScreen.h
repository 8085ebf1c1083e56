#pragma once

#include <QAbstractButton>
#include <QLineEdit>
#include <QWidget>

#include <optional>

#include <qcorotask.h>

class QLabel;
class QStackedLayout;
class QTimer;

namespace pelmar {

class AppStore;
class Clock;
class ComputerStore;
class DesktopSession;
class FirstRunStore;
class ShimmerText;
class Sleeper;
class Theme;
class WindowState;

// The capsule button of the name step: 288 × 36 points, the label at
// 14 points, a darker (lighter) capsule while hovered.
class FlowButton : public QAbstractButton {
    Q_OBJECT

public:
    FlowButton(Theme& theme, QString label, QWidget* parent = nullptr);

    bool isHovering() const { return m_hovering; }
    // Drawn at this opacity (0.45 while the name is not usable).
    double drawnOpacity() const { return m_opacity; }
    void setDrawnOpacity(double opacity);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

private:
    Theme& m_theme;
    bool m_hovering = false;
    double m_opacity = 1.0;
};

// The name field: one centred line on a rounded fill with a focus ring and
// glow of its own; keeps at most 60 characters as the user sees them.
class NameField : public QLineEdit {
    Q_OBJECT

public:
    static constexpr int maxCharacters = 60;

    NameField(Theme& theme, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    Theme& m_theme;
};

// The name step: the mark, "What should we call you?", the name field and
// "Continue" (dimmed, and inert, until the name is usable).
class NameScreen : public QWidget {
    Q_OBJECT

public:
    NameScreen(Theme& theme, FirstRunStore& store, Sleeper& sleeper, QWidget* parent = nullptr);

    NameField* field() const { return m_field; }
    FlowButton* continueButton() const { return m_continue; }
    QLabel* heading() const { return m_heading; }
    bool touched() const { return m_touched; }
    // The cleaned name is not empty.
    bool isUsable() const;

Q_SIGNALS:
    void submitted();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void edited(const QString& text);
    void refreshButton();
    void submit();
    QCoro::Task<> focusSoon();
    QCoro::Task<> proposeName();

    Theme& m_theme;
    FirstRunStore& m_store;
    Sleeper& m_sleeper;
    QWidget* m_mark = nullptr;
    QLabel* m_heading = nullptr;
    NameField* m_field = nullptr;
    FlowButton* m_continue = nullptr;
    bool m_touched = false;
};

// The line under the name step once it is over: how far the set-up is,
// shimmering, or what failed with "Try again" (Return).
class HandOffLine : public QWidget {
    Q_OBJECT

public:
    HandOffLine(Theme& theme, Clock& clock, ComputerStore& store, QWidget* parent = nullptr);

    void setReady(bool ready);
    void setError(std::optional<QString> error);
    const std::optional<QString>& error() const { return m_error; }
    // The status words shown without an error.
    QString statusText() const;
    ShimmerText* status() const { return m_status; }
    QLabel* errorLabel() const { return m_errorText; }
    QAbstractButton* retryButton() const { return m_retry; }

Q_SIGNALS:
    void retry();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void refresh();
    void fitLabels();

    ComputerStore& m_store;
    bool m_ready = false;
    std::optional<QString> m_error;
    QStackedLayout* m_stack = nullptr;
    ShimmerText* m_status = nullptr;
    QLabel* m_errorTitle = nullptr;
    QLabel* m_errorText = nullptr;
    QAbstractButton* m_retry = nullptr;
    QTimer* m_ticks = nullptr;
};

// The first run: it asks what to call the user while the account's first
// agent is prepared behind it, then hands the window over to that agent.
class FirstRunScreen : public QWidget {
    Q_OBJECT

public:
    // The window's models the first run reads: the store it sets up, the
    // session it hands over to, the window it opens the first agent in.
    struct Parts {
        AppStore& store;
        ComputerStore& computers;
        FirstRunStore& firstRun;
        Theme& theme;
        Clock& clock;
        Sleeper& sleeper;
        DesktopSession& session;
        WindowState& window;
    };

    explicit FirstRunScreen(const Parts& parts, QWidget* parent = nullptr);

    NameScreen* nameScreen() const { return m_name; }
    HandOffLine* handOffLine() const { return m_line; }
    bool isLeaving() const { return m_leaving; }
    bool isHandingOff() const { return m_handingOff; }

    // Starts one run of the store's set-up, unless one runs or one returned.
    void startHandOff();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QCoro::Task<> runHandOff();
    void submitName();
    void finish(const std::optional<QString>& agentId);
    void follow();

    Parts m_parts;
    QStackedLayout* m_stack = nullptr;
    NameScreen* m_name = nullptr;
    HandOffLine* m_line = nullptr;
    QWidget* m_drag = nullptr;
    bool m_leaving = false;
    bool m_handingOff = false;
    // Outer none: the set-up has not returned; inner none: it made no agent.
    std::optional<std::optional<QString>> m_made;
};

} // namespace pelmar
