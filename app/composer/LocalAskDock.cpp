#include "app/composer/private/LocalAskDock.h"

#include "app/ui/Look.h"
#include "app/ui/Shadows.h"
#include "core/backend/AgentBackend.h"
#include "core/localexec/AutoReviewCard.h"
#include "core/localexec/LocalPermissionStore.h"
#include "core/localexec/LocalToolApprovals.h"
#include "desktop/DesktopLocalPermission.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace pelmar {

namespace {

QColor grey(bool dark, qreal opacity)
{
    return Look::make(dark).ink(opacity);
}

QLabel* plainLabel(const QString& text, int pointSize, QFont::Weight weight, qreal tracking, QColor colour)
{
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    QFont font = label->font();
    font.setPointSizeF(pointSize);
    font.setWeight(weight);
    font.setLetterSpacing(QFont::AbsoluteSpacing, tracking);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    return label;
}

void setDimmed(QWidget* widget, bool enabled)
{
    widget->setEnabled(enabled);
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(widget->graphicsEffect());
    if (!effect) {
        effect = new QGraphicsOpacityEffect(widget);
        widget->setGraphicsEffect(effect);
    }
    effect->setOpacity(enabled ? 1.0 : 0.56);
}

bool isTextInput(const QWidget* widget)
{
    return qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QTextEdit*>(widget) ||
           qobject_cast<const QPlainTextEdit*>(widget) || qobject_cast<const QAbstractSpinBox*>(widget);
}

} // namespace

LocalAskDock::LocalAskDock(LocalAsk ask, QString agentId, bool dark, QColor danger, LocalPermissionStore& store,
                           DesktopLocalPermission& permission, QWidget* parent)
    : QWidget(parent), m_ask(std::move(ask)), m_agentId(std::move(agentId)), m_dark(dark), m_danger(danger),
      m_store(store), m_permission(&permission)
{
    setAccessibleName(LocalToolAsk::accessibleName());
    setAttribute(Qt::WA_TranslucentBackground);

    m_question = plainLabel(LocalToolAsk::question(), 14, QFont::Medium, -0.15, grey(dark, 1.0));
    m_question->setMinimumHeight(22);
    m_question->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_scope = plainLabel(LocalToolAsk::scopeNote(), 13, QFont::Normal, -0.08, grey(dark, 0.6));
    // What the agent asks to do, as plain text: the action and its target,
    // a long command cut for showing, with what would draw nothing or
    // reorder the rest written out and a warning under it; line breaks,
    // marked on this one line, warn too, as what follows them is another
    // command.
    const AutoReviewCard::Visible action = AutoReviewCard::visible(m_ask.action);
    const AutoReviewCard::Visible target = AutoReviewCard::shownCommand(m_ask.target);
    m_action = plainLabel(action.text + QStringLiteral(": ") + target.text, 13, QFont::Normal, -0.08, grey(dark, 0.6));
    m_hidden = plainLabel(AutoReviewCard::hiddenCharactersWarning(), 13, QFont::Medium, -0.08, danger);
    if (!action.hidden && !target.hidden && !action.lineBreaks && !target.lineBreaks)
        m_hidden->hide();
    m_failure = plainLabel(LocalToolAsk::failureText(), 13, QFont::Normal, 0, danger);
    m_failure->hide();
    // What the command would run without here (its own network, or the
    // whole sandbox), said before it is allowed.
    m_sandbox = plainLabel(QString(), 13, QFont::Normal, 0, danger);
    m_sandbox->hide();

    m_close = new QToolButton;
    m_close->setText(QStringLiteral("\u2715"));
    m_close->setAutoRaise(true);
    m_close->setFixedSize(20, 20);
    m_close->setAccessibleName(LocalToolAsk::denyOnceLabel());
    m_close->setToolTip(LocalToolAsk::denyOnceHelp());
    m_close->setFocusPolicy(Qt::StrongFocus);
    // Dimmed until the pointer is over it; a soft ring while it has the
    // keyboard focus, in place of the style's own focus frame.
    const auto rgba = [dark](qreal opacity) { return grey(dark, opacity).name(QColor::HexArgb); };
    m_close->setStyleSheet(QStringLiteral("QToolButton { border: 2px solid transparent; border-radius: 7px; "
                                          "color: %1; font-size: 11pt; font-weight: 500; padding: 0; }"
                                          "QToolButton:hover { color: %2; }"
                                          "QToolButton:focus { border-color: %3; }")
                               .arg(rgba(0.6), rgba(1.0), rgba(0.4)));

    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(8);
    titleRow->addWidget(m_question, 1, Qt::AlignTop);
    auto* closeColumn = new QVBoxLayout;
    closeColumn->setContentsMargins(0, 2, 0, 0);
    closeColumn->addWidget(m_close);
    closeColumn->addStretch();
    titleRow->addLayout(closeColumn);

    auto* text = new QVBoxLayout;
    text->setSpacing(4);
    text->addLayout(titleRow);
    text->addWidget(m_scope);
    text->addWidget(m_action);
    text->addWidget(m_hidden);
    text->addWidget(m_sandbox);
    text->addWidget(m_failure);

    m_always = new QPushButton(LocalToolAsk::alwaysAllowTitle());
    m_always->setDefault(true);
    m_once = new QPushButton(LocalToolAsk::allowOnceTitle());
    m_never = new QPushButton(LocalToolAsk::neverTitle());
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addWidget(m_always);
    buttons->addWidget(m_once);
    buttons->addWidget(m_never);
    buttons->addStretch();

    auto* card = new QVBoxLayout(this);
    card->setContentsMargins(12, 12, 12, 12);
    card->setSpacing(12);
    card->addLayout(text);
    card->addLayout(buttons);

    using Resolution = LocalToolAsk::Resolution;
    connect(m_close, &QToolButton::clicked, this, [this] { answer(Resolution::Deny); });
    connect(m_always, &QPushButton::clicked, this, [this] { answer(Resolution::Always); });
    connect(m_once, &QPushButton::clicked, this, [this] { answer(Resolution::AllowOnce); });
    connect(m_never, &QPushButton::clicked, this, [this] { answer(Resolution::Never); });
    connect(&permission, &DesktopLocalPermission::changed, this, &LocalAskDock::refresh);
    refresh();
}

LocalAskDock::~LocalAskDock()
{
    if (m_counted && m_shownCount)
        --*m_shownCount;
}

void LocalAskDock::setShownCount(int* count)
{
    if (m_counted && m_shownCount)
        --*m_shownCount;
    m_shownCount = count;
    if (m_counted && m_shownCount)
        ++*m_shownCount;
}

bool LocalAskDock::canAnswer() const
{
    return !m_submitting && m_store.backend() != nullptr;
}

std::optional<QString> LocalAskDock::alwaysBlockedReason() const
{
    if (!m_permission)
        return LocalToolAsk::alwaysLoading();
    return m_permission->alwaysBlockedReason();
}

void LocalAskDock::refresh()
{
    const bool can = canAnswer();
    const std::optional<QString> blocked = alwaysBlockedReason();
    setDimmed(m_always, can && !blocked);
    m_always->setToolTip(blocked.value_or(QString()));
    setDimmed(m_once, can);
    setDimmed(m_never, can);
    m_close->setEnabled(can);
    m_failure->setVisible(m_failed);
    const std::optional<QString> notice = m_permission ? m_permission->sandboxNotice() : std::nullopt;
    m_sandbox->setText(notice.value_or(QString()));
    m_sandbox->setVisible(notice.has_value());
}

void LocalAskDock::answer(LocalToolAsk::Resolution resolution)
{
    if (m_submitting)
        return;
    m_submitting = true;
    m_failed = false;
    refresh();
    resolve(resolution);
}

void LocalAskDock::recordApproval()
{
    if (m_permission)
        m_permission->approvals()->record({m_ask.requestId, m_ask.action, m_ask.target, std::nullopt});
}

QCoro::Task<> LocalAskDock::resolve(LocalToolAsk::Resolution resolution)
{
    using Resolution = LocalToolAsk::Resolution;
    QPointer<LocalAskDock> self(this);
    QPointer<DesktopLocalPermission> permission = m_permission;
    LocalPermissionStore& store = m_store;
    const LocalAsk ask = m_ask;
    const QString agentId = m_agentId;
    Resolution sent = resolution;
    bool delivered = false;
    if (resolution != Resolution::Deny && !permission) {
        // Without the permission holder neither the choice nor a one-time
        // approval can be kept: the answer did not go through.
    } else if (resolution == Resolution::AllowOnce) {
        recordApproval();
    } else if (resolution == Resolution::Always || resolution == Resolution::Never) {
        const LocalToolPermission choice =
            resolution == Resolution::Always ? LocalToolPermission::Always : LocalToolPermission::Never;
        auto choosing = permission->choose(choice, store);
        const LocalToolPermission effective = co_await std::move(choosing);
        if (!self)
            co_return;
        // "Always allow" capped by the team, or still unknown to be
        // allowed, comes down to this one action.
        if (resolution == Resolution::Always && effective != LocalToolPermission::Always) {
            recordApproval();
            sent = Resolution::AllowOnce;
        }
    }
    const bool mayDeliver = resolution == Resolution::Deny || permission;
    if (const std::shared_ptr<AgentBackend> backend = mayDeliver ? store.backend() : nullptr) {
        try {
            auto call = backend->rpc(QStringLiteral("resolveLocalToolPermission"),
                                     JSON::object({{QStringLiteral("entryId"), ask.entryId},
                                                   {QStringLiteral("requestId"), ask.requestId},
                                                   {QStringLiteral("resolution"), LocalToolAsk::rawValue(sent)},
                                                   {QStringLiteral("agentId"), agentId}}));
            co_await std::move(call);
            delivered = true;
        } catch (...) {
        }
    }
    if (!self)
        co_return;
    if (!delivered) {
        m_submitting = false;
        m_failed = true;
        refresh();
        co_return;
    }
    Q_EMIT composerFocusRequested();
}

bool LocalAskDock::handleKey(QKeyEvent* event)
{
    if (event->key() != Qt::Key_Escape || event->isAutoRepeat())
        return false;
    const Qt::KeyboardModifiers held =
        event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    if (held != Qt::NoModifier || !canAnswer())
        return false;
    if (QApplication::activeModalWidget())
        return false;
    // The window's own focus child, so a field keeps Escape even while the
    // window is not the active one.
    if (isTextInput(window()->focusWidget()) || isTextInput(QApplication::focusWidget()))
        return false;
    if (m_escapeTaken && m_escapeTaken())
        return false;
    answer(LocalToolAsk::Resolution::Deny);
    return true;
}

bool LocalAskDock::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* widget = qobject_cast<QWidget*>(watched);
        // Only keys of the dock's own window.
        if (widget && widget->window() == window() && handleKey(static_cast<QKeyEvent*>(event)))
            return true;
    }
    return QWidget::eventFilter(watched, event);
}

void LocalAskDock::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!m_counted) {
        m_counted = true;
        if (m_shownCount)
            ++*m_shownCount;
        qApp->installEventFilter(this);
    }
}

void LocalAskDock::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    if (m_counted) {
        m_counted = false;
        if (m_shownCount)
            --*m_shownCount;
        qApp->removeEventFilter(this);
    }
}

void LocalAskDock::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF card = QRectF(rect()).adjusted(1, 1, -1, -2);
    if (!m_dark) {
        // A soft shadow one point below the card.
        Shadows::paintDrop(painter, card, 16, QPointF(0, 1), Look::cardDrop());
    }
    QPainterPath path;
    path.addRoundedRect(card, 16, 16);
    painter.fillPath(path, Look::make(m_dark).cardFill());
    if (!m_dark) {
        painter.setPen(QPen(Look::cardEdge(), 0.5));
        painter.drawRoundedRect(card.adjusted(-0.25, -0.25, 0.25, 0.25), 16.25, 16.25);
    }
}

} // namespace pelmar

#include "private/moc_LocalAskDock.cpp"
