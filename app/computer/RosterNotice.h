#pragma once

#include "app/computer/ComputerPills.h"
#include "app/ui/Controls.h"

#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;

namespace pelmar {

class AppStore;
class ScreenSpinner;
class WindowState;

// The notices about the agents' computer that stand in the sidebar while
// the roster cannot be read.

// The card's capsule button ("Retry", "Recover computer"): 26 pt high, its
// fill lifting under the pointer.
class SidebarPillButton final : public HandButton {
    Q_OBJECT

public:
    SidebarPillButton(Theme& theme, QString title, std::function<void()> action, QWidget* parent = nullptr);
    bool hovering() const { return m_hovering; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    Theme& m_theme;
    bool m_hovering = false;
};

// A line over the known agents: "Reconnecting to your computer…" and
// "Retry" ("Retrying…", disabled, while the store retries).
class RosterLine final : public QWidget {
    Q_OBJECT

public:
    RosterLine(AppStore& store, Theme& theme, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QPushButton* retryButton() const { return m_retry; }
    // The line's text as drawn at the current width.
    QString shownText() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void follow();
    AppStore& m_store;
    Theme& m_theme;
    QPushButton* m_retry;
};

// The card in place of the agent list when no agent is known: why (not
// set up, or out of reach), what it means, "Retry" (a spinner while
// retrying) and, where it can help, "Recover computer".
class RosterCard final : public QWidget {
    Q_OBJECT

public:
    struct Facts {
        bool accessBlocked = false;
        bool agentOpen = false;     // the driver would take a reset
        bool driverBlocked = false; // resets refused until restart
        bool retrying = false;
        bool recovering = false; // a reset pending or running
    };
    struct Words {
        QString title;
        QString explanation;
        bool showsRetry = true; // else the spinner and "Retrying…"
        bool offerRecover = false;
        QString recoverTitle;
        bool recoverEnabled = true;
        bool operator==(const Words&) const = default;
    };
    static Words words(const Facts& facts);

    RosterCard(AppStore& store, Theme& theme, WindowState& window, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    int heightForWidth(int width) const override;
    bool hasHeightForWidth() const override { return true; }

    const Words& shown() const { return m_words; }
    QString title() const;
    QString explanation() const;
    SidebarPillButton* retryButton() const { return m_retry; }
    SidebarPillButton* recoverButton() const { return m_recover; }
    bool retrying() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void follow();
    Facts facts() const;
    AppStore& m_store;
    Theme& m_theme;
    WindowState& m_window;
    Words m_words;
    QLabel* m_title;
    QLabel* m_text;
    SidebarPillButton* m_retry;
    SidebarPillButton* m_recover;
    ScreenSpinner* m_spinner;
    QLabel* m_retrying;
};

// The rail's tooltips for the notice symbol.
QString rosterNoticeTitle(bool accessBlocked);

} // namespace pelmar
