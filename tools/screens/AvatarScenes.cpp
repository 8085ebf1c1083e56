#include "Scenes.h"

#include "app/avatar/AvatarEditorPopover.h"
#include "app/kit/AgentMark.h"
#include "app/shell/MainWindow.h"
#include "app/shell/AppContext.h"
#include "app/state/DesktopSession.h"
#include "app/state/PaneState.h"
#include "app/state/SidebarLayout.h"
#include "app/state/WindowState.h"
#include "app/ui/Look.h"
#include "app/ui/Theme.h"
#include "core/agents/AgentFaces.h"
#include "core/base/Detach.h"
#include "core/store/AgentRoster.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLinearGradient>
#include <QPainter>
#include <QThread>

namespace pelmar::screens {

namespace {

using namespace std::chrono_literals;

void avatarScenesWait(Stage& s, int ms)
{
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    s.settle();
}

// The pane open on the first single agent, with its avatar editor.
AvatarEditorPopover* avatarScenesEditor(Stage& s)
{
    runDetached(s.context().session().start());
    s.advance(500ms);
    AppStore& store = s.context().store();
    AgentRoster& roster = s.context().roster();
    const Agent* chosen = nullptr;
    for (const Agent& agent : roster.agents()) {
        if (!agent.isGroup) {
            chosen = &agent;
            break;
        }
    }
    if (!chosen)
        return nullptr;
    const Agent agent = *chosen;
    s.context().window().select(agent.id, store);
    s.advance(300ms);
    s.context().pane().open(PaneState::Section::profile, s.context().layout());
    s.advance(2s);
    avatarScenesWait(s, 400);
    s.context().pane().toggleAvatarEditor(agent);
    s.advance(1s);
    avatarScenesWait(s, 200);
    return s.window().findChild<AvatarEditorPopover*>();
}

// A strip of marks on the window's ground: an agent, groups of four and
// five, and a row.
class AvatarScenesStrip final : public QWidget {
public:
    AvatarScenesStrip(Theme& theme, QWidget* owner) : QWidget(owner, Qt::Window), m_theme(theme)
    {
        const QList<AgentFace>& faces = AgentFaces::pickable();
        for (qsizetype i = 0; i < 5 && i < faces.size(); ++i) {
            Agent agent;
            agent.id = QStringLiteral("strip-%1").arg(i);
            agent.name = agent.id;
            agent.avatarVersion = faces[i].version;
            agent.avatarShape = faces[i].id;
            m_roster.append(agent);
        }
        resize(m_theme.look().px(420), m_theme.look().px(120));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const Look& look = m_theme.look();
        QPainter painter(this);
        painter.fillRect(rect(), look.ground());
        QStringList ids;
        for (const Agent& agent : m_roster)
            ids.append(agent.id);
        const auto group = [&ids](int count) {
            Agent g;
            g.id = QStringLiteral("group-%1").arg(count);
            g.isGroup = true;
            g.memberIds = ids.mid(0, count);
            return g;
        };
        const qreal size = look.pt(56);
        const qreal top = look.pt(32);
        qreal x = look.pt(24);
        if (!m_roster.isEmpty())
            AgentMark::paint(painter, QRectF(x, top, size, size), m_roster.first(), m_roster, look);
        x += size + look.pt(32);
        AgentMark::paint(painter, QRectF(x, top, size, size), group(4), m_roster, look);
        x += size + look.pt(32);
        AgentMark::paint(painter, QRectF(x, top, size, size), group(5), m_roster, look);
        x += size + look.pt(32);
        QList<MarkMember> members;
        for (const Agent& agent : m_roster)
            members.append(MarkMember::of(agent));
        MarkRow::paint(painter, QPointF(x, top + size / 2 - look.pt(14)), members, look.pt(28), true, look);
    }

private:
    Theme& m_theme;
    QList<Agent> m_roster;
};

} // namespace

QList<Scene> avatarScenes()
{
    return {
        {"avatar-editor-faces", [](Stage& s) { avatarScenesEditor(s); }, {}},
        {"avatar-editor-crop",
         [](Stage& s) {
             AvatarEditorPopover* card = avatarScenesEditor(s);
             if (!card)
                 return;
             QImage picture(900, 600, QImage::Format_RGB32);
             QPainter painter(&picture);
             QLinearGradient wash(0, 0, 900, 600);
             wash.setColorAt(0, QColor(255, 170, 90));
             wash.setColorAt(1, QColor(70, 110, 220));
             painter.fillRect(picture.rect(), wash);
             painter.setBrush(QColor(255, 240, 200));
             painter.setPen(Qt::NoPen);
             painter.drawEllipse(QPointF(450, 300), 170, 170);
             painter.end();
             card->model()->select(AvatarEditorModel::Tab::upload);
             card->model()->takePicture(picture, QStringLiteral("sunset.png"));
             avatarScenesWait(s, 500);
             s.advance(100ms);
         },
         {}},
        {"avatar-marks", [](Stage& s) { s.settle(); },
         [](Stage& s) -> QWidget* {
             // A window of its own, gone with the stage's window.
             auto* strip = new AvatarScenesStrip(s.context().theme(), &s.window());
             strip->show();
             return strip;
         }},
    };
}

} // namespace pelmar::screens
