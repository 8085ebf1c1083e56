#pragma once

#include "app/computer/ComputerModels.h"
#include "app/state/WindowState.h"
#include "core/computer/ClipboardBridge.h"
#include "core/computer/ComputerHelper.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

class QLabel;

namespace pelmar {

class ComputerPlaceholderView;
class ComputerScreenView;
class ComputerTopBar;
class HandoffBanner;
class HelperStrip;
class ScreenEvents;

// An agent's cloud computer over the whole window, large and interactive:
// the top bar with the exit button, the hand-off banner, the screen of the
// active helper (or the placeholder), its title and the strip of the other
// helpers. It carries the clipboard both ways on the user's gestures and
// switches helpers with the arrow keys the page reports.
class ComputerFullView final : public QWidget {
    Q_OBJECT

public:
    ComputerFullView(ComputerModels models, WindowState::ComputerOpen open, QWidget* parent = nullptr);
    ~ComputerFullView() override;

    const WindowState::ComputerOpen& open() const { return m_open; }
    // A change of the chosen helper (same agent).
    void setOpen(const WindowState::ComputerOpen& open);

    QString title() const;
    QList<ComputerHelper> helpers() const;
    std::optional<QString> activeId() const;
    std::optional<QString> screenAddress() const;
    QString screenKey() const;
    const QString& phase() const { return m_phase; }
    std::shared_ptr<ScreenEvents> events() const { return m_events; }
    const ClipboardBridge& bridge() const { return m_bridge; }

    ComputerTopBar* topBar() const { return m_topBar; }
    HandoffBanner* banner() const;
    ComputerScreenView* screen() const;
    ComputerPlaceholderView* placeholder() const;
    HelperStrip* strip() const;
    QString helperTitle() const;

    // The page's and the web view's reports (also driven by tests).
    void hostKey(const QString& key);
    void receiveBoxClipboard(const QString& text);
    void offerDesktopClipboard();
    void pasteKey(bool shift);
    void pickHelper(const QString& id);
    void setPhase(const QString& phase);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void refresh();
    void layoutParts();
    void attach();
    void detach();
    std::optional<QString> takeDesktopClipboard();
    bool screenActive() const;
    void followWindow();

    ComputerModels m_models;
    WindowState::ComputerOpen m_open;
    QString m_phase = QStringLiteral("starting");
    std::shared_ptr<ScreenEvents> m_events;
    ClipboardBridge m_bridge;
    // The local clipboard's changes, counted as they come.
    qint64 m_changeCount = 0;
    qint64 m_pasteboardSeen = -1;
    qint64 m_pasteboardSent = -1;
    std::optional<QString> m_ownWrite;
    QString m_screenIdentity;
    QString m_lastScreenKey;
    bool m_fullScreen = false;
    QPointer<QWindow> m_followed;

    ComputerTopBar* m_topBar = nullptr;
    QPointer<HandoffBanner> m_banner;
    QPointer<ComputerScreenView> m_screen;
    QPointer<ComputerPlaceholderView> m_placeholder;
    QLabel* m_helperTitle = nullptr;
    QPointer<HelperStrip> m_strip;
    QString m_bannerKey;
    QString m_stripKey;
    QRect m_screenRect;
};

// The layer over the whole window that shows the full computer view while
// the window has an open computer; hidden otherwise. Another agent makes a
// new view; a change of helper keeps it.
class ComputerLayer final : public QWidget {
    Q_OBJECT

public:
    ComputerLayer(ComputerModels models, QWidget* parent = nullptr);

    ComputerFullView* view() const { return m_view; }
    void setVisible(bool visible) override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void follow();

    ComputerModels m_models;
    QPointer<ComputerFullView> m_view;
};

} // namespace pelmar
