#include "app/cards/ApprovalCardView.h"

#include "app/kit/CardButton.h"
#include "app/kit/CardParts.h"
#include "app/kit/CardShell.h"
#include "app/kit/CodeBlock.h"
#include "app/kit/StatusPill.h"
#include "app/ui/AccessibleRoles.h"
#include "app/ui/Announcer.h"
#include "app/ui/Capsule.h"
#include "app/ui/Controls.h"
#include "app/ui/Icons.h"
#include "core/base/Detach.h"
#include "core/localexec/AutoReviewCard.h"
#include "core/store/CardAnswers.h"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>

namespace pelmar {

namespace {

QString approvalWords(const char* text)
{
    return QCoreApplication::translate("ApprovalCardView", text);
}

// "Show the command" and its chevron, in ink at 0.6; the whole label
// takes clicks.
class ApprovalUnfold final : public QAbstractButton {
public:
    explicit ApprovalUnfold(QWidget* parent) : QAbstractButton(parent)
    {
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        setFocusPolicy(Qt::TabFocus);
        setHandCursor(this);
    }
    Look look;
    bool unfolded = false;
    QSize sizeHint() const override
    {
        const QFontMetricsF metrics(look.font(13));
        return {int(std::ceil(look.pt(14 + 6) + metrics.horizontalAdvance(text()))) + 1,
                int(std::ceil(std::max(look.pt(14), metrics.height())))};
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor ink = look.ink(0.6);
        const qreal frame = look.pt(14);
        const qreal glyph = look.pt(9);
        const QRectF box(0, (height() - frame) / 2, frame, frame);
        Icons::paint(painter, QRectF(box.center() - QPointF(glyph / 2, glyph / 2), QSizeF(glyph, glyph)),
                     unfolded ? u"chevron.down" : u"chevron.right", ink);
        painter.setFont(look.font(13));
        painter.setPen(ink);
        painter.drawText(QRectF(frame + look.pt(6), 0, width(), height()), Qt::AlignLeft | Qt::AlignVCenter, text());
    }
};

} // namespace

// --- ApprovalNeededBadge ------------------------------------------------------------

ApprovalNeededBadge::ApprovalNeededBadge(QWidget* parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(approvalWords("Approval needed"));
}

void ApprovalNeededBadge::setLook(const Look& look)
{
    if (look == m_look)
        return;
    m_look = look;
    updateGeometry();
    update();
}

QSize ApprovalNeededBadge::sizeHint() const
{
    const QFontMetricsF metrics(cardFont(m_look, 13, QFont::Medium, -0.08));
    const qreal width = m_look.pt(4 + 14 + 4) + metrics.horizontalAdvance(approvalWords("Approval needed")) + m_look.pt(8);
    const qreal height = std::max(m_look.pt(14), metrics.height()) + m_look.pt(4);
    return {int(std::ceil(width)), int(std::ceil(height))};
}

void ApprovalNeededBadge::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(rect());
    QPainterPath capsule;
    Capsule::add(capsule, box);
    painter.fillPath(capsule, Look::withAlpha(m_look.accentFill(), 0.12));
    const qreal frame = m_look.pt(14);
    const qreal glyph = m_look.pt(10);
    const QRectF mark(m_look.pt(4), (box.height() - frame) / 2, frame, frame);
    Icons::paint(painter, QRectF(mark.center() - QPointF(glyph / 2, glyph / 2), QSizeF(glyph, glyph)),
                 u"hand.raised.fill", m_look.accent());
    painter.setFont(cardFont(m_look, 13, QFont::Medium, -0.08));
    painter.setPen(m_look.accent());
    painter.drawText(QRectF(mark.right() + m_look.pt(4), 0, box.width(), box.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     approvalWords("Approval needed"));
}

// --- ApprovalCardView ---------------------------------------------------------------

ApprovalCardView::Shown ApprovalCardView::shown(const RequestCard::Approval& card,
                                                const std::optional<QString>& answered, bool askedAlways)
{
    Shown shown;
    shown.status = answered.value_or(card.status);
    const auto [title, subject] = AutoReviewCard::title(card.surface);
    shown.title = title;
    shown.commandWords = subject == AutoReviewCard::Subject::Command;
    shown.place = AutoReviewCard::location(card.surface);
    shown.showsSummary = !card.summary.isEmpty() && !(card.command && AutoReviewCard::isGenericSummary(card.summary));
    const bool pending = shown.status == u"pending";
    shown.showsReason = pending && !card.reason.isEmpty();
    if (card.command)
        shown.folded = *card.command;
    else if (shown.commandWords && !card.summary.isEmpty())
        shown.folded = card.summary;
    shown.hiddenCharacters = (shown.showsSummary && AutoReviewCard::visible(card.summary).hidden) ||
                             (shown.folded && AutoReviewCard::shownCommand(*shown.folded).hidden);
    const std::optional<QString> rule = AutoReviewCard::cleanRule(card.proposedRule);
    shown.ruleNote = AutoReviewCard::ruleAddedNote(shown.status, rule);
    // "Always allow" that could add no rule is sent as allowed once; the
    // user hears why rather than finding the request asked again later.
    if (askedAlways && shown.status == u"approved") {
        shown.ruleNote = rule ? approvalWords("No rule was added: your Auto-review settings couldn't be changed.")
                              : approvalWords("No rule was added: this request came without one to add.");
    }
    return shown;
}

ApprovalCardView::ApprovalCardView(RowHost& host, QWidget* parent) : CardOf(host, parent)
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_shell = new CardShell(this, 12);
    outer->addWidget(m_shell);

    auto* top = new QVBoxLayout;
    top->setSpacing(0);
    auto* header = new QHBoxLayout;
    m_title = new CardText(m_shell);
    header->addWidget(m_title, 1, Qt::AlignTop);
    m_badge = new ApprovalNeededBadge(m_shell);
    m_pill = new StatusPill(m_shell);
    header->addWidget(m_badge, 0, Qt::AlignTop);
    header->addWidget(m_pill, 0, Qt::AlignTop);
    top->addLayout(header);
    m_place = new CardText(m_shell);
    m_summary = new CardText(m_shell);
    m_reason = new CardText(m_shell);
    top->addWidget(m_place);
    top->addWidget(m_summary);
    top->addWidget(m_reason);
    m_hidden = new CardText(m_shell);
    top->addWidget(m_hidden);
    auto* unfold = new ApprovalUnfold(m_shell);
    m_unfold = unfold;
    top->addWidget(m_unfold, 0, Qt::AlignLeft);
    connect(m_unfold, &QAbstractButton::clicked, this, &ApprovalCardView::toggleDetails);
    m_code = new CodeBlock(m_shell);
    top->addWidget(m_code);
    m_note = new CardText(m_shell);
    top->addWidget(m_note);
    m_shell->column()->addLayout(top);

    m_buttons = new QWidget(m_shell);
    auto* buttons = new QHBoxLayout(m_buttons);
    buttons->setContentsMargins(0, 0, 0, 0);
    m_once = new CardButton(approvalWords("Allow once"), true, m_buttons, [this] { answer(QStringLiteral("approved")); });
    m_always =
        new CardButton(approvalWords("Always allow"), false, m_buttons, [this] { answer(QStringLiteral("always")); });
    m_deny = new CardButton(approvalWords("Deny"), false, m_buttons, [this] { answer(QStringLiteral("denied")); });
    buttons->addWidget(m_once);
    buttons->addWidget(m_always);
    buttons->addWidget(m_deny);
    buttons->addStretch(1);
    m_shell->column()->addWidget(m_buttons);
}

void ApprovalCardView::bind(const QString& entryId, const QString&, const RequestCard::Approval& card, const Look&)
{
    m_card = card;
    m_state = viewState().get<State>(entryId, version());
    apply();
}

void ApprovalCardView::refresh()
{
    apply();
    contentChanged();
}

void ApprovalCardView::apply()
{
    const Look& look = this->look();
    m_shown = shown(m_card, host().cards.answeredApproval(entryId()), m_state->askedAlways);
    m_shell->setLook(look);
    if (auto* top = m_shell->column()->itemAt(0)->layout())
        top->setSpacing(look.px(4));
    m_title->set(m_shown.title, cardFont(look, 14, QFont::Medium), look.ink());
    m_title->setMinimumHeight(look.px(22));
    const bool pending = m_shown.status == u"pending";
    m_badge->setLook(look);
    m_badge->setVisible(pending);
    m_pill->setVisible(!pending);
    if (!pending) {
        const auto badge = AutoReviewCard::badge(m_shown.status);
        const AutoReviewCard::BadgeKind kind = badge ? badge->first : AutoReviewCard::BadgeKind::Muted;
        StatusPill::Colours colours;
        if (kind == AutoReviewCard::BadgeKind::Success)
            colours = {look.working, look.success(), look.statusWash(look.working)};
        else if (kind == AutoReviewCard::BadgeKind::Danger)
            colours = {look.statusRed, look.danger(), Look::withAlpha(look.statusRed, look.dark ? 0.16 : 0.09)};
        m_pill->set(badge ? badge->second : QString(), look, colours, true);
    }
    m_place->set(m_shown.place.value_or(QString()), look.font(12, QFont::Medium), look.ink(0.6));
    m_place->setVisible(m_shown.place.has_value());
    m_summary->set(AutoReviewCard::visible(m_card.summary).text, look.font(13), look.ink());
    m_summary->setVisible(m_shown.showsSummary);
    m_reason->set(m_card.reason, cardFont(look, 13, QFont::Normal, -0.08), look.ink(0.6));
    m_reason->setVisible(m_shown.showsReason);
    m_hidden->set(AutoReviewCard::hiddenCharactersWarning(), look.font(13, QFont::Medium), look.danger());
    m_hidden->setVisible(m_shown.hiddenCharacters);

    auto* unfold = static_cast<ApprovalUnfold*>(m_unfold);
    unfold->look = look;
    unfold->unfolded = m_state->unfolded;
    const char* words = m_shown.commandWords ? (m_state->unfolded ? "Hide the command" : "Show the command")
                                             : (m_state->unfolded ? "Hide the details" : "Show the details");
    unfold->setText(approvalWords(words));
    unfold->setAccessibleName(unfold->text());
    AccessibleRoles::markExpander(unfold, m_state->unfolded);
    unfold->updateGeometry();
    unfold->update();
    m_unfold->setVisible(m_shown.folded.has_value());
    const bool unfolded = m_shown.folded && m_state->unfolded;
    m_code->setVisible(unfolded);
    if (unfolded)
        m_code->set(AutoReviewCard::shownCommand(*m_shown.folded, AutoReviewCard::Breaks::Kept).text, look);

    m_note->set(m_shown.ruleNote.value_or(QString()), look.font(12), look.ink(0.6));
    m_note->setVisible(m_shown.ruleNote.has_value());

    m_buttons->setVisible(pending);
    m_buttons->layout()->setSpacing(look.px(8));
    for (CardButton* button : {m_once, m_always, m_deny})
        button->setLook(look);
    m_buttons->setEnabled(!m_state->answering);
    update();
}

Card::Spoken ApprovalCardView::spoken() const
{
    QString subject = m_shown.title;
    if (m_shown.showsSummary && !m_card.summary.isEmpty())
        subject += u", " + m_card.summary;
    // What is approved is read with the card, folded or not.
    if (m_shown.folded && !m_shown.folded->isEmpty())
        subject += u": " + AutoReviewCard::shownCommand(*m_shown.folded).text;
    Spoken spoken{approvalWords("Auto-review approval") + u": " + subject, {}};
    if (m_shown.status == u"pending") {
        spoken.state = approvalWords("Approval needed");
    } else {
        const auto badge = AutoReviewCard::badge(m_shown.status);
        spoken.state = badge ? badge->second : QString();
        if (m_shown.ruleNote)
            spoken.state += u". " + *m_shown.ruleNote;
    }
    return spoken;
}

void ApprovalCardView::answer(const QString& resolution)
{
    if (m_state->answering)
        return;
    m_state->answering = true;
    m_state->askedAlways = resolution == u"always";
    apply();
    auto task = [](CardAnswers& cards, QString agentId, QString entryId, QString requestId, QString resolution,
                   std::optional<QString> rule, std::shared_ptr<State> state,
                   QPointer<CardViewState> states) -> QCoro::Task<> {
        co_await cards.resolveAutoReviewApproval(agentId, entryId, requestId, resolution, rule);
        state->answering = false;
        if (states)
            states->touch(entryId);
    };
    runDetached(task(host().cards, agentId(), entryId(), m_card.requestId, resolution, m_card.proposedRule, m_state,
                     QPointer<CardViewState>(&viewState())));
}

void ApprovalCardView::toggleDetails()
{
    m_state->unfolded = !m_state->unfolded;
    apply();
    contentChanged();
    // Qt 6.4's bridge passes no expanded or collapsed change on to a screen
    // reader: turned by the keyboard, the control says it instead.
    if (m_unfold->hasFocus())
        Announcer::say(m_unfold, m_state->unfolded ? approvalWords("expanded") : approvalWords("collapsed"));
}

} // namespace pelmar

#include "moc_ApprovalCardView.cpp"
