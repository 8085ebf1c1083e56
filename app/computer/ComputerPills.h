#pragma once

#include "app/ui/Controls.h"
#include "core/computer/RebuildLock.h"
#include "core/computer/RebuildSteps.h"

#include <qcorotask.h>

#include <QPointer>
#include <QWidget>

#include <optional>

class QLabel;

namespace pelmar {

class AppStore;
class ScreenSpinner;
class Theme;
class WindowState;

// The ring of a progress pill: a faint full circle and the progress from
// the top, read as "Progress" and "42%" by accessibility.
class ProgressRing final : public QWidget {
    Q_OBJECT

public:
    ProgressRing(Theme& theme, QWidget* parent = nullptr);
    void setProgress(double progress);
    double progress() const { return m_progress; }
    // The value accessibility reads: the progress × 100, rounded, and "%".
    QString valueText() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Theme& m_theme;
    double m_progress = 0;
};

// A pill at the top of the window: a spinner (no progress) or a ring, a
// title and an optional second line. As a button it brings the progress
// back; without an action it takes no clicks.
class ProgressPill final : public HandButton {
    Q_OBJECT

public:
    ProgressPill(Theme& theme, QWidget* parent = nullptr);
    void setContent(const QString& title, const std::optional<QString>& subtitle, std::optional<double> progress);
    void setClickable(bool clickable);

    const QString& title() const { return m_title; }
    const std::optional<QString>& subtitle() const { return m_subtitle; }
    const std::optional<double>& progress() const { return m_progress; }
    ProgressRing* ring() const { return m_ring; }
    ScreenSpinner* spinner() const { return m_spinner; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    Theme& m_theme;
    QString m_title;
    std::optional<QString> m_subtitle;
    std::optional<double> m_progress;
    ScreenSpinner* m_spinner;
    ProgressRing* m_ring;
};

// The layer of the window's computer pills, above the dialogs: at the top
// centre, a reconnect pill while a message waits to be sent, or the pill
// of a rebuild that runs in the background. Clicks elsewhere go through.
class ComputerPills final : public QWidget {
    Q_OBJECT

public:
    struct Facts {
        std::optional<RebuildLock::Kind> kind;
        std::optional<RebuildLock::Stage> stage;
        bool waitingToSend = false;
        bool live = false;
        bool background = false;
        RebuildSteps steps; // of the lock's kind
    };
    struct Pill {
        QString title;
        std::optional<QString> subtitle;
        std::optional<double> progress;
        bool opensProgress = false; // a button bringing the dialog back
        bool operator==(const Pill&) const = default;
    };
    static std::optional<Pill> choose(const Facts& facts);

    ComputerPills(AppStore& store, Theme& theme, QWidget* parent = nullptr);

    const std::optional<Pill>& shown() const { return m_shown; }
    ProgressPill* pill() const { return m_pill; }
    void setVisible(bool visible) override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();
    void place();

    AppStore& m_store;
    Theme& m_theme;
    std::optional<Pill> m_shown;
    ProgressPill* m_pill;
};

// The chat pane's banner while the computer runs low on disk space, with
// the way to the Disk Saver agent's chat (one opening at a time).
class DiskBanner final : public QWidget {
    Q_OBJECT

public:
    // The banner's title for the reported level; none without one.
    static std::optional<QString> titleFor(const std::optional<QString>& level);

    DiskBanner(AppStore& store, Theme& theme, WindowState& window, QWidget* parent = nullptr);

    std::optional<QString> title() const;
    bool launching() const { return m_launching; }
    QAbstractButton* button() const { return m_button; }
    QString message() const;
    void openDiskSaver();

    QSize sizeHint() const override;
    int heightForWidth(int width) const override;
    bool hasHeightForWidth() const override { return true; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    static QCoro::Task<> run(QPointer<DiskBanner> banner, AppStore& store, WindowState& window);
    void refresh();
    int textWidth(int width) const;

    AppStore& m_store;
    Theme& m_theme;
    WindowState& m_window;
    bool m_launching = false;
    QLabel* m_title;
    QLabel* m_message;
    HandButton* m_button;
};

// The sidebar foot's round button for a new computer image, or for an
// update queued until the agents are done (a click cancels it).
class ComputerUpdatePill final : public HandButton {
    Q_OBJECT

public:
    enum class State { none, queued, available };
    struct Facts {
        bool isUpdateQueued = false;
        bool canUpdate = false;
        bool pending = false;
        bool blocked = false;
        bool imageUpdateAvailable = false;
        bool offerable = false; // an availability of ready or busy override
    };
    static State choose(const Facts& facts);

    ComputerUpdatePill(AppStore& store, Theme& theme, WindowState& window, QWidget* parent = nullptr);

    // Its words (also its tooltip and accessible name), empty with none.
    State state() const { return m_state; }
    bool hovering() const { return m_hovering; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void refresh();
    void act();

    AppStore& m_store;
    Theme& m_theme;
    WindowState& m_window;
    State m_state = State::none;
    bool m_hovering = false;
};

} // namespace pelmar
