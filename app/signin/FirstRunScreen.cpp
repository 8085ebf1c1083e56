#include "app/signin/FirstRunScreen.h"

#include "app/state/DesktopSession.h"
#include "app/state/WindowState.h"
#include "app/ui/AccessibleRoles.h"
#include "app/ui/Capsule.h"
#include "app/ui/Controls.h"
#include "app/ui/LogoShimmer.h"
#include "app/ui/Look.h"
#include "app/ui/ShimmerText.h"
#include "app/ui/Theme.h"
#include "app/ui/WindowDragArea.h"
#include "core/agents/PlainWords.h"
#include "core/base/Clock.h"
#include "core/base/Detach.h"
#include "core/base/Graphemes.h"
#include "core/computer/BoxStatus.h"
#include "core/gateway/GatewayError.h"
#include "core/onboarding/Onboarding.h"
#include "core/onboarding/OnboardingStep.h"
#include "core/onboarding/FirstRunStore.h"
#include "core/store/ComputerStore.h"

#include <QBoxLayout>
#include <QEnterEvent>
#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPropertyAnimation>
#include <QStackedLayout>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace pelmar {

namespace {

// The first run's own greys and blue, by scheme.
QColor firstRunFieldFill(const Look& look)
{
    return look.entryFill();
}

QColor firstRunSecondary(const Look& look, double opacity)
{
    return look.firstRunSecondary(opacity);
}

QColor firstRunBlue(const Look& look, double opacity)
{
    return Look::withAlpha(look.focusGlow, opacity);
}

QFont firstRunFont(const Look& look, qreal points, qreal tracking, QFont::Weight weight = QFont::Normal)
{
    QFont font = look.font(points, weight);
    font.setLetterSpacing(QFont::AbsoluteSpacing, look.pt(tracking));
    return font;
}

QCoro::Task<std::optional<QString>> firstRunSuggest(FirstRunStore* store)
{
    auto asking = Onboarding::suggestedName(*store);
    co_return co_await std::move(asking);
}

} // namespace

// --- FlowButton ------------------------------------------------------------------------------

FlowButton::FlowButton(Theme& theme, QString label, QWidget* parent) : QAbstractButton(parent), m_theme(theme)
{
    setText(std::move(label));
    setAccessibleName(text());
    setHandCursor(this);
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_Hover);
    followLook(theme, this, [this](const Look& now) {
        setFixedSize(now.px(288), now.px(36));
        update();
    });
}

void FlowButton::setDrawnOpacity(double opacity)
{
    if (qFuzzyCompare(m_opacity, opacity))
        return;
    m_opacity = opacity;
    update();
}

QSize FlowButton::sizeHint() const
{
    const Look& look = m_theme.look();
    return {look.px(288), look.px(36)};
}

void FlowButton::enterEvent(QEnterEvent* event)
{
    m_hovering = true;
    update();
    QAbstractButton::enterEvent(event);
}

void FlowButton::leaveEvent(QEvent* event)
{
    m_hovering = false;
    update();
    QAbstractButton::leaveEvent(event);
}

bool FlowButton::hitButton(const QPoint& pos) const
{
    QPainterPath capsule;
    Capsule::add(capsule, QRectF(rect()));
    return capsule.contains(pos);
}

void FlowButton::paintEvent(QPaintEvent*)
{
    const Look& look = m_theme.look();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(m_opacity);
    const QColor capsule = look.solidFill(m_hovering);
    painter.setPen(Qt::NoPen);
    painter.setBrush(capsule);
    const QRectF box(rect());
    Capsule::draw(painter, box);
    painter.setPen(look.onSolid());
    painter.setFont(look.font(14));
    painter.drawText(box, Qt::AlignCenter, text());
}

// --- NameField -------------------------------------------------------------------------------

NameField::NameField(Theme& theme, QWidget* parent) : QLineEdit(parent), m_theme(theme)
{
    setFrame(false);
    setAlignment(Qt::AlignCenter);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    setPlaceholderText(Onboarding::nameLabel());
    setAccessibleName(Onboarding::nameLabel());
    followLook(theme, this, [this](const Look& now) {
        setFont(firstRunFont(now, 16, -0.16));
        // Room for the glow around the 300 × 38 field.
        setFixedSize(now.px(306), now.px(44));
        setTextMargins(now.px(3 + 14), now.px(3), now.px(3 + 14), now.px(3));
        QPalette palette = this->palette();
        palette.setColor(QPalette::Base, Qt::transparent);
        palette.setColor(QPalette::Text, now.ink());
        palette.setColor(QPalette::PlaceholderText, firstRunSecondary(now, 0.3));
        setPalette(palette);
        update();
    });
}

QSize NameField::sizeHint() const
{
    const Look& look = m_theme.look();
    return {look.px(306), look.px(44)};
}

void NameField::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
    update();
}

void NameField::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    update();
}

void NameField::paintEvent(QPaintEvent* event)
{
    const Look& look = m_theme.look();
    const bool focused = hasFocus();
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF field = QRectF(rect()).adjusted(look.pt(3), look.pt(3), -look.pt(3), -look.pt(3));
        if (focused) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(firstRunBlue(look, look.dark ? 0.28 : 0.14));
            painter.drawRoundedRect(QRectF(rect()), look.pt(13), look.pt(13));
        } else {
            // The resting shadow: one point down.
            painter.setPen(Qt::NoPen);
            painter.setBrush(look.fieldShadow());
            painter.drawRoundedRect(field.translated(0, look.pt(1)), look.pt(10), look.pt(10));
        }
        painter.setBrush(firstRunFieldFill(look));
        painter.drawRoundedRect(field, look.pt(10), look.pt(10));
        const QColor border = focused ? firstRunBlue(look, look.dark ? 0.7 : 0.55) : firstRunSecondary(look, 0.16);
        painter.setPen(QPen(border, look.pt(1)));
        painter.setBrush(Qt::NoBrush);
        const qreal inset = look.pt(0.5);
        painter.drawRoundedRect(field.adjusted(inset, inset, -inset, -inset), look.pt(10), look.pt(10));
    }
    QLineEdit::paintEvent(event);
    // A centred line edit hides its placeholder while focused; this one
    // keeps it, as the empty field's only label.
    if (focused && text().isEmpty() && !placeholderText().isEmpty()) {
        QPainter painter(this);
        painter.setPen(firstRunSecondary(look, 0.3));
        painter.setFont(font());
        painter.drawText(QRectF(rect()), Qt::AlignCenter, placeholderText());
    }
}

// --- NameScreen ------------------------------------------------------------------------------

NameScreen::NameScreen(Theme& theme, FirstRunStore& store, Sleeper& sleeper, QWidget* parent)
    : QWidget(parent), m_theme(theme), m_store(store), m_sleeper(sleeper)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addStretch();

    m_mark = new QWidget(this);
    m_mark->setAttribute(Qt::WA_TransparentForMouseEvents);
    column->addWidget(m_mark, 0, Qt::AlignHCenter);
    column->addSpacing(theme.look().px(24));

    m_heading = new QLabel(OnboardingSteps::title(OnboardingStep::Name), this);
    AccessibleRoles::markHeading(m_heading);
    m_heading->setTextFormat(Qt::PlainText);
    m_heading->setAlignment(Qt::AlignCenter);
    m_heading->setWordWrap(true);
    column->addWidget(m_heading);
    column->addSpacing(theme.look().px(36 - 3));

    m_field = new NameField(theme, this);
    column->addWidget(m_field, 0, Qt::AlignHCenter);
    column->addSpacing(theme.look().px(32 - 3));

    m_continue = new FlowButton(theme, tr("Continue"), this);
    column->addWidget(m_continue, 0, Qt::AlignHCenter);
    column->addStretch();

    followLook(theme, this, [this](const Look& now) {
        m_mark->setFixedSize(now.px(40), now.px(40));
        m_heading->setFont(firstRunFont(now, 28, -0.56));
        setInk(m_heading, now.ink());
        update();
    });

    connect(m_field, &QLineEdit::textEdited, this, &NameScreen::edited);
    connect(m_field, &QLineEdit::textChanged, this, &NameScreen::refreshButton);
    connect(m_field, &QLineEdit::returnPressed, this, &NameScreen::submit);
    connect(m_continue, &QAbstractButton::clicked, this, &NameScreen::submit);
    refreshButton();
    // The field waits for its moment; until then the step holds the focus.
    setFocusPolicy(Qt::StrongFocus);
    setFocus(Qt::OtherFocusReason);
    runDetached(focusSoon());
    runDetached(proposeName());
}

bool NameScreen::isUsable() const
{
    return !Onboarding::cleanName(m_field->text()).isEmpty();
}

void NameScreen::edited(const QString& text)
{
    m_touched = true;
    if (Graphemes::count(text) > NameField::maxCharacters) {
        const int cursor = m_field->cursorPosition();
        const QString kept = Graphemes::prefix(text, NameField::maxCharacters).toString();
        m_field->setText(kept);
        m_field->setCursorPosition(qMin(cursor, int(kept.size())));
    }
}

void NameScreen::refreshButton()
{
    m_continue->setDrawnOpacity(isUsable() ? 1.0 : 0.45);
}

void NameScreen::submit()
{
    if (isUsable())
        Q_EMIT submitted();
}

void NameScreen::paintEvent(QPaintEvent*)
{
    // The mark, drawn where its holder stands.
    const Look& look = m_theme.look();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintMark(painter, QRectF(m_mark->geometry()), look.ink());
}

QCoro::Task<> NameScreen::focusSoon()
{
    QPointer<NameScreen> self(this);
    try {
        co_await m_sleeper.sleep(std::chrono::milliseconds(450));
    } catch (...) {
    }
    if (self)
        m_field->setFocus(Qt::OtherFocusReason);
}

QCoro::Task<> NameScreen::proposeName()
{
    QPointer<NameScreen> self(this);
    auto asking = firstRunSuggest(&m_store);
    const std::optional<QString> name = co_await std::move(asking);
    // A name that comes after the first keystroke is dropped.
    if (!self || !name || m_touched)
        co_return;
    m_field->setText(*name);
}

// --- HandOffLine -----------------------------------------------------------------------------

HandOffLine::HandOffLine(Theme& theme, Clock& clock, ComputerStore& store, QWidget* parent)
    : QWidget(parent), m_store(store)
{
    setFocusPolicy(Qt::StrongFocus);
    m_stack = new QStackedLayout(this);

    auto* statusHolder = new QWidget(this);
    auto* statusColumn = new QVBoxLayout(statusHolder);
    m_status = new ShimmerText(theme, clock, statusText(), statusHolder);
    statusColumn->addStretch();
    statusColumn->addWidget(m_status, 0, Qt::AlignCenter);
    statusColumn->addStretch();

    auto* errorHolder = new QWidget(this);
    auto* errorColumn = new QVBoxLayout(errorHolder);
    errorColumn->setSpacing(theme.look().px(22));
    m_errorTitle = new QLabel(Onboarding::setupFailedTitle(), errorHolder);
    m_errorText = new QLabel(errorHolder);
    for (QLabel* label : {m_errorTitle, m_errorText}) {
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(Qt::AlignCenter);
        label->setWordWrap(true);
    }
    m_retry = new InfoTextButton(theme, tr("Try again"), 16, QFont::Normal, errorHolder);
    errorColumn->addStretch();
    errorColumn->addWidget(m_errorTitle, 0, Qt::AlignHCenter);
    errorColumn->addWidget(m_errorText, 0, Qt::AlignHCenter);
    errorColumn->addWidget(m_retry, 0, Qt::AlignHCenter);
    errorColumn->addStretch();

    m_stack->addWidget(statusHolder);
    m_stack->addWidget(errorHolder);

    followLook(theme, this, [this](const Look& now) {
        m_status->setWordsFont(firstRunFont(now, 17, -0.136));
        m_errorTitle->setFont(firstRunFont(now, 17, -0.136));
        setInk(m_errorTitle, now.ink());
        m_errorText->setFont(now.font(13));
        setInk(m_errorText, now.danger());
        for (QLabel* label : {m_errorTitle, m_errorText})
            label->setFixedWidth(now.px(305));
        fitLabels();
    });
    connect(m_retry, &QAbstractButton::clicked, this, &HandOffLine::retry);

    // The status follows the computer between the half-second ticks too.
    m_ticks = new QTimer(this);
    m_ticks->setInterval(500);
    connect(m_ticks, &QTimer::timeout, this, &HandOffLine::refresh);
    m_ticks->start();
    store.onComputerChanged(this, [this](const QString&) { refresh(); });
    refresh();
}

QString HandOffLine::statusText() const
{
    const std::optional<BoxStatus> status = m_store.latestComputerStatus();
    std::optional<int> percent;
    if (status && status->pullPercent && std::isfinite(*status->pullPercent) &&
        std::abs(*status->pullPercent) < 1e9)
        percent = int(std::lround(*status->pullPercent));
    const bool hibernated = status && status->state == u"hibernated";
    return Onboarding::progressText(m_ready, percent, hibernated);
}

void HandOffLine::setReady(bool ready)
{
    m_ready = ready;
    refresh();
}

void HandOffLine::setError(std::optional<QString> error)
{
    m_error = std::move(error);
    refresh();
}

void HandOffLine::fitLabels()
{
    // Wrapped lines take the height their width needs, never less. A label
    // that was never given a text answers -1 (it has no height for a
    // width): it takes none.
    for (QLabel* label : {m_errorTitle, m_errorText})
        label->setFixedHeight(std::max(label->heightForWidth(label->width()), 0));
}

void HandOffLine::refresh()
{
    m_stack->setCurrentIndex(m_error ? 1 : 0);
    if (m_error) {
        m_errorText->setText(*m_error);
        fitLabels();
        return;
    }
    const QString words = statusText();
    m_status->setWords(words);
    m_status->setAccessibleName(words);
}

void HandOffLine::keyPressEvent(QKeyEvent* event)
{
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (m_error && plain && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        Q_EMIT retry();
        return;
    }
    QWidget::keyPressEvent(event);
}

// --- FirstRunScreen --------------------------------------------------------------------------

FirstRunScreen::FirstRunScreen(const Parts& parts, QWidget* parent) : QWidget(parent), m_parts(parts)
{
    setObjectName(QStringLiteral("firstRunScreen"));
    m_stack = new QStackedLayout(this);
    m_name = new NameScreen(parts.theme, parts.firstRun, parts.sleeper, this);
    m_line = new HandOffLine(parts.theme, parts.clock, parts.computers, this);
    m_stack->addWidget(m_name);
    m_stack->addWidget(m_line);
    m_drag = new WindowDragArea(this);
    m_drag->raise();

    connect(m_name, &NameScreen::submitted, this, &FirstRunScreen::submitName);
    connect(m_line, &HandOffLine::retry, this, &FirstRunScreen::startHandOff);
    connect(&parts.theme, &Theme::lookChanged, this, [this] {
        resizeEvent(nullptr);
        update();
    });
    follow();
    startHandOff();
}

void FirstRunScreen::follow()
{
    const bool line = m_leaving && !m_made;
    QWidget* shown = line ? static_cast<QWidget*>(m_line) : m_name;
    if (m_stack->currentWidget() == shown)
        return;
    m_stack->setCurrentWidget(shown);
    if (line)
        m_line->setFocus(Qt::OtherFocusReason);
    if (!m_parts.theme.reduceMotion()) {
        // The step fades into the status line.
        auto* effect = new QGraphicsOpacityEffect(shown);
        shown->setGraphicsEffect(effect);
        auto* fade = new QPropertyAnimation(effect, "opacity", shown);
        fade->setDuration(200);
        fade->setStartValue(0.0);
        fade->setEndValue(1.0);
        fade->setEasingCurve(QEasingCurve::InOutQuad);
        connect(fade, &QPropertyAnimation::finished, shown, [shown] { shown->setGraphicsEffect(nullptr); });
        fade->start(QAbstractAnimation::DeleteWhenStopped);
    }
}

void FirstRunScreen::startHandOff()
{
    if (m_handingOff || m_made)
        return;
    m_handingOff = true;
    m_line->setError(std::nullopt);
    runDetached(runHandOff());
}

QCoro::Task<> FirstRunScreen::runHandOff()
{
    QPointer<FirstRunScreen> self(this);
    QPointer<HandOffLine> line(m_line);
    std::optional<std::optional<QString>> made;
    QString failure;
    try {
        auto setting = Onboarding::setUp(
            QStringLiteral("mac"), [line] { if (line) line->setReady(true); }, m_parts.sleeper,
            m_parts.clock, m_parts.firstRun);
        made = co_await std::move(setting);
    } catch (const GatewayError& error) {
        failure = error.message();
    } catch (const Error& error) {
        failure = error.description();
    } catch (...) {
    }
    if (!self)
        co_return;
    m_handingOff = false;
    if (!made) {
        // Shown only once the name step is over.
        QString words = PlainWords::orFallback(failure);
        m_line->setError(words.isEmpty() ? PlainWords::serviceUnavailable() : words);
        co_return;
    }
    m_made = made;
    if (m_leaving)
        finish(*made);
}

void FirstRunScreen::submitName()
{
    runDetached(Onboarding::saveName(m_name->field()->text(), m_parts.firstRun));
    m_leaving = true;
    if (m_made) {
        finish(*m_made);
        return;
    }
    follow();
}

void FirstRunScreen::finish(const std::optional<QString>& agentId)
{
    if (agentId && !agentId->isEmpty()) {
        m_parts.window.select(*agentId, m_parts.store);
        m_parts.window.countOpened();
    }
    DesktopSession& session = m_parts.session;
    // Last: the window replaces this screen once the phase moves on.
    if (session.phase() == DesktopSession::Phase::firstRun)
        session.setPhase(DesktopSession::Phase::signedIn);
}

void FirstRunScreen::resizeEvent(QResizeEvent*)
{
    m_drag->setGeometry(0, 0, width(), m_parts.theme.look().px(52));
    m_drag->raise();
}

void FirstRunScreen::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), m_parts.theme.look().ground());
}

} // namespace pelmar

#include "moc_FirstRunScreen.cpp"
