#include "app/computer/ComputerDialogs.h"

#include "app/computer/private/DialogCard.h"
#include "app/computer/private/RebuildDialog.h"
#include "app/state/OverlayFlags.h"
#include "app/state/ViewerKeys.h"
#include "app/ui/Look.h"
#include "app/ui/Theme.h"
#include "core/computer/RebuildWords.h"
#include "core/store/ComputerStore.h"
#include "core/store/ServiceLink.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace pelmar {

namespace {

using Kind = RebuildLock::Kind;

QColor computerDialogBackdrop(const Look& look)
{
    return look.computerDialogDim();
}

// The second dimming under the taking-longer notice; it takes no clicks.
class ComputerDialogVeil final : public QWidget {
public:
    ComputerDialogVeil(Theme& theme, QWidget* parent) : QWidget(parent), m_theme(theme)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), computerDialogBackdrop(m_theme.look()));
    }

private:
    Theme& m_theme;
};

} // namespace

// --- Choosing ------------------------------------------------------------------

ComputerDialogFacts ComputerDialogFacts::of(const RebuildDriver& driver)
{
    ComputerDialogFacts facts;
    facts.lockKind = driver.lock().kind;
    facts.failure = driver.failure();
    facts.escalation = driver.escalation();
    facts.background = driver.surface().effectiveSurface() == RebuildSurface::Surface::background;
    return facts;
}

std::optional<ComputerDialog> ComputerDialogLayer::dialog(const ComputerDialogFacts& facts,
                                                          const std::optional<ComputerAsk>& ask)
{
    if (!facts.lockKind) {
        if (facts.failure)
            return ComputerDialog::failed(facts.failure->request.kind(), facts.failure->episodeId);
    } else if (*facts.lockKind != Kind::reconnecting) {
        if (facts.background)
            return std::nullopt;
        return ComputerDialog::rebuild(*facts.lockKind, facts.escalation == RebuildDriver::Escalation::takingLonger);
    } else if (facts.escalation == RebuildDriver::Escalation::unreachable) {
        const ComputerAsk fromDialog{ComputerAsk::Kind::recover, false};
        if (ask == fromDialog)
            return ComputerDialog::recoverConfirm(false);
        return ComputerDialog::unreachable();
    }
    if (!ask)
        return std::nullopt;
    if (ask->kind == ComputerAsk::Kind::update)
        return ComputerDialog::update();
    return ComputerDialog::recoverConfirm(ask->fromSidebar);
}

std::optional<ComputerDialog> ComputerDialogLayer::dialog(const RebuildDriver& driver,
                                                          const std::optional<ComputerAsk>& ask)
{
    return dialog(ComputerDialogFacts::of(driver), ask);
}

DialogKey ComputerDialogLayer::classify(int key, Qt::KeyboardModifiers modifiers, bool aboutOpen)
{
    if (modifiers & Qt::ControlModifier || aboutOpen)
        return DialogKey::passOn;
    const bool plain = !(modifiers & (Qt::ShiftModifier | Qt::AltModifier | Qt::MetaModifier));
    if (!plain)
        return DialogKey::other;
    if (key == Qt::Key_Escape)
        return DialogKey::escape;
    if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space)
        return DialogKey::confirm;
    return DialogKey::other;
}

DialogKeyAction ComputerDialogLayer::keyAction(const ComputerDialog& dialog, DialogKey key)
{
    const bool escape = key == DialogKey::escape;
    if (!escape && key != DialogKey::confirm)
        return DialogKeyAction::nothing;
    switch (dialog.type) {
    case ComputerDialog::Type::rebuild:
        if (dialog.longer)
            return DialogKeyAction::keepWaiting;
        return escape ? DialogKeyAction::nothing : DialogKeyAction::continueInBackground;
    case ComputerDialog::Type::recoverConfirm:
        return DialogKeyAction::clearAsk;
    case ComputerDialog::Type::failed:
        return DialogKeyAction::clearFailure;
    case ComputerDialog::Type::unreachable:
        return escape ? DialogKeyAction::nothing : DialogKeyAction::askRecover;
    case ComputerDialog::Type::update:
        return escape ? DialogKeyAction::clearAsk : DialogKeyAction::startUpdate;
    }
    return DialogKeyAction::nothing;
}

// --- The layer -------------------------------------------------------------------

ComputerDialogLayer::ComputerDialogLayer(const ComputerDialogModels& models, QWidget* parent)
    : QWidget(parent), m_models(models)
{
    setObjectName(QStringLiteral("computerDialogLayer"));
    setFocusPolicy(Qt::StrongFocus);
    RebuildDriver& driver = models.computers.rebuild();
    for (auto signal : {&RebuildDriver::lockChanged, &RebuildDriver::failureChanged,
                        &RebuildDriver::escalationChanged, &RebuildDriver::surfaceChanged,
                        &RebuildDriver::pendingKindChanged, &RebuildDriver::isBlockedChanged,
                        &RebuildDriver::inputsChanged, &RebuildDriver::migrationChanged})
        connect(&driver, signal, this, &ComputerDialogLayer::refresh);
    connect(&models.window, &WindowState::computerAskChanged, this, &ComputerDialogLayer::refresh);
    models.service.onChanged(this, [this](StoreChanges changes) {
        if (changes.testAnyFlags(StoreChange::Roster | StoreChange::Computer | StoreChange::ChatState))
            refresh();
    });
    connect(&models.theme, &Theme::lookChanged, this, qOverload<>(&QWidget::update));
    m_lockKind = driver.lock().kind;
    refresh();
}

ComputerDialogLayer::~ComputerDialogLayer()
{
    if (m_dialog)
        m_models.flags.computerDialogShown = false;
}

void ComputerDialogLayer::setVisible(bool visible)
{
    QWidget::setVisible(visible && m_dialog.has_value());
}

void ComputerDialogLayer::refresh()
{
    RebuildDriver& driver = m_models.computers.rebuild();
    WindowState& window = m_models.window;
    // A rebuild taking the computer answers any question still pending.
    const std::optional<Kind> lockKind = driver.lock().kind;
    if (lockKind != m_lockKind) {
        m_lockKind = lockKind;
        if (lockKind && *lockKind != Kind::reconnecting && window.computerAsk()) {
            window.setComputerAsk(std::nullopt); // comes back here
            return;
        }
    }
    const std::optional<ComputerDialog> next = dialog(driver, window.computerAsk());
    const bool wasShown = m_dialog.has_value();
    m_dialog = next;
    if (!next) {
        m_models.flags.computerDialogShown = false;
        // The layer hides while its button still has the keyboard, so the
        // keyboard goes back to what asked, not on to the window's next.
        hide();
        if (m_card) {
            m_card->hide();
            m_card->deleteLater();
            m_card = nullptr;
        }
        return;
    }
    if (!m_card) {
        m_card = new ComputerDialogCard(m_models, *next, this);
        m_card->setGeometry(rect());
        m_card->show();
    } else {
        // One card while any dialog shows: a refused update's reason stays.
        m_card->setDialog(*next);
    }
    m_models.flags.computerDialogShown = true;
    show();
    if (!wasShown) {
        // No field keeps the keyboard under a dialog: it rests on the
        // dialog's focused button, so a reader hears the question.
        if (QWidget* focus = QApplication::focusWidget(); focus && focus->window() == QWidget::window())
            focus->clearFocus();
        QWidget* spot = m_card->keyboardSpot();
        (spot ? spot : this)->setFocus(Qt::OtherFocusReason);
    }
}

void ComputerDialogLayer::resizeEvent(QResizeEvent*)
{
    placeCard();
}

void ComputerDialogLayer::placeCard()
{
    if (m_card)
        m_card->setGeometry(rect());
}

void ComputerDialogLayer::paintEvent(QPaintEvent*)
{
    if (!m_dialog)
        return;
    QPainter painter(this);
    painter.fillRect(rect(), computerDialogBackdrop(m_models.theme.look()));
}

void ComputerDialogLayer::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    // Presses on the card's text, padding or a disabled button come up here
    // too; only the dim around the card answers the dialog.
    if (event->button() != Qt::LeftButton)
        return;
    if (m_card && m_card->onDialog(m_card->mapFrom(this, event->position().toPoint())))
        return;
    backdropClick();
}

void ComputerDialogLayer::backdropClick()
{
    if (!m_dialog)
        return;
    switch (m_dialog->type) {
    case ComputerDialog::Type::update:
    case ComputerDialog::Type::recoverConfirm:
        if (m_models.window.computerAsk())
            m_models.window.setComputerAsk(std::nullopt);
        break;
    case ComputerDialog::Type::failed:
        m_models.computers.rebuild().clearFailure();
        break;
    case ComputerDialog::Type::rebuild:
    case ComputerDialog::Type::unreachable:
        break;
    }
}

// --- The card --------------------------------------------------------------------

ComputerDialogCard::ComputerDialogCard(const ComputerDialogModels& models, ComputerDialog dialog, QWidget* parent)
    : QWidget(parent), m_models(models), m_dialog(dialog)
{
    setObjectName(QStringLiteral("computerDialogCard"));
    m_keys = new ViewerKeys(models.locks, this, true, [this](QKeyEvent& key) { return handleKey(key); });
    buildParts();
    refresh();
}

void ComputerDialogCard::setDialog(const ComputerDialog& dialog)
{
    if (dialog == m_dialog) {
        refresh();
        return;
    }
    // The progress keeps its highest value while its rebuild stays shown.
    const bool keepProgress = m_progress && dialog.type == ComputerDialog::Type::rebuild && dialog.kind == m_dialog.kind;
    m_dialog = dialog;
    QList<QWidget*> gone;
    if (!keepProgress && m_progress)
        gone << m_progress;
    if (m_simple)
        gone << m_simple;
    if (QWidget* veil = findChild<QWidget*>(QStringLiteral("longerVeil"), Qt::FindDirectChildrenOnly))
        gone << veil;
    for (QWidget* widget : gone) {
        widget->setObjectName(QString());
        widget->hide();
        widget->deleteLater();
    }
    if (!keepProgress)
        m_progress = nullptr;
    m_simple = nullptr;
    buildParts();
    refresh();
}

void ComputerDialogCard::buildParts()
{
    Theme& theme = m_models.theme;
    if (m_dialog.type == ComputerDialog::Type::rebuild) {
        if (!m_progress) {
            m_progress = new RebuildDialog(m_models.computers, m_models.theme, m_dialog.kind, this);
            m_progress->show();
        }
        if (m_dialog.longer) {
            auto* veil = new ComputerDialogVeil(theme, this);
            veil->setObjectName(QStringLiteral("longerVeil"));
            veil->show();
            m_simple = new SimpleDialog(theme, 440, this);
            m_simple->show();
        }
    } else {
        const double width = m_dialog.type == ComputerDialog::Type::update ? 500 : 440;
        m_simple = new SimpleDialog(theme, width, this);
        m_simple->show();
    }
}

SimpleDialog* ComputerDialogCard::simple() const
{
    return m_simple;
}

RebuildDialog* ComputerDialogCard::progress() const
{
    return m_progress;
}

void ComputerDialogCard::setAsk(const std::optional<ComputerAsk>& ask)
{
    WindowState& window = m_models.window;
    if (window.computerAsk() != ask)
        window.setComputerAsk(ask);
}

bool ComputerDialogCard::canRecoverNow() const
{
    const RebuildDriver& driver = m_models.computers.rebuild();
    return !driver.isBlocked() && !driver.pendingKind() && driver.isAgentOpen();
}

void ComputerDialogCard::startUpdate(bool force)
{
    ComputerStore& computers = m_models.computers;
    RebuildDriver& driver = computers.rebuild();
    const bool busy = computers.computerUpdateAvailability() == RebuildWords::Availability::busyOverride;
    if (const std::optional<QString> reason = RebuildWords::blockedReason(
            true, driver.isBlocked(), driver.pendingKind(), driver.isAgentOpen(), driver.hasBox())) {
        m_refusal = reason;
        refresh();
        return;
    }
    QPointer<ComputerDialogCard> self(this);
    if (force)
        driver.requestUpdate(true);
    else if (busy)
        driver.queueUpdate();
    else
        driver.requestUpdate(false);
    if (self)
        setAsk(std::nullopt);
}

void ComputerDialogCard::refresh()
{
    using Style = DialogButton::Style;
    ComputerStore& computers = m_models.computers;
    RebuildDriver& driver = computers.rebuild();
    QPointer<ComputerDialogCard> self(this);
    auto guarded = [self](auto fn) {
        return [self, fn] {
            if (self)
                fn(*self);
        };
    };
    if (m_progress)
        m_progress->refresh();
    if (!m_simple) {
        resizeEvent(nullptr);
        return;
    }
    const bool blockedOrBusy = driver.isBlocked() || driver.pendingKind().has_value();
    switch (m_dialog.type) {
    case ComputerDialog::Type::rebuild:
        m_simple->setContent(
            RebuildWords::takingLongerTitle(), RebuildWords::stillRunning(m_dialog.kind), std::nullopt,
            {{RebuildWords::keepWaiting(), Style::neutral, true, false,
              guarded([](ComputerDialogCard& card) { card.m_models.computers.rebuild().keepWaiting(); })},
             {RebuildWords::continueInBackground(), Style::primary, false, false,
              guarded([](ComputerDialogCard& card) {
                  RebuildDriver& d = card.m_models.computers.rebuild();
                  d.keepWaiting();
                  d.continueInBackground();
              })}});
        break;
    case ComputerDialog::Type::recoverConfirm: {
        const bool fromSidebar = m_dialog.fromSidebar;
        m_simple->setContent(
            RebuildWords::recoverConfirmTitle(), RebuildWords::recoverConfirmMessage(), std::nullopt,
            {{tr("Cancel"), Style::neutral, true, false,
              guarded([](ComputerDialogCard& card) { card.setAsk(std::nullopt); })},
             {RebuildWords::recoverAction(), Style::primary, false, blockedOrBusy || !driver.isAgentOpen(),
              guarded([fromSidebar](ComputerDialogCard& card) {
                  RebuildDriver& d = card.m_models.computers.rebuild();
                  card.setAsk(std::nullopt);
                  if (fromSidebar)
                      d.requestReset();
                  else
                      d.requestRecover();
              })}});
        break;
    }
    case ComputerDialog::Type::failed: {
        const Kind kind = m_dialog.kind;
        const bool refused = kind == Kind::update ? !driver.hasBox() : !driver.isAgentOpen();
        m_simple->setContent(
            RebuildWords::failedTitle(kind), RebuildWords::failedMessage(kind), std::nullopt,
            {{tr("Dismiss"), Style::neutral, true, false,
              guarded([](ComputerDialogCard& card) { card.m_models.computers.rebuild().clearFailure(); })},
             {RebuildWords::retryAction(kind), kind == Kind::reset ? Style::destructive : Style::primary, false,
              blockedOrBusy || refused, guarded([kind](ComputerDialogCard& card) {
                  RebuildDriver& d = card.m_models.computers.rebuild();
                  if (kind == Kind::update)
                      d.requestUpdate();
                  else if (kind == Kind::reset)
                      d.requestReset();
                  else
                      d.requestRecover();
              })}});
        break;
    }
    case ComputerDialog::Type::unreachable:
        m_simple->setContent(
            RebuildWords::unreachableTitle(), RebuildWords::unreachableMessage(), std::nullopt,
            {{RebuildWords::recoverAction(), Style::neutral, true, !canRecoverNow(),
              guarded([](ComputerDialogCard& card) { card.setAsk(ComputerAsk{ComputerAsk::Kind::recover, false}); })},
             {tr("Retry"), Style::primary, false, false,
              guarded([](ComputerDialogCard& card) { card.m_models.computers.rebuild().keepWaiting(); })}});
        break;
    case ComputerDialog::Type::update: {
        const bool busy = computers.computerUpdateAvailability() == RebuildWords::Availability::busyOverride;
        const RebuildWords::Confirmation words =
            busy ? RebuildWords::busyConfirmation(computers.runningAgents()) : RebuildWords::updateConfirmation();
        QList<DialogButtonSpec> buttons;
        buttons.append({words.cancel, Style::neutral, false, false,
                        guarded([](ComputerDialogCard& card) { card.setAsk(std::nullopt); })});
        if (words.secondary)
            buttons.append({*words.secondary, Style::redSecondary, false, false,
                            guarded([](ComputerDialogCard& card) { card.startUpdate(true); })});
        buttons.append({words.confirm, Style::primary, true, false,
                        guarded([](ComputerDialogCard& card) { card.startUpdate(false); })});
        m_simple->setContent(words.title, words.description, m_refusal, buttons);
        break;
    }
    }
    resizeEvent(nullptr);
}

bool ComputerDialogCard::handleKey(QKeyEvent& key)
{
    const DialogKey kind = ComputerDialogLayer::classify(key.key(), key.modifiers(), m_models.flags.aboutIsOpen);
    if (kind == DialogKey::passOn)
        return false;
    RebuildDriver& driver = m_models.computers.rebuild();
    switch (ComputerDialogLayer::keyAction(m_dialog, kind)) {
    case DialogKeyAction::nothing:
        break;
    case DialogKeyAction::continueInBackground:
        driver.continueInBackground();
        break;
    case DialogKeyAction::keepWaiting:
        driver.keepWaiting();
        break;
    case DialogKeyAction::clearAsk:
        setAsk(std::nullopt);
        break;
    case DialogKeyAction::clearFailure:
        driver.clearFailure();
        break;
    case DialogKeyAction::askRecover:
        if (canRecoverNow())
            setAsk(ComputerAsk{ComputerAsk::Kind::recover, false});
        break;
    case DialogKeyAction::startUpdate:
        startUpdate(false);
        break;
    }
    return true;
}

QWidget* ComputerDialogCard::keyboardSpot() const
{
    if (m_simple) {
        for (DialogButton* button : m_simple->buttons()) {
            if (button->focused() && button->isEnabled())
                return button;
        }
    }
    return nullptr;
}

bool ComputerDialogCard::onDialog(QPoint point) const
{
    for (const QWidget* part : {static_cast<const QWidget*>(m_simple), static_cast<const QWidget*>(m_progress)})
        if (part && part->isVisible() && part->geometry().contains(point))
            return true;
    return false;
}

void ComputerDialogCard::resizeEvent(QResizeEvent*)
{
    auto centre = [this](QWidget* widget) {
        if (!widget)
            return;
        widget->adjustSize();
        const QSize size = widget->size();
        widget->move((width() - size.width()) / 2, (height() - size.height()) / 2);
    };
    centre(m_progress);
    if (QWidget* veil = findChild<QWidget*>(QStringLiteral("longerVeil"), Qt::FindDirectChildrenOnly))
        veil->setGeometry(rect());
    centre(m_simple);
    if (m_simple)
        m_simple->raise();
}

void ComputerDialogCard::paintEvent(QPaintEvent*)
{
}

} // namespace pelmar

#include "moc_ComputerDialogs.cpp"
