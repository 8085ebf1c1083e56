// Agent marks are painted by every list while it scrolls: a frame of 200
// cached marks must stay well under 8 ms. And a 4000 × 3000 picture taken
// into the avatar editor is decoded off the GUI thread, which never stays
// busy for more than a frame while it happens.
#include "app/avatar/AvatarEditorModel.h"
#include "app/kit/AgentMark.h"
#include "app/kit/AgentPictureCache.h"
#include "app/ui/Look.h"
#include "core/agents/Agent.h"
#include "core/agents/AgentFaces.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

using namespace pelmar;

QString avatarBenchURL(int i)
{
    QImage image(256, 256, QImage::Format_RGB32);
    image.fill(QColor::fromHsv(i * 37 % 360, 160, 220));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(bytes.toBase64());
}

// Forty agents (faces and own pictures) and groups of two to six.
QList<Agent> avatarBenchRoster()
{
    QList<Agent> roster;
    const QList<AgentFace>& faces = AgentFaces::pickable();
    for (int i = 0; i < 40; ++i) {
        Agent agent;
        agent.id = QStringLiteral("a%1").arg(i);
        agent.name = agent.id;
        if (i % 3 == 0 || faces.isEmpty()) {
            agent.avatarDataURL = avatarBenchURL(i);
            agent.avatarVersion = QStringLiteral("own-%1").arg(i);
        } else {
            agent.avatarVersion = faces[i % faces.size()].version;
        }
        roster.append(agent);
    }
    for (int i = 0; i < 10; ++i) {
        Agent group;
        group.id = QStringLiteral("g%1").arg(i);
        group.isGroup = true;
        for (int m = 0; m < 2 + i % 5; ++m)
            group.memberIds.append(QStringLiteral("a%1").arg((i * 3 + m) % 40));
        roster.append(group);
    }
    return roster;
}

void BM_AvatarMarksFrame(benchmark::State& state)
{
    const QList<Agent> roster = avatarBenchRoster();
    const Look look = Look::make(false);
    QImage canvas(800, 1200, QImage::Format_ARGB32_Premultiplied);
    canvas.setDevicePixelRatio(2);
    const auto frame = [&] {
        canvas.fill(Qt::white);
        QPainter painter(&canvas);
        for (int i = 0; i < 200; ++i) {
            const Agent& agent = roster[i % roster.size()];
            // Sidebar, chat and chip sizes.
            const qreal size = i % 4 == 0 ? 20 : (i % 4 == 1 ? 28 : 36);
            AgentMark::paint(painter, QRectF((i % 10) * 40, (i / 10) * 40, size, size), agent, roster, look);
        }
    };
    frame();
    for (auto _ : state) {
        frame();
        benchmark::DoNotOptimize(canvas.constBits());
    }
    state.counters["marks"] = 200;
}
BENCHMARK(BM_AvatarMarksFrame)->Unit(benchmark::kMillisecond);

// The longest the GUI thread is busy, from asking for the picture until it
// is the candidate: the request itself and each event handled meanwhile.
void BM_AvatarLargeDecodeGuiBusy(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("large.png"));
    QImage large(4000, 3000, QImage::Format_RGB32);
    large.fill(QColor(30, 120, 200));
    large.save(path, "PNG");
    double longest = 0;
    for (auto _ : state) {
        auto model = AvatarEditorModel::create(QStringLiteral("a1"), false);
        QElapsedTimer busy;
        busy.start();
        model->loadFile(path, true);
        longest = std::max(longest, busy.nsecsElapsed() / 1e6);
        while (!model->candidate() && !model->error()) {
            busy.restart();
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            longest = std::max(longest, busy.nsecsElapsed() / 1e6);
        }
        benchmark::DoNotOptimize(model->candidate().has_value());
    }
    state.counters["longest_gui_ms"] = longest;
}
BENCHMARK(BM_AvatarLargeDecodeGuiBusy)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
