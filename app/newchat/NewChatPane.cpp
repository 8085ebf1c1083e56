#include "app/newchat/NewChatPane.h"

#include "app/chat/ChatPane.h"
#include "app/computer/ComputerPills.h"
#include "app/composer/Composer.h"
#include "app/kit/AgentMark.h"
#include "app/newchat/private/RecipientMenu.h"
#include "app/ui/Announcer.h"
#include "app/ui/Capsule.h"
#include "app/ui/CardMotion.h"
#include "app/newchat/private/ToField.h"
#include "app/state/KeyHooks.h"
#include "app/state/NewChatState.h"
#include "app/state/WindowState.h"
#include "app/ui/Controls.h"
#include "app/ui/Icons.h"
#include "app/ui/PlainTip.h"
#include "app/ui/Theme.h"
#include "core/store/AgentRoster.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QPointer>
#include <QPainterPath>

#include <algorithm>

namespace pelmar {

namespace {

// The round "xmark" buttons of the To line: a soft tint while hovered.
class NewChatPaneDiscButton final : public HandButton {
public:
    NewChatPaneDiscButton(Theme& theme, qreal side, qreal glyph, QWidget* parent)
        : HandButton(parent), m_theme(theme), m_side(side), m_glyph(glyph)
    {
        setFocusPolicy(Qt::NoFocus);
        setAttribute(Qt::WA_Hover);
    }
    QSize sizeHint() const override
    {
        const int side = m_theme.look().px(m_side);
        return {side, side};
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const Look& look = m_theme.look();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF disc = QRectF(rect());
        if (underMouse()) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(NewChatColours::softTint(look));
            painter.drawEllipse(disc);
        }
        const qreal glyph = look.pt(m_glyph);
        Icons::paint(painter, QRectF(disc.center().x() - glyph / 2, disc.center().y() - glyph / 2, glyph, glyph),
                     u"xmark", look.ink(0.6));
    }
    bool event(QEvent* event) override
    {
        if (event->type() == QEvent::HoverEnter || event->type() == QEvent::HoverLeave)
            update();
        return HandButton::event(event);
    }

private:
    Theme& m_theme;
    qreal m_side;
    qreal m_glyph;
};

constexpr qreal newChatPaneNameWidth = 200;

} // namespace

// --- Chip -------------------------------------------------------------------

Chip::Chip(const AgentRoster& roster, Theme& theme, NewChat::Recipient recipient, QWidget* parent)
    : QWidget(parent), m_roster(roster), m_theme(theme), m_recipient(std::move(recipient))
{
    setObjectName(QStringLiteral("recipientChip"));
    m_remove = new NewChatPaneDiscButton(theme, 16, 8, this);
    const QString label = tr("Remove ") + m_recipient.name;
    m_remove->setToolTip(plainToolTip(label));
    m_remove->setAccessibleName(label);
    connect(m_remove, &QAbstractButton::clicked, this, &Chip::removeClicked);
    roster.onAgentsChanged(this, [this] { update(); });
}

QSize Chip::sizeHint() const
{
    const Look& look = m_theme.look();
    const qreal name = std::min<qreal>(QFontMetricsF(look.font(12)).horizontalAdvance(m_recipient.name),
                                       look.pt(newChatPaneNameWidth));
    const qreal width = look.pt(4) + look.pt(16) + look.pt(4) + name + look.pt(4) + look.pt(16) + look.pt(2);
    return {int(std::ceil(width)), look.px(24)};
}

void Chip::resizeEvent(QResizeEvent*)
{
    const Look& look = m_theme.look();
    const int side = look.px(16);
    m_remove->setGeometry(width() - look.px(2) - side, (height() - side) / 2, side, side);
}

void Chip::paintEvent(QPaintEvent*)
{
    const Look& look = m_theme.look();
    const AgentRoster& roster = m_roster;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF all = QRectF(rect());
    QPainterPath capsule;
    Capsule::add(capsule, all);
    painter.fillPath(capsule, NewChatColours::softTint(look));
    const QRectF mark(look.pt(4), all.center().y() - look.pt(8), look.pt(16), look.pt(16));
    const Agent* agent = m_recipient.kind == NewChat::Recipient::Kind::Agent ? roster.agent(m_recipient.id) : nullptr;
    if (agent) {
        AgentMark::paint(painter, mark, *agent, roster.agents(), look);
    } else {
        painter.setPen(Qt::NoPen);
        painter.setBrush(NewChatColours::softTint(look));
        painter.drawEllipse(mark);
        const qreal glyph = look.pt(9);
        Icons::paint(painter, QRectF(mark.center().x() - glyph / 2, mark.center().y() - glyph / 2, glyph, glyph),
                     u"plus", look.ink(0.6));
    }
    const QFont font = look.font(12);
    painter.setFont(font);
    painter.setPen(look.ink());
    const qreal left = mark.right() + look.pt(4);
    const qreal room = std::max<qreal>(0, m_remove->x() - look.pt(4) - left);
    painter.drawText(QRectF(left, 0, room, all.height()), Qt::AlignVCenter | Qt::AlignLeft,
                     QFontMetricsF(font).elidedText(m_recipient.name, Qt::ElideRight, room));
}

// --- ToLine -----------------------------------------------------------------

ToLine::ToLine(NewChatModels models, QWidget* parent) : QWidget(parent), m_models(models)
{
    setObjectName(QStringLiteral("toLine"));
    setAccessibleName(tr("New chat"));
    NewChatState& state = models.newChat;
    m_field = new ToField(this);
    m_field->setLook(models.theme.look());
    m_field->changed = [this](const QString& text) { m_models.newChat.updateQuery(text, m_models.store); };
    m_field->command = [this](const ToField::Command& command) {
        return m_models.newChat.handleCommand(command, m_models.store, m_models.window, m_models.sidebar);
    };
    m_field->focused = [this](bool focused) { m_models.newChat.setMenuOpen(focused); };
    models.keys.isRecipientField = [field = QPointer<ToField>(m_field)](QWidget* focus) {
        return field && focus == field;
    };

    m_close = new NewChatPaneDiscButton(models.theme, 20, 10, this);
    m_close->setObjectName(QStringLiteral("closeNewChat"));
    m_close->setToolTip(tr("Close new chat"));
    m_close->setAccessibleName(tr("Close new chat"));
    connect(m_close, &QAbstractButton::clicked, this, [this] { m_models.newChat.close(); });

    connect(&state, &NewChatState::recipientsChanged, this, [this] {
        tellRecipients();
        refreshChips();
        refreshField();
    });
    connect(&state, &NewChatState::queryChanged, this, &ToLine::refreshField);
    connect(&state, &NewChatState::focusChanged, this, [this] { m_field->setFocusCounter(m_models.newChat.focus()); });
    followLook(models.theme, this, [this](const Look& look) {
        m_field->setLook(look);
        for (Chip* chip : m_chips)
            chip->updateGeometry();
        arrange();
        update();
    });
    for (const NewChat::Recipient& recipient : state.recipients())
        m_toldRecipients.append(recipient.name);
    refreshChips();
    refreshField();
    m_field->setFocusCounter(state.focus());
}

void ToLine::tellRecipients()
{
    // A pick or a removal moves no keyboard (the To field keeps it): a
    // reader is told of the chip that came or went.
    QStringList now;
    for (const NewChat::Recipient& recipient : m_models.newChat.recipients())
        now.append(recipient.name);
    QStringList said;
    for (const QString& name : std::as_const(now))
        if (!m_toldRecipients.contains(name))
            said.append(tr("To: %1").arg(name));
    for (const QString& name : std::as_const(m_toldRecipients))
        if (!now.contains(name))
            said.append(tr("%1 removed").arg(name));
    m_toldRecipients = now;
    for (const QString& words : std::as_const(said))
        Announcer::say(this, words);
}

void ToLine::refreshChips()
{
    // Not at once: a chip's own remove button may be what changed the list.
    for (Chip* chip : m_chips) {
        chip->hide();
        chip->deleteLater();
    }
    m_chips.clear();
    const QList<NewChat::Recipient>& recipients = m_models.newChat.recipients();
    for (int i = 0; i < recipients.size(); ++i) {
        auto* chip = new Chip(m_models.roster, m_models.theme, recipients[i], this);
        connect(chip, &Chip::removeClicked, this,
                [this, i] { m_models.newChat.removeRecipient(i, m_models.store, m_models.window); });
        chip->show();
        m_chips.append(chip);
    }
    m_close->setVisible(!recipients.isEmpty());
    arrange();
}

void ToLine::refreshField()
{
    const NewChatState& state = m_models.newChat;
    m_field->setPlaceholder(state.recipients().isEmpty() ? NewChat::placeholder({}) : QString());
    m_field->setModelText(state.query());
}

void ToLine::resizeEvent(QResizeEvent*)
{
    arrange();
}

void ToLine::arrange()
{
    const Look& look = m_models.theme.look();
    const int bar = look.px(barHeight);
    const QFontMetricsF metrics(look.font(14));
    qreal x = look.pt(8) + metrics.horizontalAdvance(tr("To:")) + look.pt(6);
    for (Chip* chip : m_chips) {
        const QSize size = chip->sizeHint();
        chip->setGeometry(int(x), (bar - size.height()) / 2, size.width(), size.height());
        x += size.width() + look.pt(6);
    }
    qreal right = width() - look.pt(12);
    if (!m_close->isHidden()) {
        const int side = look.px(20);
        m_close->setGeometry(int(right) - side, (bar - side) / 2, side, side);
        right -= side + look.pt(6);
    }
    const int fieldHeight = look.px(20);
    m_field->setGeometry(int(x), (bar - fieldHeight) / 2, std::max(0, int(right - x)), fieldHeight);
}

void ToLine::paintEvent(QPaintEvent*)
{
    const Look& look = m_models.theme.look();
    QPainter painter(this);
    const int bar = look.px(barHeight);
    painter.fillRect(QRect(0, 0, width(), bar), NewChatColours::page(look));
    painter.fillRect(QRectF(0, bar, width(), look.pt(1)), look.ink(0.1));
    painter.setFont(look.font(14));
    painter.setPen(look.ink(0.4));
    painter.drawText(QRectF(look.pt(8), 0, width(), bar), Qt::AlignVCenter | Qt::AlignLeft, tr("To:"));
}

// --- NewChatPane ------------------------------------------------------------

qreal NewChatPane::menuWidth(qreal paneWidth)
{
    return std::min<qreal>(std::max<qreal>(paneWidth - 8 - 26 - 12, 0), 560);
}

qreal NewChatPane::menuMaxHeight(qreal paneHeight)
{
    return std::max<qreal>(paneHeight - 60, 120);
}

QString NewChatPane::composerName(const QList<NewChat::Recipient>& recipients)
{
    QStringList names;
    for (const NewChat::Recipient& recipient : recipients)
        names.append(recipient.name);
    const QString joined = names.join(QStringLiteral(", "));
    return joined.isEmpty() ? tr("Agent") : joined;
}

NewChatPane::NewChatPane(NewChatPaneParts parts, const TranscriptRows& rows, QWidget* parent)
    : QWidget(parent), m_parts(std::move(parts)), m_rows(rows)
{
    setObjectName(QStringLiteral("newChatPane"));
    const NewChatModels& models = m_parts.models;
    NewChatState& state = models.newChat;
    m_toLine = new ToLine(models, this);
    m_menu = new RecipientMenu(models, this);
    m_menu->hide();
    m_menuMotion = new CardMotion(models.theme, CardMotionStyle::menu(), m_menu);
    // The computer's low-disk banner, under the To line.
    (new DiskBanner(models.store, models.theme, models.window, this))->installEventFilter(this);

    connect(&state, &NewChatState::recipientsChanged, this, [this] {
        refreshDraftArea();
        refreshMenu();
    });
    connect(&models.window, &WindowState::selectedChanged, this, &NewChatPane::refreshDraftArea);
    connect(&state, &NewChatState::menuOpenChanged, this, &NewChatPane::refreshMenu);
    connect(&models.window, &WindowState::composerFocus, this, [this] {
        if (isVisible())
            m_parts.models.newChat.bumpFocus();
    });
    connect(&models.theme, &Theme::lookChanged, this, [this] {
        arrange();
        update();
    });
    refreshDraftArea();
    refreshMenu();
}

NewChatPane::~NewChatPane()
{
    // The hook must not outlive the field it names; a newer pane's stays.
    KeyHooks& hooks = m_parts.models.keys;
    if (hooks.isRecipientField && hooks.isRecipientField(m_toLine->field()))
        hooks.isRecipientField = nullptr;
}

Composer* NewChatPane::draftComposer() const
{
    return qobject_cast<Composer*>(m_draftArea.data());
}

QWidget* NewChatPane::chat() const
{
    return qobject_cast<ChatPane*>(m_draftArea.data());
}

void NewChatPane::refreshDraftArea()
{
    NewChatState& state = m_parts.models.newChat;
    const std::optional<QString> agent = state.draftAgentId(m_parts.models.window);
    if (m_draftMade && agent == m_draftAgent) {
        if (Composer* composer = draftComposer())
            composer->setName(composerName(state.recipients()));
        return;
    }
    m_draftMade = true;
    m_draftAgent = agent;
    if (m_draftArea) {
        m_draftArea->removeEventFilter(this);
        m_draftArea->hide();
        m_draftArea->deleteLater();
    }
    if (agent) {
        m_draftArea = new ChatPane(m_parts.chat, m_rows, *agent, true, this);
    } else {
        auto* composer = new Composer(m_parts.chat.composer, state.draftControl(), NewChatState::draftKey, this);
        composer->setName(composerName(state.recipients()));
        composer->setTakesKeys(false);
        composer->onSubmit = [this](const QString& text, const QList<StagedFile>& files) {
            return m_parts.models.newChat.send(text, files, m_parts.models.store, m_parts.models.window);
        };
        connect(composer, &Composer::reportedHeightChanged, this, &NewChatPane::arrange);
        m_draftArea = composer;
    }
    m_draftArea->installEventFilter(this);
    m_draftArea->show();
    m_draftArea->lower();
    arrange();
}

void NewChatPane::refreshMenu()
{
    const NewChatState& state = m_parts.models.newChat;
    const bool open = state.menuOpen() && state.recipients().isEmpty();
    // The menu comes in growing from its top and fading, and goes back the
    // same way.
    if (open && (m_menu->isHidden() || m_menuMotion->isLeaving())) {
        const bool fresh = m_menu->isHidden();
        m_menu->show();
        m_menuMotion->enter(fresh);
    } else if (!open && !m_menu->isHidden() && !m_menuMotion->isLeaving()) {
        QPointer<RecipientMenu> menu = m_menu;
        m_menuMotion->leave([menu] {
            if (menu)
                menu->hide();
        });
    }
    m_menu->raise();
}

bool NewChatPane::eventFilter(QObject* watched, QEvent* event)
{
    if ((watched == m_draftArea || qobject_cast<DiskBanner*>(watched)) && event->type() == QEvent::LayoutRequest)
        arrange();
    return QWidget::eventFilter(watched, event);
}

void NewChatPane::resizeEvent(QResizeEvent*)
{
    arrange();
}

void NewChatPane::arrange()
{
    const Look& look = m_parts.models.theme.look();
    const int bar = look.px(ToLine::barHeight + 1);
    m_toLine->setGeometry(0, 0, width(), bar);
    if (m_draftArea) {
        if (draftComposer()) {
            const int h = std::min(height(), std::max(m_draftArea->sizeHint().height(), m_draftArea->minimumHeight()));
            m_draftArea->setGeometry(0, height() - h, width(), h);
        } else {
            m_draftArea->setGeometry(0, bar, width(), std::max(0, height() - bar));
        }
    }
    if (auto* disk = findChild<DiskBanner*>(QString(), Qt::FindDirectChildrenOnly)) {
        const int diskHeight = disk->heightForWidth(std::max(0, width() - look.px(32)));
        disk->setGeometry(look.px(16), bar + look.px(8), std::max(0, width() - look.px(32)), diskHeight);
        disk->setVisible(diskHeight > 0);
        disk->raise();
    }
    const qreal w = width() / look.scale;
    const qreal h = height() / look.scale;
    m_menu->setBounds(menuWidth(w), menuMaxHeight(h));
    const int room = look.px(RecipientMenu::shadowRoom);
    m_menu->move(look.px(34) - room, look.px(35) - room);
    m_menu->raise();
}

void NewChatPane::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), NewChatColours::page(m_parts.models.theme.look()));
}

} // namespace pelmar

#include "moc_NewChatPane.cpp"
