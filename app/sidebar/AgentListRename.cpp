// The agent list's rename field: a line edit over the name of the agent or
// section being renamed, kept in place as the list moves, and what it
// commits.

#include "app/sidebar/AgentList.h"

#include "app/sidebar/private/AgentListText.h"
#include "app/sidebar/private/SectionBlock.h"
#include "app/state/SidebarState.h"
#include "app/ui/Look.h"
#include "app/ui/Theme.h"
#include "core/base/Detach.h"
#include "core/sidebar/SidebarSections.h"
#include "core/store/AgentEditing.h"
#include "core/store/AgentRoster.h"
#include "core/store/SidebarStore.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPalette>

namespace pelmar {

namespace {

using Kind = SidebarItem::Kind;

} // namespace

void AgentList::followRenaming()
{
    const SidebarState& sidebar = m_models.sidebar;
    const Look& look = m_models.theme.look();
    QString id;
    bool section = false;
    QRectF where;
    if (!m_rail && sidebar.renamingAgent() && !m_layout.tiles.contains(*sidebar.renamingAgent())) {
        const std::optional<QRectF> it = m_layout.agentFrame(m_blocks, *sidebar.renamingAgent());
        if (const Agent* agent = m_models.roster.agent(*sidebar.renamingAgent()); agent && it) {
            id = agent->id;
            const QRectF row(look.pt(it->x()), look.pt(it->y()) - offset(), look.pt(it->width()), look.pt(it->height()));
            where = AgentRow::nameRect(row, *agent, look);
            if (id != m_fieldId || m_fieldSection || !m_field)
                m_fieldInitial = agent->name;
        }
    } else if (!m_rail && sidebar.renamingSection() && !SidebarSections::isUnassigned(*sidebar.renamingSection())) {
        for (qsizetype i = 0; i < m_layout.items.size(); ++i) {
            const SidebarItem& item = m_layout.items[i];
            if (item.kind != Kind::header || item.id != *sidebar.renamingSection())
                continue;
            id = item.id;
            section = true;
            where = SectionBlock::labelRect(itemRect(i), look);
            if (id != m_fieldId || !m_fieldSection || !m_field) {
                for (const SidebarSections::Shown& shown : m_blocks.sections)
                    if (shown.id == id)
                        m_fieldInitial = shown.name;
            }
            break;
        }
    }
    if (id.isEmpty()) {
        closeField();
        return;
    }
    if (!m_field || m_fieldId != id || m_fieldSection != section) {
        closeField();
        m_field = new QLineEdit(viewport());
        m_field->setObjectName(section ? QStringLiteral("sectionNameField") : QStringLiteral("agentNameField"));
        m_field->setFrame(false);
        m_field->setAccessibleName(section ? agentListText("Rename section") : agentListText("Rename agent"));
        m_field->setFont(look.font(section ? 12 : 14, QFont::Medium));
        QPalette palette = m_field->palette();
        palette.setColor(QPalette::Base, Qt::transparent);
        palette.setColor(QPalette::Text, look.ink());
        m_field->setPalette(palette);
        m_field->setAttribute(Qt::WA_TranslucentBackground);
        m_field->setText(m_fieldInitial);
        m_field->selectAll();
        m_field->installEventFilter(this);
        m_fieldId = id;
        m_fieldSection = section;
        m_fieldDone = false;
        connect(m_field, &QLineEdit::returnPressed, this, [this] { finishField(true); });
        m_field->show();
        m_field->setFocus(Qt::OtherFocusReason);
        viewport()->update();
    }
    const double line = look.pt(section ? 16 : 20);
    m_field->setGeometry(QRectF(where.left(), where.center().y() - line / 2, where.width(), line).toAlignedRect());
}

void AgentList::closeField()
{
    if (!m_field)
        return;
    QLineEdit* field = m_field;
    const QString id = m_fieldId;
    const bool section = m_fieldSection;
    const bool hadKeyboard = field->hasFocus();
    m_field = nullptr;
    m_fieldId.clear();
    field->removeEventFilter(this);
    if (hadKeyboard) {
        // The keyboard stays on what was renamed, the list taking it back
        // before the field hides: Qt would hand it on to whatever control
        // comes next in the window.
        for (const Spot& stop : focusStops()) {
            if (stop.id == id && (stop.kind == Kind::header) == section) {
                setFocusSpot(stop);
                break;
            }
        }
        setFocus(Qt::OtherFocusReason);
    }
    field->hide();
    field->deleteLater();
    viewport()->update();
}

void AgentList::finishField(bool commit)
{
    if (!m_field || m_fieldDone)
        return;
    m_fieldDone = true;
    const QString id = m_fieldId;
    const bool section = m_fieldSection;
    const QString text = m_field->text().trimmed();
    SidebarState& sidebar = m_models.sidebar;
    if (commit && !text.isEmpty() && text != m_fieldInitial) {
        if (section)
            sidebar.renameSection(id, text, m_models.sections);
        else
            runDetached(m_models.edits.renameAgent(id, text));
    }
    if (section && sidebar.renamingSection() == id)
        sidebar.setRenamingSection(std::nullopt);
    else if (!section && sidebar.renamingAgent() == id)
        sidebar.setRenamingAgent(std::nullopt);
    closeField();
}

bool AgentList::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_field) {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            finishField(false);
            return true;
        }
        if (event->type() == QEvent::FocusOut)
            finishField(true);
    }
    return PaintedList::eventFilter(watched, event);
}

} // namespace pelmar
