#include "Scenes.h"

#include "app/composer/ComposerPicks.h"
#include "app/composer/PickList.h"
#include "app/shell/AppContext.h"
#include "app/shell/MainWindow.h"
#include "app/shell/WindowState.h"
#include "app/signin/DesktopSession.h"
#include "app/ui/Theme.h"
#include "core/agents/Agent.h"
#include "core/base/Detach.h"
#include "core/store/AppStore.h"

namespace pelmar::screens {

namespace {

void composerScenesSignIn(Stage& stage)
{
    runDetached(stage.context().session().start());
    stage.advance(std::chrono::milliseconds(500));
}

QString composerScenesChat(Stage& stage, bool group)
{
    for (const Agent& agent : stage.context().store().agents()) {
        if (agent.isGroup == group)
            return agent.id;
    }
    return {};
}

// The list as the composer shows it: above the message field, its leading
// edge near the trigger, over the chat's transcript.
void composerScenesShow(Stage& stage, PickRequest::Kind kind, const QList<PickRow>& rows,
                        std::optional<QString> empty, int selected)
{
    MainWindow& window = stage.window();
    auto* list = new PickList(stage.context().theme().look(), &stage.context().store(), &window);
    list->setContent(kind, rows, std::move(empty), selected);
    list->move(window.width() * 0.36, window.height() - list->height() - 96);
    list->show();
    list->raise();
    stage.settle();
}

void composerScenesPicks(Stage& stage, PickRequest::Kind kind, const QString& query, bool group, int selected = 0,
                         const QList<ComposerMenus::Skill>& skills = {})
{
    composerScenesSignIn(stage);
    const QString chat = composerScenesChat(stage, group);
    stage.context().window().setSelected(chat);
    stage.settle();
    ComposerPicks picks(stage.context().store(), stage.context().settings());
    picks.setSkills(skills);
    picks.update(PickRequest{kind, query, PickRange{0, query.size() + 1}, QRectF()});
    const QList<PickRow> rows = picks.rows(chat);
    composerScenesShow(stage, kind, rows, rows.isEmpty() ? picks.emptyText(chat) : std::nullopt, selected);
}

} // namespace

QList<Scene> composerScenes()
{
    return {
        {"composer-mention-list", [](Stage& s) { composerScenesPicks(s, PickRequest::Kind::Mention, "", true, 1); }, {}},
        {"composer-slash-list", [](Stage& s) {
             composerScenesPicks(s, PickRequest::Kind::Slash, "", false, 0,
                                 {{"s1", "Weekly report", {}, QStringLiteral("Summarise the week's work in one page"), {}, {}},
                                  {"s2", "Triage inbox", {}, std::nullopt, {}, {}}});
         }, {}},
        {"composer-slash-query", [](Stage& s) { composerScenesPicks(s, PickRequest::Kind::Slash, "theme", false, 2); }, {}},
        {"composer-pull-list", [](Stage& s) {
             composerScenesSignIn(s);
             s.context().window().setSelected(composerScenesChat(s, false));
             s.settle();
             const QList<PickRow> rows{
                 PickRow{ComposerMenus::PullRequest{412, "https://github.com/acme/app/pull/412", "Fix the sign-in redirect loop"}},
                 PickRow{ComposerMenus::PullRequest{398, "https://github.com/acme/app/pull/398", "Cache site icons on disk"}},
                 PickRow{ComposerMenus::PullRequest{1203, "https://github.com/acme/app/pull/1203", std::nullopt}},
                 PickRow{ComposerMenus::PullRequest{37, "https://github.com/acme/app/pull/37",
                                                    "A very long pull request title that runs past the edge of the list"}},
             };
             composerScenesShow(s, PickRequest::Kind::Pull, rows, std::nullopt, 0);
         }, {}},
        {"composer-emoji-list", [](Stage& s) { composerScenesPicks(s, PickRequest::Kind::Emoji, "smi", false, 2); }, {}},
        {"composer-empty-list", [](Stage& s) { composerScenesPicks(s, PickRequest::Kind::Mention, "zzqx", false); }, {}},
    };
}

} // namespace pelmar::screens
