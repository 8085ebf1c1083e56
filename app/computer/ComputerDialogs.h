#pragma once

#include "app/state/ViewerKeys.h"
#include "app/state/WindowState.h"
#include "core/computer/RebuildDriver.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class QKeyEvent;

namespace pelmar {

class ComputerDialogCard;
class ComputerStore;
class RebuildDialog;
class ServiceLink;
class SimpleDialog;
class Theme;
struct OverlayFlags;

// What the computer's dialogs read: the store's computers (its rebuild
// driver) and its announcements of change, the
// window's pending question, the theme, the overlay flags a shown dialog
// sets (and About's, which lets keys pass), and the locks over keys, which
// a dialog stays above.
struct ComputerDialogModels {
    ComputerStore& computers;
    const ServiceLink& service;
    WindowState& window;
    Theme& theme;
    OverlayFlags& flags;
    ViewerLocks locks;
};

// The dialog the computer's state calls for.
struct ComputerDialog {
    enum class Type { rebuild, recoverConfirm, failed, unreachable, update };
    Type type = Type::update;
    RebuildLock::Kind kind = RebuildLock::Kind::update; // rebuild, failed
    bool longer = false;                                // rebuild
    bool fromSidebar = false;                           // recoverConfirm
    qint64 episode = 0;                                 // failed

    static ComputerDialog rebuild(RebuildLock::Kind kind, bool longer) { return {Type::rebuild, kind, longer}; }
    static ComputerDialog recoverConfirm(bool fromSidebar) { return {Type::recoverConfirm, {}, false, fromSidebar}; }
    static ComputerDialog failed(RebuildLock::Kind kind, qint64 episode) { return {Type::failed, kind, false, false, episode}; }
    static ComputerDialog unreachable() { return {Type::unreachable}; }
    static ComputerDialog update() { return {Type::update}; }
    bool operator==(const ComputerDialog&) const = default;
};

// What of the rebuild driver decides the dialog.
struct ComputerDialogFacts {
    std::optional<RebuildLock::Kind> lockKind;
    std::optional<RebuildDriver::Failure> failure;
    std::optional<RebuildDriver::Escalation> escalation;
    bool background = false; // the progress shows as a pill

    static ComputerDialogFacts of(const RebuildDriver& driver);
};

// How a key press meets a shown dialog.
enum class DialogKey {
    passOn,  // Ctrl held, or About open: the window and its menus take it
    escape,  // plain Escape
    confirm, // plain Return, keypad Enter or Space
    other,   // swallowed
};

// What a key does to a dialog (26.125's key table).
enum class DialogKeyAction {
    nothing,
    continueInBackground,
    keepWaiting,
    clearAsk,
    clearFailure,
    askRecover, // when the driver would take a recovery
    startUpdate,
};

// The full-window layer of the computer's modal dialogs: a dimmed backdrop
// and the card the rebuild driver and the pending question call for. While
// a dialog shows it sets the window's `computerDialogShown` flag, takes the
// focus from any field and takes the window's keys.
class ComputerDialogLayer final : public QWidget {
    Q_OBJECT

public:
    ComputerDialogLayer(const ComputerDialogModels& models, QWidget* parent = nullptr);
    ~ComputerDialogLayer() override;

    static std::optional<ComputerDialog> dialog(const ComputerDialogFacts& facts, const std::optional<ComputerAsk>& ask);
    static std::optional<ComputerDialog> dialog(const RebuildDriver& driver, const std::optional<ComputerAsk>& ask);
    static DialogKey classify(int key, Qt::KeyboardModifiers modifiers, bool aboutOpen);
    static DialogKeyAction keyAction(const ComputerDialog& dialog, DialogKey key);

    const std::optional<ComputerDialog>& shown() const { return m_dialog; }
    ComputerDialogCard* card() const { return m_card; }
    void setVisible(bool visible) override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void refresh();
    void backdropClick();
    void placeCard();

    ComputerDialogModels m_models;
    std::optional<ComputerDialog> m_dialog;
    std::optional<RebuildLock::Kind> m_lockKind;
    QPointer<ComputerDialogCard> m_card;
};

// The card of one dialog: its words and buttons, the refused update's
// reason, and the keys while it shows.
class ComputerDialogCard final : public QWidget {
    Q_OBJECT

public:
    ComputerDialogCard(const ComputerDialogModels& models, ComputerDialog dialog, QWidget* parent = nullptr);

    const ComputerDialog& dialog() const { return m_dialog; }
    const std::optional<QString>& refusal() const { return m_refusal; }
    // Brings the words and buttons in line with the store.
    void refresh();
    void setDialog(const ComputerDialog& dialog);
    bool handleKey(QKeyEvent& key);
    // Whether a point of the card (its own coordinates) falls on a dialog
    // rather than on the dim around it.
    bool onDialog(QPoint point) const;

    // The dialog's parts (the taking-longer notice sits over the progress).
    SimpleDialog* simple() const;
    RebuildDialog* progress() const;
    // Where the keyboard rests while the dialog shows: its focused button,
    // read with the dialog's name (the keys themselves are the card's).
    QWidget* keyboardSpot() const;

    // The buttons' actions.
    void startUpdate(bool force);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildParts();
    void setAsk(const std::optional<ComputerAsk>& ask);
    bool canRecoverNow() const;

    ComputerDialogModels m_models;
    ComputerDialog m_dialog;
    std::optional<QString> m_refusal;
    QPointer<SimpleDialog> m_simple;
    QPointer<RebuildDialog> m_progress;
    ViewerKeys* m_keys;
};

} // namespace pelmar
