#include "app/shell/AvatarEditorHosts.h"

#include "app/avatar/AvatarEditorModel.h"
#include "app/avatar/AvatarEditorPopover.h"
#include "app/shell/AppContext.h"
#include "app/state/DesktopServices.h"
#include "app/state/PaneState.h"
#include "app/ui/Look.h"
#include "app/ui/OutsideClickCatcher.h"
#include "app/ui/Theme.h"
#include "core/agents/Agent.h"
#include "core/store/AppStore.h"

#include <QEvent>
#include <QPointer>

namespace pelmar {

namespace {

// The main window, once the application has made its services.
std::function<QWidget*()> avatarEditorMainWindow(AppContext& context)
{
    return [&context]() -> QWidget* { return context.services() ? context.services()->mainWindow() : nullptr; };
}

// The pane's open editor: its model and its card over the window.
class PaneAvatarEditor final : public AvatarEditorHandle {
public:
    PaneAvatarEditor(AppContext& context, QWidget* host, const Agent& agent)
        : m_context(context), m_host(host), m_model(AvatarEditorModel::create(agent.id, agent.isGroup))
    {
        PaneState& pane = context.pane();
        m_card = new AvatarEditorPopover(context.store(), context.theme(), avatarEditorMainWindow(context), agent, m_model,
                                         true, [&pane] { pane.closeAvatarEditor(); }, host);
        m_catcher = new OutsideClickCatcher(m_card, [&pane] { pane.closeAvatarEditor(); }, false, this);
        m_catcher->setExcluded([&pane] { return pane.avatarTriggerSpot().rectInWindow(); });
        // Another agent's editor took this one's place: it goes, unclosed.
        connect(&pane, &PaneState::editorsChanged, this, [this, &pane] {
            if (pane.avatarEditor() != this)
                dismiss();
        });
        connect(&pane, &PaneState::isVisibleChanged, this, [&pane] {
            if (!pane.isVisible() && pane.avatarEditor())
                pane.closeAvatarEditor();
        });
        place();
        m_card->show();
        m_card->raise();
        host->installEventFilter(this);
    }

    ~PaneAvatarEditor() override
    {
        if (m_card)
            m_card->deleteLater();
    }

    void paste() override { m_model->paste(); }

    void markClosed() override
    {
        m_model->setClosed();
        dismiss();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_host && event->type() == QEvent::Resize)
            place();
        return false;
    }

private:
    void dismiss()
    {
        if (m_dismissed)
            return;
        m_dismissed = true;
        if (m_card) {
            m_card->hide();
            m_card->deleteLater();
        }
        deleteLater();
    }

    // Under the pane head's picture, inside the pane's column.
    void place()
    {
        if (!m_card || !m_host)
            return;
        const Look& look = m_context.theme().look();
        PaneState& pane = m_context.pane();
        const double width = std::min(pane.width(), AvatarEditorPopover::cardWidth);
        m_card->setCardWidth(width);
        m_card->adjustSize();
        const QRect trigger = pane.avatarTriggerSpot().rectInWindow();
        const QPoint origin = m_host->mapFrom(m_host->window(), QPoint(0, 0));
        const int paneLeft = m_host->width() - look.px(pane.width());
        int x = paneLeft + (look.px(pane.width()) - m_card->width()) / 2;
        int y = look.px(56);
        if (trigger.isValid()) {
            x = trigger.center().x() + origin.x() - m_card->width() / 2;
            y = trigger.bottom() + origin.y() + look.px(8);
        }
        x = std::clamp(x, paneLeft, std::max(paneLeft, m_host->width() - m_card->width()));
        m_card->move(x, std::max(0, y));
    }

    AppContext& m_context;
    QPointer<QWidget> m_host;
    std::shared_ptr<AvatarEditorModel> m_model;
    QPointer<AvatarEditorPopover> m_card;
    OutsideClickCatcher* m_catcher = nullptr;
    bool m_dismissed = false;
};

// The sheet's editor keeps its model in step with the sheet's draft: the
// sheet's name and title when it shows, the model's face, voice and
// picture whenever they change; the model is marked closed when the popup
// goes.
class SheetAvatarEditor final : public QObject {
public:
    SheetAvatarEditor(AppContext& context, AgentDraft& draft, QWidget* popup, AvatarEditorPopover* card,
                      std::shared_ptr<AvatarEditorModel> model)
        : QObject(card), m_draft(draft), m_popup(popup), m_model(std::move(model))
    {
        connect(m_model.get(), &AvatarEditorModel::draftChanged, this, [this] {
            if (m_model->draft() && !(*m_model->draft() == m_draft)) {
                m_draft = *m_model->draft();
                if (m_popup && m_popup->parentWidget())
                    m_popup->parentWidget()->update();
            }
        });
        (void)context;
        popup->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_popup) {
            if (event->type() == QEvent::Show)
                m_model->setDraft(m_draft);
            else if (event->type() == QEvent::Hide)
                m_model->setClosed();
        }
        return false;
    }

private:
    AgentDraft& m_draft;
    QPointer<QWidget> m_popup;
    std::shared_ptr<AvatarEditorModel> m_model;
};

} // namespace

void AvatarEditorHosts::installPaneEditor(AppContext& context, QWidget* host)
{
    QPointer<QWidget> guard(host);
    context.pane().setAvatarEditorMaker([&context, guard](const Agent& agent) -> AvatarEditorHandle* {
        if (!guard)
            return nullptr;
        return new PaneAvatarEditor(context, guard, agent);
    });
}

DesktopNewAgentSheet::EditorMaker AvatarEditorHosts::sheetEditorMaker(AppContext& context)
{
    return [&context](AgentDraft& draft, QWidget* parent, std::function<void()> close) -> QWidget* {
        std::shared_ptr<AvatarEditorModel> model = AvatarEditorModel::create(draft);
        const Agent preview = draft.previewAgent(context.store().agents());
        auto* card = new AvatarEditorPopover(context.store(), context.theme(), avatarEditorMainWindow(context), preview,
                                             model, false, std::move(close), parent);
        new SheetAvatarEditor(context, draft, parent ? parent->window() : nullptr, card, model);
        return card;
    };
}

} // namespace pelmar
