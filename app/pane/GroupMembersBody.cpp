#include "app/pane/private/GroupMembersBody.h"

#include "app/kit/AgentMark.h"
#include "app/kit/PaneColours.h"
#include "app/state/WindowState.h"
#include "app/ui/Icons.h"
#include "app/ui/MenuBlocks.h"
#include "app/ui/Theme.h"
#include "core/base/Detach.h"
#include "core/search/GroupMembers.h"
#include "core/store/AgentEditing.h"
#include "core/store/AgentRoster.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace pelmar {

namespace {

// The member's mark and name; the whole row's width answers clicks.
class MemberOpenButton final : public HandButton {
public:
    MemberOpenButton(const AgentRoster& roster, Theme& theme, const Agent& member, QWidget* parent)
        : HandButton(parent), m_roster(roster), m_theme(theme), m_member(member)
    {
        setAccessibleName(QObject::tr("Open %1's chat").arg(member.name));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        followLook(theme, this, [this](const Look& look) {
            setFixedHeight(look.px(28));
            update();
        });
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const Look& look = m_theme.look();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const qreal side = look.pt(28);
        AgentMark::paint(painter, QRectF(0, (height() - side) / 2, side, side), m_member, m_roster.agents(), look);
        painter.setFont(look.font(12));
        painter.setPen(PaneColours::ink(look));
        const QRect text(int(side + look.pt(10)), 0, width() - int(side + look.pt(10)), height());
        painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                         painter.fontMetrics().elidedText(m_member.name, Qt::ElideRight, text.width()));
    }

private:
    const AgentRoster& m_roster;
    Theme& m_theme;
    Agent m_member;
};

// "Remove", on a red wash that deepens under the pointer.
class MemberRemovePill final : public HandButton {
public:
    MemberRemovePill(Theme& theme, const QString& name, QWidget* parent) : HandButton(parent), m_theme(theme)
    {
        setText(QObject::tr("Remove"));
        setAccessibleName(QObject::tr("Remove %1").arg(name));
        followLook(theme, this, [this](const Look& look) {
            setFont(look.font(12));
            setFixedSize(fontMetrics().horizontalAdvance(text()) + look.px(12), look.px(24));
        });
    }
    bool m_hover = false;

protected:
    void enterEvent(QEnterEvent*) override
    {
        m_hover = true;
        update();
    }
    void leaveEvent(QEvent*) override
    {
        m_hover = false;
        update();
    }
    void paintEvent(QPaintEvent*) override
    {
        const Look& look = m_theme.look();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        double fill = 0;
        if (!isEnabled())
            fill = look.dark ? 0.14 : 0.063;
        else if (m_hover)
            fill = look.dark ? 0.32 : 0.17;
        else
            fill = look.dark ? 0.173 : 0.09;
        QPainterPath pill;
        pill.addRoundedRect(QRectF(rect()), look.pt(6), look.pt(6));
        QColor wash = look.statusRed;
        wash.setAlpha(int(fill * 255));
        painter.fillPath(pill, wash);
        painter.setPen(Look::withAlpha(look.danger(), isEnabled() ? 1.0 : 0.3));
        painter.drawText(rect(), Qt::AlignCenter, text());
    }

private:
    Theme& m_theme;
};

// The removal alert. The message box closes on any of its buttons, so the
// presses and keys that would click "Remove" are taken before it sees them
// and run `confirm` instead: the alert stays open while the change runs.
class MemberRemovalAlert final : public QMessageBox {
public:
    using QMessageBox::QMessageBox;
    QAbstractButton* remove = nullptr;
    std::function<void()> confirm;

    void watch(QAbstractButton* button)
    {
        remove = button;
        button->installEventFilter(this);
        installEventFilter(this);
    }
    void finish() { done(0); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (watched == remove) {
            if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick)
                return true;
            if (type == QEvent::MouseButtonRelease) {
                auto* release = static_cast<QMouseEvent*>(event);
                if (release->button() == Qt::LeftButton && remove->isEnabled()
                    && remove->rect().contains(release->position().toPoint()) && confirm)
                    confirm();
                return true;
            }
        }
        if (type == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            const bool activates = key == Qt::Key_Return || key == Qt::Key_Enter
                || (watched == remove && key == Qt::Key_Space);
            if (activates && (watched == this || watched == remove) && (watched == remove || defaultButton() == remove)) {
                if (remove->isEnabled() && confirm)
                    confirm();
                return true;
            }
        }
        return QMessageBox::eventFilter(watched, event);
    }
};

// Runs a confirmed removal; owned by its alert.
class MemberRemovalHandler final : public QObject {
public:
    MemberRemovalHandler(MemberRemovalAlert* alert, QAbstractButton* remove, QAbstractButton* cancel, QString memberId,
                         QString groupId, const AgentRoster& roster, AgentEditing& edits,
                         std::function<void(bool)> pending)
        : QObject(alert), m_alert(alert), m_remove(remove), m_cancel(cancel), m_memberId(std::move(memberId)),
          m_groupId(std::move(groupId)), m_roster(roster), m_edits(edits), m_pending(std::move(pending))
    {
    }

    void confirm()
    {
        if (!m_alert || m_alert->buttons().size() != 2)
            return;
        const Agent* group = m_roster.agent(m_groupId);
        const QStringList ids = group ? group->memberIds : QStringList();
        const std::optional<QStringList> next = GroupMembers::removing(m_memberId, ids);
        if (!next) {
            m_alert->finish();
            return;
        }
        m_remove->setText(GroupMembers::removingLabel());
        m_remove->setEnabled(false);
        m_cancel->setEnabled(false);
        m_pending(true);
        runDetached(run(QPointer<MemberRemovalHandler>(this), m_edits, m_groupId, *next, m_pending));
    }

private:
    static QCoro::Task<> run(QPointer<MemberRemovalHandler> self, AgentEditing& store, QString groupId, QStringList ids,
                             std::function<void(bool)> pending)
    {
        bool failed = false;
        try {
            auto call = store.setGroupMembers(groupId, ids);
            co_await std::move(call);
        } catch (...) {
            failed = true;
        }
        pending(false);
        if (!self || !self->m_alert)
            co_return;
        if (!failed) {
            self->m_alert->finish();
            co_return;
        }
        self->m_remove->setText(QObject::tr("Remove"));
        self->m_remove->setEnabled(true);
        self->m_cancel->setEnabled(true);
        self->m_alert->setInformativeText(GroupMembers::removeFailedText());
    }

    QPointer<MemberRemovalAlert> m_alert;
    QAbstractButton* m_remove;
    QAbstractButton* m_cancel;
    QString m_memberId;
    QString m_groupId;
    const AgentRoster& m_roster;
    AgentEditing& m_edits;
    std::function<void(bool)> m_pending;
};

} // namespace

// --- Rows -------------------------------------------------------------------------------

MemberRow::MemberRow(const AgentRoster& roster, Theme& theme, const Agent& member, bool canRemove,
                     std::function<void()> open, std::function<void()> remove, QWidget* parent)
    : QWidget(parent), m_roster(roster), m_theme(theme), m_member(member), m_canRemove(canRemove),
      m_open(new MemberOpenButton(roster, theme, member, this)),
      m_remove(new MemberRemovePill(theme, member.name, this))
{
    setObjectName(QStringLiteral("memberRow"));
    auto* row = new QHBoxLayout(this);
    row->addWidget(m_open, 1);
    row->addWidget(m_remove);
    m_remove->setEnabled(canRemove);
    connect(m_open, &QAbstractButton::clicked, this, [open = std::move(open)] { open(); });
    connect(m_remove, &QAbstractButton::clicked, this, [remove = std::move(remove)] { remove(); });
    followLook(theme, this, [this, row](const Look& look) {
        row->setContentsMargins(look.px(8), look.px(6), look.px(8), look.px(6));
        row->setSpacing(look.px(10));
        setFixedHeight(look.px(40));
    });
    follow();
}

void MemberRow::follow()
{
    // The pill shows and takes clicks only while the row is hovered.
    QSizePolicy policy = m_remove->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    m_remove->setSizePolicy(policy);
    m_remove->setVisible(m_hovering);
    update();
}

void MemberRow::enterEvent(QEnterEvent*)
{
    m_hovering = true;
    follow();
}

void MemberRow::leaveEvent(QEvent*)
{
    m_hovering = false;
    follow();
}

void MemberRow::paintEvent(QPaintEvent*)
{
    if (!m_hovering)
        return;
    const Look& look = m_theme.look();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath back;
    back.addRoundedRect(QRectF(rect()), look.pt(8), look.pt(8));
    painter.fillPath(back, PaneColours::hoverFill(look));
}

AddMemberRow::AddMemberRow(Theme& theme, std::function<void(QRect)> open, QWidget* parent)
    : HandButton(parent), m_theme(theme)
{
    setObjectName(QStringLiteral("addMemberRow"));
    setText(tr("Add Member"));
    setAccessibleName(tr("Add Member"));
    m_spot.setView(this);
    connect(this, &QAbstractButton::clicked, this, [this, open = std::move(open)] { open(m_spot.rectInWindow()); });
    followLook(theme, this, [this](const Look& look) {
        setFixedHeight(look.px(28 + 12));
        update();
    });
}

QSize AddMemberRow::sizeHint() const
{
    return {m_theme.look().px(200), m_theme.look().px(40)};
}

void AddMemberRow::enterEvent(QEnterEvent* event)
{
    HandButton::enterEvent(event);
    m_hovering = true;
    update();
}

void AddMemberRow::leaveEvent(QEvent* event)
{
    HandButton::leaveEvent(event);
    m_hovering = false;
    update();
}

void AddMemberRow::paintEvent(QPaintEvent*)
{
    const Look& look = m_theme.look();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        painter.setOpacity(0.5);
    if (m_hovering && isEnabled()) {
        QPainterPath back;
        back.addRoundedRect(QRectF(rect()), look.pt(8), look.pt(8));
        painter.fillPath(back, PaneColours::hoverFill(look));
    }
    const QColor ink = look.ink(m_hovering ? 1.0 : 0.6);
    const qreal side = look.pt(28);
    const qreal plus = look.pt(11);
    const QRectF box(look.pt(8), (height() - side) / 2, side, side);
    Icons::paint(painter, QRectF(box.center() - QPointF(plus / 2, plus / 2), QSizeF(plus, plus)), u"plus", ink);
    painter.setFont(look.font(12));
    painter.setPen(ink);
    painter.drawText(QRectF(box.right() + look.pt(10), 0, width() - box.right(), height()),
                     Qt::AlignLeft | Qt::AlignVCenter, text());
}

// --- The alert --------------------------------------------------------------------------

QMessageBox* MemberRemoval::present(QWidget* over, const Agent& member, const QString& groupId,
                                    const AgentRoster& roster, AgentEditing& edits, std::function<void(bool)> pending)
{
    auto* alert = new MemberRemovalAlert(over ? over->window() : nullptr);
    alert->setIcon(QMessageBox::Warning);
    alert->setTextFormat(Qt::PlainText);
    alert->setText(GroupMembers::removePrompt(member.name));
    QPushButton* remove = alert->addButton(QObject::tr("Remove"), QMessageBox::DestructiveRole);
    QPushButton* cancel = alert->addButton(QObject::tr("Cancel"), QMessageBox::RejectRole);
    alert->setDefaultButton(remove);
    alert->setEscapeButton(cancel);
    auto* handler =
        new MemberRemovalHandler(alert, remove, cancel, member.id, groupId, roster, edits, std::move(pending));
    alert->watch(remove);
    alert->confirm = [handler] { handler->confirm(); };
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->setWindowModality(over ? Qt::WindowModal : Qt::ApplicationModal);
    alert->open();
    return alert;
}

// --- The section ------------------------------------------------------------------------

GroupMembersBody::GroupMembersBody(AppStore& store, const AgentRoster& roster, AgentEditing& edits, Theme& theme,
                                   WindowState& window, const QString& groupId, QWidget* parent)
    : QWidget(parent), m_store(store), m_roster(roster), m_edits(edits), m_theme(theme), m_window(window),
      m_groupId(groupId), m_list(new QVBoxLayout), m_header(new QLabel(tr("Members"), this)), m_note(new QLabel(this))
{
    setObjectName(QStringLiteral("groupMembersBody"));
    setAccessibleName(tr("Members"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_header);
    column->addLayout(m_list);
    column->addWidget(m_note);
    m_header->setTextFormat(Qt::PlainText);
    m_note->setTextFormat(Qt::PlainText);
    followLook(theme, this, [this, column](const Look& look) {
        column->setSpacing(look.px(6));
        m_list->setSpacing(look.px(2));
        QFont header = look.font(13, QFont::Medium);
        header.setLetterSpacing(QFont::AbsoluteSpacing, look.pt(-0.16));
        m_header->setFont(header);
        setInk(m_header, look.ink(0.6));
        m_header->setFixedHeight(look.px(18));
        m_header->setContentsMargins(look.px(2), 0, 0, 0);
        QFont note = look.font(11);
        note.setLetterSpacing(QFont::AbsoluteSpacing, look.pt(0.07));
        m_note->setFont(note);
        setInk(m_note, look.ink(0.4));
        m_note->setContentsMargins(look.px(8), look.px(10), 0, 0);
        m_note->setFixedHeight(look.px(32 + 10));
    });
    roster.onAgentsChanged(this, [this] { rebuild(); });
    rebuild();
}

void GroupMembersBody::rebuild()
{
    const AgentRoster& store = m_roster;
    const Agent* group = store.agent(m_groupId);
    // Rows may be in the middle of their own click: they go later.
    for (MemberRow* row : std::as_const(m_rows)) {
        m_list->removeWidget(row);
        row->hide();
        row->deleteLater();
    }
    m_rows.clear();
    if (m_add) {
        m_list->removeWidget(m_add);
        m_add->hide();
        m_add->deleteLater();
        m_add = nullptr;
    }
    if (!group) {
        m_note->hide();
        return;
    }
    const QList<Agent> members = store.members(*group);
    const QList<Agent> candidates = GroupMembers::candidates(*group, store.agents());
    const qsizetype count = group->memberIds.size();
    const bool canRemove = GroupMembers::canRemove(count, m_pending);
    for (const Agent& member : members) {
        const QString id = member.id;
        auto* row = new MemberRow(
            m_roster, m_theme, member, canRemove,
            [this, id] {
                m_window.select(id, m_store);
                m_window.countOpened();
            },
            [this, member] { confirmRemoval(member); }, this);
        m_list->addWidget(row);
        m_rows.append(row);
    }
    if (GroupMembers::canAdd(count, candidates.size())) {
        m_add = new AddMemberRow(
            m_theme, [this](QRect anchor) { showAddMenu(anchor); }, this);
        m_add->setEnabled(!m_pending);
        m_list->addWidget(m_add);
    }
    const std::optional<QString> note = GroupMembers::note(count, candidates.size());
    m_note->setText(note.value_or(QString()));
    m_note->setVisible(note.has_value());
}

void GroupMembersBody::setPending(bool pending)
{
    if (m_pending == pending)
        return;
    m_pending = pending;
    rebuild();
}

QMenu* GroupMembersBody::makeAddMenu(QWidget* parent)
{
    const AgentRoster& store = m_roster;
    const Look& look = m_theme.look();
    auto* menu = new QMenu(tr("Add Member"), parent);
    menu->setMinimumWidth(look.px(200));
    const Agent* group = store.agent(m_groupId);
    if (!group)
        return menu;
    const qreal ratio = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->devicePixelRatio() : 2;
    for (const Agent& candidate : GroupMembers::candidates(*group, store.agents())) {
        const int side = look.px(28);
        QPixmap mark(QSize(side, side) * ratio);
        mark.setDevicePixelRatio(ratio);
        mark.fill(Qt::transparent);
        {
            QPainter painter(&mark);
            painter.setRenderHint(QPainter::Antialiasing);
            AgentMark::paint(painter, QRectF(0, 0, side, side), candidate, store.agents(), look);
        }
        QAction* item = menu->addAction(QIcon(mark), candidate.name);
        const QString id = candidate.id;
        connect(item, &QAction::triggered, this, [this, id] { addMember(id); });
    }
    return menu;
}

void GroupMembersBody::showAddMenu(QRect anchor)
{
    QMenu* menu = makeAddMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    Menus::popup(menu, window()->mapToGlobal(QPoint(anchor.left(), anchor.bottom() + 1)));
}

void GroupMembersBody::addMember(const QString& candidateId)
{
    const AgentRoster& store = m_roster;
    const Agent* group = store.agent(m_groupId);
    if (!group)
        return;
    const std::optional<QStringList> next = GroupMembers::adding(candidateId, group->memberIds);
    if (!next)
        return;
    setPending(true);
    runDetached(change(QPointer<GroupMembersBody>(this), m_edits, m_groupId, *next));
}

QCoro::Task<> GroupMembersBody::change(QPointer<GroupMembersBody> body, AgentEditing& store, QString groupId,
                                       QStringList memberIds)
{
    try {
        auto call = store.setGroupMembers(groupId, memberIds);
        co_await std::move(call);
    } catch (...) {
        // The store has put the old members back; nothing else to show.
    }
    if (body)
        body->setPending(false);
}

QMessageBox* GroupMembersBody::confirmRemoval(const Agent& member)
{
    QPointer<GroupMembersBody> self(this);
    return MemberRemoval::present(this, member, m_groupId, m_roster, m_edits, [self](bool pending) {
        if (self)
            self->setPending(pending);
    });
}

} // namespace pelmar

#include "private/moc_GroupMembersBody.cpp"
